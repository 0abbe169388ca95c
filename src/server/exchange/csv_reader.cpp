/*
 * Parses the bytes of an ERP file into records, then reads its cells as numbers, flags, integers
 * and dates. csvOku decodes the text and splits it in place: each value is written back over the
 * text, and a (start, length) range is kept for it. Only when the buffer is final are the records'
 * pointers set, so a CsvDosyasi may move but must not be copied. CsvSayilar settles the file's
 * decimal mark once, and oku then parses each number cell with that mark.
 */
#include "server/exchange/csv_reader.h"

#include <QDate>
#include <cmath>
#include <limits>

#include "rules/text_encoding.h"
#include "rules/turkish_folding.h"

namespace orvel::server {
namespace {

// True for an empty span or one of only whitespace; this tells a blank line apart and lets a quote
// follow leading spaces.
bool bosluk(const QChar *bas, qsizetype uzunluk)
{
    return QStringView(bas, uzunluk).trimmed().isEmpty();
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

// Only the field count is stored here; the record's pointers cannot be set until the buffer stops
// changing, so ilkler_ keeps the index of its first range until then.
void CsvDosyasi::kayitEkle(int satir, std::size_t ilk, qsizetype adet)
{
    CsvKayit r{satir, {}};
    r.alanlar.adet_ = adet;
    kayitlar.push_back(r);
    ilkler_.push_back(ilk);
}

// Records of a CSV text: fields between the separator, double quotes around a
// field that holds the separator, a quote ("") or a line break. Empty lines are
// skipped. The values are written over the text itself as they are read (a
// value is never longer than its text), so the text becomes the buffer of values.
CsvDosyasi csvOku(const QByteArray &veri)
{
    CsvDosyasi d;
    d.havuz_ = rules::MetinCoz(veri);
    // The ranges hold quint32 offsets, so text longer than qint32's maximum is refused before any
    // offset could wrap.
    if (d.havuz_.size() > qsizetype(std::numeric_limits<qint32>::max()))
        satirHatasi(1, QString(), QStringLiteral("the file is too large"));
    // Any ';' in the first line makes ';' the separator, otherwise ','; with no newline, indexOf
    // gives -1 and left(-1) takes the whole text.
    const QString ilkSatir = d.havuz_.left(d.havuz_.indexOf(u'\n'));
    d.ayirici = ilkSatir.contains(u';') ? u';' : u',';
    QChar *m = d.havuz_.data();
    const qsizetype n = d.havuz_.size();
    // yaz, the write position, never passes i, so writing values over the text never overwrites a
    // character that has not been read yet.
    qsizetype yaz = 0, alanBasi = 0;
    std::size_t kayitBasi = 0;
    int satir = 1, baslangic = 1;
    bool tirnakta = false, tirnakliydi = false;
    const auto alanBitti = [&] {
        d.araliklar_.push_back({quint32(alanBasi), quint32(yaz - alanBasi)});
        alanBasi = yaz;
    };
    const auto kayitBitti = [&] {
        alanBitti();
        const qsizetype adet = qsizetype(d.araliklar_.size() - kayitBasi);
        const CsvAralik &ilk = d.araliklar_[kayitBasi];
        // A line is kept when it has several fields, a non-blank first field or a quoted field, so
        // a line holding only "" is one empty field; a blank line's range is dropped and the write
        // position rewinds over it.
        if (adet > 1 || !bosluk(m + ilk.bas, ilk.uzunluk) || tirnakliydi) {
            d.kayitEkle(baslangic, kayitBasi, adet);
            kayitBasi = d.araliklar_.size();
        } else {
            yaz = alanBasi = ilk.bas;
            d.araliklar_.resize(kayitBasi);
        }
        tirnakliydi = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = m[i];
        if (tirnakta) {
            // Inside quotes, "" writes one quote and a newline stays in the value, though the line
            // count still advances.
            if (c == u'"' && i + 1 < n && m[i + 1] == u'"') {
                m[yaz++] = c;
                ++i;
            } else if (c == u'"') {
                tirnakta = false;
            } else {
                if (c == u'\n')
                    ++satir;
                m[yaz++] = c;
            }
        } else if (c == u'"' && bosluk(m + alanBasi, yaz - alanBasi)) {
            yaz = alanBasi;
            tirnakta = tirnakliydi = true;
        } else if (c == d.ayirici) {
            alanBitti();
        } else if (c == u'\n') {
            kayitBitti();
            baslangic = ++satir;
        } else if (c != u'\r') {
            m[yaz++] = c;
        }
    }
    // The error names the line on which the unclosed record started.
    if (tirnakta)
        satirHatasi(baslangic, QString(), QStringLiteral("a quoted field is not closed"));
    // Flushes the last record even without a final newline; a trailing blank line is dropped there
    // like any other.
    kayitBitti();
    d.havuz_.resize(yaz);
    d.havuz_.squeeze();  // before any pointer into it is taken
    d.araliklar_.shrink_to_fit();
    for (std::size_t k = 0; k < d.kayitlar.size(); ++k) {
        d.kayitlar[k].alanlar.havuz_ = d.havuz_.constData();
        d.kayitlar[k].alanlar.aralik_ = d.araliklar_.data() + d.ilkler_[k];
    }
    d.ilkler_ = {};

    if (d.kayitlar.empty())
        satirHatasi(1, QString(), QStringLiteral("the first line must name the columns"));
    const CsvAlanlar &ilk = d.kayitlar.front().alanlar;
    for (qsizetype i = 0; i < ilk.size(); ++i)
        d.baslik << ilk[i].trimmed().toLower();
    if (d.baslik.size() > 1 && d.baslik.last().isEmpty())
        d.baslik.removeLast();  // a header that ends in a separator
    d.kayitlar.erase(d.kayitlar.begin());
    for (CsvKayit &r : d.kayitlar) {
        CsvAlanlar &a = r.alanlar;
        // One extra blank field is forgiven: with header "a;b", the line "1;2;" has 3 fields, the
        // last one empty, and counts as 2.
        if (a.adet_ == d.baslik.size() + 1 && a[a.adet_ - 1].trimmed().isEmpty())
            --a.adet_;  // lines that end in a separator
        if (a.adet_ != d.baslik.size())
            satirHatasi(r.satir, QString(),
                        QStringLiteral("%1 fields, the header has %2").arg(a.adet_).arg(d.baslik.size()));
    }
    return d;
}

namespace {

// ASCII digits only; an empty view is false.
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
    // Examples: "1.234,56" gives ','; "1.234.567" gives ','; "1.500" gives none (it could be a
    // thousand); "0.500" and "1.5" give '.'.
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
    // Example with ',': "1.234,56" splits into "1.234" and "56", the groups join to "1234", and
    // "1234.56" is parsed; ",5" reads as "0.5".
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
    // When grouped, the leading group must be 1 to 3 digits without a leading zero, so "1234.567"
    // with ',' is rejected.
    if (gruplar.size() > 1 && (tam.size() > 3 || !rakamlar(tam) || tam.startsWith(u'0')))
        return std::nullopt;
    for (qsizetype i = 1; i < gruplar.size(); ++i) {
        if (gruplar[i].size() != 3 || !rakamlar(gruplar[i]))
            return std::nullopt;
        tam += gruplar[i];
    }
    if (!tam.isEmpty() && !rakamlar(tam))
        return std::nullopt;
    // A bare sign, or nothing at all, is not a number.
    if (tam.isEmpty() && parca.size() == 1)
        return std::nullopt;
    const QString metin = (eksi ? QStringLiteral("-") : QString()) + (tam.isEmpty() ? QStringLiteral("0") : tam)
                          + (parca.size() == 2 ? u'.' + parca[1] : QString());
    bool ok = false;
    const double d = metin.toDouble(&ok);
    // An overflow such as "1e999"-sized digit runs yields a non-finite value and is rejected.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d == 0 ? 0.0 : d;  // no negative zero
}

}  // namespace

// The default follows the separator. Rows are scanned in file order and, within a row, the columns
// in the given order; the first cell that shows its mark decides and ends the scan. Every index
// must be below each record's field count.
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
    // An empty cell is 0 even when negatives are not allowed.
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
    // The cell is trimmed and passed through rules::AramaMetni, then compared with the upper-case
    // words; anything unmatched yields nullopt.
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
    // The ISO form is tried before the dotted one; QDate refuses impossible days such as 31.02,
    // and the result is always ISO.
    QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace orvel::server
