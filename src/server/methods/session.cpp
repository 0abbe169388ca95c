// Session and notices: login record, tab counters, scrolling text, banners,
// announcements and opening screens.
#include <QDate>
#include <QSqlQuery>

#include "server/methods/server_rules.h"
#include "wire/customer_objects.h"

namespace orvel::server {
namespace {

// BuyukGetir: the user bound to the workstation, never with his password. An
// unknown workstation gets Varmi false (the client then offers the access
// request form).
void BuyukGetir(Call &c)
{
    Oturum o;
    o.setBILGISAYARID(c.text(0));
    o.setVersion(c.settings.clientVersion);
    // The salesperson is the account's. A user without an account, or whose account has no
    // salesperson, gets the user's own saticino through COALESCE. With no matching station, the
    // Oturum keeps its defaults apart from workstation id and version.
    QSqlQuery &q = c.db().run(
        "SELECT u.sirano, u.adi, u.musteritipi, u.aktif, u.mail, COALESCE(u.carino, 0), "
        "COALESCE(ca.carikod, ''), COALESCE(ca.cariadi, ''), COALESCE(sa.saticino, 0), COALESCE(sa.adi, ''), "
        "COALESCE(sa.telefon, ''), COALESCE(sa.mail, '') FROM istasyon i JOIN kullanici u ON u.sirano = i.kullanici "
        "LEFT JOIN cari ca ON ca.carino = u.carino "
        "LEFT JOIN satici sa ON sa.saticino = COALESCE(ca.saticino, u.saticino) WHERE i.bilgisayarid = ?",
        {o.BILGISAYARID()});
    if (q.next()) {
        o.setVarmi(true);
        o.setSirano(q.value(0).toInt());
        o.setADI(q.value(1).toString());
        o.setMusteriTipi(q.value(2).toInt());
        o.setAKTIF(q.value(3).toInt());
        o.setKullanicimail(q.value(4).toString());
        o.setCARINO(q.value(5).toInt());
        o.setcarikod(q.value(6).toString());
        o.setCariAdi(q.value(7).toString());
        o.setSaticiNo(q.value(8).toInt());
        o.setSaticiAdi(q.value(9).toString());
        o.setSaticiTelefon(q.value(10).toString());
        o.setSaticiMail(q.value(11).toString());
    }
    c.answerObject(o);
}

// The first column of the first row as an int; 0 when the query returns no row.
int sayi(Db &db, const char *sql, std::initializer_list<QVariant> binds = {})
{
    QSqlQuery &q = db.run(sql, binds);
    return q.next() ? q.value(0).toInt() : 0;
}

// The notices shown today: within their first and last day, where given.
#define DUYURU_GUNU "(d.baslangic = '' OR d.baslangic <= ?) AND (d.bitis = '' OR d.bitis >= ?) "

// The same yyyy-MM-dd text as the notice bounds, so DUYURU_GUNU compares them as strings; an empty
// baslangic or bitis leaves that side open.
QString bugun()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// The account whose counts BalonGetir shows.
struct Balon {
    Db &db;
    int carino;
};

using BR = const Balon &;
// Each column runs its own count when the row is written. SEPET and BAKIYE are for the account,
// YENI and KAMPANYA count the whole stock, and DUYURU counts the acilis 0 notices in force today.
const Kolon<Balon> kBalonKolonlari[] = {
    {"SEPET", Int, 0,
     [](wire::Column &c, BR b) { c.appendInt(sayi(b.db, "SELECT COUNT(*) FROM sepet WHERE carino = ?", {b.carino})); }},
    {"YENI", Int, 0,
     [](wire::Column &c, BR b) { c.appendInt(sayi(b.db, "SELECT COUNT(*) FROM stok WHERE yeni = 1")); }},
    {"KAMPANYA", Int, 0,
     [](wire::Column &c, BR b) { c.appendInt(sayi(b.db, "SELECT COUNT(*) FROM stok WHERE kampfiyat > 0")); }},
    {"DUYURU", Int, 0,
     [](wire::Column &c, BR b) { c.appendInt(sayi(b.db, "SELECT COUNT(*) FROM duyuru d WHERE d.acilis = 0 AND " DUYURU_GUNU,
                                            {bugun(), bugun()}));
     }},
    {"BAKIYE", Dbl, 0,  // open order lines
     [](wire::Column &c, BR b) {
         // Sent as a real, though it counts the order lines that still have quantity neither
         // delivered nor cancelled.
         c.appendReal(sayi(b.db,
                           "SELECT COUNT(*) FROM siparis_satir l JOIN siparis o ON o.idno = l.idno "
                           "WHERE o.carino = ? AND l.miktar - l.teslimedilen - l.iptal > 0",
                           {b.carino}));
     }},
};

// BalonGetir: one row, read by position: basket lines, new items, campaign
// items, announcements, open balance lines.
void BalonGetir(Call &c)
{
    Db &db = c.db();
    // Without a session, the counts run for carino 0.
    const auto o = c.oturum(0);
    wire::Table t = makeTable<Balon>(kBalonKolonlari);
    satirEkle<Balon>(t, kBalonKolonlari, {db, o ? o->CARINO() : 0});
    c.answerTable(t);
}

void KayanYaziGetir(Call &c)
{
    // Empty text when the kayanyazi key is unset.
    QSqlQuery &q = c.db().run("SELECT deger FROM ayar WHERE anahtar = 'kayanyazi'");
    c.answerText(q.next() ? q.value(0).toString() : QString());
}

void banner(Call &c, int no)
{
    // An unknown banner number answers an empty stream.
    QSqlQuery &q = c.db().run("SELECT veri FROM banner WHERE no = ?", {no});
    c.answerStream(q.next() ? q.value(0).toByteArray() : QByteArray());
}

// One entry of a DUYURU_SQL row; the picture as upper-case hexadecimal text.
TAcilisEkran ekran(const QSqlQuery &q)
{
    TAcilisEkran e;
    e.setSiraNo(q.value(0).toInt());
    e.setBaslik(q.value(1).toString());
    e.setArama(q.value(2).toString());
    // Upper-case hex, two characters per byte: bytes 0A FF give "0AFF"; an entry without a picture
    // gives empty text.
    e.setResim(QString::fromLatin1(q.value(3).toByteArray().toHex().toUpper()));
    return e;
}

// The first placeholder is acilis (0 for the notices list, 1 for opening ads), followed by today
// twice; ordering by sira then sirano keeps positions stable for paging.
#define DUYURU_SQL                                                                                       \
    "SELECT d.sira, d.baslik, d.arama, r.veri FROM duyuru d LEFT JOIN resim r ON r.resimno = d.resimno " \
    "WHERE d.acilis = ? AND " DUYURU_GUNU "ORDER BY d.sira, d.sirano "

void AcilisEkranlarVer2(Call &c)
{
    QSqlQuery &q = c.db().run(DUYURU_SQL, {0, bugun(), bugun()});
    std::vector<TAcilisEkran> ekranlar;
    while (q.next())
        ekranlar.push_back(ekran(q));
    TAcilisEkranlariki liste;
    liste.setEkranlar(ekranlar);
    c.answerObject(liste);
}

void AcilisReklamAdet(Call &c)
{
    // Counts the same acilis 1 rows that AcilisREklamVer pages through, so each position
    // 0..count-1 returns an entry.
    c.answerInt(sayi(c.db(), "SELECT COUNT(*) FROM duyuru d WHERE d.acilis = 1 AND " DUYURU_GUNU, {bugun(), bugun()}));
}

// AcilisREklamVer: the entry at the zero-based position; null past the end.
void AcilisREklamVer(Call &c)
{
    const int sira = c.int32(0);
    // A negative position answers null before it can reach OFFSET.
    if (sira < 0) {
        c.answerNull();
        return;
    }
    // Position 3 skips three entries and returns the fourth.
    QSqlQuery &q = c.db().run(DUYURU_SQL "LIMIT 1 OFFSET ?", {1, bugun(), bugun(), sira});
    if (!q.next()) {
        c.answerNull();
        return;
    }
    c.answerObject(ekran(q));
}

}  // namespace

void addSessionHandlers(HandlerMap &m)
{
    // BannerResimVer, BannerResimVer2 and BannerResimVer3 serve banner numbers 1, 2 and 3.
    m.insert(m.end(), {{"BuyukGetir", BuyukGetir},
                       {"BalonGetir", BalonGetir},
                       {"KayanYaziGetir", KayanYaziGetir},
                       {"BannerResimVer", [](Call &c) { banner(c, 1); }},
                       {"BannerResimVer2", [](Call &c) { banner(c, 2); }},
                       {"BannerResimVer3", [](Call &c) { banner(c, 3); }},
                       {"AcilisEkranlarVer2", AcilisEkranlarVer2},
                       {"AcilisReklamAdet", AcilisReklamAdet},
                       {"AcilisREklamVer", AcilisREklamVer}});
}

}  // namespace orvel::server
