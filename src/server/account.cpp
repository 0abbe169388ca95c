// Customer account: statement, overdue warning, invoices with totals,
// collections and their card-payment receipts.
#include <QSqlQuery>

#include "documents.h"
#include "rules/rounding.h"
#include "lines.h"

namespace orvel::server {
namespace {

// Answers an account's statement with a running balance. Rows come in date order, with ties broken
// by IDNO, and each row shows the balance after that row.
void CariEkstreVer(Call &c) {
    wire::Table t = makeTable({{"CARINO", Int}, {"TARIH", Day}, {"TURADI", Str, 50}, {"EVRAK", Str, 30},
                               {"BORC", Dbl}, {"ALACAK", Dbl}, {"KUR", Str, 5}, {"BAKIYE", Dbl}, {"D", Str, 1},
                               {"IDNO", Int}, {"ACIKLAMA", Str, 250}});
    QSqlQuery &q = c.db().run("SELECT carino, tarih, turadi, evrak, borc, alacak, kur, idno, aciklama FROM cari_hareket "
                              "WHERE carino = ? ORDER BY tarih, idno",
                              {c.int32(0)});
    double bakiye = 0;
    auto &col = t.columns;
    while (q.next()) {
        const double borc = q.value(4).toDouble(), alacak = q.value(5).toDouble();
        // The balance is rounded to two places after every row, so the cents carried forward are
        // the ones shown. borc raises the balance and alacak lowers it.
        bakiye = rules::IkiHaneYuvarla(bakiye + borc - alacak);
        for (int i = 0; i < 4; ++i) appendValue(col[std::size_t(i)], q.value(i));
        col[4].appendReal(borc);
        col[5].appendReal(alacak);
        appendValue(col[6], q.value(6));
        // BAKIYE holds the size of the balance and D holds its side. A debit of 100 and then a
        // credit of 30 give 70 and "B". A further credit of 100 gives -30, shown as 30 and "A".
        // Exactly zero gives a blank.
        col[7].appendReal(std::abs(bakiye));
        col[8].appendText(bakiye > 0 ? "B" : bakiye < 0 ? "A" : " ");
        // Table and query columns part ways here: the query has no balance column, so IDNO and
        // ACIKLAMA come from its columns 7 and 8.
        col[9].appendInt(q.value(7).toInt());
        appendValue(col[10], q.value(8));
    }
    c.answerTable(t);
}

// Debits older than the account's payment term that the credits do not cover.
double vadesiGecmis(Db &db, int carino) {
    QSqlQuery &v = db.run("SELECT vade FROM cari WHERE carino = ?", {carino});
    // An unknown account has nothing overdue.
    if (!v.next()) return 0;
    // The limit is today minus the account's VADE days, written as yyyy-MM-dd because the query
    // compares it with tarih. A VADE of 0 makes every debit up to today count.
    const QString sinir = QDate::currentDate().addDays(-v.value(0).toInt()).toString(QStringLiteral("yyyy-MM-dd"));
    // Only debits dated on or before the limit count, but every credit counts, however recent.
    // Older debits of 500 and credits of 300 leave 200 overdue. A negative result means the
    // credits cover more than the old debits.
    QSqlQuery &q = db.run("SELECT COALESCE(SUM(CASE WHEN tarih <= ? THEN borc ELSE 0 END), 0), COALESCE(SUM(alacak), 0) "
                          "FROM cari_hareket WHERE carino = ?",
                          {sinir, carino});
    return q.next() ? rules::IkiHaneYuvarla(q.value(0).toDouble() - q.value(1).toDouble()) : 0.0;
}

void CariVadeGunGecmismiBul(Call &c) {
    const double gecmis = vadesiGecmis(c.db(), c.int32(0));
    // With nothing overdue, or with credits in excess, the answer is an empty text.
    c.answerText(gecmis > 0 ? QStringLiteral("Vadesi geçmiş %1 TL bakiyeniz bulunmaktadır. Lütfen ödeme yapınız.")
                                  .arg(paraYazi(gecmis))
                            : QString());
}

// A shared SELECT of invoice lines, joined to their header row, item and account. Salesperson and
// order come through left joins, so lines without them still come. The text ends in a space so
// that a WHERE clause can follow as another literal. Callers read its columns by position, so
// their order must not change.
#define FATURA_SATIR_SQL                                                                                        \
    "SELECT s.oemno, s.adi, s.finishkod, s.marka, s.model, s.anagrup, s.ozelkod, s.birim, s.barkod, h.tarih, "   \
    "h.turadi, h.evrak, f.miktar, f.birimfiyat, f.kdv, f.ind1, f.ind2, f.masraf, f.irsaliyeno, f.irsaliyetarihi, " \
    "f.aciklama, h.vade, f.siparisidno, o.tarih, ca.carikod, h.carino, COALESCE(sa.adi, ''), s.ureticikodu, "     \
    "s.dpkod, s.digeradi, s.pkod, h.idno FROM fatura_satir f JOIN cari_hareket h ON h.idno = f.idno "             \
    "JOIN stok s ON s.stokno = f.stokno JOIN cari ca ON ca.carino = h.carino "                                   \
    "LEFT JOIN satici sa ON sa.saticino = h.saticino LEFT JOIN siparis o ON o.idno = f.siparisidno "

// One invoice line's amounts: the figures satirHesapla returns, plus the line's expense, which
// net() adds to h.net.
struct FaturaSatiri {
    SatirHesap h;
    double masraf = 0;
    double net() const { return rules::IkiHaneYuvarla(h.net + masraf); }
    // Tax is taken on the net with the expense included. A net of 100, an expense of 10 and a KDV
    // of 20 give net() 110 and vergi 22.
    double vergi(double kdv) const { return rules::IkiHaneYuvarla(net() * kdv / 100.0); }
};

void FaturaGetir(Call &c) {
    wire::Table t = makeTable(
        {{"OEMNO", Str, 50}, {"STOKADI", Str, 100}, {"FINISHKOD", Str, 50}, {"MARKA", Str, 50}, {"MODEL", Str, 50},
         {"ANAGRUP", Str, 50}, {"OZELKOD", Str, 50}, {"BIRIM", Str, 10}, {"BARKOD", Str, 50},
         {"STOKHAR_HAREKETTARIHI", Day}, {"STOKHAR_HAREKETTIPI2", Str, 50}, {"EVRAKNO", Str, 30},
         {"STOKHAR_MIKTAR", Dbl}, {"STOKHAR_TLBIRIMFIYATI", Dbl}, {"STOKHAR_TLVERGI", Dbl}, {"STOKHAR_TLTUTAR", Dbl},
         {"STOKHAR_INDIRIM1", Dbl}, {"STOKHAR_INDIRIM2", Dbl}, {"STOKHAR_INDIRIM3", Dbl}, {"STOKHAR_INDIRIM4", Dbl},
         {"STOKHAR_INDIRIM5", Dbl}, {"STOKHAR_INDIRIM6", Dbl}, {"STOKHAR_INDIRIM7", Dbl}, {"STOKHAR_INDIRIM8", Dbl},
         {"STOKHAR_DOVIZBIRIMFIYATI", Dbl}, {"STOKHAR_DOVIZVERGI", Dbl}, {"STOKHAR_DOVIZTUTAR", Dbl},
         {"IRSALIYEEVRAKNO", Str, 30}, {"STOKHAR_IRSTARIHI", Day}, {"KDV", Dbl}, {"STOKHAR_PARTI", Str, 20},
         {"STOKHAR_BEDEN", Str, 20}, {"STOKHAR_RENK", Str, 20}, {"SATIRACIKLMASI", Str, 250},
         {"STOKHAR_TOPLAMINDIRIM", Dbl}, {"STOKHAR_MASRAF1", Dbl}, {"STOKHAR_MASRAF2", Dbl},
         {"STOKHAR_TOPLAMMASRAF", Dbl}, {"STOKHAR_DOVIZTOPLAMINDIRIM", Dbl}, {"STOKHAR_DOVIZTOPLAMMASRAF", Dbl},
         {"STOKHAR_SAAT", Str, 8}, {"STOKHAR_NETTLBIRIMFIYATI", Dbl}, {"STOKHAR_NETDOVIZBIRIMFIYATI", Dbl},
         {"STOKHAR_NETTLTUTAR", Dbl}, {"STOKHAR_NETDOVIZTUTAR", Dbl}, {"STOKHAR_KURTL", Dbl}, {"STOKHAR_VADE", Int},
         {"SIPARISTIPI", Int}, {"SIPARISEVRAKNO", Str, 30}, {"SIPARISTARIHI", Day}, {"IRSALIYETIPINO", Int},
         {"IRSALIYETIP2", Str, 50}, {"STOKCARIKOD", Str, 25}, {"SUBE_NO", Int}, {"STOKHAR_CARINO", Int},
         {"KUR_KURSIMGE", Str, 5}, {"SATICIADI", Str, 50}, {"URETICIKODU", Str, 50}, {"DPKOD", Str, 50},
         {"ENADI", Str, 100}, {"PKOD", Str, 50}, {"BELGENO", Str, 30}, {"IDNO", Int}});
    // The lines must belong to both the given account and the given invoice, so an IDNO of another
    // account answers an empty table.
    QSqlQuery &q = c.db().run(FATURA_SATIR_SQL "WHERE h.carino = ? AND h.idno = ? ORDER BY f.sirano",
                              {c.int32(0), c.int32(1)});
    auto &col = t.columns;
    while (q.next()) {
        const double miktar = q.value(12).toDouble(), birim = q.value(13).toDouble(), kdv = q.value(14).toDouble();
        // fatura_satir holds only two discounts, so the third and fourth reach satirHesapla as 0.
        const FaturaSatiri f{satirHesapla(miktar, birim, kdv, {q.value(15).toDouble(), q.value(16).toDouble(), 0, 0}),
                             q.value(17).toDouble()};
        for (int i = 0; i < 12; ++i) appendValue(col[std::size_t(i)], q.value(i));
        col[12].appendReal(miktar);
        col[13].appendReal(birim);
        col[14].appendReal(f.vergi(kdv));
        col[15].appendReal(f.h.tutar);
        col[16].appendReal(q.value(15).toDouble());
        col[17].appendReal(q.value(16).toDouble());
        // Columns 18 to 26 (discounts 3 to 8 and the currency amounts) have no source here and go
        // out as zeros. The empty texts and fixed values further down are filled the same way.
        for (int i = 18; i <= 26; ++i) col[std::size_t(i)].appendReal(0);
        appendValue(col[27], q.value(18));
        appendValue(col[28], q.value(19));
        col[29].appendReal(kdv);
        for (int i = 30; i <= 32; ++i) col[std::size_t(i)].appendText("");
        appendValue(col[33], q.value(20));
        col[34].appendReal(f.h.indirimTutar);
        col[35].appendReal(f.masraf);
        col[36].appendReal(0);
        col[37].appendReal(f.masraf);
        col[38].appendReal(0);
        col[39].appendReal(0);
        col[40].appendText("00:00:00");
        // The net unit price divides the line's net, expense included, by the quantity: a net of
        // 110 over 4 gives 27.5. A zero quantity gives 0 instead of a division by zero.
        col[41].appendReal(miktar != 0 ? rules::IkiHaneYuvarla(f.net() / miktar) : 0.0);
        col[42].appendReal(0);
        col[43].appendReal(f.net());
        col[44].appendReal(0);
        col[45].appendReal(1.0);
        col[46].appendInt(q.value(21).toInt());
        // SIPARISTIPI is 1 for a line that came from an order and 0 otherwise. The order's
        // document number is SIP followed by its IDNO padded to six digits, so 42 gives SIP000042.
        col[47].appendInt(q.value(22).isNull() ? 0 : 1);
        appendValue(col[48], q.value(22).isNull() ? QString() : QStringLiteral("SIP%1").arg(q.value(22).toInt(), 6, 10, QLatin1Char('0')));
        appendValue(col[49], q.value(23));
        col[50].appendInt(1);
        col[51].appendText("Satış İrsaliyesi");
        appendValue(col[52], q.value(24));
        col[53].appendInt(0);
        col[54].appendInt(q.value(25).toInt());
        col[55].appendText("TL");
        appendValue(col[56], q.value(26));
        appendValue(col[57], q.value(27));
        appendValue(col[58], q.value(28));
        appendValue(col[59], q.value(29));
        appendValue(col[60], q.value(30));
        // BELGENO repeats the invoice's document number, which is column 11 of the query.
        appendValue(col[61], q.value(11));
        col[62].appendInt(q.value(31).toInt());
    }
    c.answerTable(t);
}

// Totals an invoice from its lines using the same line arithmetic as FaturaGetir. An invoice with
// no lines answers a single row of zeros.
void FaturaAltGetir(Call &c) {
    QSqlQuery &q = c.db().run("SELECT miktar, birimfiyat, kdv, ind1, ind2, masraf FROM fatura_satir WHERE idno = ?",
                              {c.int32(0)});
    double toplam = 0, indirim = 0, masraf = 0, kdvTutar = 0;
    while (q.next()) {
        const double kdv = q.value(2).toDouble();
        const FaturaSatiri f{satirHesapla(q.value(0).toDouble(), q.value(1).toDouble(), kdv,
                                          {q.value(3).toDouble(), q.value(4).toDouble(), 0, 0}),
                             q.value(5).toDouble()};
        // Each sum is rounded at every step. KDVTUTAR is the sum of the rounded line taxes rather
        // than one rate applied to MATRAH, so lines can carry different rates.
        toplam = rules::IkiHaneYuvarla(toplam + f.h.tutar);
        indirim = rules::IkiHaneYuvarla(indirim + f.h.indirimTutar);
        masraf = rules::IkiHaneYuvarla(masraf + f.masraf);
        kdvTutar = rules::IkiHaneYuvarla(kdvTutar + f.vergi(kdv));
    }
    // The taxable base adds the expenses back after the discounts. Lines of 100 and 50 with a
    // discount of 10 and an expense of 5 give 145.
    const double matrah = rules::IkiHaneYuvarla(toplam - indirim + masraf);
    wire::Table t = makeTable({{"TOPLAM", Dbl}, {"TOPLAMINDIRIM", Dbl}, {"MASRAF", Dbl}, {"MATRAH", Dbl},
                               {"KDVTUTAR", Dbl}, {"KDVDAHIL", Dbl}});
    t.columns[0].appendReal(toplam);
    t.columns[1].appendReal(indirim);
    t.columns[2].appendReal(masraf);
    t.columns[3].appendReal(matrah);
    t.columns[4].appendReal(kdvTutar);
    t.columns[5].appendReal(rules::IkiHaneYuvarla(matrah + kdvTutar));
    c.answerTable(t);
}

void Tahsilat(Call &c) {
    wire::Table t = makeTable({{"Tarih", Day}, {"Türü", Str, 50}, {"Cins", Str, 50}, {"Vade", Day}, {"Tutar", Dbl},
                               {"Açıklama", Str, 250}, {"EvrakNo", Str, 30}, {"Ref", Str, 30}, {"Saat", Str, 8},
                               {"Kur", Str, 5}, {"KurTL", Dbl}, {"Döviz Tutar", Dbl}});
    // The SELECT lists the table's columns in order, with constants for the currency, its rate and
    // the foreign amount, so every collection line reads as TL.
    QSqlQuery &q = c.db().run("SELECT tarih, turu, cins, vade, tutar, aciklama, evrakno, ref, saat, 'TL', 1.0, 0.0 "
                              "FROM tahsilat_satir WHERE idno = ? ORDER BY sirano",
                              {c.int32(0)});
    fillTable(t, q);
    c.answerTable(t);
}

void SanalposSiranoVer(Call &c) {
    QSqlQuery &q = c.db().run("SELECT sirano FROM sanalpos WHERE idno = ?", {c.int32(0)});
    // Answers 0 when the payment has no virtual POS record.
    c.answerInt(q.next() ? q.value(0).toInt() : 0);
}

QString firmaAdi(Db &db) {
    QSqlQuery &q = db.run("SELECT deger FROM ayar WHERE anahtar = 'firma'");
    // With no 'firma' setting, the name written here is used.
    return q.next() ? q.value(0).toString() : QStringLiteral("Orvel Yedek Parça");
}

void SAnalPosPdfVer(Call &c) {
    Db &db = c.db();
    QSqlQuery &q = db.run("SELECT p.sirano, p.tarih, p.tutar, p.kartno, p.onaykodu, p.banka, ca.carikod, ca.cariadi, h.evrak "
                          "FROM sanalpos p JOIN cari_hareket h ON h.idno = p.idno JOIN cari ca ON ca.carino = h.carino "
                          "WHERE p.sirano = ?",
                          {c.int32(0)});
    // An unknown receipt number answers an empty stream rather than an error.
    if (!q.next()) {
        c.answerStream({});
        return;
    }
    QString html = QStringLiteral("<p><b>%1</b></p><table>").arg(htmlKacis(firmaAdi(db)));
    const QStringList etiket{QStringLiteral("Ödeme No"), QStringLiteral("Tarih"), QStringLiteral("Tutar"),
                             QStringLiteral("Kart"), QStringLiteral("Onay Kodu"), QStringLiteral("Banka"),
                             QStringLiteral("Cari Kod"), QStringLiteral("Cari Adı"), QStringLiteral("Evrak No")};
    // The labels follow the SELECT's first nine columns in order, so label i names query column i.
    for (int i = 0; i < etiket.size(); ++i) {
        // Only the amount (column 2) is formatted, as money followed by " TL". Every value and the
        // company name pass through htmlKacis before they enter the HTML.
        const QString deger = i == 2 ? paraYazi(q.value(i).toDouble()) + QStringLiteral(" TL") : q.value(i).toString();
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(etiket[i], htmlKacis(deger));
    }
    html += QStringLiteral("</table><p>Bu belge sanal pos ödemenizin dekontudur.</p>");
    c.answerStream(pdfYap(QStringLiteral("Sanal Pos Ödeme Dekontu"), html));
}

}  // namespace

void addAccountHandlers(HandlerMap &m) {
    // The keys are the method names the client calls, matched exactly as written, including the
    // capitals of SAnalPosPdfVer.
    m.insert(m.end(), {{"CariEkstreVer", CariEkstreVer},
                       {"CariVadeGunGecmismiBul", CariVadeGunGecmismiBul},
                       {"FaturaGetir", FaturaGetir},
                       {"FaturaAltGetir", FaturaAltGetir},
                       {"Tahsilat", Tahsilat},
                       {"SanalposSiranoVer", SanalposSiranoVer},
                       {"SAnalPosPdfVer", SAnalPosPdfVer}});
}

}  // namespace orvel::server
