/*
 * Turns basket rows and order-line rows into wire tables laid out by the column lists. It also
 * sums line amounts into order totals and invoice totals. Each row builder reads one query row
 * into a line struct, computes its amounts with rules::SatirHesapla, and then satirEkle fills
 * every column from the struct or from the query's current row. The totals are rounded with
 * IkiHaneYuvarla after every added line, so a total is a rounded running sum, not one rounding of
 * the exact sum.
 */
#include "server/methods/line_tables.h"

#include "rules/discount_chain.h"
#include "rules/rounding.h"
#include "rules/stock_status.h"

namespace orvel::server {

void toplamaEkle(SiparisToplam &t, const rules::SatirTutari &h)
{
    // Each field is rounded after every line is added, so an order's total equals adding its
    // lines' amounts one by one, as the client does.
    t.tutar = rules::IkiHaneYuvarla(t.tutar + h.tutar);
    t.net = rules::IkiHaneYuvarla(t.net + h.net);
    t.vergi = rules::IkiHaneYuvarla(t.vergi + h.vergi);
}

std::map<qint64, SiparisToplam> siparisToplamlari(QSqlQuery &q)
{
    std::map<qint64, SiparisToplam> m;
    // m[...] creates a zeroed total the first time an order number appears, so one map entry
    // gathers each order's lines in any row order. Column 0 is the order number, 1 to 3 are
    // quantity, unit price and tax rate, and 4 to 7 are the four rates, as
    // SIPARIS_TOPLAM_SATIRLARI selects them.
    while (q.next())
        toplamaEkle(m[q.value(0).toLongLong()],
                    rules::SatirHesapla(
                        q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                        {q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toDouble()}));
    // The result set is released once every row is read. A query with no rows gives an empty map.
    q.finish();
    return m;
}

QString indirimYazisi(bool kampanya, const std::array<double, 4> &oranlar)
{
    // A campaign line shows "Net" whatever its rates are; any other line shows the text
    // IndirimYazi makes from the rates.
    return kampanya ? QStringLiteral("Net") : rules::IndirimYazi(oranlar);
}

namespace {

// One basket line (sepetTablosu's query) and its amounts.
struct SepetSatiri {
    // The query positioned on this row. Columns that copy SQL values read through it, so a row
    // struct is usable only until the next q.next().
    const QSqlQuery &q;
    // Discount rates ind1 to ind4 from select positions 12 to 15.
    std::array<double, 4> oran;
    // Quantity, unit price and tax rate from select positions 9, 10 and 11.
    double miktar, birim, kdv;
    // Stays default until SatirHesapla fills it after the struct is built.
    rules::SatirTutari h;
    // verilistarihi as text. Both VERILISTARIHI and TARIH take it, and SAAT takes 8 characters
    // from index 11, which is the hh:mm:ss part of a "yyyy-MM-dd hh:mm:ss" stamp.
    QString stamp;
    // Stock state from select positions 33 to 38. DURUM and KALAN are derived from it.
    rules::StokDurumu d;
    // b.k at position 39; any nonzero value marks a campaign line.
    bool kampanya;
};

using SS = const SepetSatiri &;
// SQL values by select position.
const Kolon<SepetSatiri> kSepetKolonlari[] = {
    {"SEC", Int, 0, sqlInt<0>},
    {"VERILISTARIHI", Stamp, 0, [](wire::Column &c, SS r) { appendValue(c, r.stamp); }},
    {"SIRANO", Int, 0, sqlInt<2>},
    {"SIPARISNO", Int, 0, sifir},
    {"CARINO", Int, 0, sqlInt<3>},
    {"TARIH", Day, 0, [](wire::Column &c, SS r) { appendValue(c, r.stamp); }},
    {"AKTAR", Int, 0, sifir},
    {"STOKNO", Int, 0, sqlInt<4>},
    {"BARKOD", Str, 50, sqlMetin<5>},
    {"FINISHKOD", Str, 50, sqlMetin<6>},
    {"OEMNO", Str, 50, sqlMetin<7>},
    {"STOKADI", Str, 100, sqlMetin<8>},
    {"MIKTAR", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.miktar); }},
    {"BIRIMFIYAT", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.birim); }},
    {"TUTAR", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.h.tutar); }},
    {"INDIRIMYAZI", Str, 30, [](wire::Column &c, SS r) { metin(c, indirimYazisi(r.kampanya, r.oran)); }},
    {"INDIRIMORANI1", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.oran[0]); }},
    {"INDIRIMORANI2", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.oran[1]); }},
    {"INDIRIMORANI3", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.oran[2]); }},
    {"INDIRIMTUTAR", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.h.indirimTutar); }},
    {"NETBIRIMFIYAT", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.h.netBirim); }},
    {"KDV", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.kdv); }},
    {"VERGITUTARI", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.h.vergi); }},
    {"NETTUTAR", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.h.net); }},
    {"KUR", Str, 5, [](wire::Column &c, SS) { c.appendText("TL"); }},
    {"KURTL", Dbl, 0, [](wire::Column &c, SS) { c.appendReal(1.0); }},
    {"VERENIDNO", Int, 0, sqlInt<16>},
    {"SAAT", Str, 8, [](wire::Column &c, SS r) { metin(c, r.stamp.mid(11, 8)); }},
    {"TESLIMID", Int, 0, sifir},
    {"KARGOID", Int, 0, sifir},
    {"ACIKLAMA", Str, 250, sqlMetin<17>},
    {"IDNO", Int, 0, sqlInt<2>},
    {"VERENSIRANO", Int, 0, sqlInt<16>},
    {"VEREN", Str, 50, sqlMetin<18>},
    {"CARIKOD", Str, 25, sqlMetin<19>},
    {"CARIADI", Str, 100, sqlMetin<20>},
    {"OEM1", Str, 50, sqlMetin<21>},
    {"OEM2", Str, 50, sqlMetin<22>},
    {"OEM3", Str, 50, sqlMetin<23>},
    {"OEM4", Str, 50, sqlMetin<24>},
    {"STOK_STOKNO", Int, 0, sqlInt<4>},
    {"URETICIKODU", Str, 50, sqlMetin<25>},
    {"DIGERADI", Str, 100, sqlMetin<26>},
    {"DPKOD", Str, 50, sqlMetin<27>},
    {"MARKA", Str, 50, sqlMetin<28>},
    {"MODEL", Str, 50, sqlMetin<29>},
    {"ANAGRUP", Str, 50, sqlMetin<30>},
    {"OZELKOD", Str, 50, sqlMetin<31>},
    {"PKOD", Str, 50, sqlMetin<32>},
    {"DURUM", Int, 0, [](wire::Column &c, SS r) { c.appendInt(rules::DurumKodu(r.d)); }},
    {"KALAN", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.d.miktar); }},
    {"INDIRIMORANI4", Dbl, 0, [](wire::Column &c, SS r) { c.appendReal(r.oran[3]); }},
};

// One order line (SIPARIS_SATIR_KOLONLARI) and its amounts.
struct SiparisSatiri {
    // Same role as in SepetSatiri: columns with SQL values read the current row through this
    // reference.
    const QSqlQuery &q;
    std::array<double, 4> oran;
    // Select positions 10, 11, 13, 40 and 41: quantity, unit price, tax rate, delivered and
    // cancelled. KALAN is quantity minus delivered minus cancelled, floored at zero, so 10 - 4 - 7
    // shows 0, not -1.
    double miktar, birim, kdv, teslim, iptal;
    rules::SatirTutari h;
    // Stock state from positions 43 to 48. ELDEKI, DURUM and VERILENSIPARIS read it.
    rules::StokDurumu d;
    // l.k at position 50 marks a campaign line.
    bool kampanya;
};

using OS = const SiparisSatiri &;
// SQL values by select position.
const Kolon<SiparisSatiri> kSiparisSatirKolonlari[] = {
    {"VERILISTARIHI", Stamp, 0, sqlDeger<0>},
    {"SIRANO", Int, 0, sqlInt<1>},
    {"SIPARISNO", Int, 0, sqlInt<2>},
    {"CARINO", Int, 0, sqlInt<3>},
    {"TARIH", Day, 0, sqlDeger<4>},
    {"AKTAR", Int, 0, sifir},
    {"STOKNO", Int, 0, sqlInt<5>},
    {"BARKOD", Str, 50, sqlMetin<6>},
    {"FINISHKOD", Str, 50, sqlMetin<7>},
    {"OEMNO", Str, 50, sqlMetin<8>},
    {"STOKADI", Str, 100, sqlMetin<9>},
    {"MIKTAR", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.miktar); }},
    {"BIRIMFIYAT", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.birim); }},
    {"ILKFIYAT", Dbl, 0, sqlReal<12>},
    {"TUTAR", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.h.tutar); }},
    {"INDIRIMYAZI", Str, 30, [](wire::Column &c, OS r) { metin(c, indirimYazisi(r.kampanya, r.oran)); }},
    {"INDIRIMORANI1", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.oran[0]); }},
    {"INDIRIMORANI2", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.oran[1]); }},
    {"INDIRIMORANI3", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.oran[2]); }},
    {"INDIRIMORANI4", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.oran[3]); }},
    {"INDIRIMTUTAR", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.h.indirimTutar); }},
    {"NETBIRIMFIYAT", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.h.netBirim); }},
    {"KDV", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.kdv); }},
    {"VERGITUTARI", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.h.vergi); }},
    {"NETTUTAR", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.h.net); }},
    {"KUR", Str, 5, [](wire::Column &c, OS) { c.appendText("TL"); }},
    {"KURTL", Dbl, 0, [](wire::Column &c, OS) { c.appendReal(1.0); }},
    {"VERENIDNO", Int, 0, sqlInt<22>},
    {"TESLIMID", Int, 0, sqlInt<19>},
    {"KARGOID", Int, 0, sqlInt<20>},
    {"IDNO", Int, 0, sqlInt<2>},
    {"VERENSIRANO", Int, 0, sqlInt<22>},
    {"CARIKOD", Str, 25, sqlMetin<24>},
    {"CARIADI", Str, 100, sqlMetin<25>},
    {"STOK_STOKNO", Int, 0, sqlInt<5>},
    {"URETICIKODU", Str, 50, sqlMetin<30>},
    {"SAAT", Str, 8, sqlMetin<18>},
    {"ACIKLAMA", Str, 250, sqlMetin<21>},
    {"VEREN", Str, 50, sqlMetin<23>},
    {"OEM1", Str, 50, sqlMetin<26>},
    {"OEM2", Str, 50, sqlMetin<27>},
    {"OEM3", Str, 50, sqlMetin<28>},
    {"OEM4", Str, 50, sqlMetin<29>},
    {"DIGERADI", Str, 100, sqlMetin<31>},
    {"DPKOD", Str, 50, sqlMetin<32>},
    {"PKOD", Str, 50, sqlMetin<33>},
    {"MARKA", Str, 50, sqlMetin<34>},
    {"MODEL", Str, 50, sqlMetin<35>},
    {"ANAGRUP", Str, 50, sqlMetin<36>},
    {"OZELKOD", Str, 50, sqlMetin<37>},
    {"TESLIM", Str, 50, sqlMetin<38>},
    {"KARGO", Str, 50, sqlMetin<39>},
    {"TESLIMEDILEN", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.teslim); }},
    {"KALAN", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(std::max(0.0, r.miktar - r.teslim - r.iptal)); }},
    {"IDNO", Int, 0, sqlInt<2>},
    {"STOKHAR_NO", Int, 0, sqlInt<42>},
    {"ELDEKI", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.d.miktar); }},
    {"DURUM", Int, 0, [](wire::Column &c, OS r) { c.appendInt(rules::DurumKodu(r.d)); }},
    {"ALINANSIPARIS", Dbl, 0, sqlReal<49>},
    {"VERILENSIPARIS", Dbl, 0, [](wire::Column &c, OS r) { c.appendReal(r.d.yolda); }},
};

}  // namespace

wire::Table sepetTablosu(Db &db, int carino)
{
    // The table's columns come from kSepetKolonlari, the same list satirEkle walks for each row,
    // so the headers and the values stay in step.
    wire::Table t = makeTable<SepetSatiri>(kSepetKolonlari);
    // The struct initializer and the column list both read this select by position, so moving or
    // adding a selected field shifts every later index. The inner joins drop any basket line whose
    // stock, account or user row is missing.
    QSqlQuery &q = db.run(
        "SELECT b.sec, b.verilistarihi, b.sirano, b.carino, b.stokno, b.barkod, s.finishkod, s.oemno, b.stokadi, "
        "b.miktar, b.birimfiyat, b.kdv, b.ind1, b.ind2, b.ind3, b.ind4, b.verenid, b.aciklama, u.adi, ca.carikod, "
        "ca.cariadi, s.oem1, s.oem2, s.oem3, s.oem4, s.ureticikodu, s.digeradi, s.dpkod, s.marka, s.model, "
        "s.anagrup, s.ozelkod, s.pkod, s.miktar, s.kritik, s.yolda, s.tedarik, s.ozelsiparis, s.telefon, b.k "
        "FROM sepet b JOIN stok s ON s.stokno = b.stokno JOIN cari ca ON ca.carino = b.carino "
        "JOIN kullanici u ON u.sirano = b.verenid WHERE b.carino = ? ORDER BY b.sirano",
        {carino});
    while (q.next()) {
        // The initializer follows SepetSatiri's member order: query, rates, quantity, price, tax,
        // empty amounts, stamp, stock state, campaign flag.
        SepetSatiri r{q,
                      {q.value(12).toDouble(), q.value(13).toDouble(), q.value(14).toDouble(), q.value(15).toDouble()},
                      q.value(9).toDouble(),
                      q.value(10).toDouble(),
                      q.value(11).toDouble(),
                      {},
                      q.value(1).toString(),
                      {q.value(33).toDouble(), q.value(34).toDouble(), q.value(35).toDouble(), q.value(36).toInt() != 0,
                       q.value(37).toInt() != 0, q.value(38).toInt() != 0},
                      q.value(39).toInt() != 0};
        // Amounts are computed once the converted quantity, price, tax and rates are in the
        // struct.
        r.h = rules::SatirHesapla(r.miktar, r.birim, r.kdv, r.oran);
        // This appends one value to every column and reads the current query row, so it must run
        // before the next q.next().
        satirEkle<SepetSatiri>(t, kSepetKolonlari, r);
    }
    return t;
}

wire::Table siparisSatirTablosu(QSqlQuery &q)
{
    // The caller has already run a SIPARIS_SATIR_KOLONLARI query with its own WHERE; this loop
    // reads every row it returns.
    wire::Table t = makeTable<SiparisSatiri>(kSiparisSatirKolonlari);
    while (q.next()) {
        // Positions 14 to 17 are the rates, 40 and 41 are delivered and cancelled, 43 to 48 are
        // the stock state, and 50 is the campaign flag, as the macro's select list orders them.
        SiparisSatiri r{
            q,
            {q.value(14).toDouble(), q.value(15).toDouble(), q.value(16).toDouble(), q.value(17).toDouble()},
            q.value(10).toDouble(),
            q.value(11).toDouble(),
            q.value(13).toDouble(),
            q.value(40).toDouble(),
            q.value(41).toDouble(),
            {},
            {q.value(43).toDouble(), q.value(44).toDouble(), q.value(45).toDouble(), q.value(46).toInt() != 0,
             q.value(47).toInt() != 0, q.value(48).toInt() != 0},
            q.value(50).toInt() != 0};
        // This is the same computation as for basket lines, so a line shows the same amounts in
        // both grids.
        r.h = rules::SatirHesapla(r.miktar, r.birim, r.kdv, r.oran);
        satirEkle<SiparisSatiri>(t, kSiparisSatirKolonlari, r);
    }
    return t;
}

double FaturaAlti::kdvDahil() const
{
    // The total including tax is the base plus the summed line taxes, rounded once more.
    return rules::IkiHaneYuvarla(matrah + kdvTutar);
}

FaturaAlti faturaAlti(Db &db, qint64 idno)
{
    // Invoice lines carry two discount rates and a per-line cost (masraf). The third and fourth
    // rates are passed as 0.
    QSqlQuery &q = db.run("SELECT miktar, birimfiyat, kdv, ind1, ind2, masraf FROM fatura_satir WHERE idno = ?",
                          {idno});
    FaturaAlti a;
    while (q.next()) {
        // The line's cost is both passed to SatirHesapla and summed separately into masraf.
        const double satirMasrafi = q.value(5).toDouble();
        const rules::SatirTutari f = rules::SatirHesapla(
            q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
            {q.value(3).toDouble(), q.value(4).toDouble(), 0, 0}, satirMasrafi);
        // Each foot total is rounded after every line, so it is the rounded running sum of the
        // lines' amounts.
        a.toplam = rules::IkiHaneYuvarla(a.toplam + f.tutar);
        a.indirim = rules::IkiHaneYuvarla(a.indirim + f.indirimTutar);
        a.masraf = rules::IkiHaneYuvarla(a.masraf + satirMasrafi);
        a.kdvTutar = rules::IkiHaneYuvarla(a.kdvTutar + f.vergi);
    }
    q.finish();
    // The base is gross minus discount plus cost: toplam 100, indirim 10 and masraf 5 give matrah
    // 95. kdvTutar stays the sum of the line taxes and is not recomputed from matrah. An invoice
    // with no lines gives all zeros.
    a.matrah = rules::IkiHaneYuvarla(a.toplam - a.indirim + a.masraf);
    return a;
}

}  // namespace orvel::server
