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
    CsvDosyasi d;
    d.ayirici = ilkSatir.contains(u';') ? u';' : u',';
    std::vector<CsvKayit> v = kayitlar(metin, d.ayirici);
    if (v.empty())
        satirHatasi(1, QString(), QStringLiteral("the first line must name the columns"));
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

namespace {

bool rakamlar(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

// A number cell without its spaces and sign.
QString sayiGovdesi(const QString &ham)
{
    QString s = ham;
    s.remove(u' ');
    if (s.startsWith(u'-') || s.startsWith(u'+'))
        s.remove(0, 1);
    return s;
}

// The decimal mark a cell shows whatever the file's convention, if any: of
// both marks the last, of a mark that occurs twice the other one, a single
// mark unless it could group a thousand ("1.500", "12,345").
std::optional<QChar> gosterdigiOndalik(const QString &ham)
{
    const QString s = sayiGovdesi(ham);
    const qsizetype virgul = s.count(u','), nokta = s.count(u'.');
    if (virgul && nokta)
        return s.lastIndexOf(u',') > s.lastIndexOf(u'.') ? u',' : u'.';
    if (virgul > 1 || nokta > 1)
        return virgul > 1 ? u'.' : u',';
    if (virgul + nokta == 0)
        return std::nullopt;
    const QChar isaret = virgul ? u',' : u'.';
    const qsizetype i = s.indexOf(isaret);
    const QStringView once = QStringView(s).left(i), sonra = QStringView(s).mid(i + 1);
    const bool binlikOlabilir = once.size() >= 1 && once.size() <= 3 && once[0] != u'0' && rakamlar(once)
                                && sonra.size() == 3 && rakamlar(sonra);
    return binlikOlabilir ? std::nullopt : std::optional<QChar>(isaret);
}

// `ham` read with `ondalik` as the decimal mark and the other mark between
// groups of three digits.
std::optional<double> sayiCoz(const QString &ham, QChar ondalik)
{
    QString s = ham;
    s.remove(u' ');
    const bool eksi = s.startsWith(u'-');
    if (eksi || s.startsWith(u'+'))
        s.remove(0, 1);
    const QChar grup = ondalik == u',' ? u'.' : u',';
    const QStringList parca = s.split(ondalik);
    if (parca.size() > 2 || (parca.size() == 2 && !rakamlar(parca[1])))
        return std::nullopt;
    const QStringList gruplar = parca[0].split(grup);
    QString tam = gruplar[0];
    if (gruplar.size() > 1 && (tam.size() > 3 || !rakamlar(tam) || tam.startsWith(u'0')))
        return std::nullopt;
    for (qsizetype i = 1; i < gruplar.size(); ++i) {
        if (gruplar[i].size() != 3 || !rakamlar(gruplar[i]))
            return std::nullopt;
        tam += gruplar[i];
    }
    if (!tam.isEmpty() && !rakamlar(tam))
        return std::nullopt;
    if (tam.isEmpty() && parca.size() == 1)
        return std::nullopt;
    const QString metin = (eksi ? QStringLiteral("-") : QString()) + (tam.isEmpty() ? QStringLiteral("0") : tam)
                          + (parca.size() == 2 ? u'.' + parca[1] : QString());
    bool ok = false;
    const double d = metin.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d == 0 ? 0.0 : d;  // no negative zero
}

}  // namespace

CsvSayilar::CsvSayilar(const CsvDosyasi &d, const std::vector<int> &sutunlar)
    : ondalik_(d.ayirici == u';' ? u',' : u'.')
{
    for (const CsvKayit &r : d.kayitlar)
        for (int i : sutunlar)
            if (const auto o = gosterdigiOndalik(r.alanlar[i].trimmed())) {
                ondalik_ = *o;
                return;
            }
}

double CsvSayilar::oku(int satir, const QString &alan, const QString &ham, bool eksiOlur) const
{
    const QString s = ham.trimmed();
    if (s.isEmpty())
        return 0;
    const auto d = sayiCoz(s, ondalik_);
    if (!d)
        satirHatasi(satir, alan,
                    QStringLiteral("'%1' is not a number with this file's decimal %2 (its thousands: %3)")
                        .arg(s, ondalik_ == u',' ? QStringLiteral("comma") : QStringLiteral("point"),
                             ondalik_ == u',' ? QStringLiteral("1.234,56") : QStringLiteral("1,234.56")));
    if (*d < 0 && !eksiOlur)
        satirHatasi(satir, alan, QStringLiteral("must not be negative ('%1')").arg(s));
    return *d;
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
