// "Aktarım": the exchange folder's last rounds (file, kind, counts, warnings),
// the files of failed/ with their reasons and a retry for each, the last export.
#include <QSqlQuery>

#include "server/exchange/exchange_record.h"
#include "server/methods/server_rules.h"
#include "server/office/page.h"

namespace orvel::server::office {

namespace {

// This caps how many of the most recent rounds the transfer page lists.
constexpr int kSonTurlar = 50;

// Known result codes get Turkish labels, and any other code is shown as it is stored.
std::string sonucYazi(const QString &sonuc)
{
    if (sonuc == QLatin1String(kUygulandi))
        return "Uygulandı";
    if (sonuc == QLatin1String(kBasarisiz))
        return "Hatalı";
    if (sonuc == QLatin1String(kBekliyor))
        return "Bekliyor";
    if (sonuc == QLatin1String(kDisari))
        return "Dışarı aktarıldı";
    return s(sonuc);
}

// The caller's query must select tarih, dosya, tur, sonuc and ayrinti in that order. sinif carries
// the raw result code, while sonuc carries its label.
mstch::map satir(const QSqlQuery &q)
{
    return mstch::map{{"tarih", tarihYazi(q.value(0).toString())}, {"dosya", s(q.value(1).toString())},
                      {"tur", s(q.value(2).toString())},           {"sonuc", sonucYazi(q.value(3).toString())},
                      {"sinif", s(q.value(3).toString())},         {"ayrinti", s(q.value(4).toString())}};
}

}  // namespace

int bugunHataliAktarim(Db &db)
{
    // Counts failures whose tarih compares at or after bugun(), which means today's failures.
    QSqlQuery &q = db.run("SELECT COUNT(*) FROM aktarim WHERE sonuc = ? AND tarih >= ?",
                          {QString::fromLatin1(kBasarisiz), bugun()});
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

// The admin check comes first.
void aktarimSayfasi(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    mstch::array turlar;
    QSqlQuery &q = r.db.run("SELECT tarih, dosya, tur, sonuc, ayrinti FROM aktarim ORDER BY sirano DESC LIMIT ?",
                            {kSonTurlar});
    while (q.next())
        turlar.push_back(satir(q));
    q.finish();
    mstch::map v{{"turlar", turlar}, {"turYok", turlar.empty()}, {"aktarim", aktarimDurumu(r.db)}};
    // The last export is fetched separately, so it is shown even when it is older than the 50
    // listed rounds.
    QSqlQuery &d = r.db.run("SELECT tarih, dosya, tur, sonuc, ayrinti FROM aktarim WHERE sonuc = ? "
                            "ORDER BY sirano DESC LIMIT 1",
                            {QString::fromLatin1(kDisari)});
    if (d.next())
        v["sonDisari"] = satir(d);
    d.finish();
    mstch::array hatalar;
    // Failed files are read from the current exchange folder, not from the table, so they show
    // what is in failed/ right now.
    for (const BasarisizDosya &f : basarisizDosyalar(sonAktarimKlasoru(r.db).klasor))
        hatalar.push_back(mstch::map{{"ad", s(f.ad)},
                                     {"neden", s(f.neden)},
                                     {"zaman", tarihYazi(f.zaman.toString(QStringLiteral("yyyy-MM-dd hh:mm")))}});
    v["hataYok"] = hatalar.empty();
    v["hatalar"] = hatalar;
    sayfaGoster(r, res, "aktarim.mustache", "Aktarım", v);
}

void aktarimTekrar(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    // The return path is set before the move, which is the step that can throw.
    r.donus = "/aktarim";
    const QString ad = r.alan("dosya");
    // A runtime_error from the move becomes a page error, and in that case no log row is written.
    try {
        yenidenDene(sonAktarimKlasoru(r.db).klasor, ad);
    } catch (const std::runtime_error &e) {
        throw SayfaHatasi(QString::fromUtf8(e.what()));
    }
    // The log row is written only after the file has been moved.
    Transaction tx(r.db);
    kayitYaz(r.db, r.kim, QStringLiteral("Aktarım yeniden denendi"), QStringLiteral("failed/%1 → in/").arg(ad));
    tx.commit();
    r.ileti = QStringLiteral("%1 yeniden denenmek üzere in/ klasörüne taşındı.").arg(ad);
    yonlendir(res, r.donus);
}

}  // namespace orvel::server::office
