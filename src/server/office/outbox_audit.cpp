// "Giden Posta" (the outbox with its delivery state; send again) and "Kayıt"
// (the audit log: who changed what and when).
#include <QDate>
#include <QSqlQuery>

#include "server/methods/server_rules.h"
#include "server/office/page.h"

namespace orvel::server::office {

namespace {
// Rows per page for both lists in this file; when the list is asked for as CSV, sayfala() returns
// every row instead.
constexpr int kSayfaBoyu = 50;

// A message's state: sent, given up after a refusal for good, waiting after
// failures, or queued.
std::string durumYazi(bool gitti, const QString &gonderildi, const QString &basarisiz, int deneme)
{
    // The checks run in order, so a sent stamp wins over a failed one, and a failed stamp wins
    // over the attempt count. With neither stamp, deneme 0 reads "Kuyrukta" and deneme 2 reads
    // "Bekliyor (hata)".
    if (gitti)
        return "Gönderildi " + tarihYazi(gonderildi);
    if (!basarisiz.isEmpty())
        return "Başarısız " + tarihYazi(basarisiz);
    return deneme > 0 ? "Bekliyor (hata)" : "Kuyrukta";
}

}  // namespace

// Every filter is optional: an empty text matches everything.
#define POSTA_SUZGECI                                                                                          \
    "FROM giden_posta WHERE (? = '' OR LOWER(alici) LIKE ? OR LOWER(baslik) LIKE ?) "                          \
    "AND (? = '' OR tur = ? OR (? = 'MAIL' AND tur NOT IN ('FORM', 'ISTEK'))) "                                \
    "AND (? = '' OR (? = 'gonderildi') = (COALESCE(gonderildi, '') <> '') "                                    \
    "AND (? <> 'basarisiz' OR COALESCE(basarisiz, '') <> '') AND (? <> 'bekliyor' OR COALESCE(basarisiz, '') = '')) "

// Counts the filtered outbox, clamps the asked-for page to that count, then reads one page of it,
// newest first. The CSV download and the HTML page are built from the same rows.
void postaSayfasi(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    // ara is already a folded LIKE pattern; the raw field is echoed back into the search box
    // further down.
    const QString ara = aramaKalibi(r.alan("ara")), turSecimi = r.alan("tur"), durum = r.alan("durum");
    // Only the listed filter values pass, and an empty value matches an absent field. Anything
    // else gets a 400 error page rather than an empty list.
    if (!QStringList{QString(), QStringLiteral("FORM"), QStringLiteral("ISTEK"), QStringLiteral("MAIL")}.contains(
            turSecimi)
        || !QStringList{QString(), QStringLiteral("gonderildi"), QStringLiteral("bekliyor"),
                        QStringLiteral("basarisiz")}
                .contains(durum))
        throw SayfaHatasi(QStringLiteral("Geçersiz süzgeç."), 400);
    // The order follows the ten placeholders in POSTA_SUZGECI: three for the text, three for the
    // kind, four for the state. For example, tur=MAIL matches every kind except FORM and ISTEK.
    // durum=bekliyor keeps rows with no sent stamp and no failed stamp.
    const QVariantList suzgec{ara, ara, ara, turSecimi, turSecimi, turSecimi, durum, durum, durum, durum};
    // The count must come first, because sayfala() needs toplam to keep the page number within
    // range before the page query runs.
    QSqlQuery &say = r.db.run("SELECT COUNT(*) " POSTA_SUZGECI, suzgec);
    const int toplam = say.next() ? say.value(0).toInt() : 0;
    say.finish();
    const Sayfalama sayfa = sayfala(r, toplam, kSayfaBoyu);
    QVariantList binds = suzgec;
    // LIMIT and OFFSET follow the filter's ten binds, in the order they appear in the SQL. Page 3
    // at 50 a page gives LIMIT 50 OFFSET 100.
    binds << sayfa.boyut << sayfa.atla();
    QSqlQuery &q = r.db.run("SELECT sirano, tarih, tur, alici, baslik, gonderildi, deneme, son_hata, sonraki_deneme, "
                            "COALESCE(basarisiz, '') " POSTA_SUZGECI "ORDER BY sirano DESC LIMIT ? OFFSET ?",
                            binds);
    mstch::array satirlar;
    while (q.next()) {
        // Treats NULL and '' alike, the same way the SQL filter's COALESCE(gonderildi, '') <> ''
        // does.
        const bool gitti = !q.value(5).isNull() && !q.value(5).toString().isEmpty();
        const QString tur = q.value(2).toString();
        // Column 9 is never NULL, because the SELECT wraps basarisiz in COALESCE. Kinds without a
        // caption of their own show as "Mail".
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
    // The CSV columns reuse the row keys; "gitti" is kept only for the template.
    if (csvIstendi(r)) {
        csvGonder(res, "giden-posta.csv",
                  {{"no", "No"}, {"tarih", "Tarih"}, {"tur", "Tür"}, {"alici", "Alıcı"}, {"baslik", "Başlık"},
                   {"durum", "Durum"}, {"deneme", "Deneme"}, {"hata", "Son hata"}, {"sonraki", "Sonraki deneme"}},
                  satirlar);
        return;
    }
    sayfaGoster(r, res, "posta.mustache", "Giden Posta",
                mstch::map{{"satirlar", satirlar},
                           {"bos", satirlar.empty()},
                           {"ara", s(r.alan("ara"))},
                           {"turlar", secenekler({{"", "Tümü"}, {"FORM", "Erişim isteği"}, {"ISTEK", "Şifre isteği"},
                                                  {"MAIL", "Mail"}},
                                                 turSecimi)},
                           {"durumlar", secenekler({{"", "Tümü"}, {"bekliyor", "Kuyrukta / bekliyor"},
                                                    {"gonderildi", "Gönderildi"}, {"basarisiz", "Başarısız"}},
                                                   durum)},
                           {"sayfalama", sayfa.baglantilar(suzgecSorgusu(r, {"ara", "tur", "durum"}))}});
}

// Puts one message back in the queue and logs it in the audit table. donus is set before anything
// can throw, so a refusal also returns to /posta.
void postaTekrar(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    r.donus = "/posta";
    const int no = r.sayi("no");
    // The reset and its audit row are committed together at tx.commit(). A throw before that point
    // leaves the commit undone.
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
    // ileti is shown once on the page the redirect leads to.
    r.ileti = QStringLiteral("Mesaj %1 yeniden gönderilmek üzere kuyruğa alındı.").arg(no);
    yonlendir(res, r.donus);
}

// The user (part of the name), a date range, the kind of change and a text in its details.
#define KAYIT_SUZGECI                                                                                     \
    "FROM kayit WHERE (? = '' OR LOWER(kullanici) LIKE ?) AND (? = '' OR tarih >= ?) "                   \
    "AND (? = '' OR tarih < ?) AND (? = '' OR islem = ?) AND (? = '' OR LOWER(ayrinti) LIKE ?) "

// Lists the audit log with the same count-then-page scheme as postaSayfasi, plus a dropdown of
// every kind of change found in the log.
void kayitSayfasi(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    const QString kim = aramaKalibi(r.alan("kullanici")), ara = aramaKalibi(r.alan("ara"));
    // tarihAlani returns empty for a missing or malformed date, so fromString below only ever sees
    // a valid day.
    const QString t1 = tarihAlani(r, "tarih1"), t2 = tarihAlani(r, "tarih2");
    // The end day is made exclusive by moving it one day on. An end day D becomes tarih < D+1, so
    // an entry at 23:59 on D still passes.
    const QString t2Sonrasi =
        t2.isEmpty() ? QString() : QDate::fromString(t2, Qt::ISODate).addDays(1).toString(Qt::ISODate);
    // The kind of change is compared exactly, not as a pattern, and is cut to 200 characters.
    const QString islem = r.alan("islem").left(200);
    // Pairs in the order of KAYIT_SUZGECI's placeholders: user, start day, day after the end,
    // kind, details text.
    const QVariantList suzgec{kim, kim, t1, t1, t2Sonrasi, t2Sonrasi, islem, islem, ara, ara};
    QSqlQuery &say = r.db.run("SELECT COUNT(*) " KAYIT_SUZGECI, suzgec);
    const int toplam = say.next() ? say.value(0).toInt() : 0;
    say.finish();
    const Sayfalama sayfa = sayfala(r, toplam, kSayfaBoyu);
    QVariantList binds = suzgec;
    binds << sayfa.boyut << sayfa.atla();
    QSqlQuery &q = r.db.run(
        "SELECT tarih, kullanici, islem, ayrinti " KAYIT_SUZGECI "ORDER BY sirano DESC LIMIT ? OFFSET ?", binds);
    mstch::array satirlar;
    while (q.next())
        satirlar.push_back(mstch::map{{"tarih", tarihYazi(q.value(0).toString())},
                                      {"kullanici", s(q.value(1).toString())},
                                      {"islem", s(q.value(2).toString())},
                                      {"ayrinti", s(q.value(3).toString())}});
    q.finish();
    if (csvIstendi(r)) {
        csvGonder(res, "kayit.csv",
                  {{"tarih", "Tarih"}, {"kullanici", "Kullanıcı"}, {"islem", "İşlem"}, {"ayrinti", "Ayrıntı"}},
                  satirlar);
        return;
    }
    // "Tümü" comes first and is selected when no kind is chosen. The remaining options come from
    // the log's own distinct values, so a new kind appears here without any code change.
    mstch::array islemler{
        mstch::map{{"deger", std::string()}, {"yazi", std::string("Tümü")}, {"secili", islem.isEmpty()}}};
    QSqlQuery &iq = r.db.run("SELECT DISTINCT islem FROM kayit ORDER BY islem");
    while (iq.next())
        islemler.push_back(mstch::map{{"deger", s(iq.value(0).toString())},
                                      {"yazi", s(iq.value(0).toString())},
                                      {"secili", iq.value(0).toString() == islem}});
    iq.finish();
    sayfaGoster(r, res, "kayit.mustache", "Kayıt",
                mstch::map{{"satirlar", satirlar},
                           {"bos", satirlar.empty()},
                           {"kullanici", s(r.alan("kullanici"))},
                           {"ara", s(r.alan("ara"))},
                           {"tarih1", s(t1)},
                           {"tarih2", s(t2)},
                           {"islemler", islemler},
                           {"sayfalama", sayfa.baglantilar(
                                             suzgecSorgusu(r, {"kullanici", "tarih1", "tarih2", "islem", "ara"}))}});
}

}  // namespace orvel::server::office
