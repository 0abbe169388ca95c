// Stock: search, new and campaign lists, pictures and movements.
#include <QSqlQuery>
#include <algorithm>
#include <string>

#include "fold.h"
#include "rules.h"

namespace orvel::server {
namespace {

// Columns 0..29 of every stock query, in this order.
#define STOK_KOLONLARI                                                                                     \
    "SELECT s.stokno, s.barkod, s.adi, s.digeradi, s.finishkod, s.ureticikodu, s.dpkod, s.pkod, s.oem1, "    \
    "s.oem2, s.oem3, s.oem4, s.oemno, s.birim, s.marka, s.model, s.anagrup, s.ozelkod, s.kdv, s.listefiyat, " \
    "s.kampfiyat, s.yeni, s.miktar, s.kritik, s.yolda, s.tedarik, s.ozelsiparis, s.telefon, "               \
    "CASE WHEN s.resimno IS NULL THEN 0 ELSE 1 END, "                                                      \
    "COALESCE((SELECT SUM(l.miktar - l.teslimedilen - l.iptal) FROM siparis_satir l WHERE l.stokno = s.stokno), 0) " \
    "FROM stok s "

std::array<double, 4> cariOranlari(Db &db, int carino) {
    std::array<double, 4> r{0, 0, 0, 0};
    QSqlQuery &q = db.run("SELECT ind1, ind2, ind3, ind4 FROM cari WHERE carino = ?", {carino});
    if (q.next())
        for (int i = 0; i < 4; ++i) r[std::size_t(i)] = q.value(i).toDouble();
    return r;
}

// The stock columns the stock list, the new and the campaign views read.
// `durumSayi`: the campaign view's DURUM is a number 0..5, the others a text code.
class StokTablosu {
public:
    explicit StokTablosu(bool durumSayi) : durumSayi_(durumSayi) {
        t_ = makeTable({{"DURUM", durumSayi ? Int : Str, 2}, {"DEPO2", Str, 3}, {"OEM1", Str, 50}, {"OEM2", Str, 50},
                        {"OEM3", Str, 50}, {"BARKOD", Str, 50}, {"ADI", Str, 100}, {"OEM4", Str, 50},
                        {"STOK_STOKNO", Int}, {"FINISHKOD", Str, 50}, {"URETICIKODU", Str, 50}, {"RESIM", Int},
                        {"BARKOD_BARKODNO", Str, 50}, {"DIGERADI", Str, 100}, {"DPKOD", Str, 50},
                        {"OEMNO", Str, 50}, {"BIRIM", Str, 10}, {"MARKA", Str, 50}, {"MODEL", Str, 50},
                        {"ANAGRUP", Str, 50}, {"OZELKOD", Str, 50}, {"KALAN", Dbl}, {"PKOD", Str, 50},
                        {"KDV", Dbl}, {"ALINANSIPARIS", Dbl}, {"VERILENSIPARIS", Dbl}, {"LISTEFIYAT1", Dbl},
                        {"KAMPFIYAT", Dbl}, {"ESKIFIYAT", Dbl}, {"FIYAT", Dbl}, {"Y", Int}, {"K", Int},
                        {"INDIRIMYAZI", Str, 30}, {"INDIRIM", Dbl}, {"NETFIYAT", Dbl}, {"KDVDAHIL", Dbl},
                        {"IND1", Dbl}, {"IND2", Dbl}, {"IND3", Dbl}, {"IND4", Dbl}});
    }

    void satirlar(QSqlQuery &q, const std::array<double, 4> &cariOran) {
        while (q.next()) satir(q, cariOran);
    }
    const wire::Table &tablo() const { return t_; }

private:
    void text(std::size_t col, const QVariant &v) {
        const QByteArray u = v.toString().toUtf8();
        t_.columns[col].appendText(std::string_view(u.constData(), std::size_t(u.size())));
    }

    void satir(QSqlQuery &q, const std::array<double, 4> &cariOran) {
        auto &c = t_.columns;
        const StokDurumu d{q.value(22).toDouble(), q.value(23).toDouble(), q.value(24).toDouble(),
                           q.value(25).toInt() != 0, q.value(26).toInt() != 0, q.value(27).toInt() != 0};
        const double liste = q.value(19).toDouble(), kamp = q.value(20).toDouble(), kdv = q.value(18).toDouble();
        const bool kampanyali = kamp > 0;
        // A campaign price is already the customer's net price.
        const std::array<double, 4> oran = kampanyali ? std::array<double, 4>{0, 0, 0, 0} : cariOran;
        const double fiyat = kampanyali ? kamp : liste;
        const double net = netHesapla(fiyat, oran).net;
        if (durumSayi_) c[0].appendInt(durumKodu(d));
        else c[0].appendText(stokListesiDurumu(d));
        c[1].appendText(d.miktar > 0 ? "VAR" : "YOK");
        text(2, q.value(8));
        text(3, q.value(9));
        text(4, q.value(10));
        text(5, q.value(1));
        text(6, q.value(2));
        text(7, q.value(11));
        c[8].appendInt(q.value(0).toLongLong());
        text(9, q.value(4));
        text(10, q.value(5));
        c[11].appendInt(q.value(28).toInt());
        text(12, q.value(1));
        text(13, q.value(3));
        text(14, q.value(6));
        text(15, q.value(12));
        text(16, q.value(13));
        text(17, q.value(14));
        text(18, q.value(15));
        text(19, q.value(16));
        text(20, q.value(17));
        c[21].appendReal(d.miktar);
        text(22, q.value(7));
        c[23].appendReal(kdv);
        c[24].appendReal(q.value(29).toDouble());
        c[25].appendReal(d.yolda);
        c[26].appendReal(liste);
        c[27].appendReal(kamp);
        c[28].appendReal(liste);
        c[29].appendReal(fiyat);
        c[30].appendInt(q.value(21).toInt());
        c[31].appendInt(kampanyali ? 1 : 0);
        text(32, kampanyali ? QStringLiteral("Net") : indirimYazi(oran));
        c[33].appendReal(fiyat > 0 ? round2(100.0 * (1.0 - net / fiyat)) : 0.0);
        c[34].appendReal(net);
        c[35].appendReal(round2(net * (1.0 + kdv / 100.0)));
        for (std::size_t i = 0; i < 4; ++i) c[36 + i].appendReal(oran[i]);
    }

    wire::Table t_;
    bool durumSayi_;
};

// Every word of the search text must be the start of one of the item's
// indexed tokens (codes, names, OEM numbers, make, model, group).
constexpr int kMaxKelime = 8;
const char *const kAraSqlite = STOK_KOLONLARI
    "WHERE s.stokno IN (SELECT rowid FROM stok_ara WHERE stok_ara MATCH ?) ORDER BY s.adi, s.stokno LIMIT ?";
const char *const kAraPostgres = STOK_KOLONLARI
    "WHERE s.stokno IN (SELECT stokno FROM stok_ara WHERE metin @@ to_tsquery('simple', ?)) "
    "ORDER BY s.adi, s.stokno LIMIT ?";

// Tokens are letters and digits only, so they are safe inside either query language.
QString aramaSorgusu(const QStringList &words, bool postgres) {
    QStringList parts;
    for (const QString &w : words)
        parts << (postgres ? w + QStringLiteral(":*") : u'"' + w + QStringLiteral("\" *"));
    return parts.join(postgres ? QStringLiteral(" & ") : QStringLiteral(" "));
}

int cariNo(const std::optional<Oturum> &o) { return o ? o->CARINO() : 0; }

void StokAraGetirOrvelOto(Call &c) {
    const QString aranan = c.text(0);
    const auto oturum = c.oturum(1);
    QStringList kelime = kelimeler(aranan, false);
    if (kelime.size() > kMaxKelime) kelime = kelime.mid(0, kMaxKelime);
    Db &db = c.db();
    StokTablosu t(false);
    if (!kelime.isEmpty()) {
        const QString sorgu = aramaSorgusu(kelime, db.postgres());
        t.satirlar(db.run(db.postgres() ? kAraPostgres : kAraSqlite, {sorgu, c.settings.maxSearchRows}),
                   cariOranlari(db, cariNo(oturum)));
    }
    c.answerTable(t.tablo());
}

void YenilerVer2(Call &c) {
    Db &db = c.db();
    StokTablosu t(false);
    t.satirlar(db.run(STOK_KOLONLARI "WHERE s.yeni = 1 ORDER BY s.adi, s.stokno LIMIT 2000"), cariOranlari(db, c.int32(0)));
    c.answerTable(t.tablo());
}

void KampanyaliVer2(Call &c) {
    Db &db = c.db();
    StokTablosu t(true);
    t.satirlar(db.run(STOK_KOLONLARI "WHERE s.kampfiyat > 0 ORDER BY s.adi, s.stokno LIMIT 2000"), cariOranlari(db, c.int32(0)));
    c.answerTable(t.tablo());
}

void ResimVer5(Call &c) {
    QSqlQuery &q = c.db().run("SELECT r.veri FROM stok s JOIN resim r ON r.resimno = s.resimno WHERE s.stokno = ?",
                              {c.int32(0)});
    c.answerStream(q.next() ? q.value(0).toByteArray() : QByteArray());
}

// The item's lines on the customer's invoices, newest first.
void StokHareketVer(Call &c) {
    wire::Table t = makeTable({{"BARKOD", Str, 50}, {"TARIH", Day}, {"TURU", Str, 50}, {"EVRAKSERI", Str, 10},
                               {"EVRAKSIRA", Str, 20}, {"MIKTAR", Dbl}, {"TLBIRIMFIYAT", Dbl}, {"TLVERGI", Dbl},
                               {"TLTUTAR", Dbl}, {"INDIRIM1", Dbl}, {"INDIRIM2", Dbl}, {"INDIRIM3", Dbl},
                               {"INDIRIM4", Dbl}, {"INDIRIM5", Dbl}, {"INDIRIM6", Dbl}, {"INDIRIM7", Dbl},
                               {"INDIRIM8", Dbl}, {"TOPLAMINDIRIM", Dbl}, {"MASRAF1", Dbl}, {"MASRAF2", Dbl},
                               {"TOPLAMMASRAF", Dbl}, {"NETBIRIMFIYAT", Dbl}, {"NETTLTUTAR", Dbl}, {"VADE", Int},
                               {"STOKCARIKOD", Str, 25}, {"KDVDAHILBIRIMFIYAT", Dbl}, {"KDVDAHILTUTAR", Dbl},
                               {"SATICI", Str, 50}});
    QSqlQuery &q = c.db().run(
        "SELECT s.barkod, h.tarih, h.turadi, h.evrak, f.miktar, f.birimfiyat, f.ind1, f.ind2, f.kdv, f.masraf, "
        "h.vade, ca.carikod, COALESCE(sa.adi, '') FROM fatura_satir f JOIN cari_hareket h ON h.idno = f.idno "
        "JOIN stok s ON s.stokno = f.stokno JOIN cari ca ON ca.carino = h.carino "
        "LEFT JOIN satici sa ON sa.saticino = h.saticino WHERE h.carino = ? AND f.stokno = ? "
        "ORDER BY h.tarih DESC, f.sirano DESC",
        {c.int32(0), c.int32(1)});
    while (q.next()) {
        const double miktar = q.value(4).toDouble(), birim = q.value(5).toDouble(), kdv = q.value(8).toDouble();
        const double tutar = round2(miktar * birim);
        const NetSonuc n = netHesapla(tutar, {q.value(6).toDouble(), q.value(7).toDouble(), 0, 0});
        const double masraf = q.value(9).toDouble();
        const double net = round2(n.net + masraf);
        const double vergi = round2(net * kdv / 100.0);
        const QString evrak = q.value(3).toString();
        auto &col = t.columns;
        appendValue(col[0], q.value(0));
        appendValue(col[1], q.value(1));
        appendValue(col[2], q.value(2));
        appendValue(col[3], evrak.left(3));
        appendValue(col[4], evrak.mid(3));
        col[5].appendReal(miktar);
        col[6].appendReal(birim);
        col[7].appendReal(vergi);
        col[8].appendReal(tutar);
        col[9].appendReal(q.value(6).toDouble());
        col[10].appendReal(q.value(7).toDouble());
        for (int i = 11; i <= 16; ++i) col[std::size_t(i)].appendReal(0);
        col[17].appendReal(round2(n.indirim));
        col[18].appendReal(masraf);
        col[19].appendReal(0);
        col[20].appendReal(masraf);
        col[21].appendReal(miktar > 0 ? round2(net / miktar) : 0.0);
        col[22].appendReal(net);
        col[23].appendInt(q.value(10).toInt());
        appendValue(col[24], q.value(11));
        col[25].appendReal(miktar > 0 ? round2((net + vergi) / miktar) : 0.0);
        col[26].appendReal(round2(net + vergi));
        appendValue(col[27], q.value(12));
    }
    c.answerTable(t);
}

}  // namespace

void addCatalogueHandlers(HandlerMap &m) {
    m.insert(m.end(), {{"StokAraGetirOrvelOto", StokAraGetirOrvelOto},
                       {"YenilerVer2", YenilerVer2},
                       {"KampanyaliVer2", KampanyaliVer2},
                       {"ResimVer5", ResimVer5},
                       {"StokHareketVer", StokHareketVer}});
}

}  // namespace orvel::server
