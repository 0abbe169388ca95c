// "Kullanıcılar": users and their workstations: add, activate or deactivate,
// reset the password, grant administration, bind or unbind a workstation.
#include <QSqlQuery>

#include "server/store/users.h"
#include "server/auth/passwords.h"
#include "server/office/page.h"

namespace orvel::server::office {

namespace {

// Rows per page on the user list. The stations query uses the same page size.
constexpr int kSayfaBoyu = 50;

// Kinds 3 and 4 share one label. Any other number, 5 included, is shown as a dealer together with
// its number.
std::string turYazi(int tip)
{
    switch (tip) {
    case 1: return "1 · Satıcı";
    case 2: return "2 · Personel";
    case 3: return "3 · Kısıtlı bayi";
    case 4: return "4 · Kısıtlı bayi";
    default: return std::to_string(tip) + " · Bayi";
    }
}

}  // namespace

// A text in the name, the customer or the salesperson; the kind; active or not.
#define KULLANICI_SUZGECI                                                                                        \
    "FROM kullanici u LEFT JOIN cari c ON c.carino = u.carino LEFT JOIN satici sa ON sa.saticino = u.saticino " \
    "WHERE (? = '' OR LOWER(u.adi) LIKE ? OR LOWER(c.carikod) LIKE ? OR LOWER(c.cariadi) LIKE ? "               \
    "OR LOWER(sa.adi) LIKE ?) AND (? = 0 OR u.musteritipi = ?) AND (? = '' OR u.aktif = ?) "

// Runs four queries in this order: a count for paging, the workstations of the users on this page,
// the page's users, and, unless a CSV is requested, the salesperson list for the add form. All of
// them bind the same nine filter values.
void kullanicilarSayfasi(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    // An empty search pattern makes "? = ''" true, which switches the text filter off.
    const QString ara = aramaKalibi(r.alan("ara")), aktif = r.alan("aktif");
    // The kind is clamped to 0–5, so 9 becomes 5. 0 means all kinds.
    const int tipSecimi = std::clamp(r.sayi("tip"), 0, 5);
    // aktif may only be empty, "1" or "0". Anything else is answered with 400 and not ignored.
    if (!aktif.isEmpty() && aktif != u"1" && aktif != u"0")
        throw SayfaHatasi(QStringLiteral("Geçersiz süzgeç."), 400);
    // The values follow the filter's placeholders in order: the pattern five times, the kind
    // twice, aktif as text, then aktif as a number. An empty aktif turns into 0 here, but the text
    // test has already let every row through.
    const QVariantList suzgec{ara, ara, ara, ara, ara, tipSecimi, tipSecimi, aktif, aktif.toInt()};
    QSqlQuery &say = r.db.run("SELECT COUNT(*) " KULLANICI_SUZGECI, suzgec);
    const int toplam = say.next() ? say.value(0).toInt() : 0;
    say.finish();
    const Sayfalama sayfa = sayfala(r, toplam, kSayfaBoyu);
    QVariantList binds = suzgec;
    // LIMIT and OFFSET are added after the nine filter values, so both page queries take eleven
    // binds.
    binds << sayfa.boyut << sayfa.atla();
    std::map<int, mstch::array> istasyonlar;
    std::map<int, QStringList> istasyonAdlari;
    // The subquery picks the same page of users as the main query below, so only the shown users'
    // stations are loaded, grouped by user sirano.
    QSqlQuery &i = r.db.run("SELECT kullanici, bilgisayarid FROM istasyon WHERE kullanici IN (SELECT u.sirano "
                            KULLANICI_SUZGECI "ORDER BY u.adi LIMIT ? OFFSET ?) ORDER BY bilgisayarid",
                            binds);
    while (i.next()) {
        istasyonlar[i.value(0).toInt()].push_back(mstch::map{{"id", s(i.value(1).toString())}});
        istasyonAdlari[i.value(0).toInt()] << i.value(1).toString();
    }
    i.finish();
    QSqlQuery &q = r.db.run("SELECT u.sirano, u.adi, u.musteritipi, u.aktif, u.yonetici, COALESCE(c.carikod, ''), "
                            "COALESCE(c.cariadi, ''), COALESCE(sa.adi, '') " KULLANICI_SUZGECI
                            "ORDER BY u.adi LIMIT ? OFFSET ?",
                            binds);
    mstch::array satirlar;
    while (q.next()) {
        const int no = q.value(0).toInt(), tip = q.value(2).toInt();
        const bool yonetici = q.value(4).toInt() == 1, etkin = q.value(3).toInt() == 1;
        // cari is "code · name" when the user has a customer code, and empty otherwise.
        const QString cari = q.value(5).toString().isEmpty()
                                 ? QString()
                                 : q.value(5).toString() + QStringLiteral(" · ") + q.value(6).toString();
        satirlar.push_back(
            mstch::map{{"no", std::to_string(no)},
                       {"adi", s(q.value(1).toString())},
                       {"adiYazi", s(q.value(1).toString()) + (yonetici ? " (yönetici)" : "")},
                       {"tur", turYazi(tip)},
                       {"aktif", etkin},
                       {"durum", std::string(etkin ? "Aktif" : "Pasif")},
                       {"yonetici", yonetici},
                       {"personel", tip == 1 || tip == 2},
                       {"kendisi", no == r.kim.sirano},
                       {"cari", s(cari)},
                       {"satici", s(q.value(7).toString())},
                       {"cariSatici", s(cari + q.value(7).toString())},
                       {"istasyonlar", istasyonlar[no]},
                       {"istasyonYazi", s(istasyonAdlari[no].join(QStringLiteral(", ")))}});
    }
    q.finish();
    // The CSV contains only the current page's rows, because satirlar was built with LIMIT and
    // OFFSET.
    if (csvIstendi(r)) {
        csvGonder(res, "kullanicilar.csv",
                  {{"adiYazi", "Kullanıcı"},
                   {"tur", "Tür"},
                   {"cariSatici", "Cari / Satıcı"},
                   {"durum", "Durum"},
                   {"istasyonYazi", "Bilgisayarlar"}},
                  satirlar);
        return;
    }
    mstch::array saticilar;
    QSqlQuery &sq = r.db.run("SELECT saticino, adi FROM satici ORDER BY adi");
    while (sq.next())
        saticilar.push_back(
            mstch::map{{"deger", std::to_string(sq.value(0).toInt())}, {"yazi", s(sq.value(1).toString())}});
    sq.finish();
    // Kind 0 is passed as empty text so that "Tümü" is selected.
    const QString tipYazi = tipSecimi ? QString::number(tipSecimi) : QString();
    sayfaGoster(r, res, "kullanicilar.mustache", "Kullanıcılar",
                mstch::map{{"satirlar", satirlar},
                           {"bos", satirlar.empty()},
                           {"saticilar", saticilar},
                           {"ara", s(r.alan("ara"))},
                           {"tipler", secenekler({{"", "Tümü"}, {"1", "1 · Satıcı"}, {"2", "2 · Personel"},
                                                  {"3", "3 · Kısıtlı bayi"}, {"4", "4 · Kısıtlı bayi"}, {"5", "5 · Bayi"}},
                                                 tipYazi)},
                           {"aktifler", secenekler({{"", "Tümü"}, {"1", "Aktif"}, {"0", "Pasif"}}, aktif)},
                           {"sayfalama", sayfa.baglantilar(suzgecSorgusu(r, {"ara", "tip", "aktif"}))}});
}

// Validates the form, resolves the optional customer code, inserts the user and writes the log
// row, all under one commit.
void kullaniciEklePost(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    r.donus = "/kullanicilar";
    YeniKullanici k;
    k.adi = r.alan("adi").trimmed();
    k.sifre = r.alan("sifre");
    // When no kind is posted, the new user is kind 5.
    k.tip = r.sayi("tip", 5);
    k.saticino = r.sayi("saticino");
    k.yonetici = r.alan("yonetici") == u"1";
    // Name length is checked after trimming. A password is taken as posted, and must be at least 4
    // characters.
    if (k.adi.size() > 50)
        throw SayfaHatasi(QStringLiteral("Kullanıcı adı en fazla 50 karakter olabilir."));
    if (k.sifre.size() < 4)
        throw SayfaHatasi(QStringLiteral("Şifre en az 4 karakter olmalı."));
    Transaction tx(r.db);
    const QString carikod = r.alan("carikod").trimmed();
    if (!carikod.isEmpty()) {
        // An unknown customer code throws before any insert. An empty code leaves k.carino as
        // YeniKullanici sets it.
        QSqlQuery &c = r.db.run("SELECT carino FROM cari WHERE carikod = ?", {carikod});
        if (!c.next())
            throw SayfaHatasi(QStringLiteral("Cari kodu bulunamadı: %1").arg(carikod));
        k.carino = c.value(0).toInt();
        c.finish();
    }
    const int no = kullaniciEkle(r.db, k);
    // The two-argument arg fills %4 and %5 together. For example, this gives "ALI (no 12, tür 5,
    // cari C01, yönetici)".
    kayitYaz(r.db, r.kim, QStringLiteral("Kullanıcı eklendi"),
             QStringLiteral("%1 (no %2, tür %3%4%5)")
                 .arg(k.adi.toUpper())
                 .arg(no)
                 .arg(k.tip)
                 .arg(carikod.isEmpty() ? QString() : QStringLiteral(", cari ") + carikod,
                      k.yonetici ? QStringLiteral(", yönetici") : QString()));
    tx.commit();
    r.ileti = QStringLiteral("Kullanıcı %1 eklendi.").arg(k.adi.toUpper());
    yonlendir(res, r.donus);
}

// Looks up the target user first, applies the single action named by islem, and then writes one
// log row before commit.
void kullaniciDegistir(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    r.donus = "/kullanicilar";
    const int no = r.sayi("no");
    const QString islem = r.alan("islem");
    Transaction tx(r.db);
    QSqlQuery &q = r.db.run("SELECT adi, musteritipi FROM kullanici WHERE sirano = ?", {no});
    if (!q.next())
        throw SayfaHatasi(QStringLiteral("Kullanıcı bulunamadı."));
    const QString adi = q.value(0).toString();
    const int tip = q.value(1).toInt();
    q.finish();
    // A user may not deactivate themselves or change their own admin rights, so an admin cannot
    // lock every admin out this way.
    const bool kendisi = no == r.kim.sirano;
    QString ayrinti;
    if (islem == u"aktif" || islem == u"pasif") {
        if (kendisi)
            throw SayfaHatasi(QStringLiteral("Kendi hesabınızı pasif yapamazsınız."));
        r.db.run("UPDATE kullanici SET aktif = ? WHERE sirano = ?", {islem == u"aktif" ? 1 : 0, no});
        if (islem == u"pasif")
            r.db.run("DELETE FROM ofis_oturum WHERE kullanici = ?", {no});
        ayrinti = islem == u"aktif" ? QStringLiteral("etkinleştirildi") : QStringLiteral("pasif yapıldı");
    } else if (islem == u"sifre") {
        const QString sifre = r.alan("sifre");
        if (sifre.size() < 4)
            throw SayfaHatasi(QStringLiteral("Şifre en az 4 karakter olmalı."));
        setPasswordHash(r.db, no, hashPassword(sifre));
        // After a password reset, another user's sessions are deleted, but your own are kept so
        // you stay logged in.
        if (!kendisi)
            r.db.run("DELETE FROM ofis_oturum WHERE kullanici = ?", {no});
        ayrinti = QStringLiteral("şifresi yenilendi");
    } else if (islem == u"yonetici" || islem == u"yoneticidegil") {
        if (kendisi)
            throw SayfaHatasi(QStringLiteral("Kendi yönetici yetkinizi değiştiremezsiniz."));
        // Only kinds 1 and 2 can be granted admin. Removing admin is allowed for any kind.
        if (islem == u"yonetici" && tip != 1 && tip != 2)
            throw SayfaHatasi(QStringLiteral("Yalnız personel (tür 1 ve 2) yönetici olabilir."));
        r.db.run("UPDATE kullanici SET yonetici = ? WHERE sirano = ?", {islem == u"yonetici" ? 1 : 0, no});
        ayrinti = islem == u"yonetici" ? QStringLiteral("yönetici yapıldı") : QStringLiteral("yöneticilikten alındı");
    } else if (islem == u"bagla") {
        const QString id = r.alan("bilgisayarid").trimmed();
        if (id.size() > 200)
            throw SayfaHatasi(QStringLiteral("Bilgisayar ID çok uzun."));
        // The station is bound by the user's name, adi, not by sirano.
        istasyonBagla(r.db, id, adi);
        ayrinti = QStringLiteral("bilgisayar %1 bağlandı").arg(id);
    } else if (islem == u"coz") {
        const QString id = r.alan("bilgisayarid");
        // The id is not trimmed here. Exactly one row bound to this user must be deleted,
        // otherwise the action fails.
        if (r.db.run("DELETE FROM istasyon WHERE bilgisayarid = ? AND kullanici = ?", {id, no}).numRowsAffected() != 1)
            throw SayfaHatasi(QStringLiteral("Bu bilgisayar bu kullanıcıya bağlı değil."));
        ayrinti = QStringLiteral("bilgisayar %1 çözüldü").arg(id);
    } else {
        throw SayfaHatasi(QStringLiteral("Bilinmeyen işlem."), 400);
    }
    kayitYaz(r.db, r.kim, QStringLiteral("Kullanıcı değişti"), adi + u' ' + ayrinti);
    tx.commit();
    r.ileti = QStringLiteral("%1: %2.").arg(adi, ayrinti);
    yonlendir(res, r.donus);
}

}  // namespace orvel::server::office
