// Stock: search, new and campaign lists, pictures and movements.
#include <QSqlQuery>
#include <algorithm>
#include <string>

#include "rules/discount_chain.h"
#include "rules/line_amounts.h"
#include "rules/rounding.h"
#include "rules/stock_status.h"
#include "rules/turkish_folding.h"
#include "server/methods/catalogue.h"
#include "server/methods/line_tables.h"
#include "server/methods/server_rules.h"
#include "server/store/search_index.h"

namespace orvel::server {
namespace {

// Columns 0..29 of every stock query, in this order.
#define STOK_KOLONLARI                                                                                               \
    "SELECT s.stokno, s.barkod, s.adi, s.digeradi, s.finishkod, s.ureticikodu, s.dpkod, s.pkod, s.oem1, "            \
    "s.oem2, s.oem3, s.oem4, s.oemno, s.birim, s.marka, s.model, s.anagrup, s.ozelkod, s.kdv, s.listefiyat, "        \
    "s.kampfiyat, s.yeni, s.miktar, s.kritik, s.yolda, s.tedarik, s.ozelsiparis, s.telefon, "                        \
    "CASE WHEN s.resimno IS NULL THEN 0 ELSE 1 END, "                                                                \
    "COALESCE((SELECT SUM(l.miktar - l.teslimedilen - l.iptal) FROM siparis_satir l WHERE l.stokno = s.stokno), 0) " \
    "FROM stok s "

// Reads the customer's four discount rates. An unknown customer number leaves all four at zero.
std::array<double, 4> cariOranlari(Db &db, int carino)
{
    std::array<double, 4> r{0, 0, 0, 0};
    QSqlQuery &q = db.run("SELECT ind1, ind2, ind3, ind4 FROM cari WHERE carino = ?", {carino});
    if (q.next())
        for (int i = 0; i < 4; ++i)
            r[std::size_t(i)] = q.value(i).toDouble();
    return r;
}

// One stock row and what its prices and status come to for the customer.
struct StokSatiri {
    // q is the current result row, which the column writers read by select position. d, the prices
    // and kdv are read from it once per row. fiyat, net and indirimYazi are filled in afterwards
    // by satir.
    const Rows &q;
    bool durumSayi;
    rules::StokDurumu d;
    double liste, kamp, kdv;
    bool kampanyali;
    std::array<double, 4> oran;
    double fiyat, net;
    std::string_view indirimYazi;
};

using SK = Kolon<StokSatiri>;
using R = const StokSatiri &;
// The stock columns the stock list, the new and the campaign views read. The
// campaign view's DURUM is a number 0..5, the others' a text code.
const SK kStokKolonlari[] = {
    {"DURUM", Str, 2,
     [](wire::Column &c, R r) {
         // durumSayi selects the campaign view's numeric code. StokTablosu's constructor switches
         // the column's declared type to match.
         if (r.durumSayi)
             c.appendInt(rules::DurumKodu(r.d));
         else
             c.appendText(rules::StokListesiDurumu(r.d));
     }},
    {"DEPO2", Str, 3, [](wire::Column &c, R r) { c.appendText(r.d.miktar > 0 ? "VAR" : "YOK"); }},
    {"OEM1", Str, 50, sqlMetin<8>},
    {"OEM2", Str, 50, sqlMetin<9>},
    {"OEM3", Str, 50, sqlMetin<10>},
    {"BARKOD", Str, 50, sqlMetin<1>},
    {"ADI", Str, 100, sqlMetin<2>},
    {"OEM4", Str, 50, sqlMetin<11>},
    {"STOK_STOKNO", Int, 0, sqlInt<0>},
    {"FINISHKOD", Str, 50, sqlMetin<4>},
    {"URETICIKODU", Str, 50, sqlMetin<5>},
    {"RESIM", Int, 0, sqlInt<28>},
    {"BARKOD_BARKODNO", Str, 50, sqlMetin<1>},
    {"DIGERADI", Str, 100, sqlMetin<3>},
    {"DPKOD", Str, 50, sqlMetin<6>},
    {"OEMNO", Str, 50, sqlMetin<12>},
    {"BIRIM", Str, 10, sqlMetin<13>},
    {"MARKA", Str, 50, sqlMetin<14>},
    {"MODEL", Str, 50, sqlMetin<15>},
    {"ANAGRUP", Str, 50, sqlMetin<16>},
    {"OZELKOD", Str, 50, sqlMetin<17>},
    {"KALAN", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.d.miktar); }},
    {"PKOD", Str, 50, sqlMetin<7>},
    {"KDV", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.kdv); }},
    {"ALINANSIPARIS", Dbl, 0, sqlReal<29>},
    {"VERILENSIPARIS", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.d.yolda); }},
    {"LISTEFIYAT1", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.liste); }},
    {"KAMPFIYAT", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.kamp); }},
    {"ESKIFIYAT", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.liste); }},
    {"FIYAT", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.fiyat); }},
    {"Y", Int, 0, sqlInt<21>},
    {"K", Int, 0, [](wire::Column &c, R r) { c.appendInt(r.kampanyali ? 1 : 0); }},
    {"INDIRIMYAZI", Str, 30, [](wire::Column &c, R r) { c.appendText(r.indirimYazi); }},
    {"INDIRIM", Dbl, 0,
     [](wire::Column &c, R r) {
         // The discount percentage from price to net, rounded to two places: fiyat 100 and net 72
         // give 28. A zero price answers 0 instead of dividing by it.
         c.appendReal(r.fiyat > 0 ? rules::IkiHaneYuvarla(100.0 * (1.0 - r.net / r.fiyat)) : 0.0);
     }},
    {"NETFIYAT", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.net); }},
    {"KDVDAHIL", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(rules::KdvDahil(r.net, r.kdv)); }},
    {"IND1", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.oran[0]); }},
    {"IND2", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.oran[1]); }},
    {"IND3", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.oran[2]); }},
    {"IND4", Dbl, 0, [](wire::Column &c, R r) { c.appendReal(r.oran[3]); }},
};

class StokTablosu {
public:
    // Column types come from the shared table. The numeric-status view therefore replaces column 0
    // with an Int column of the same name and size before any row is added.
    explicit StokTablosu(bool durumSayi) : t_(makeTable<StokSatiri>(kStokKolonlari)), durumSayi_(durumSayi)
    {
        const SK &durum = kStokKolonlari[0];
        if (durumSayi)
            t_.columns[0] = wire::Column(columnInfo(durum.name, Int, durum.size));
    }

    // The discount text depends on the rates alone: worked out once per answer.
    void satirlar(Rows q, const std::array<double, 4> &cariOran)
    {
        // Both discount texts are built once, before the loop. cari describes the customer's
        // rates, and net is built with the flag set and no rates. The string_views point into
        // these byte arrays and stay valid only until satirlar returns.
        const QByteArray net = indirimYazisi(true, {}).toUtf8(), cari = indirimYazisi(false, cariOran).toUtf8();
        const std::string_view yazi[] = {{cari.constData(), std::size_t(cari.size())},
                                         {net.constData(), std::size_t(net.size())}};
        while (q.next())
            satir(q, cariOran, yazi);
    }
    const wire::Table &tablo() const { return t_; }

private:
    void satir(const Rows &q, const std::array<double, 4> &cariOran, const std::string_view (&indirimYazi)[2])
    {
        const double kamp = q.real(20);
        const bool kampanyali = kamp > 0;
        // The status is built from columns 22 to 27 in select order. indirimYazi is indexed by
        // kampanyali: 0 picks the customer's text and 1 the other.
        StokSatiri r{q,
                     durumSayi_,
                     {q.real(22), q.real(23), q.real(24), q.int64(25) != 0, q.int64(26) != 0, q.int64(27) != 0},
                     q.real(19),
                     kamp,
                     q.real(18),
                     kampanyali,
                     // A campaign price is already the customer's net price.
                     kampanyali ? std::array<double, 4>{0, 0, 0, 0} : cariOran,
                     0,
                     0,
                     indirimYazi[kampanyali]};
        // A campaign row prices from the campaign price with all-zero rates. Any other row prices
        // from the list price through the customer's rates.
        r.fiyat = kampanyali ? kamp : r.liste;
        r.net = rules::NetHesapla(r.fiyat, r.oran).NetTutar;
        satirEkle<StokSatiri>(t_, kStokKolonlari, r);
    }

    wire::Table t_;
    bool durumSayi_;
};

// Search words beyond this many are dropped before the query is built.
constexpr int kMaxKelime = 8;

// Without a session the customer number is 0, and it is looked up like any other.
int cariNo(const std::optional<Oturum> &o)
{
    return o ? o->CARINO() : 0;
}

// Answers the stock rows matching the search text, priced for the session's customer. A null
// session prices for customer 0.
void StokAraGetirOrvelOto(Call &c)
{
    const QString aranan = c.text(0);
    const auto oturum = c.oturum(1);
    QStringList kelime = rules::AramaKelimeleri(aranan, false);
    if (kelime.size() > kMaxKelime)
        kelime = kelime.mid(0, kMaxKelime);
    Db &db = c.db();
    StokTablosu t(false);
    // With no usable words the query is skipped, and the answer is the table with its columns and
    // no rows.
    if (!kelime.isEmpty()) {
        const auto oran = cariOranlari(db, cariNo(oturum));
        // Parameters follow stokAramaSql: the match text, then the settings' row cap.
        t.satirlar(
            db.select(stokAramaSql(db.postgres()), {stokAramaMetni(kelime, db.postgres()), c.settings.maxSearchRows}),
            oran);
    }
    c.answerTable(t.tablo());
}

// Input 0 is the customer number itself, not a session. The list is capped at 2000 rows regardless
// of maxSearchRows.
void YenilerVer2(Call &c)
{
    Db &db = c.db();
    StokTablosu t(false);
    const auto oran = cariOranlari(db, c.int32(0));
    t.satirlar(db.select(STOK_KOLONLARI "WHERE s.yeni = 1 ORDER BY s.adi, s.stokno LIMIT 2000"), oran);
    c.answerTable(t.tablo());
}

void KampanyaliVer2(Call &c)
{
    Db &db = c.db();
    // true makes DURUM the numeric status for this view.
    StokTablosu t(true);
    const auto oran = cariOranlari(db, c.int32(0));
    t.satirlar(db.select(STOK_KOLONLARI "WHERE s.kampfiyat > 0 ORDER BY s.adi, s.stokno LIMIT 2000"), oran);
    c.answerTable(t.tablo());
}

void ResimVer5(Call &c)
{
    QSqlQuery &q = c.db().run("SELECT r.veri FROM stok s JOIN resim r ON r.resimno = s.resimno WHERE s.stokno = ?",
                              {c.int32(0)});
    // An unknown stock number, or one without a picture, answers an empty stream: a size of 0 and
    // no bytes.
    c.answerStream(q.next() ? q.value(0).toByteArray() : QByteArray());
}

// One invoice line of an item and its amounts.
struct StokHareketi {
    // q is the current invoice-line row, read by position for the columns taken straight from SQL.
    // s holds the amounts SatirHesapla worked out for that row.
    const QSqlQuery &q;
    double miktar, birim, masraf;
    rules::SatirTutari s;
    // The document number is split for the answer: its first three characters are the series and
    // the rest the sequence. "ABC000123" answers "ABC" and "000123".
    QString evrak;
};

using SH = const StokHareketi &;
// SQL values by select position.
const Kolon<StokHareketi> kStokHareketKolonlari[] = {
    {"BARKOD", Str, 50, sqlDeger<0>},
    {"TARIH", Day, 0, sqlDeger<1>},
    {"TURU", Str, 50, sqlDeger<2>},
    {"EVRAKSERI", Str, 10, [](wire::Column &c, SH r) { metin(c, r.evrak.left(3)); }},
    {"EVRAKSIRA", Str, 20, [](wire::Column &c, SH r) { metin(c, r.evrak.mid(3)); }},
    {"MIKTAR", Dbl, 0, [](wire::Column &c, SH r) { c.appendReal(r.miktar); }},
    {"TLBIRIMFIYAT", Dbl, 0, [](wire::Column &c, SH r) { c.appendReal(r.birim); }},
    {"TLVERGI", Dbl, 0, [](wire::Column &c, SH r) { c.appendReal(r.s.vergi); }},
    {"TLTUTAR", Dbl, 0, [](wire::Column &c, SH r) { c.appendReal(r.s.tutar); }},
    {"INDIRIM1", Dbl, 0, sqlReal<6>},
    {"INDIRIM2", Dbl, 0, sqlReal<7>},
    {"INDIRIM3", Dbl, 0, sifir},
    {"INDIRIM4", Dbl, 0, sifir},
    {"INDIRIM5", Dbl, 0, sifir},
    {"INDIRIM6", Dbl, 0, sifir},
    {"INDIRIM7", Dbl, 0, sifir},
    {"INDIRIM8", Dbl, 0, sifir},
    {"TOPLAMINDIRIM", Dbl, 0, [](wire::Column &c, SH r) { c.appendReal(r.s.indirimTutar); }},
    {"MASRAF1", Dbl, 0, [](wire::Column &c, SH r) { c.appendReal(r.masraf); }},
    {"MASRAF2", Dbl, 0, sifir},
    {"TOPLAMMASRAF", Dbl, 0, [](wire::Column &c, SH r) { c.appendReal(r.masraf); }},
    {"NETBIRIMFIYAT", Dbl, 0, [](wire::Column &c, SH r) { c.appendReal(r.miktar > 0 ? r.s.netBirim : 0.0); }},
    {"NETTLTUTAR", Dbl, 0, [](wire::Column &c, SH r) { c.appendReal(r.s.net); }},
    {"VADE", Int, 0, sqlInt<10>},
    {"STOKCARIKOD", Str, 25, sqlDeger<11>},
    {"KDVDAHILBIRIMFIYAT", Dbl, 0,
     [](wire::Column &c, SH r) {
         // Tax-inclusive unit price, rounded to two places: net 90 and tax 18 over 3 units give
         // 36. A zero quantity answers 0 instead of dividing.
         c.appendReal(r.miktar > 0 ? rules::IkiHaneYuvarla((r.s.net + r.s.vergi) / r.miktar) : 0.0);
     }},
    {"KDVDAHILTUTAR", Dbl, 0, [](wire::Column &c, SH r) { c.appendReal(rules::IkiHaneYuvarla(r.s.net + r.s.vergi)); }},
    {"SATICI", Str, 50, sqlDeger<12>},
};

// The item's lines on the customer's invoices, newest first.
void StokHareketVer(Call &c)
{
    wire::Table t = makeTable<StokHareketi>(kStokHareketKolonlari);
    // Inputs are the customer number, then the stock number. Lines come newest date first and,
    // within a date, by descending line order.
    QSqlQuery &q = c.db().run(
        "SELECT s.barkod, h.tarih, h.turadi, h.evrak, f.miktar, f.birimfiyat, f.ind1, f.ind2, f.kdv, f.masraf, "
        "h.vade, ca.carikod, COALESCE(sa.adi, '') FROM fatura_satir f JOIN cari_hareket h ON h.idno = f.idno "
        "JOIN stok s ON s.stokno = f.stokno JOIN cari ca ON ca.carino = h.carino "
        "LEFT JOIN satici sa ON sa.saticino = h.saticino WHERE h.carino = ? AND f.stokno = ? "
        "ORDER BY h.tarih DESC, f.sirano DESC",
        {c.int32(0), c.int32(1)});
    while (q.next()) {
        const double miktar = q.value(4).toDouble(), birim = q.value(5).toDouble(), kdv = q.value(8).toDouble();
        const double masraf = q.value(9).toDouble();
        // Only two discount rates are stored per line. The other two go in as zero, and INDIRIM3
        // to INDIRIM8 answer zero.
        const rules::SatirTutari s = rules::SatirHesapla(miktar, birim, kdv,
                                                         {q.value(6).toDouble(), q.value(7).toDouble(), 0, 0}, masraf);
        satirEkle<StokHareketi>(t, kStokHareketKolonlari, {q, miktar, birim, masraf, s, q.value(3).toString()});
    }
    c.answerTable(t);
}

}  // namespace

// Both forms select the rows whose stock number is in the search table's match, ordered and
// capped. On PostgreSQL a text-search query is matched over stok_ara.metin. Otherwise stok_ara
// itself is matched and its rowid is taken as the stock number.
const char *stokAramaSql(bool postgres)
{
    return postgres ? STOK_KOLONLARI
               "WHERE s.stokno IN (SELECT stokno FROM stok_ara WHERE metin @@ to_tsquery('simple', ?)) "
               "ORDER BY s.adi, s.stokno LIMIT ?"
                    : STOK_KOLONLARI "WHERE s.stokno IN (SELECT rowid FROM stok_ara WHERE stok_ara MATCH ?) "
                                     "ORDER BY s.adi, s.stokno LIMIT ?";
}

void addCatalogueHandlers(HandlerMap &m)
{
    // Each name here is the key dispatch looks up once it has found the method's spec.
    m.insert(m.end(), {{"StokAraGetirOrvelOto", StokAraGetirOrvelOto},
                       {"YenilerVer2", YenilerVer2},
                       {"KampanyaliVer2", KampanyaliVer2},
                       {"ResimVer5", ResimVer5},
                       {"StokHareketVer", StokHareketVer}});
}

}  // namespace orvel::server
