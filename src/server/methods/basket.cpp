// Basket and orders: basket lines with their selection flags, the order made
// of the selected lines, previous orders with lines and footer, delivery and
// cargo choices.
#include <QSqlQuery>
#include <map>

#include "server/methods/line_tables.h"

namespace orvel::server {
namespace {

// Checked by SiparisKaydet before anything is written, so an overlong note is refused with status
// 400 and nothing changes.
constexpr int kNotSiniri = 250;  // an order note, as its column is declared (ACIKLAMA)

// A unit price, four discount rates, and kampanya set to 1 when the campaign price was used.
struct Fiyat {
    double birim = 0;
    std::array<double, 4> oran{0, 0, 0, 0};
    int kampanya = 0;
};

struct StokBilgi {
    QString barkod, adi;
    double kdv = 0;
    Fiyat fiyat;  // the customer's own price and rates
};

// The join on cari takes carino as a constant, so an unknown account yields no row and gets the
// same refusal as unknown stock. A positive campaign price wins and leaves all four rates at zero.
// For example, kampfiyat 80 gives birim 80 and kampanya 1. Otherwise the list price is used with
// the account's four rates.
StokBilgi stokBilgi(Db &db, int stokno, int carino)
{
    QSqlQuery &q = db.run("SELECT s.barkod, s.adi, s.kdv, s.listefiyat, s.kampfiyat, c.ind1, c.ind2, c.ind3, c.ind4 "
                          "FROM stok s JOIN cari c ON c.carino = ? WHERE s.stokno = ?",
                          {carino, stokno});
    if (!q.next())
        throw refused(QStringLiteral("Stok bulunamadı: %1").arg(stokno));
    StokBilgi b;
    b.barkod = q.value(0).toString();
    b.adi = q.value(1).toString();
    b.kdv = q.value(2).toDouble();
    const double kamp = q.value(4).toDouble();
    if (kamp > 0) {
        b.fiyat.birim = kamp;
        b.fiyat.kampanya = 1;
    } else {
        b.fiyat.birim = q.value(3).toDouble();
        for (int i = 0; i < 4; ++i)
            b.fiyat.oran[std::size_t(i)] = q.value(5 + i).toDouble();
    }
    return b;
}

// The negated comparison also refuses NaN; the accepted range is above 0 and up to one million.
void miktarKontrol(double miktar)
{
    if (!(miktar > 0) || miktar > 1e6)
        throw refused(QStringLiteral("Miktar geçersiz: %1").arg(miktar));
}

// Staff may set price and discounts; a customer always gets the server's price.
Fiyat istenenFiyat(const Kullanici &k, const Fiyat &kendi, double birim, const std::array<double, 4> &oran)
{
    // A customer's price and rates from the call are ignored. Only staff values are checked and
    // used, and kampanya is kept from the stock's own price.
    if (!k.personel())
        return kendi;
    if (!(birim >= 0) || birim > 1e9)
        throw refused(QStringLiteral("Fiyat geçersiz"));
    // Each rate must lie within -100 to 100; the negated form refuses NaN as well.
    for (double r : oran)
        if (!(r >= -100 && r <= 100))
            throw refused(QStringLiteral("İndirim oranı geçersiz"));
    Fiyat f = kendi;
    f.birim = birim;
    f.oran = oran;
    return f;
}

// The four rates sit at argument positions 8, 11, 12 and 13; callers read the price from position
// 7.
std::array<double, 4> oranlar(Call &c)
{
    return {c.dbl(8), c.dbl(11), c.dbl(12), c.dbl(13)};
}

void SepetVer2(Call &c)
{
    // Argument 0 is the account whose basket is listed.
    c.answerTable(sepetTablosu(c.db(), c.int32(0)));
}

// SepetEkle2: an item already in the basket gets the quantity added to its line.
void SepetEkle2(Call &c)
{
    Db &db = c.db();
    Transaction tx(db);
    const Kullanici &k = c.kim();
    const int carino = c.int32(1), stokno = c.int32(2);
    const double miktar = c.dbl(5);
    // All checks run before any write. A refusal thrown here leaves the transaction uncommitted.
    cariVarOlmali(db, carino);
    miktarKontrol(miktar);
    const StokBilgi s = stokBilgi(db, stokno, carino);
    // The stock lookup also fixes barkod, name and kdv from the store, not from the call.
    const Fiyat f = istenenFiyat(k, s.fiyat, c.dbl(7), oranlar(c));
    // One statement, so that two clients adding the same item at once add up.
    db.run(
        "INSERT INTO sepet (carino, stokno, barkod, stokadi, miktar, birimfiyat, kdv, ind1, ind2, ind3, ind4, k, sec, "
        "verilistarihi, verenid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?) "
        "ON CONFLICT (carino, stokno) DO UPDATE SET miktar = sepet.miktar + excluded.miktar, "
        "birimfiyat = excluded.birimfiyat, ind1 = excluded.ind1, ind2 = excluded.ind2, ind3 = excluded.ind3, "
        "ind4 = excluded.ind4",
        {carino, stokno, s.barkod, s.adi, miktar, f.birim, s.kdv, f.oran[0], f.oran[1], f.oran[2], f.oran[3],
         f.kampanya, simdi(), k.sirano});
    tx.commit();
    c.answerInt(1);
}

// SepetGuncelle2: the line is named by its number (_sepetsirano); 0 when it is gone.
void SepetGuncelle2(Call &c)
{
    Db &db = c.db();
    Transaction tx(db);
    const Kullanici &k = c.kim();
    // The basket line number is argument 10; the quantity is argument 5.
    const int carino = c.int32(1), sirano = c.int32(10);
    const double miktar = c.dbl(5);
    cariVarOlmali(db, carino);
    miktarKontrol(miktar);
    // The line must belong to the given account. A line of another account answers 0, like a
    // removed line, and nothing is written.
    QSqlQuery &q = db.run("SELECT stokno FROM sepet WHERE sirano = ? AND carino = ?", {sirano, carino});
    if (!q.next()) {
        c.answerInt(0);
        return;
    }
    // The price is rebuilt from the current stock and account, so a customer's update also moves
    // the line to today's price.
    const StokBilgi s = stokBilgi(db, q.value(0).toInt(), carino);
    const Fiyat f = istenenFiyat(k, s.fiyat, c.dbl(7), oranlar(c));
    db.run("UPDATE sepet SET miktar = ?, birimfiyat = ?, ind1 = ?, ind2 = ?, ind3 = ?, ind4 = ?, verenid = ? "
           "WHERE sirano = ?",
           {miktar, f.birim, f.oran[0], f.oran[1], f.oran[2], f.oran[3], k.sirano, sirano});
    tx.commit();
    c.answerInt(1);
}

void SepetSatirSil(Call &c)
{
    Db &db = c.db();
    Transaction tx(db);
    const auto o = c.oturum(0);
    // The account comes from the session in argument 0, not from the call, so only that account's
    // lines can be removed. The answer is 1 if a line went and 0 otherwise.
    QSqlQuery &q = db.run("DELETE FROM sepet WHERE sirano = ? AND carino = ?", {c.int32(1), o->CARINO()});
    const int n = q.numRowsAffected();
    tx.commit();
    c.answerInt(n > 0 ? 1 : 0);
}

void SepetHepsiniSil(Call &c)
{
    Db &db = c.db();
    Transaction tx(db);
    const auto o = c.oturum(0);
    // Answers the number of lines removed, which is 0 for an empty basket.
    QSqlQuery &q = db.run("DELETE FROM sepet WHERE carino = ?", {o->CARINO()});
    const int n = q.numRowsAffected();
    tx.commit();
    c.answerInt(n);
}

void SepetSecimGuncelle(Call &c)
{
    // Argument 1 is the new flag and argument 0 the basket line. Only lines with sec = 1 are
    // turned into an order by SiparisKaydet.
    const int secim = c.int32(1);
    if (secim != 0 && secim != 1)
        throw refused(QStringLiteral("Seçim 0 ya da 1 olmalı"));
    Db &db = c.db();
    QSqlQuery &q = db.run("UPDATE sepet SET sec = ? WHERE sirano = ?", {secim, c.int32(0)});
    // An unknown line number is refused; a successful update sets no answer here.
    if (q.numRowsAffected() < 1)
        throw refused(QStringLiteral("Sepet satırı bulunamadı: %1").arg(c.int32(0)));
}

// The SQL must return a count as its first column. No row or a count of zero refuses with the
// given name and id.
void varOlmali(Db &db, const char *sql, int id, const QString &ne)
{
    QSqlQuery &q = db.run(sql, {id});
    if (!q.next() || q.value(0).toInt() == 0)
        throw refused(QStringLiteral("%1 geçersiz: %2").arg(ne).arg(id));
}

// SiparisKaydet: exactly the selected lines leave the basket and become one
// order, in one transaction. Removing them with DELETE ... RETURNING makes a
// second, concurrent save find nothing instead of ordering the lines twice.
void SiparisKaydet(Call &c)
{
    Db &db = c.db();
    Transaction tx(db);
    const Kullanici &k = c.kim();
    // Argument positions: 1 account, 2 delivery kind, 3 cargo kind, 4 note, 6 cargo firm.
    const int carino = c.int32(1), teslim = c.int32(2), kargo = c.int32(3), firma = c.int32(6);
    cariVarOlmali(db, carino);
    if (c.text(4).size() > kNotSiniri)
        throw RpcError(400, QStringLiteral("Sipariş notu en fazla %1 karakter olabilir").arg(kNotSiniri));
    varOlmali(db, "SELECT COUNT(*) FROM teslim_cinsi WHERE id = ?", teslim, QStringLiteral("Teslim şekli"));
    varOlmali(db, "SELECT COUNT(*) FROM kargo_turu WHERE id = ?", kargo, QStringLiteral("Kargo türü"));
    // Firm 0 means no cargo firm; it is stored as null further down.
    if (firma != 0)
        varOlmali(db, "SELECT COUNT(*) FROM kargo_firma WHERE sirano = ?", firma, QStringLiteral("Kargo firması"));

    struct Satir {
        QVariantList v;
    };
    std::vector<Satir> satirlar;
    // The RETURNING order fixes the v indexes used below: 0 sirano, 1 stokno, 5 birimfiyat, 11
    // verilistarihi, 12 verenid, 13 aciklama, 14 k.
    QSqlQuery &del = db.run("DELETE FROM sepet WHERE carino = ? AND sec = 1 RETURNING sirano, stokno, barkod, stokadi, "
                            "miktar, birimfiyat, kdv, ind1, ind2, ind3, ind4, verilistarihi, verenid, aciklama, k",
                            {carino});
    while (del.next()) {
        Satir s;
        for (int i = 0; i < 15; ++i)
            s.v << del.value(i);
        satirlar.push_back(std::move(s));
    }
    // Releases the RETURNING result before further statements run on the same database.
    del.finish();
    if (satirlar.empty()) {
        c.answerBool(false);
        return;  // the transaction rolls back: nothing changed
    }
    // stamp.left(10) becomes tarih and mid(11, 8) becomes saat, so the text from simdi must have
    // the date first and the time from position 11.
    const QString stamp = simdi();
    QSqlQuery &h = db.run(
        "INSERT INTO siparis (carino, tarih, saat, verenid, teslimid, kargoturid, kargofirma, aciklama, durum) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1) RETURNING idno",
        {carino, stamp.left(10), stamp.mid(11, 8), k.sirano, teslim, kargo,
         firma != 0 ? QVariant(firma) : QVariant(QMetaType(QMetaType::Int)), c.text(4)});
    // The header must yield its idno before any lines are inserted; a refusal here leaves the
    // deleted basket lines restored by rollback.
    if (!h.next())
        throw refused(QStringLiteral("Sipariş numarası alınamadı"));
    const int idno = h.value(0).toInt();
    h.finish();
    // The basket line number becomes sepetsirano. The price v[5] fills both birimfiyat and
    // ilkfiyat, so the first price stays after BakiyeFiyatDegistir changes birimfiyat.
    for (const Satir &s : satirlar) {
        const QVariantList &v = s.v;
        db.run(
            "INSERT INTO siparis_satir (idno, sepetsirano, stokno, barkod, stokadi, miktar, birimfiyat, ilkfiyat, kdv, "
            "ind1, ind2, ind3, ind4, verilistarihi, verenid, aciklama, k) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, "
            "?, ?, ?, ?)",
            {idno, v[0], v[1], v[2], v[3], v[4], v[5], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
             v[14]});
    }
    tx.commit();
    c.answerBool(true);
}

// Delivery kinds and cargo kinds.
const SqlKolon kIdAdiKolonlari[] = {
    {"ID", Int, 0, sqlDeger<0>},
    {"ADI", Str, 50, sqlDeger<1>},
};

void TeslimVer(Call &c)
{
    // TeslimVer and KargoVer share the ID and ADI columns; rows come in id order.
    c.answerTable(sqlTablosu(kIdAdiKolonlari, c.db().run("SELECT id, adi FROM teslim_cinsi ORDER BY id")));
}

void KargoVer(Call &c)
{
    c.answerTable(sqlTablosu(kIdAdiKolonlari, c.db().run("SELECT id, adi FROM kargo_turu ORDER BY id")));
}

const SqlKolon kKargoFirmaKolonlari[] = {
    {"SIRANO", Int, 0, sqlDeger<0>},
    {"ADI", Str, 50, sqlDeger<1>},
    {"UYARI", Str, 250, sqlDeger<2>},
    {"TURID", Int, 0, sqlDeger<3>},
};

void KargolarVer(Call &c)
{
    // Argument 0 is the cargo kind; that kind's firms are listed by name.
    c.answerTable(sqlTablosu(
        kKargoFirmaKolonlari,
        c.db().run("SELECT sirano, adi, uyari, turid FROM kargo_firma WHERE turid = ? ORDER BY adi", {c.int32(0)})));
}

// One order with the totals of its lines.
struct OncekiSiparis {
    const QSqlQuery &q;
    // Totals of this order's lines, or all zero when the order has none.
    SiparisToplam s;
};

using OS = const OncekiSiparis &;
// SQL values by select position.
const Kolon<OncekiSiparis> kOncekiSiparisKolonlari[] = {
    {"CARINO", Int, 0, sqlInt<0>},
    {"IDNO", Int, 0, sqlInt<1>},
    {"TARIH", Day, 0, sqlDeger<2>},
    {"KUR", Str, 5, [](wire::Column &c, OS) { c.appendText("TL"); }},
    {"KURTL", Dbl, 0, [](wire::Column &c, OS) { c.appendReal(1.0); }},
    {"VERENIDNO", Int, 0, sqlInt<3>},
    {"KARGO", Str, 50, sqlDeger<4>},
    {"TESLIM", Str, 50, sqlDeger<5>},
    {"VEREN", Str, 50, sqlDeger<6>},
    {"CARIKOD", Str, 25, sqlDeger<7>},
    {"CARIADI", Str, 100, sqlDeger<8>},
    {"VERGI", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.s.vergi); }},
    {"NETTUTAR", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.s.net); }},
    {"TUTAR", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.s.tutar); }},
    {"DURUM", Str, 100, [](wire::Column &c, OS r) { metin(c, siparisDurumYazi(r.q.value(9).toInt())); }},
    {"KARGOADI", Str, 50, sqlDeger<10>},
    {"VERENINNOTU", Str, 250, sqlDeger<11>},
    {"ALANNOTU", Str, 250, sqlDeger<12>},
};

void OncekiSiparisler(Call &c)
{
    Db &db = c.db();
    const int carino = c.int32(0);
    // Line totals for all of the account's orders are gathered first into a map keyed by order
    // idno, then looked up per order row.
    const auto toplam = siparisToplamlari(db.run(SIPARIS_TOPLAM_SATIRLARI "WHERE o.carino = ?", {carino}));
    wire::Table t = makeTable<OncekiSiparis>(kOncekiSiparisKolonlari);
    // Inner joins on kullanici, teslim_cinsi and kargo_turu drop any order whose user or kinds are
    // missing. The cargo firm is optional and shows as empty.
    QSqlQuery &q = db.run(
        "SELECT o.carino, o.idno, o.tarih, o.verenid, kt.adi, t.adi, u.adi, ca.carikod, ca.cariadi, "
        "o.durum, COALESCE(kf.adi, ''), o.aciklama, o.alannotu FROM siparis o "
        "JOIN cari ca ON ca.carino = o.carino JOIN kullanici u ON u.sirano = o.verenid "
        "JOIN teslim_cinsi t ON t.id = o.teslimid JOIN kargo_turu kt ON kt.id = o.kargoturid "
        "LEFT JOIN kargo_firma kf ON kf.sirano = o.kargofirma WHERE o.carino = ? ORDER BY o.idno DESC",
        {carino});
    while (q.next()) {
        const auto it = toplam.find(q.value(1).toInt());
        // An order with no lines in the totals map is sent with zero totals.
        satirEkle<OncekiSiparis>(t, kOncekiSiparisKolonlari, {q, it == toplam.end() ? SiparisToplam{} : it->second});
    }
    c.answerTable(t);
}

void SiparisAyrintisi2(Call &c)
{
    const int carino = c.int32(0), idno = c.int32(1);
    // carino 0 matches orders of any account; otherwise the order must belong to the given
    // account.
    c.answerTable(siparisSatirTablosu(c.db().run(SIPARIS_SATIR_KOLONLARI
                                                 "WHERE o.idno = ? AND (? = 0 OR o.carino = ?) ORDER BY l.stokhar_no",
                                                 {idno, carino, carino})));
}

// SiparisAytintisiDip: the footer of an order (carino 0: any account); null when unknown.
void SiparisAytintisiDip(Call &c)
{
    const int carino = c.int32(0), idno = c.int32(1);
    // Read by position into the object below: 0 order note, 1 status, 2 user, 3 cargo firm, 4
    // receiver note, 5 delivery kind, 6 cargo kind, 7 seller note.
    QSqlQuery &q = c.db().run(
        "SELECT o.aciklama, o.durum, u.adi, COALESCE(kf.adi, ''), o.alannotu, t.adi, kt.adi, o.saticinotu "
        "FROM siparis o JOIN kullanici u ON u.sirano = o.verenid JOIN teslim_cinsi t ON t.id = o.teslimid "
        "JOIN kargo_turu kt ON kt.id = o.kargoturid LEFT JOIN kargo_firma kf ON kf.sirano = o.kargofirma "
        "WHERE o.idno = ? AND (? = 0 OR o.carino = ?)",
        {idno, carino, carino});
    if (!q.next()) {
        // An unknown order, or one belonging to another account, answers null rather than an empty
        // object.
        c.answerNull();
        return;
    }
    TSiparisDipAyrinti d;
    d.setSizinMesaj(q.value(0).toString());
    // The numeric status is sent as its text from siparisDurumYazi.
    d.setDurumu(siparisDurumYazi(q.value(1).toInt()));
    d.setVeren(q.value(2).toString());
    d.setKargo(q.value(3).toString());
    d.setBizimMesaj(q.value(4).toString());
    d.setTeslimCinsi(q.value(5).toString());
    d.setKargoCinsi(q.value(6).toString());
    d.setSaticiNotu(q.value(7).toString());
    c.answerObject(d);
}

}  // namespace

void addBasketHandlers(HandlerMap &m)
{
    // Appends this file's handlers under their remote method names.
    m.insert(m.end(), {{"SepetVer2", SepetVer2},
                       {"SepetEkle2", SepetEkle2},
                       {"SepetGuncelle2", SepetGuncelle2},
                       {"SepetSatirSil", SepetSatirSil},
                       {"SepetHepsiniSil", SepetHepsiniSil},
                       {"SepetSecimGuncelle", SepetSecimGuncelle},
                       {"SiparisKaydet", SiparisKaydet},
                       {"TeslimVer", TeslimVer},
                       {"KargoVer", KargoVer},
                       {"KargolarVer", KargolarVer},
                       {"OncekiSiparisler", OncekiSiparisler},
                       {"SiparisAyrintisi2", SiparisAyrintisi2},
                       {"SiparisAytintisiDip", SiparisAytintisiDip}});
}

}  // namespace orvel::server
