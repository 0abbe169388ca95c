/*
 * Turns basket rows and order-line query rows into wire::Table columns, computing each line's
 * amount, discount, net unit price and tax through satirHesapla. sepetTablosu runs its own query
 * for one cari's basket, while siparisSatirTablosu reads a query its caller has already executed.
 * Both walk the rows once and append one value to every column per row, so all columns stay the
 * same length. The c[...] indexes must follow the makeTable order, and the q.value(...) indexes
 * follow the SELECT list order. toplamaEkle folds one line's results into order totals.
 */
#include "lines.h"

#include "rules/discount_chain.h"
#include "rules/rounding.h"
#include "rules/stock_status.h"

namespace orvel::server {

// tutar, indirimTutar, netBirim and vergi are each passed through IkiHaneYuvarla as soon as they
// are made, and later figures build on the earlier ones. indirimTutar is tutar minus net, and
// vergi is net times kdv over 100, so net 200 with kdv 20 gives 40. net itself is taken from
// NetHesapla as it comes. A zero miktar gives netBirim 0 instead of a division by zero.
SatirHesap satirHesapla(double miktar, double birimFiyat, double kdv, const std::array<double, 4> &oranlar) {
    SatirHesap h;
    h.tutar = rules::IkiHaneYuvarla(miktar * birimFiyat);
    h.net = rules::NetHesapla(h.tutar, oranlar).NetTutar;
    h.indirimTutar = rules::IkiHaneYuvarla(h.tutar - h.net);
    h.netBirim = miktar != 0 ? rules::IkiHaneYuvarla(h.net / miktar) : 0.0;
    h.vergi = rules::IkiHaneYuvarla(h.net * kdv / 100.0);
    return h;
}

// Each running total goes through IkiHaneYuvarla again after every addition, so a total is built
// from line figures that were already rounded, not from raw products.
void toplamaEkle(SiparisToplam &t, const SatirHesap &h) {
    t.tutar = rules::IkiHaneYuvarla(t.tutar + h.tutar);
    t.net = rules::IkiHaneYuvarla(t.net + h.net);
    t.vergi = rules::IkiHaneYuvarla(t.vergi + h.vergi);
}

namespace {

// A null value is replaced by an empty QString before appending, so a missing text field from the
// query is added as an empty string.
void text(wire::Column &c, const QVariant &v) { appendValue(c, v.isNull() ? QVariant(QString()) : v); }

}  // namespace

// Builds the basket table for one cari, with one row per sepet row in sirano order.
wire::Table sepetTablosu(Db &db, int carino) {
    wire::Table t = makeTable(
        {{"SEC", Int}, {"VERILISTARIHI", Stamp}, {"SIRANO", Int}, {"SIPARISNO", Int}, {"CARINO", Int},
         {"TARIH", Day}, {"AKTAR", Int}, {"STOKNO", Int}, {"BARKOD", Str, 50}, {"FINISHKOD", Str, 50},
         {"OEMNO", Str, 50}, {"STOKADI", Str, 100}, {"MIKTAR", Dbl}, {"BIRIMFIYAT", Dbl}, {"TUTAR", Dbl},
         {"INDIRIMYAZI", Str, 30}, {"INDIRIMORANI1", Dbl}, {"INDIRIMORANI2", Dbl}, {"INDIRIMORANI3", Dbl},
         {"INDIRIMTUTAR", Dbl}, {"NETBIRIMFIYAT", Dbl}, {"KDV", Dbl}, {"VERGITUTARI", Dbl}, {"NETTUTAR", Dbl},
         {"KUR", Str, 5}, {"KURTL", Dbl}, {"VERENIDNO", Int}, {"SAAT", Str, 8}, {"TESLIMID", Int},
         {"KARGOID", Int}, {"ACIKLAMA", Str, 250}, {"IDNO", Int}, {"VERENSIRANO", Int}, {"VEREN", Str, 50},
         {"CARIKOD", Str, 25}, {"CARIADI", Str, 100}, {"OEM1", Str, 50}, {"OEM2", Str, 50}, {"OEM3", Str, 50},
         {"OEM4", Str, 50}, {"STOK_STOKNO", Int}, {"URETICIKODU", Str, 50}, {"DIGERADI", Str, 100},
         {"DPKOD", Str, 50}, {"MARKA", Str, 50}, {"MODEL", Str, 50}, {"ANAGRUP", Str, 50}, {"OZELKOD", Str, 50},
         {"PKOD", Str, 50}, {"DURUM", Int}, {"KALAN", Dbl}, {"INDIRIMORANI4", Dbl}});
    // Inner joins drop any basket row whose stok, cari or kullanici row is missing. The positions
    // in this SELECT list are what the q.value indexes below rely on: 12 to 15 are ind1 to ind4,
    // and 33 to 38 are the stock fields for StokDurumu.
    QSqlQuery &q = db.run(
        "SELECT b.sec, b.verilistarihi, b.sirano, b.carino, b.stokno, b.barkod, s.finishkod, s.oemno, b.stokadi, "
        "b.miktar, b.birimfiyat, b.kdv, b.ind1, b.ind2, b.ind3, b.ind4, b.verenid, b.aciklama, u.adi, ca.carikod, "
        "ca.cariadi, s.oem1, s.oem2, s.oem3, s.oem4, s.ureticikodu, s.digeradi, s.dpkod, s.marka, s.model, "
        "s.anagrup, s.ozelkod, s.pkod, s.miktar, s.kritik, s.yolda, s.tedarik, s.ozelsiparis, s.telefon "
        "FROM sepet b JOIN stok s ON s.stokno = b.stokno JOIN cari ca ON ca.carino = b.carino "
        "JOIN kullanici u ON u.sirano = b.verenid WHERE b.carino = ? ORDER BY b.sirano",
        {carino});
    auto &c = t.columns;
    while (q.next()) {
        const std::array<double, 4> oran{q.value(12).toDouble(), q.value(13).toDouble(), q.value(14).toDouble(),
                                         q.value(15).toDouble()};
        const double miktar = q.value(9).toDouble(), birim = q.value(10).toDouble(), kdv = q.value(11).toDouble();
        const SatirHesap h = satirHesapla(miktar, birim, kdv, oran);
        const QString stamp = q.value(1).toString();
        // Aggregate-initialised in field order from s.miktar, s.kritik and s.yolda, then the
        // tedarik, ozelsiparis and telefon flags, where non-zero means true.
        const rules::StokDurumu d{q.value(33).toDouble(), q.value(34).toDouble(), q.value(35).toDouble(),
                           q.value(36).toInt() != 0, q.value(37).toInt() != 0, q.value(38).toInt() != 0};
        c[0].appendInt(q.value(0).toInt());
        // The same verilistarihi stamp fills VERILISTARIHI and TARIH, and a slice of it fills
        // SAAT. SIPARISNO, AKTAR, TESLIMID and KARGOID are written as constant 0 in this table.
        appendValue(c[1], stamp);
        c[2].appendInt(q.value(2).toInt());
        c[3].appendInt(0);
        c[4].appendInt(q.value(3).toInt());
        appendValue(c[5], stamp);
        c[6].appendInt(0);
        c[7].appendInt(q.value(4).toInt());
        text(c[8], q.value(5));
        text(c[9], q.value(6));
        text(c[10], q.value(7));
        text(c[11], q.value(8));
        c[12].appendReal(miktar);
        c[13].appendReal(birim);
        c[14].appendReal(h.tutar);
        text(c[15], rules::IndirimYazi(oran));
        // Only the first three rates go here. The fourth goes to the last column, INDIRIMORANI4,
        // to match the makeTable order.
        for (std::size_t i = 0; i < 3; ++i) c[16 + i].appendReal(oran[i]);
        c[19].appendReal(h.indirimTutar);
        c[20].appendReal(h.netBirim);
        c[21].appendReal(kdv);
        c[22].appendReal(h.vergi);
        c[23].appendReal(h.net);
        // In this table the currency is always TL with rate 1.0.
        text(c[24], QStringLiteral("TL"));
        c[25].appendReal(1.0);
        c[26].appendInt(q.value(16).toInt());
        // Takes eight characters from offset 11. For a stamp laid out as yyyy-MM-dd hh:mm:ss, that
        // is the hh:mm:ss part.
        text(c[27], stamp.mid(11, 8));
        c[28].appendInt(0);
        c[29].appendInt(0);
        text(c[30], q.value(17));
        // IDNO repeats sirano, and VERENSIRANO repeats verenid.
        c[31].appendInt(q.value(2).toInt());
        c[32].appendInt(q.value(16).toInt());
        for (int i = 0; i < 7; ++i) text(c[std::size_t(33 + i)], q.value(18 + i));  // VEREN .. OEM4
        // STOK_STOKNO repeats stokno.
        c[40].appendInt(q.value(4).toInt());
        for (int i = 0; i < 8; ++i) text(c[std::size_t(41 + i)], q.value(25 + i));  // URETICIKODU .. PKOD
        c[49].appendInt(rules::DurumKodu(d));
        c[50].appendReal(d.miktar);
        c[51].appendReal(oran[3]);
    }
    return t;
}

// Consumes every remaining row of a query the caller has already executed. The caller's SELECT
// must deliver fields at the positions used below: for example 10 miktar, 11 birimfiyat, 12 the
// ILKFIYAT value, 13 kdv, 14 to 17 the discount rates, 40 teslim and 41 iptal.
wire::Table siparisSatirTablosu(QSqlQuery &q) {
    wire::Table t = makeTable(
        {{"VERILISTARIHI", Stamp}, {"SIRANO", Int}, {"SIPARISNO", Int}, {"CARINO", Int}, {"TARIH", Day},
         {"AKTAR", Int}, {"STOKNO", Int}, {"BARKOD", Str, 50}, {"FINISHKOD", Str, 50}, {"OEMNO", Str, 50},
         {"STOKADI", Str, 100}, {"MIKTAR", Dbl}, {"BIRIMFIYAT", Dbl}, {"ILKFIYAT", Dbl}, {"TUTAR", Dbl},
         {"INDIRIMYAZI", Str, 30}, {"INDIRIMORANI1", Dbl}, {"INDIRIMORANI2", Dbl}, {"INDIRIMORANI3", Dbl},
         {"INDIRIMORANI4", Dbl}, {"INDIRIMTUTAR", Dbl}, {"NETBIRIMFIYAT", Dbl}, {"KDV", Dbl},
         {"VERGITUTARI", Dbl}, {"NETTUTAR", Dbl}, {"KUR", Str, 5}, {"KURTL", Dbl}, {"VERENIDNO", Int},
         {"TESLIMID", Int}, {"KARGOID", Int}, {"IDNO", Int}, {"VERENSIRANO", Int}, {"CARIKOD", Str, 25},
         {"CARIADI", Str, 100}, {"STOK_STOKNO", Int}, {"URETICIKODU", Str, 50}, {"SAAT", Str, 8},
         {"ACIKLAMA", Str, 250}, {"VEREN", Str, 50}, {"OEM1", Str, 50}, {"OEM2", Str, 50}, {"OEM3", Str, 50},
         {"OEM4", Str, 50}, {"DIGERADI", Str, 100}, {"DPKOD", Str, 50}, {"PKOD", Str, 50}, {"MARKA", Str, 50},
         {"MODEL", Str, 50}, {"ANAGRUP", Str, 50}, {"OZELKOD", Str, 50}, {"TESLIM", Str, 50}, {"KARGO", Str, 50},
         {"TESLIMEDILEN", Dbl}, {"KALAN", Dbl}, {"IDNO", Int}, {"STOKHAR_NO", Int}, {"ELDEKI", Dbl},
         {"DURUM", Int}, {"ALINANSIPARIS", Dbl}, {"VERILENSIPARIS", Dbl}});
    auto &c = t.columns;
    while (q.next()) {
        const std::array<double, 4> oran{q.value(14).toDouble(), q.value(15).toDouble(), q.value(16).toDouble(),
                                         q.value(17).toDouble()};
        const double miktar = q.value(10).toDouble(), birim = q.value(11).toDouble(), kdv = q.value(13).toDouble();
        const double teslim = q.value(40).toDouble(), iptal = q.value(41).toDouble();
        const SatirHesap h = satirHesapla(miktar, birim, kdv, oran);
        const rules::StokDurumu d{q.value(43).toDouble(), q.value(44).toDouble(), q.value(45).toDouble(),
                           q.value(46).toInt() != 0, q.value(47).toInt() != 0, q.value(48).toInt() != 0};
        // The value at position 2 fills SIPARISNO, IDNO and the second IDNO column.
        const int idno = q.value(2).toInt();
        appendValue(c[0], q.value(0));
        c[1].appendInt(q.value(1).toInt());
        c[2].appendInt(idno);
        c[3].appendInt(q.value(3).toInt());
        appendValue(c[4], q.value(4));
        c[5].appendInt(0);
        c[6].appendInt(q.value(5).toInt());
        for (int i = 0; i < 4; ++i) text(c[std::size_t(7 + i)], q.value(6 + i));  // BARKOD .. STOKADI
        c[11].appendReal(miktar);
        c[12].appendReal(birim);
        c[13].appendReal(q.value(12).toDouble());
        c[14].appendReal(h.tutar);
        text(c[15], rules::IndirimYazi(oran));
        for (std::size_t i = 0; i < 4; ++i) c[16 + i].appendReal(oran[i]);
        c[20].appendReal(h.indirimTutar);
        c[21].appendReal(h.netBirim);
        c[22].appendReal(kdv);
        c[23].appendReal(h.vergi);
        c[24].appendReal(h.net);
        text(c[25], QStringLiteral("TL"));
        c[26].appendReal(1.0);
        // Position 22 fills both VERENIDNO and VERENSIRANO.
        c[27].appendInt(q.value(22).toInt());
        c[28].appendInt(q.value(19).toInt());
        c[29].appendInt(q.value(20).toInt());
        c[30].appendInt(idno);
        c[31].appendInt(q.value(22).toInt());
        text(c[32], q.value(24));
        text(c[33], q.value(25));
        c[34].appendInt(q.value(5).toInt());
        text(c[35], q.value(30));
        text(c[36], q.value(18));
        text(c[37], q.value(21));
        text(c[38], q.value(23));
        for (int i = 0; i < 4; ++i) text(c[std::size_t(39 + i)], q.value(26 + i));  // OEM1..4
        text(c[43], q.value(31));  // DIGERADI
        text(c[44], q.value(32));  // DPKOD
        text(c[45], q.value(33));  // PKOD
        for (int i = 0; i < 4; ++i) text(c[std::size_t(46 + i)], q.value(34 + i));  // MARKA .. OZELKOD
        text(c[50], q.value(38));
        text(c[51], q.value(39));
        c[52].appendReal(teslim);
        // KALAN is what remains after teslim and iptal, clamped at zero. With miktar 10, teslim 4
        // and iptal 7 the result is -1, which is written as 0.
        c[53].appendReal(std::max(0.0, miktar - teslim - iptal));
        c[54].appendInt(idno);
        c[55].appendInt(q.value(42).toInt());
        // ELDEKI and VERILENSIPARIS come from the StokDurumu built above, and DURUM is its
        // DurumKodu. ALINANSIPARIS is read straight from position 49.
        c[56].appendReal(d.miktar);
        c[57].appendInt(rules::DurumKodu(d));
        c[58].appendReal(q.value(49).toDouble());
        c[59].appendReal(d.yolda);
    }
    return t;
}

}  // namespace orvel::server
