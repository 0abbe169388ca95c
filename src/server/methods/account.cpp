// Customer account: statement, overdue warning, invoices with totals,
// collections and their card-payment receipts.
#include <QSqlQuery>

#include "rules/account_movements.h"
#include "rules/rounding.h"
#include "server/methods/documents.h"
#include "server/methods/line_tables.h"

namespace orvel::server {
namespace {

// One statement line and the running balance up to it.
struct EkstreSatiri {
    // The query positioned on the current row, borrowed only for the length of one satirEkle call.
    const QSqlQuery &q;
    // borc and alacak are read once in the loop; bakiye is the balance after this line, already
    // rounded to two places.
    double borc, alacak, bakiye;
};

using ES = const EkstreSatiri &;
// SQL values by select position.
const Kolon<EkstreSatiri> kEkstreKolonlari[] = {
    {"CARINO", Int, 0, sqlDeger<0>},
    {"TARIH", Day, 0, sqlDeger<1>},
    {"TURADI", Str, 50, sqlDeger<2>},
    {"EVRAK", Str, 30, sqlDeger<3>},
    {"BORC", Dbl, 0, [](wire::Column &c, ES r) { c.appendReal(r.borc); }},
    {"ALACAK", Dbl, 0, [](wire::Column &c, ES r) { c.appendReal(r.alacak); }},
    {"KUR", Str, 5, sqlDeger<6>},
    {"BAKIYE", Dbl, 0, [](wire::Column &c, ES r) { c.appendReal(std::abs(r.bakiye)); }},
    {"D", Str, 1, [](wire::Column &c, ES r) { metin(c, rules::BakiyeYonu(r.bakiye)); }},
    {"IDNO", Int, 0, sqlInt<7>},
    {"ACIKLAMA", Str, 250, sqlDeger<8>},
};

// Argument 0 is the account number. Lines come in date order, with ties broken by idno, and each
// line carries the running balance. A debit of 100 followed by a credit of 30 gives BAKIYE 100,
// then 70. BAKIYE is sent as an absolute value and D carries its direction, so a balance of -20 is
// sent as 20 with the direction letter from BakiyeYonu.
void CariEkstreVer(Call &c)
{
    wire::Table t = makeTable<EkstreSatiri>(kEkstreKolonlari);
    QSqlQuery &q = c.db().run(
        "SELECT carino, tarih, turadi, evrak, borc, alacak, kur, idno, aciklama FROM cari_hareket "
        "WHERE carino = ? ORDER BY tarih, idno",
        {c.int32(0)});
    double bakiye = 0;
    while (q.next()) {
        const double borc = q.value(4).toDouble(), alacak = q.value(5).toDouble();
        // Rounding after every step stops floating-point error from building up over a long
        // statement.
        bakiye = rules::IkiHaneYuvarla(bakiye + borc - alacak);
        satirEkle<EkstreSatiri>(t, kEkstreKolonlari, {q, borc, alacak, bakiye});
    }
    c.answerTable(t);
}

// Debits older than the account's payment term that the credits do not cover.
double vadesiGecmis(Db &db, int carino)
{
    QSqlQuery &v = db.run("SELECT vade FROM cari WHERE carino = ?", {carino});
    // An unknown account has no payment term, so nothing is overdue.
    if (!v.next())
        return 0;
    // The cutoff is today minus the account's vade in days, written as yyyy-MM-dd for the
    // comparison with tarih. With vade 30, only debits dated at least 30 days ago count.
    const QString sinir = QDate::currentDate().addDays(-v.value(0).toInt()).toString(QStringLiteral("yyyy-MM-dd"));
    // Only debits up to the cutoff count, but every credit counts whatever its date. Old debits of
    // 500 and credits of 300 give 200 overdue; credits larger than the old debits give a negative
    // result.
    QSqlQuery &q = db.run(
        "SELECT COALESCE(SUM(CASE WHEN tarih <= ? THEN borc ELSE 0 END), 0), COALESCE(SUM(alacak), 0) "
        "FROM cari_hareket WHERE carino = ?",
        {sinir, carino});
    return q.next() ? rules::IkiHaneYuvarla(q.value(0).toDouble() - q.value(1).toDouble()) : 0.0;
}

void CariVadeGunGecmismiBul(Call &c)
{
    // A result of zero or less answers an empty text, so no warning is shown.
    const double gecmis = vadesiGecmis(c.db(), c.int32(0));
    c.answerText(gecmis > 0 ? QStringLiteral("Vadesi geçmiş %1 TL bakiyeniz bulunmaktadır. Lütfen ödeme yapınız.")
                                  .arg(rules::ParaYazi(gecmis))
                            : QString());
}

// The select list is fixed by position: the column table below reads values by index (12 is
// miktar, 22 is siparisidno, 31 is h.idno). Inserting or moving a field means shifting every
// sqlDeger and sqlInt index after it. Callers append their own WHERE and ORDER BY.
#define FATURA_SATIR_SQL                                                                                           \
    "SELECT s.oemno, s.adi, s.finishkod, s.marka, s.model, s.anagrup, s.ozelkod, s.birim, s.barkod, h.tarih, "     \
    "h.turadi, h.evrak, f.miktar, f.birimfiyat, f.kdv, f.ind1, f.ind2, f.masraf, f.irsaliyeno, f.irsaliyetarihi, " \
    "f.aciklama, h.vade, f.siparisidno, o.tarih, ca.carikod, h.carino, COALESCE(sa.adi, ''), s.ureticikodu, "      \
    "s.dpkod, s.digeradi, s.pkod, h.idno FROM fatura_satir f JOIN cari_hareket h ON h.idno = f.idno "              \
    "JOIN stok s ON s.stokno = f.stokno JOIN cari ca ON ca.carino = h.carino "                                     \
    "LEFT JOIN satici sa ON sa.saticino = h.saticino LEFT JOIN siparis o ON o.idno = f.siparisidno "

// One invoice line (FATURA_SATIR_SQL) and its amounts.
struct FaturaGetirSatiri {
    const QSqlQuery &q;
    double miktar, birim, kdv, masraf;
    // Line amounts (tax, total, discount, net) computed once per row and shared by several
    // columns.
    rules::SatirTutari f;
};

using FS = const FaturaGetirSatiri &;
// SQL values by select position.
const Kolon<FaturaGetirSatiri> kFaturaKolonlari[] = {
    {"OEMNO", Str, 50, sqlDeger<0>},
    {"STOKADI", Str, 100, sqlDeger<1>},
    {"FINISHKOD", Str, 50, sqlDeger<2>},
    {"MARKA", Str, 50, sqlDeger<3>},
    {"MODEL", Str, 50, sqlDeger<4>},
    {"ANAGRUP", Str, 50, sqlDeger<5>},
    {"OZELKOD", Str, 50, sqlDeger<6>},
    {"BIRIM", Str, 10, sqlDeger<7>},
    {"BARKOD", Str, 50, sqlDeger<8>},
    {"STOKHAR_HAREKETTARIHI", Day, 0, sqlDeger<9>},
    {"STOKHAR_HAREKETTIPI2", Str, 50, sqlDeger<10>},
    {"EVRAKNO", Str, 30, sqlDeger<11>},
    {"STOKHAR_MIKTAR", Dbl, 0, [](wire::Column &c, FS r) { c.appendReal(r.miktar); }},
    {"STOKHAR_TLBIRIMFIYATI", Dbl, 0, [](wire::Column &c, FS r) { c.appendReal(r.birim); }},
    {"STOKHAR_TLVERGI", Dbl, 0, [](wire::Column &c, FS r) { c.appendReal(r.f.vergi); }},
    {"STOKHAR_TLTUTAR", Dbl, 0, [](wire::Column &c, FS r) { c.appendReal(r.f.tutar); }},
    {"STOKHAR_INDIRIM1", Dbl, 0, sqlReal<15>},
    {"STOKHAR_INDIRIM2", Dbl, 0, sqlReal<16>},
    {"STOKHAR_INDIRIM3", Dbl, 0, sifir},
    {"STOKHAR_INDIRIM4", Dbl, 0, sifir},
    {"STOKHAR_INDIRIM5", Dbl, 0, sifir},
    {"STOKHAR_INDIRIM6", Dbl, 0, sifir},
    {"STOKHAR_INDIRIM7", Dbl, 0, sifir},
    {"STOKHAR_INDIRIM8", Dbl, 0, sifir},
    {"STOKHAR_DOVIZBIRIMFIYATI", Dbl, 0, sifir},
    {"STOKHAR_DOVIZVERGI", Dbl, 0, sifir},
    {"STOKHAR_DOVIZTUTAR", Dbl, 0, sifir},
    {"IRSALIYEEVRAKNO", Str, 30, sqlDeger<18>},
    {"STOKHAR_IRSTARIHI", Day, 0, sqlDeger<19>},
    {"KDV", Dbl, 0, [](wire::Column &c, FS r) { c.appendReal(r.kdv); }},
    {"STOKHAR_PARTI", Str, 20, sifir},
    {"STOKHAR_BEDEN", Str, 20, sifir},
    {"STOKHAR_RENK", Str, 20, sifir},
    {"SATIRACIKLMASI", Str, 250, sqlDeger<20>},
    {"STOKHAR_TOPLAMINDIRIM", Dbl, 0, [](wire::Column &c, FS r) { c.appendReal(r.f.indirimTutar); }},
    {"STOKHAR_MASRAF1", Dbl, 0, [](wire::Column &c, FS r) { c.appendReal(r.masraf); }},
    {"STOKHAR_MASRAF2", Dbl, 0, sifir},
    {"STOKHAR_TOPLAMMASRAF", Dbl, 0, [](wire::Column &c, FS r) { c.appendReal(r.masraf); }},
    {"STOKHAR_DOVIZTOPLAMINDIRIM", Dbl, 0, sifir},
    {"STOKHAR_DOVIZTOPLAMMASRAF", Dbl, 0, sifir},
    {"STOKHAR_SAAT", Str, 8, [](wire::Column &c, FS) { c.appendText("00:00:00"); }},
    {"STOKHAR_NETTLBIRIMFIYATI", Dbl, 0, [](wire::Column &c, FS r) { c.appendReal(r.f.netBirim); }},
    {"STOKHAR_NETDOVIZBIRIMFIYATI", Dbl, 0, sifir},
    {"STOKHAR_NETTLTUTAR", Dbl, 0, [](wire::Column &c, FS r) { c.appendReal(r.f.net); }},
    {"STOKHAR_NETDOVIZTUTAR", Dbl, 0, sifir},
    {"STOKHAR_KURTL", Dbl, 0, [](wire::Column &c, FS) { c.appendReal(1.0); }},
    {"STOKHAR_VADE", Int, 0, sqlInt<21>},
    {"SIPARISTIPI", Int, 0, [](wire::Column &c, FS r) { c.appendInt(r.q.value(22).isNull() ? 0 : 1); }},
    {"SIPARISEVRAKNO", Str, 30,
     [](wire::Column &c, FS r) {
         // siparisidno is null when the line came from no order. Otherwise it is zero-padded to
         // six digits, so 42 becomes SIP000042.
         const QVariant no = r.q.value(22);
         metin(c, no.isNull() ? QString() : QStringLiteral("SIP%1").arg(no.toInt(), 6, 10, QLatin1Char('0')));
     }},
    {"SIPARISTARIHI", Day, 0, sqlDeger<23>},
    {"IRSALIYETIPINO", Int, 0, [](wire::Column &c, FS) { c.appendInt(1); }},
    {"IRSALIYETIP2", Str, 50, [](wire::Column &c, FS) { c.appendText("Satış İrsaliyesi"); }},
    {"STOKCARIKOD", Str, 25, sqlDeger<24>},
    {"SUBE_NO", Int, 0, sifir},
    {"STOKHAR_CARINO", Int, 0, sqlInt<25>},
    {"KUR_KURSIMGE", Str, 5, [](wire::Column &c, FS) { c.appendText("TL"); }},
    {"SATICIADI", Str, 50, sqlDeger<26>},
    {"URETICIKODU", Str, 50, sqlDeger<27>},
    {"DPKOD", Str, 50, sqlDeger<28>},
    {"ENADI", Str, 100, sqlDeger<29>},
    {"PKOD", Str, 50, sqlDeger<30>},
    {"BELGENO", Str, 30, sqlDeger<11>},
    {"IDNO", Int, 0, sqlInt<31>},
};

// Arguments 0 and 1 are the account and the invoice idno, and both must match. An idno belonging
// to another account therefore answers an empty table. Lines come in f.sirano order.
void FaturaGetir(Call &c)
{
    wire::Table t = makeTable<FaturaGetirSatiri>(kFaturaKolonlari);
    QSqlQuery &q = c.db().run(FATURA_SATIR_SQL "WHERE h.carino = ? AND h.idno = ? ORDER BY f.sirano",
                              {c.int32(0), c.int32(1)});
    while (q.next()) {
        const double miktar = q.value(12).toDouble(), birim = q.value(13).toDouble(), kdv = q.value(14).toDouble();
        const double masraf = q.value(17).toDouble();
        // Only two stored discounts exist; the third and fourth rates are zero, which matches the
        // INDIRIM3 and higher columns being sent as zero.
        const rules::SatirTutari f = rules::SatirHesapla(
            miktar, birim, kdv, {q.value(15).toDouble(), q.value(16).toDouble(), 0, 0}, masraf);
        satirEkle<FaturaGetirSatiri>(t, kFaturaKolonlari, {q, miktar, birim, kdv, masraf, f});
    }
    c.answerTable(t);
}

using FA = const FaturaAlti &;
// The footer is a one-row table; KDVDAHIL is computed by FaturaAlti itself rather than read from
// SQL.
const Kolon<FaturaAlti> kFaturaAltiKolonlari[] = {
    {"TOPLAM", Dbl, 0, [](wire::Column &c, FA a) { c.appendReal(a.toplam); }},
    {"TOPLAMINDIRIM", Dbl, 0, [](wire::Column &c, FA a) { c.appendReal(a.indirim); }},
    {"MASRAF", Dbl, 0, [](wire::Column &c, FA a) { c.appendReal(a.masraf); }},
    {"MATRAH", Dbl, 0, [](wire::Column &c, FA a) { c.appendReal(a.matrah); }},
    {"KDVTUTAR", Dbl, 0, [](wire::Column &c, FA a) { c.appendReal(a.kdvTutar); }},
    {"KDVDAHIL", Dbl, 0, [](wire::Column &c, FA a) { c.appendReal(a.kdvDahil()); }},
};

void FaturaAltGetir(Call &c)
{
    wire::Table t = makeTable<FaturaAlti>(kFaturaAltiKolonlari);
    // Argument 0 is the invoice whose totals faturaAlti computes.
    satirEkle<FaturaAlti>(t, kFaturaAltiKolonlari, faturaAlti(c.db(), c.int32(0)));
    c.answerTable(t);
}

// SQL values by select position.
const SqlKolon kTahsilatKolonlari[] = {
    {"Tarih", Day, 0, sqlDeger<0>},
    {"Türü", Str, 50, sqlDeger<1>},
    {"Cins", Str, 50, sqlDeger<2>},
    {"Vade", Day, 0, sqlDeger<3>},
    {"Tutar", Dbl, 0, sqlDeger<4>},
    {"Açıklama", Str, 250, sqlDeger<5>},
    {"EvrakNo", Str, 30, sqlDeger<6>},
    {"Ref", Str, 30, sqlDeger<7>},
    {"Saat", Str, 8, sqlDeger<8>},
    {"Kur", Str, 5, [](wire::Column &c, const SqlSatiri &) { c.appendText("TL"); }},
    {"KurTL", Dbl, 0, [](wire::Column &c, const SqlSatiri &) { c.appendReal(1.0); }},
    {"Döviz Tutar", Dbl, 0, sifir},
};

void Tahsilat(Call &c)
{
    // Argument 0 is the collection document idno; its lines come in sirano order, and the currency
    // columns are fixed to TL.
    c.answerTable(
        sqlTablosu(kTahsilatKolonlari, c.db().run("SELECT tarih, turu, cins, vade, tutar, aciklama, evrakno, ref, saat "
                                                  "FROM tahsilat_satir WHERE idno = ? ORDER BY sirano",
                                                  {c.int32(0)})));
}

void SanalposSiranoVer(Call &c)
{
    QSqlQuery &q = c.db().run("SELECT sirano FROM sanalpos WHERE idno = ?", {c.int32(0)});
    // Answers 0 when the document has no card-payment record.
    c.answerInt(q.next() ? q.value(0).toInt() : 0);
}

QString firmaAdi(Db &db)
{
    QSqlQuery &q = db.run("SELECT deger FROM ayar WHERE anahtar = 'firma'");
    // A fixed company name stands in when ayar has no 'firma' row.
    return q.next() ? q.value(0).toString() : QStringLiteral("Orvel Yedek Parça");
}

void SAnalPosPdfVer(Call &c)
{
    Db &db = c.db();
    QSqlQuery &q = db.run(
        "SELECT p.sirano, p.tarih, p.tutar, p.kartno, p.onaykodu, p.banka, ca.carikod, ca.cariadi, h.evrak "
        "FROM sanalpos p JOIN cari_hareket h ON h.idno = p.idno JOIN cari ca ON ca.carino = h.carino "
        "WHERE p.sirano = ?",
        {c.int32(0)});
    // An unknown payment number answers an empty stream instead of an error.
    if (!q.next()) {
        c.answerStream({});
        return;
    }
    QString html = QStringLiteral("<p><b>%1</b></p><table>").arg(htmlKacis(firmaAdi(db)));
    const QStringList etiket{QStringLiteral("Ödeme No"), QStringLiteral("Tarih"),     QStringLiteral("Tutar"),
                             QStringLiteral("Kart"),     QStringLiteral("Onay Kodu"), QStringLiteral("Banka"),
                             QStringLiteral("Cari Kod"), QStringLiteral("Cari Adı"),  QStringLiteral("Evrak No")};
    // Label i pairs with select position i, so the nine labels must stay in the order of the first
    // nine selected columns. Position 1 is formatted as a day and position 2 as money with TL.
    for (int i = 0; i < etiket.size(); ++i) {
        QString deger = q.value(i).toString();
        if (i == 1)
            deger = q.value(i).toDate().toString(QStringLiteral("dd.MM.yyyy"));
        else if (i == 2)
            deger = rules::ParaYazi(q.value(i).toDouble()) + QStringLiteral(" TL");
        // Each value is HTML-escaped before it goes into the PDF's HTML; the labels are constants.
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(etiket[i], htmlKacis(deger));
    }
    html += QStringLiteral("</table><p>Bu belge sanal pos ödemenizin dekontudur.</p>");
    c.answerStream(pdfYap(QStringLiteral("Sanal Pos Ödeme Dekontu"), html));
}

}  // namespace

// Appends this file's handlers under their remote method names.
void addAccountHandlers(HandlerMap &m)
{
    m.insert(m.end(), {{"CariEkstreVer", CariEkstreVer},
                       {"CariVadeGunGecmismiBul", CariVadeGunGecmismiBul},
                       {"FaturaGetir", FaturaGetir},
                       {"FaturaAltGetir", FaturaAltGetir},
                       {"Tahsilat", Tahsilat},
                       {"SanalposSiranoVer", SanalposSiranoVer},
                       {"SAnalPosPdfVer", SAnalPosPdfVer}});
}

}  // namespace orvel::server
