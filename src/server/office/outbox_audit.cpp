// "Giden Posta" (the outbox with its delivery state; send again) and "Kayıt"
// (the audit log: who changed what and when).
#include <QSqlQuery>

#include "server/methods/server_rules.h"
#include "server/office/page.h"

namespace orvel::server::office {

namespace {
constexpr int kSayfaBoyu = 50;

int toplamSatir(Db &db, const char *sql)
{
    QSqlQuery &q = db.run(sql);
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

// A message's state: sent, given up after a refusal for good, waiting after
// failures, or queued.
std::string durumYazi(bool gitti, const QString &gonderildi, const QString &basarisiz, int deneme)
{
    if (gitti)
        return "Gönderildi " + tarihYazi(gonderildi);
    if (!basarisiz.isEmpty())
        return "Başarısız " + tarihYazi(basarisiz);
    return deneme > 0 ? "Bekliyor (hata)" : "Kuyrukta";
}

}  // namespace

void postaSayfasi(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    const int toplam = toplamSatir(r.db, "SELECT COUNT(*) FROM giden_posta");
    const Sayfalama sayfa = sayfala(r, toplam, kSayfaBoyu);
    QSqlQuery &q = r.db.run("SELECT sirano, tarih, tur, alici, baslik, gonderildi, deneme, son_hata, sonraki_deneme, "
                            "COALESCE(basarisiz, '') "
                            "FROM giden_posta ORDER BY sirano DESC LIMIT ? OFFSET ?",
                            {sayfa.boyut, sayfa.atla()});
    mstch::array satirlar;
    while (q.next()) {
        const bool gitti = !q.value(5).isNull() && !q.value(5).toString().isEmpty();
        const QString tur = q.value(2).toString();
        satirlar.push_back(mstch::map{
            {"no", std::to_string(q.value(0).toInt())},
            {"tarih", tarihYazi(q.value(1).toString())},
            {"tur", std::string(tur == u"FORM"    ? "Erişim isteği"
                                : tur == u"ISTEK" ? "Şifre isteği"
                                : tur == u"DURUM" ? "Bayiye: sipariş durumu"
                                : tur == u"HESAP" ? "Bayiye: kullanıcı açıldı"
                                                  : "Mail")},
            {"alici", s(q.value(3).toString())},
            {"baslik", s(q.value(4).toString())},
            {"durum", durumYazi(gitti, q.value(5).toString(), q.value(9).toString(), q.value(6).toInt())},
            {"gitti", gitti},
            {"deneme", std::to_string(q.value(6).toInt())},
            {"hata", s(q.value(7).toString())},
            {"sonraki", gitti || !q.value(9).toString().isEmpty() ? std::string() : tarihYazi(q.value(8).toString())}});
    }
    q.finish();
    sayfaGoster(r, res, "posta.mustache", "Giden Posta",
                mstch::map{{"satirlar", satirlar},
                           {"bos", satirlar.empty()},
                           {"sayfalama", sayfa.baglantilar("")}});
}

void postaTekrar(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    r.donus = "/posta";
    const int no = r.sayi("no");
    Transaction tx(r.db);
    // Due at once, with its attempts counted afresh; a message already accepted
    // or given up goes out once more as well.
    if (r.db.run("UPDATE giden_posta SET gonderildi = NULL, basarisiz = NULL, deneme = 0, sonraki_deneme = '', "
                 "son_hata = '' WHERE sirano = ?",
                 {no})
            .numRowsAffected()
        != 1)
        throw SayfaHatasi(QStringLiteral("Mesaj bulunamadı."));
    kayitYaz(r.db, r.kim, QStringLiteral("Posta yeniden gönderilecek"), QStringLiteral("Mesaj %1").arg(no));
    tx.commit();
    r.ileti = QStringLiteral("Mesaj %1 yeniden gönderilmek üzere kuyruğa alındı.").arg(no);
    yonlendir(res, r.donus);
}

void kayitSayfasi(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    const int toplam = toplamSatir(r.db, "SELECT COUNT(*) FROM kayit");
    const Sayfalama sayfa = sayfala(r, toplam, kSayfaBoyu);
    QSqlQuery &q = r.db.run("SELECT tarih, kullanici, islem, ayrinti FROM kayit ORDER BY sirano DESC LIMIT ? OFFSET ?",
                            {sayfa.boyut, sayfa.atla()});
    mstch::array satirlar;
    while (q.next())
        satirlar.push_back(mstch::map{{"tarih", tarihYazi(q.value(0).toString())},
                                      {"kullanici", s(q.value(1).toString())},
                                      {"islem", s(q.value(2).toString())},
                                      {"ayrinti", s(q.value(3).toString())}});
    q.finish();
    sayfaGoster(r, res, "kayit.mustache", "Kayıt",
                mstch::map{{"satirlar", satirlar},
                           {"bos", satirlar.empty()},
                           {"sayfalama", sayfa.baglantilar("")}});
}

}  // namespace orvel::server::office
