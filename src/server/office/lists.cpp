// What the lists share beside paging: date and text filters, the query that
// keeps them on the next page, and the CSV download of the filtered rows.
#include <QDate>
#include <QUrlQuery>

#include "server/exchange/csv_field.h"
#include "server/office/page.h"

namespace orvel::server::office {

// Returns the field as yyyy-MM-dd only when it parses as a real date in that form. Anything else,
// including an impossible day, gives an empty string.
QString tarihAlani(const Istek &r, const char *ad)
{
    const QDate d = QDate::fromString(r.alan(ad).trimmed(), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString aramaKalibi(const QString &metin)
{
    // Lowercased and capped at 100 characters, then wrapped in % for a LIKE contains match. Blank
    // text gives a null string.
    const QString t = metin.trimmed().left(100).toLower();
    return t.isEmpty() ? QString() : u'%' + t + u'%';
}

// Rebuilds the query string of the given filter fields so paging and CSV links keep them. Empty
// fields are left out and values are cut to 200 characters.
std::string suzgecSorgusu(const Istek &r, std::initializer_list<const char *> alanlar)
{
    QUrlQuery q;
    for (const char *ad : alanlar)
        if (!r.alan(ad).isEmpty())
            q.addQueryItem(QString::fromLatin1(ad), r.alan(ad).left(200));
    return q.toString(QUrl::FullyEncoded).toStdString();
}

// The option whose value equals `secili` is marked as selected.
mstch::array secenekler(std::initializer_list<std::pair<const char *, const char *>> degerler, const QString &secili)
{
    mstch::array a;
    for (const auto &[deger, yazi] : degerler)
        a.push_back(mstch::map{{"deger", std::string(deger)},
                               {"yazi", std::string(yazi)},
                               {"secili", secili == QString::fromUtf8(deger)}});
    return a;
}

bool csvIstendi(const Istek &r)
{
    return r.alan("bicim") == u"csv";
}

void csvGonder(HttpResponse &res, const std::string &dosyaAdi, const std::vector<Sutun> &sutunlar,
               const mstch::array &satirlar)
{
    QStringList alanlar;
    for (const Sutun &s : sutunlar)
        alanlar << csvMetinAlani(QString::fromUtf8(s.baslik));
    QString metin = alanlar.join(u';') + QStringLiteral("\r\n");
    // Columns are separated by semicolons and rows end in CRLF. A row key that is missing or holds
    // no string, such as a bool, gives an empty cell.
    for (const mstch::node &n : satirlar) {
        const auto &satir = boost::get<mstch::map>(n);
        alanlar.clear();
        for (const Sutun &s : sutunlar) {
            const auto it = satir.find(s.anahtar);
            const std::string *deger = it == satir.end() ? nullptr : boost::get<std::string>(&it->second);
            alanlar << csvMetinAlani(deger ? QString::fromStdString(*deger) : QString());
        }
        metin += alanlar.join(u';') + QStringLiteral("\r\n");
    }
    res.contentType = "text/csv; charset=utf-8";
    res.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + dosyaAdi + "\"");
    // A UTF-8 byte order mark is placed before the text.
    res.body = "\xEF\xBB\xBF" + metin.toUtf8().toStdString();
}

}  // namespace orvel::server::office
