// "Erişim İstekleri": the access form's requests (FORM) and the client's
// password-change requests (ISTEK) from the outbox. Approving an access request
// creates the user and binds the requesting workstation in one transaction;
// approving a password change sets the wanted password. A rejection keeps the
// request with its reason.
#include <QSqlQuery>

#include "rules/turkish_folding.h"
#include "server/store/users.h"
#include "server/methods/server_rules.h"
#include "server/auth/passwords.h"
#include "server/methods/messages.h"
#include "server/office/page.h"

namespace orvel::server::office {

namespace {

// Rows per page of the request list; when the list is asked for as CSV, sayfala() returns every
// row instead.
constexpr int kSayfaBoyu = 50;

std::string turYazi(const QString &tur)
{
    // Anything other than FORM captions as a password change; the queries here only read FORM and
    // ISTEK rows.
    return tur == u"FORM" ? "Erişim isteği" : "Şifre değişikliği";
}

std::string durumYazi(const QString &durum)
{
    // An empty state, and any value other than ONAY or RET, captions as pending.
    if (durum == u"ONAY")
        return "Onaylandı";
    if (durum == u"RET")
        return "Reddedildi";
    return "Bekliyor";
}

// The request fields a decision needs. For ISTEK, sifre holds the hash of the wanted password.
// istekSayfasi fills only the first six fields.
struct Talep {
    int no = 0;
    QString tur, durum, bilgisayarid, kullaniciadi, sifre, mail, firmaadi;
};

// A pending request, read inside the deciding transaction.
Talep bekleyenTalep(Db &db, int no)
{
    // The tur restriction keeps other outbox messages from being shown or decided as requests.
    QSqlQuery &q = db.run("SELECT sirano, tur, istek_durum, bilgisayarid, kullaniciadi, sifre, mail, firmaadi "
                          "FROM giden_posta "
                          "WHERE sirano = ? AND tur IN ('FORM', 'ISTEK')",
                          {no});
    if (!q.next())
        throw SayfaHatasi(QStringLiteral("İstek bulunamadı: %1").arg(no), 404);
    Talep t{q.value(0).toInt(),    q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString()};
    q.finish();
    // A non-empty istek_durum means the request is already decided. The refusal has no status, so
    // it shows as the next page's message. Every caller runs this inside its own transaction,
    // before kararYaz.
    if (!t.durum.isEmpty())
        throw SayfaHatasi(QStringLiteral("İstek %1 zaten karara bağlanmış.").arg(no));
    return t;
}

// The user bound to the requesting workstation: whose password a change sets,
// whose binding an approved access request would take over.
int istasyonSahibi(Db &db, const Talep &t, QString &adi)
{
    // Returns 0 and a null name when no user is bound to the workstation. The name is read before
    // finish().
    QSqlQuery &q = db.run("SELECT u.sirano, u.adi FROM istasyon i JOIN kullanici u ON u.sirano = i.kullanici "
                          "WHERE i.bilgisayarid = ?",
                          {t.bilgisayarid});
    const int sirano = q.next() ? q.value(0).toInt() : 0;
    adi = sirano ? q.value(1).toString() : QString();
    q.finish();
    return sirano;
}

void kararYaz(Istek &r, int no, const char *durum, const QString &neden)
{
    // istek_karar records who decided and when, as the deciding user's name, a comma, and the
    // first 16 characters of simdi().
    r.db.run("UPDATE giden_posta SET istek_durum = ?, istek_neden = ?, istek_karar = ? WHERE sirano = ?",
             {QString::fromLatin1(durum), neden, QStringLiteral("%1, %2").arg(r.kim.adi, simdi().left(16)), no});
}

}  // namespace

// The state ("" pending, "hepsi", "ONAY", "RET"), the kind and a text in the
// requester's fields.
#define ISTEK_SUZGECI                                                                                             \
    "FROM giden_posta WHERE tur IN ('FORM', 'ISTEK') AND (? = 'hepsi' OR istek_durum = ?) "                      \
    "AND (? = '' OR tur = ?) AND (? = '' OR LOWER(firmaadi) LIKE ? OR LOWER(yetkili) LIKE ? "                    \
    "OR LOWER(kullaniciadi) LIKE ? OR LOWER(bilgisayarid) LIKE ? OR LOWER(mail) LIKE ?) "

// Lists requests by state, kind and text. With no durum it lists only pending ones; "hepsi" lists
// every state.
void isteklerSayfasi(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    const QString durum = r.alan("durum"), tur = r.alan("tur"), ara = aramaKalibi(r.alan("ara"));
    // Only the listed values pass; anything else is a 400 error page.
    if (!QStringList{QString(), QStringLiteral("hepsi"), QStringLiteral("ONAY"), QStringLiteral("RET")}.contains(durum)
        || !QStringList{QString(), QStringLiteral("FORM"), QStringLiteral("ISTEK")}.contains(tur))
        throw SayfaHatasi(QStringLiteral("Geçersiz süzgeç."), 400);
    const bool bekleyen = durum.isEmpty();
    // An explicit empty string, so the default view compares istek_durum with '' and keeps only
    // undecided rows.
    const QString durumDegeri = bekleyen ? QStringLiteral("") : durum;
    // durum is bound twice, once for the 'hepsi' test and once for the value. ara is bound six
    // times, once for each LIKE column.
    const QVariantList suzgec{durum, durumDegeri, tur, tur, ara, ara, ara, ara, ara, ara};
    QSqlQuery &say = r.db.run("SELECT COUNT(*) " ISTEK_SUZGECI, suzgec);
    const int toplam = say.next() ? say.value(0).toInt() : 0;
    say.finish();
    const Sayfalama sayfa = sayfala(r, toplam, kSayfaBoyu);
    QVariantList binds = suzgec;
    binds << sayfa.boyut << sayfa.atla();
    QSqlQuery &q = r.db.run("SELECT sirano, tarih, tur, firmaadi, yetkili, kullaniciadi, bilgisayarid, istek_durum, "
                            "istek_neden, ip " ISTEK_SUZGECI "ORDER BY sirano DESC LIMIT ? OFFSET ?",
                            binds);
    mstch::array satirlar;
    while (q.next()) {
        const QString neden = q.value(8).toString();
        // durumNeden joins the caption and any reason for the CSV. For example, a rejection with a
        // reason reads "Reddedildi: <reason>".
        satirlar.push_back(mstch::map{
            {"no", std::to_string(q.value(0).toInt())},
            {"tarih", tarihYazi(q.value(1).toString())},
            {"tur", turYazi(q.value(2).toString())},
            {"firma", s(q.value(3).toString())},
            {"yetkili", s(q.value(4).toString())},
            {"kullanici", s(q.value(5).toString())},
            {"bilgisayar", s(q.value(6).toString())},
            {"durumKod", s(q.value(7).toString())},
            {"bekliyor", q.value(7).toString().isEmpty()},
            {"durum", durumYazi(q.value(7).toString())},
            {"durumNeden", durumYazi(q.value(7).toString()) + (neden.isEmpty() ? "" : ": " + s(neden))},
            {"neden", s(neden)},
            {"ip", s(q.value(9).toString())}});
    }
    q.finish();
    // The CSV has a single Durum column, and the reason is carried inside it.
    if (csvIstendi(r)) {
        csvGonder(res, "erisim-istekleri.csv",
                  {{"no", "No"},
                   {"tarih", "Tarih"},
                   {"tur", "Tür"},
                   {"firma", "Firma"},
                   {"yetkili", "Yetkili"},
                   {"kullanici", "Kullanıcı adı"},
                   {"bilgisayar", "Bilgisayar ID"},
                   {"durumNeden", "Durum"}},
                  satirlar);
        return;
    }
    mstch::map v{{"satirlar", satirlar},
                 {"bos", satirlar.empty()},
                 {"bekleyen", bekleyen},
                 {"ara", s(r.alan("ara"))},
                 {"durumlar", secenekler({{"", "Bekleyen"}, {"ONAY", "Onaylandı"}, {"RET", "Reddedildi"}, {"hepsi", "Tümü"}},
                                         durum)},
                 {"turlar", secenekler({{"", "Tümü"}, {"FORM", "Erişim isteği"}, {"ISTEK", "Şifre değişikliği"}}, tur)},
                 {"sayfalama", sayfa.baglantilar(suzgecSorgusu(r, {"durum", "tur", "ara"}))}};
    sayfaGoster(r, res, "istekler.mustache", "Erişim İstekleri", v);
}

// Shows one request in full, who holds its workstation now, and, when cariara is given, customer
// accounts to choose from.
void istekSayfasi(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    const int no = r.sayi("no");
    QSqlQuery &q = r.db.run(
        "SELECT sirano, tarih, tur, bilgisayarid, ip, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, "
        "vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar, konu, istek_durum, istek_neden, istek_karar "
        "FROM giden_posta WHERE sirano = ? AND tur IN ('FORM', 'ISTEK')",
        {no});
    if (!q.next())
        throw SayfaHatasi(QStringLiteral("İstek bulunamadı: %1").arg(no), 404);
    // Sixteen labels for columns 5 to 20, from baslik through konu, indexed by i - 5. Empty fields
    // are left out.
    const char *etiketler[] = {"Başlık",        "Firma adı", "Adres",         "Adres 2",  "İlçe",    "Şehir",
                               "Telefon",       "Fax",       "Vergi dairesi", "Vergi no", "Yetkili", "Kullanıcı adı",
                               "İstenen şifre", "Mail",      "Kargo ambar",   "Not"};
    mstch::array alanlar;
    constexpr int kSifreSutunu = 17;  // a hash: only whether one was asked for is shown
    // Column 17 is replaced by a fixed text, so only the fact that a password was asked for shows.
    for (int i = 5; i <= 20; ++i)
        if (!q.value(i).toString().isEmpty())
            alanlar.push_back(mstch::map{{"ad", std::string(etiketler[i - 5])},
                                         {"deger", i == kSifreSutunu ? std::string("(gizli; onaylanınca geçerli olur)")
                                                                     : s(q.value(i).toString())}});
    const QString tur = q.value(2).toString(), durum = q.value(21).toString();
    // Only no, tur, durum, bilgisayarid, kullaniciadi and sifre are filled. istasyonSahibi needs
    // only bilgisayarid.
    Talep t{no, tur, durum, q.value(3).toString(), q.value(16).toString(), q.value(17).toString()};
    mstch::map v{{"no", std::to_string(no)},
                 {"tarih", tarihYazi(q.value(1).toString())},
                 {"tur", turYazi(tur)},
                 {"bilgisayar", s(q.value(3).toString())},
                 {"ip", s(q.value(4).toString())},
                 {"alanlar", alanlar},
                 {"durum", durumYazi(durum)},
                 {"neden", s(q.value(22).toString())},
                 {"karar", s(q.value(23).toString())},
                 {"bekliyor", durum.isEmpty()},
                 {"erisim", tur == u"FORM"},
                 {"kullaniciadi", s(t.kullaniciadi.trimmed().toUpper())}};
    // Every value is read before finish(), since further queries follow.
    q.finish();
    QString sahip;
    // istekOnayla requires the field devral to equal this same name before it takes the
    // workstation over.
    istasyonSahibi(r.db, t, sahip);
    v["sahip"] = s(sahip);
    v["sahipYok"] = sahip.isEmpty();
    // The customer account of a new dealer is chosen from a search.
    const QString ara = r.alan("cariara").trimmed().left(100);
    v["cariara"] = s(ara);
    if (!ara.isEmpty()) {
        QSqlQuery &c = r.db.run(
            "SELECT carino, carikod, cariadi FROM cari WHERE arama LIKE ? ORDER BY carikod LIMIT 50",
            {u'%' + rules::AramaMetni(ara) + u'%'});
        mstch::array cariler;
        while (c.next())
            cariler.push_back(
                mstch::map{{"carino", std::to_string(c.value(0).toInt())},
                           {"yazi", s(c.value(1).toString() + QStringLiteral(" · ") + c.value(2).toString())}});
        c.finish();
        v["cariler"] = cariler;
        v["cariYok"] = cariler.empty();
    }
    sayfaGoster(r, res, "istek.mustache", "İstek " + std::to_string(no), v);
}

// Decides one pending request: FORM creates a user and binds the workstation, ISTEK sets the
// stored password hash. Both branches commit once, at the end. donus points back to the request,
// so any refusal returns there.
void istekOnayla(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    const int no = r.sayi("no");
    r.donus = "/istek?no=" + std::to_string(no);
    Transaction tx(r.db);
    const Talep t = bekleyenTalep(r.db, no);
    if (t.tur == u"FORM") {
        // The new user's name, password, kind (default 5) and account come from the approving
        // admin's form, not from the request.
        YeniKullanici k;
        k.adi = r.alan("kullanici").trimmed();
        k.sifre = r.alan("sifre");
        k.tip = r.sayi("tip", 5);
        k.carino = r.sayi("carino");
        // Every check runs before the first write, so a refusal leaves the database unchanged.
        if (k.tip < 3 || k.tip > 5)
            throw SayfaHatasi(QStringLiteral("Bayi türü 3, 4 ya da 5 olmalı."));
        if (k.carino <= 0)
            throw SayfaHatasi(QStringLiteral("Önce cari hesabı arayıp seçin."));
        if (k.sifre.size() < 4)
            throw SayfaHatasi(QStringLiteral("Şifre en az 4 karakter olmalı."));
        // Confirms the account exists and keeps its code for the audit text.
        QSqlQuery &c = r.db.run("SELECT carikod FROM cari WHERE carino = ?", {k.carino});
        if (!c.next())
            throw SayfaHatasi(QStringLiteral("Cari hesap bulunamadı."));
        const QString carikod = c.value(0).toString();
        c.finish();
        // Anyone may name any workstation in the form: taking one over from its
        // user needs a confirmation that names him.
        QString sahip;
        istasyonSahibi(r.db, t, sahip);
        // The confirmation must name the current holder exactly; an empty or stale devral is
        // refused with both names shown.
        if (!sahip.isEmpty() && r.alan("devral") != sahip)
            throw SayfaHatasi(QStringLiteral("Bilgisayar %1 şu an %2 kullanıcısına bağlı. Bağlantıyı yeni "
                                             "kullanıcıya devretmek için onay kutusunu işaretleyin.")
                                  .arg(t.bilgisayarid, sahip));
        // The user is created before the binding, because istasyonBagla takes the new user's name.
        // hesapPostasi is given the same db, inside this transaction.
        kullaniciEkle(r.db, k);
        istasyonBagla(r.db, t.bilgisayarid, k.adi);
        kararYaz(r, no, "ONAY", QString());
        hesapPostasi(r.db, t.mail, k.adi.toUpper(), t.firmaadi);
        // The "önceki kullanıcısı" suffix is added only when a previous holder was replaced.
        kayitYaz(r.db, r.kim, QStringLiteral("Erişim isteği onaylandı"),
                 QStringLiteral("İstek %1: kullanıcı %2 (tür %3, cari %4), bilgisayar %5 bağlandı%6")
                     .arg(no)
                     .arg(k.adi.toUpper())
                     .arg(k.tip)
                     .arg(carikod, t.bilgisayarid,
                          sahip.isEmpty() ? QString() : QStringLiteral(" (önceki kullanıcısı %1)").arg(sahip)));
        r.ileti =
            QStringLiteral("Kullanıcı %1 oluşturuldu ve bilgisayar %2 bağlandı.").arg(k.adi.toUpper(), t.bilgisayarid);
    } else {
        // The new password goes to whoever the requesting workstation is bound to now, not to the
        // name written in the request.
        QString adi;
        const int sirano = istasyonSahibi(r.db, t, adi);
        if (!sirano)
            throw SayfaHatasi(QStringLiteral("İsteği gönderen bilgisayar hiçbir kullanıcıya bağlı değil."));
        if (!isPasswordHash(t.sifre))
            throw SayfaHatasi(QStringLiteral("İstekte şifre yok."));
        setPasswordHash(r.db, sirano, t.sifre);  // the request keeps only the wanted password's hash
        // Ends that user's office sessions, except when that user is the approving admin, so the
        // admin is not signed out.
        r.db.run("DELETE FROM ofis_oturum WHERE kullanici = ? AND kullanici <> ?", {sirano, r.kim.sirano});
        kararYaz(r, no, "ONAY", QString());
        kayitYaz(r.db, r.kim, QStringLiteral("Şifre değişikliği onaylandı"),
                 QStringLiteral("İstek %1: %2 kullanıcısının şifresi değişti").arg(no).arg(adi));
        r.ileti = QStringLiteral("%1 kullanıcısının şifresi değiştirildi.").arg(adi);
    }
    tx.commit();
    yonlendir(res, r.donus);
}

void istekReddet(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    const int no = r.sayi("no");
    // The reason is checked before the transaction opens. bekleyenTalep is called only for its
    // checks.
    r.donus = "/istek?no=" + std::to_string(no);
    const QString neden = r.alan("neden").trimmed();
    if (neden.isEmpty())
        throw SayfaHatasi(QStringLiteral("Ret nedeni yazın."));
    if (neden.size() > 500)
        throw SayfaHatasi(QStringLiteral("Ret nedeni en fazla 500 karakter olabilir."));
    Transaction tx(r.db);
    bekleyenTalep(r.db, no);
    kararYaz(r, no, "RET", neden);
    kayitYaz(r.db, r.kim, QStringLiteral("İstek reddedildi"), QStringLiteral("İstek %1: %2").arg(no).arg(neden));
    tx.commit();
    r.ileti = QStringLiteral("İstek %1 reddedildi.").arg(no);
    yonlendir(res, r.donus);
}

// Rejects the requests ticked on the list (fields "sec<no>") with one reason; a
// request already decided meanwhile refuses the whole lot.
void isteklerReddet(Istek &r, HttpResponse &res)
{
    // Rejects every ticked request with one reason in a single transaction. The first request that
    // is missing or already decided throws, and nothing is committed.
    yoneticiGerekli(r);
    r.donus = "/istekler";
    const QString neden = r.alan("neden").trimmed();
    if (neden.isEmpty())
        throw SayfaHatasi(QStringLiteral("Ret nedeni yazın."));
    if (neden.size() > 500)
        throw SayfaHatasi(QStringLiteral("Ret nedeni en fazla 500 karakter olabilir."));
    std::vector<int> secilen;
    // Only fields named "sec" plus a positive number with the value "1" count; every other field
    // is ignored.
    for (const auto &[ad, deger] : r.alanlar)
        if (ad.startsWith(u"sec") && deger == u"1") {
            bool ok = false;
            const int no = ad.mid(3).toInt(&ok);
            if (ok && no > 0)
                secilen.push_back(no);
        }
    if (secilen.empty())
        throw SayfaHatasi(QStringLiteral("Reddedilecek istekleri seçin."));
    Transaction tx(r.db);
    for (int no : secilen) {
        bekleyenTalep(r.db, no);
        kararYaz(r, no, "RET", neden);
        kayitYaz(r.db, r.kim, QStringLiteral("İstek reddedildi"), QStringLiteral("İstek %1: %2").arg(no).arg(neden));
    }
    tx.commit();
    // The count is the number of ticked fields collected, all of them rejected.
    r.ileti = QStringLiteral("%1 istek reddedildi.").arg(secilen.size());
    yonlendir(res, r.donus);
}

}  // namespace orvel::server::office
