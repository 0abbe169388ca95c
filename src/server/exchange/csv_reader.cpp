#include "server/exchange/csv_reader.h"

#include <QDate>
#include <cmath>

#include "rules/text_encoding.h"
#include "rules/turkish_folding.h"

namespace orvel::server {
namespace {

// Records of a CSV text: fields between `ayirici`, double quotes around a field
// that holds the separator, a quote ("") or a line break. Empty lines are skipped.
std::vector<CsvKayit> kayitlar(const QString &metin, QChar ayirici)
{
    std::vector<CsvKayit> v;
    int satir = 1, baslangic = 1;
    QStringList alanlar;
    QString alan;
    bool tirnakta = false, tirnakliydi = false;
    auto kayitBitti = [&] {
        alanlar << alan;
        if (alanlar.size() > 1 || !alanlar[0].trimmed().isEmpty() || tirnakliydi)
            v.push_back({baslangic, alanlar});
        alanlar.clear();
        alan.clear();
        tirnakliydi = false;
    };
    for (qsizetype i = 0; i < metin.size(); ++i) {
        const QChar c = metin[i];
        if (tirnakta) {
            if (c == u'"' && i + 1 < metin.size() && metin[i + 1] == u'"') {
                alan += c;
                ++i;
            } else if (c == u'"') {
                tirnakta = false;
            } else {
                if (c == u'\n')
                    ++satir;
                alan += c;
            }
        } else if (c == u'"' && alan.trimmed().isEmpty()) {
            alan.clear();
            tirnakta = tirnakliydi = true;
        } else if (c == ayirici) {
            alanlar << alan;
            alan.clear();
        } else if (c == u'\n') {
            kayitBitti();
            baslangic = ++satir;
        } else if (c != u'\r') {
            alan += c;
        }
    }
    if (tirnakta)
        satirHatasi(baslangic, QString(), QStringLiteral("a quoted field is not closed"));
    kayitBitti();
    return v;
}

}  // namespace

namespace {

std::string satirYeri(int satir, const QString &alan, const QString &neden)
{
    const QString yer = alan.isEmpty() ? QStringLiteral("line %1").arg(satir)
                                       : QStringLiteral("line %1, field %2").arg(satir).arg(alan.toUpper());
    return (yer + QStringLiteral(": ") + neden).toStdString();
}

}  // namespace

void satirHatasi(int satir, const QString &alan, const QString &neden)
{
    throw ImportError(satirYeri(satir, alan, neden));
}

void eksikKayit(int satir, const QString &alan, const QString &neden)
{
    throw MissingRecord(satirYeri(satir, alan, neden));
}

CsvDosyasi csvOku(const QByteArray &veri)
{
    const QString metin = rules::MetinCoz(veri);
    const QString ilkSatir = metin.left(metin.indexOf(u'\n'));
    std::vector<CsvKayit> v = kayitlar(metin, ilkSatir.contains(u';') ? u';' : u',');
    if (v.empty())
        satirHatasi(1, QString(), QStringLiteral("the first line must name the columns"));
    CsvDosyasi d;
    for (const QString &ad : v.front().alanlar)
        d.baslik << ad.trimmed().toLower();
    if (d.baslik.size() > 1 && d.baslik.last().isEmpty())
        d.baslik.removeLast();  // a header that ends in a separator
    for (std::size_t i = 1; i < v.size(); ++i) {
        CsvKayit &r = v[i];
        if (r.alanlar.size() == d.baslik.size() + 1 && r.alanlar.last().trimmed().isEmpty())
            r.alanlar.removeLast();  // lines that end in a separator
        if (r.alanlar.size() != d.baslik.size())
            satirHatasi(r.satir, QString(),
                        QStringLiteral("%1 fields, the header has %2").arg(r.alanlar.size()).arg(d.baslik.size()));
        d.kayitlar.push_back(std::move(r));
    }
    return d;
}

// The last of ',' and '.' is the decimal mark when both occur.
std::optional<double> csvSayi(QString s)
{
    s.remove(u' ');
    const qsizetype virgul = s.lastIndexOf(u','), nokta = s.lastIndexOf(u'.');
    if (virgul >= 0 && nokta >= 0)
        s.remove(virgul > nokta ? u'.' : u',');
    s.replace(u',', u'.');
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<int> csvBayrak(const QString &s)
{
    const QString b = rules::AramaMetni(s.trimmed());
    if (b.isEmpty() || b == u"0" || b == u"H" || b == u"HAYIR" || b == u"FALSE")
        return 0;
    if (b == u"1" || b == u"E" || b == u"EVET" || b == u"X" || b == u"TRUE")
        return 1;
    return std::nullopt;
}

std::optional<int> csvTam(const QString &s)
{
    bool ok = false;
    const int n = s.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<QString> csvTarih(const QString &s)
{
    QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace orvel::server
