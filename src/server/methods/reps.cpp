// Representatives: customer search and the order-status board, grid reports
// and printable reports.
#include <QSqlQuery>
#include <map>

#include "rules/account_movements.h"
#include "rules/rounding.h"
#include "rules/turkish_folding.h"
#include "server/methods/documents.h"
#include "server/methods/line_tables.h"

namespace orvel::server {
namespace {

// Staff of kind 1 see their own customers; kind 2 sees all (0). Only staff
// get here (auth/scope.cpp).
int kapsam(const Call &c)
{
    // The value returned is bound twice into each query's "(? = 0 OR ... saticino = ?)" filter: 0
    // makes the first test true for every row, and any other number keeps only that salesperson's
    // accounts.
    return c.kim().tip == 1 ? c.kim().saticino : 0;
}

// The macro ends in an open WHERE with a trailing space, so callers append "AND ..." and ORDER BY.
// Balance, basket count and order-state counts come from subqueries grouped by carino, so the LEFT
// JOINs keep one row per account and COALESCE turns a missing group into 0. Select positions must
// match the sqlDeger indexes in kCariKolonlari. d5 is selected before d4, so position 34
// (HAZIRLANDI) holds state 5 and position 35 (PARCALIHAZIRLANDI) holds state 4, as in
// SiparisDurumu.
#define CARI_LISTE_SQL                                                                                                \
    "SELECT c.carino, c.carikod, c.cariadi, COALESCE(sa.adi, ''), COALESCE(h.bakiye, 0), c.ozelkod, c.kod1, c.kod2, " \
    "c.kod3, c.kod4, c.kod5, c.tel1, c.tel2, c.ilce, c.il, c.gsm, COALESCE(b.adet, 0), c.yetkili, c.ind1, c.vade, "   \
    "c.vadekontrolgun, c.vadekontrolay, c.vergidairesi, c.vergino, c.adres1, c.adres2, c.anagrup, c.altgrup, "        \
    "c.fax1, c.fax2, c.email, COALESCE(o.d1, 0), COALESCE(o.d2, 0), COALESCE(o.d3, 0), COALESCE(o.d5, 0), "           \
    "COALESCE(o.d4, 0) FROM cari c LEFT JOIN satici sa ON sa.saticino = c.saticino "                                  \
    "LEFT JOIN (SELECT carino, SUM(borc - alacak) AS bakiye FROM cari_hareket GROUP BY carino) h ON h.carino = "      \
    "c.carino "                                                                                                       \
    "LEFT JOIN (SELECT carino, COUNT(*) AS adet FROM sepet GROUP BY carino) b ON b.carino = c.carino "                \
    "LEFT JOIN (SELECT carino, SUM(CASE WHEN durum = 1 THEN 1 ELSE 0 END) AS d1, "                                    \
    "SUM(CASE WHEN durum = 2 THEN 1 ELSE 0 END) AS d2, SUM(CASE WHEN durum = 3 THEN 1 ELSE 0 END) AS d3, "            \
    "SUM(CASE WHEN durum = 4 THEN 1 ELSE 0 END) AS d4, SUM(CASE WHEN durum = 5 THEN 1 ELSE 0 END) AS d5 "             \
    "FROM siparis GROUP BY carino) o ON o.carino = c.carino WHERE (? = 0 OR c.saticino = ?) "

// One account of CARI_LISTE_SQL with its rounded balance.
struct CariSatiri {
    // Refers to the query's current row, so a CariSatiri is valid only while satirEkle writes it
    // inside the read loop.
    const QSqlQuery &q;
    // Rounded once from position 4 (borc minus alacak). TLBAKIYE sends its absolute value and
    // DURUM its direction, so both read the same number.
    double bakiye;
};

using CS = const CariSatiri &;
// SQL values by select position.
const Kolon<CariSatiri> kCariKolonlari[] = {
    {"CARINO", Int, 0, sqlDeger<0>},
    {"CARIKOD", Str, 25, sqlDeger<1>},
    {"CARIADI", Str, 100, sqlDeger<2>},
    {"SATICISI", Str, 50, sqlDeger<3>},
    {"TLBAKIYE", Dbl, 0, [](wire::Column &c, CS r) { c.appendReal(std::abs(r.bakiye)); }},
    {"DURUM", Str, 1, [](wire::Column &c, CS r) { metin(c, rules::BakiyeYonu(r.bakiye)); }},
    {"OZELKOD", Str, 50, sqlDeger<5>},
    {"KOD1", Str, 50, sqlDeger<6>},
    {"KOD2", Str, 50, sqlDeger<7>},
    {"KOD3", Str, 50, sqlDeger<8>},
    {"KOD4", Str, 50, sqlDeger<9>},
    {"KOD5", Str, 50, sqlDeger<10>},
    {"TEL1", Str, 30, sqlDeger<11>},
    {"TEL2", Str, 30, sqlDeger<12>},
    {"ILCE", Str, 50, sqlDeger<13>},
    {"IL", Str, 50, sqlDeger<14>},
    {"GSM", Str, 30, sqlDeger<15>},
    {"SEPET", Int, 0, sqlDeger<16>},
    {"YETKILI", Str, 50, sqlDeger<17>},
    {"INDIRIM", Dbl, 0, sqlDeger<18>},
    {"VADE", Int, 0, sqlDeger<19>},
    {"VADEKONTROLGUN", Int, 0, sqlDeger<20>},
    {"VADEKONTROLAY", Int, 0, sqlDeger<21>},
    {"VERGIDAIRESI", Str, 50, sqlDeger<22>},
    {"VERGINO", Str, 20, sqlDeger<23>},
    {"ADRES1", Str, 100, sqlDeger<24>},
    {"ADRES2", Str, 100, sqlDeger<25>},
    {"ANAGRUP", Str, 50, sqlDeger<26>},
    {"ALTGRUP", Str, 50, sqlDeger<27>},
    {"FAX1", Str, 30, sqlDeger<28>},
    {"FAX2", Str, 30, sqlDeger<29>},
    {"EMAIL", Str, 100, sqlDeger<30>},
    {"ALINDI", Int, 0, sqlDeger<31>},
    {"ONAYLANDI", Int, 0, sqlDeger<32>},
    {"GORULDU", Int, 0, sqlDeger<33>},
    {"HAZIRLANDI", Int, 0, sqlDeger<34>},
    {"PARCALIHAZIRLANDI", Int, 0, sqlDeger<35>},
};

// Reads the query to its end and adds one wire row per account in the query's order; an empty
// result gives a table with its columns and no rows.
wire::Table cariListesi(QSqlQuery &q)
{
    wire::Table t = makeTable<CariSatiri>(kCariKolonlari);
    while (q.next())
        satirEkle<CariSatiri>(t, kCariKolonlari, {q, rules::IkiHaneYuvarla(q.value(4).toDouble())});
    return t;
}

// Folds the trimmed text with AramaMetni, then escapes the backslash first and only then % and _,
// because escaping the backslash afterwards would double the escapes just added. If folding leaves
// "a_b" unchanged, the pattern is "%a\_b%", which matches that literal text anywhere in c.arama.
// An empty search gives "%%", which matches every account in scope.
QString likeDeseni(const QString &aranan)
{
    QString s = rules::AramaMetni(aranan.trimmed());
    s.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + s + u'%';
}

// Argument 1 is the search text. ESCAPE '\' declares the backslash that likeDeseni puts before
// literal wildcards. The binds follow the placeholders: the scope twice, then the pattern.
void CariAra(Call &c)
{
    Db &db = c.db();
    const int satici = kapsam(c);
    c.answerTable(cariListesi(db.run(CARI_LISTE_SQL "AND c.arama LIKE ? ESCAPE '\\' ORDER BY c.cariadi",
                                     {satici, satici, likeDeseni(c.text(1))})));
}

// CariSepetVer: code 1 lists accounts with basket lines, 2..7 accounts with
// orders in the states received .. shipped.
void CariSepetVer(Call &c)
{
    Db &db = c.db();
    const int satici = kapsam(c);
    const int n = c.int32(1);
    if (n < 1 || n > 7)
        throw refused(QStringLiteral("Durum kodu 1 ile 7 arasında olmalı"));
    // Code 1 keeps accounts whose basket count is above zero. Codes 2..7 test for any order in
    // state n - 1, so 2 selects state 1 (Alindi) and 7 selects state 6 (SevkEdildi).
    if (n == 1)
        c.answerTable(
            cariListesi(db.run(CARI_LISTE_SQL "AND COALESCE(b.adet, 0) > 0 ORDER BY c.cariadi", {satici, satici})));
    else
        c.answerTable(cariListesi(db.run(CARI_LISTE_SQL "AND EXISTS (SELECT 1 FROM siparis s WHERE s.carino = c.carino "
                                                        "AND s.durum = ?) ORDER BY c.cariadi",
                                         {satici, satici, n - 1})));
}

// Counts the accounts in scope that have at least one basket line, not the lines: two lines of one
// account count as 1.
void SepetSayisi(Call &c)
{
    Db &db = c.db();
    const int satici = kapsam(c);
    QSqlQuery &q = db.run("SELECT COUNT(DISTINCT b.carino) FROM sepet b JOIN cari c ON c.carino = b.carino "
                          "WHERE (? = 0 OR c.saticino = ?)",
                          {satici, satici});
    c.answerInt(q.next() ? q.value(0).toInt() : 0);
}

void TusSonuclariVer(Call &c)
{
    Db &db = c.db();
    const int satici = kapsam(c);
    // Indexed by state value, so adet[Alindi] is slot 1; slot 0 is unused, and a state with no
    // orders stays 0.
    int adet[7] = {0};
    QSqlQuery &q = db.run("SELECT s.durum, COUNT(*) FROM siparis s JOIN cari c ON c.carino = s.carino "
                          "WHERE (? = 0 OR c.saticino = ?) GROUP BY s.durum",
                          {satici, satici});
    while (q.next()) {
        const int d = q.value(0).toInt();
        // A stored state outside 1..6 is skipped rather than written past the array.
        if (d >= 1 && d <= 6)
            adet[d] = q.value(1).toInt();
    }
    TTusSonuclari t;
    t.setAlindi(adet[Alindi]);
    t.setOnaylandi(adet[Onaylandi]);
    t.setParcaliHazirlandi(adet[ParcaliHazirlandi]);
    t.setSevkEdildi(adet[SevkEdildi]);
    t.setHazirlandi(adet[Hazirlandi]);
    t.setGoruldu(adet[Goruldu]);
    c.answerObject(t);
}

// The day as yyyy-MM-dd text, whose text order is day order, so the reports compare tarih columns
// with >= and <= as strings.
QString gun(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// One order of the report with the totals of its lines.
struct AlinanSiparis {
    const QSqlQuery &q;
    SiparisToplam s;
};

using AS = const AlinanSiparis &;
// SQL values by select position.
const Kolon<AlinanSiparis> kAlinanSiparisKolonlari[] = {
    {"SATICIADI", Str, 50, sqlDeger<0>},
    {"TARIH", Day, 0, sqlDeger<1>},
    {"IDNO", Dbl, 0, sqlReal<2>},
    {"VERGI", Dbl, 0, [](wire::Column &c, AS r) { c.appendReal(r.s.vergi); }},
    {"NETTUTAR", Dbl, 0, [](wire::Column &c, AS r) { c.appendReal(r.s.net); }},
    {"TUTAR", Dbl, 0, [](wire::Column &c, AS r) { c.appendReal(r.s.tutar); }},
    {"CARINO", Int, 0, sqlInt<3>},
    {"KUR", Str, 5, [](wire::Column &c, AS) { c.appendText("TL"); }},
    {"KURTL", Dbl, 0, [](wire::Column &c, AS) { c.appendReal(1.0); }},
    {"VERENIDNO", Int, 0, sqlInt<4>},
    {"KARGO", Str, 50, sqlDeger<5>},
    {"TESLIM", Str, 50, sqlDeger<6>},
    {"VEREN", Str, 50, sqlDeger<7>},
    {"CARIKOD", Str, 25, sqlDeger<8>},
    {"CARIADI", Str, 100, sqlDeger<9>},
    {"DURUM", Str, 100, [](wire::Column &c, AS r) { metin(c, siparisDurumYazi(r.q.value(10).toInt())); }},
    {"KARGOADI", Str, 50, sqlDeger<11>},
};

// Works in two passes. It first gathers the line totals of every order dated within arguments
// 1..2, then reads the scoped order list, and each row looks up its totals by idno.
void RaporAlinanSiparisler(Call &c)
{
    Db &db = c.db();
    const int satici = kapsam(c);
    const QString t1 = gun(c.date(1)), t2 = gun(c.date(2));
    std::map<qint64, SiparisToplam> toplam = siparisToplamlari(
        db.run(SIPARIS_TOPLAM_SATIRLARI "WHERE o.tarih >= ? AND o.tarih <= ?", {t1, t2}));
    wire::Table t = makeTable<AlinanSiparis>(kAlinanSiparisKolonlari);
    // Inner joins on kullanici, teslim_cinsi and kargo_turu leave out an order that lacks any of
    // them. The salesperson and cargo company are left joins that fall back to empty text.
    QSqlQuery &q = db.run(
        "SELECT COALESCE(sa.adi, ''), o.tarih, o.idno, o.carino, o.verenid, kt.adi, t.adi, u.adi, "
        "ca.carikod, ca.cariadi, o.durum, COALESCE(kf.adi, '') FROM siparis o "
        "JOIN cari ca ON ca.carino = o.carino LEFT JOIN satici sa ON sa.saticino = ca.saticino "
        "JOIN kullanici u ON u.sirano = o.verenid JOIN teslim_cinsi t ON t.id = o.teslimid "
        "JOIN kargo_turu kt ON kt.id = o.kargoturid LEFT JOIN kargo_firma kf ON kf.sirano = o.kargofirma "
        "WHERE o.tarih >= ? AND o.tarih <= ? AND (? = 0 OR ca.saticino = ?) ORDER BY o.tarih, o.idno",
        {t1, t2, satici, satici});
    // operator[] inserts a zero total for an idno absent from the first pass, so such an order
    // still appears, with zero amounts.
    while (q.next())
        satirEkle<AlinanSiparis>(t, kAlinanSiparisKolonlari, {q, toplam[q.value(2).toInt()]});
    c.answerTable(t);
}

// The sales of one stock item, summed over the report's invoice lines.
struct Satis {
    QString barkod, kod, adi, departman;
    double miktar = 0, net = 0, vergi = 0, tutar = 0;
};

using SA = const Satis &;
const Kolon<Satis> kSatisKolonlari[] = {
    {"BARKOD", Str, 50, [](wire::Column &c, SA s) { metin(c, s.barkod); }},
    {"KOD", Str, 50, [](wire::Column &c, SA s) { metin(c, s.kod); }},
    {"ADI", Str, 100, [](wire::Column &c, SA s) { metin(c, s.adi); }},
    {"DEPARTMAN", Str, 50, [](wire::Column &c, SA s) { metin(c, s.departman); }},
    {"MIKTAR", Dbl, 0, [](wire::Column &c, SA s) { c.appendReal(s.miktar); }},
    {"NETTUTAR", Dbl, 0, [](wire::Column &c, SA s) { c.appendReal(s.net); }},
    {"TLVERGI", Dbl, 0, [](wire::Column &c, SA s) { c.appendReal(s.vergi); }},
    {"TUTAR", Dbl, 0, [](wire::Column &c, SA s) { c.appendReal(s.tutar); }},
};

void RaporEnCokSatilanStoklar(Call &c)
{
    Db &db = c.db();
    const int satici = kapsam(c);
    // Counts only the invoice lines whose movement is a debit (borc > 0), is dated within
    // arguments 1..2 and belongs to an account in scope.
    QSqlQuery &q = db.run(
        "SELECT f.stokno, s.barkod, s.oemno, s.adi, s.anagrup, f.miktar, f.birimfiyat, f.kdv, f.ind1, "
        "f.ind2, f.masraf FROM fatura_satir f JOIN cari_hareket h ON h.idno = f.idno "
        "JOIN stok s ON s.stokno = f.stokno JOIN cari ca ON ca.carino = h.carino "
        "WHERE h.borc > 0 AND h.tarih >= ? AND h.tarih <= ? AND (? = 0 OR ca.saticino = ?)",
        {gun(c.date(1)), gun(c.date(2)), satici, satici});
    std::map<int, Satis> m;
    while (q.next()) {
        // The first line of a stokno creates a zeroed entry; later lines of the same item add to
        // it.
        Satis &s = m[q.value(0).toInt()];
        s.barkod = q.value(1).toString();
        s.kod = q.value(2).toString();
        s.adi = q.value(3).toString();
        s.departman = q.value(4).toString();
        const double kdv = q.value(7).toDouble();
        // Each line's net, tax and total come from SatirHesapla: quantity, unit price, tax rate,
        // the discounts ind1 and ind2 with the last two discount slots zero, and the expense.
        const rules::SatirTutari h = rules::SatirHesapla(q.value(5).toDouble(), q.value(6).toDouble(), kdv,
                                                         {q.value(8).toDouble(), q.value(9).toDouble(), 0, 0},
                                                         q.value(10).toDouble());
        s.miktar += q.value(5).toDouble();
        // The money sums are rounded after every addition; the quantity above is summed unrounded.
        s.net = rules::IkiHaneYuvarla(s.net + h.net);
        s.vergi = rules::IkiHaneYuvarla(s.vergi + h.vergi);
        s.tutar = rules::IkiHaneYuvarla(s.tutar + h.tutar);
    }
    std::vector<Satis> list;
    for (auto &[no, s] : m)
        list.push_back(s);
    // Largest quantity first; stable_sort keeps items of equal quantity in ascending stokno order,
    // the order the map yields them.
    std::stable_sort(list.begin(), list.end(), [](const Satis &a, const Satis &b) { return a.miktar > b.miktar; });
    wire::Table t = makeTable<Satis>(kSatisKolonlari);
    for (const Satis &s : list)
        satirEkle<Satis>(t, kSatisKolonlari, s);
    c.answerTable(t);
}

// A table row; the columns from `sagdan` on hold amounts and are right-aligned.
QString satir(const QStringList &hucreler, bool baslik = false, int sagdan = 1000)
{
    QString s = QStringLiteral("<tr>");
    for (int i = 0; i < hucreler.size(); ++i) {
        // The default 1000 is past any real column count, so nothing is right-aligned; callers
        // pass 3 or 1 to right-align their amount columns.
        const QString hiza = i >= sagdan ? QStringLiteral(" align=\"right\"") : QString();
        // Each cell goes through htmlKacis, so callers pass plain text, including amounts
        // formatted by ParaYazi.
        s += QString::fromLatin1(baslik ? "<th%1>%2</th>" : "<td%1>%2</td>").arg(hiza, htmlKacis(hucreler[i]));
    }
    return s + QStringLiteral("</tr>");
}

// Report 6 for one account: details, balance and the latest movements up to the day.
QByteArray cariOzeti(Db &db, int carino, const QDate &tarih)
{
    QSqlQuery &c = db.run("SELECT carikod, cariadi, adres1, ilce, il, tel1, vade FROM cari WHERE carino = ?", {carino});
    if (!c.next())
        throw refused(QStringLiteral("Cari hesap bulunamadı: %1").arg(carino));
    // The text fields are escaped; vade goes in as its stored text, as the term in days.
    QString html = QStringLiteral("<p><b>%1 - %2</b><br>%3 %4/%5<br>Tel: %6<br>Vade: %7 gün<br>Tarih: %8</p>")
                       .arg(htmlKacis(c.value(0).toString()), htmlKacis(c.value(1).toString()),
                            htmlKacis(c.value(2).toString()), htmlKacis(c.value(3).toString()),
                            htmlKacis(c.value(4).toString()), htmlKacis(c.value(5).toString()), c.value(6).toString(),
                            tarih.toString(QStringLiteral("dd.MM.yyyy")));
    html += QStringLiteral("<table width=\"100%\">")
            + satir({QStringLiteral("Tarih"), QStringLiteral("Tür"), QStringLiteral("Evrak"), QStringLiteral("Borç"),
                     QStringLiteral("Alacak"), QStringLiteral("Bakiye")},
                    true, 3);
    // Reads all movements up to the day, oldest first and by idno within a day, so the running
    // balance starts from the first movement.
    QSqlQuery &q = db.run("SELECT tarih, turadi, evrak, borc, alacak FROM cari_hareket WHERE carino = ? AND tarih <= ? "
                          "ORDER BY tarih, idno",
                          {carino, gun(tarih)});
    double bakiye = 0;
    QStringList satirlar;
    while (q.next()) {
        // Each row carries the balance after it, rounded at every step: borc 100 then alacak 40
        // gives 100.00, then 60.00.
        bakiye = rules::IkiHaneYuvarla(bakiye + q.value(3).toDouble() - q.value(4).toDouble());
        satirlar << satir({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           rules::ParaYazi(q.value(3).toDouble()), rules::ParaYazi(q.value(4).toDouble()),
                           rules::ParaYazi(bakiye)},
                          false, 3);
    }
    // Prints only the last 30 rows, but their balances already include every earlier movement.
    // With 45 rows, mid(15) keeps rows 16..45; with fewer than 30, std::max gives 0 and all rows
    // stay.
    html += satirlar.mid(std::max<qsizetype>(0, satirlar.size() - 30)).join(QString()) + QStringLiteral("</table>");
    // The amount is printed without a sign: (B) for a debit or zero balance, (A) for a credit
    // balance.
    html += QStringLiteral("<p><b>Bakiye: %1 TL %2</b></p>")
                .arg(rules::ParaYazi(std::abs(bakiye)), bakiye >= 0 ? QStringLiteral("(B)") : QStringLiteral("(A)"));
    return pdfYap(QStringLiteral("Cari Özeti"), html);
}

// Report 6 without an account: every account's balance and its part past due.
// `saticiAdi` "." takes every account; otherwise those of the salesperson of
// that name, or of the staff user of that name (a representative's own).
QByteArray topluAlacakVadeleri(Db &db, const QString &saticiAdi, const QDate &tarih)
{
    // Binds the day twice, for the balance subqueries, and the name three times. "." matches every
    // account; otherwise an account matches when its salesperson has that name or its saticino is
    // that of the kullanici row with that name.
    QSqlQuery &q = db.run(
        "SELECT c.carikod, c.cariadi, COALESCE(sa.adi, ''), c.vade, "
        "COALESCE((SELECT SUM(borc - alacak) FROM cari_hareket h WHERE h.carino = c.carino AND h.tarih <= ?), 0), "
        "COALESCE((SELECT SUM(alacak) FROM cari_hareket h WHERE h.carino = c.carino AND h.tarih <= ?), 0) "
        "FROM cari c LEFT JOIN satici sa ON sa.saticino = c.saticino WHERE (? = '.' OR sa.adi = ? "
        "OR c.saticino = (SELECT saticino FROM kullanici WHERE adi = ?)) ORDER BY c.cariadi",
        {gun(tarih), gun(tarih), saticiAdi, saticiAdi, saticiAdi});
    QString html = QStringLiteral("<p>Tarih: %1 &nbsp; Temsilci: %2</p><table width=\"100%\">")
                       .arg(tarih.toString(QStringLiteral("dd.MM.yyyy")),
                            htmlKacis(saticiAdi == QLatin1String(".") ? QStringLiteral("Tümü") : saticiAdi))
                   + satir({QStringLiteral("Cari Kod"), QStringLiteral("Cari Adı"), QStringLiteral("Temsilci"),
                            QStringLiteral("Vade"), QStringLiteral("Bakiye")},
                           true, 3);
    double toplam = 0;
    while (q.next()) {
        const double bakiye = rules::IkiHaneYuvarla(q.value(4).toDouble());
        // Lists and totals only accounts whose rounded balance is a debit above zero; credit and
        // settled accounts are skipped.
        if (bakiye <= 0)
            continue;
        toplam = rules::IkiHaneYuvarla(toplam + bakiye);
        html += satir({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toString() + QStringLiteral(" gün"), rules::ParaYazi(bakiye)},
                      false, 3);
    }
    html += QStringLiteral("</table><p><b>Toplam alacak: %1 TL</b></p>").arg(rules::ParaYazi(toplam));
    return pdfYap(QStringLiteral("Cari Toplu Alacak Vadeleri"), html);
}

// Report 7: an account's sales and payments per month in the date range.
QByteArray alisSatisTablosu(Db &db, int carino, const QString &saticiAdi, const QDate &t1, const QDate &t2)
{
    // Groups by the yyyy-MM prefix of tarih, so each month with movements gives one row, and ORDER
    // BY 1 sorts the months in time order as text. A month without movements has no row.
    QSqlQuery &q = db.run("SELECT SUBSTR(tarih, 1, 7), SUM(borc), SUM(alacak) FROM cari_hareket WHERE carino = ? "
                          "AND tarih >= ? AND tarih <= ? GROUP BY SUBSTR(tarih, 1, 7) ORDER BY 1",
                          {carino, gun(t1), gun(t2)});
    // The first arg fills %1 with carino; the next fills the lowest remaining markers, %2..%4,
    // with the name and the two days.
    QString html = QStringLiteral("<p>Cari No: %1 &nbsp; Temsilci: %2<br>%3 - %4</p><table width=\"100%\">")
                       .arg(carino)
                       .arg(htmlKacis(saticiAdi), t1.toString(QStringLiteral("dd.MM.yyyy")),
                            t2.toString(QStringLiteral("dd.MM.yyyy")))
                   + satir({QStringLiteral("Ay"), QStringLiteral("Satış (Borç)"), QStringLiteral("Ödeme (Alacak)")},
                           true, 1);
    // b sums the monthly debits and a the credits, each rounded per month, for the closing Toplam
    // row.
    double b = 0, a = 0;
    while (q.next()) {
        b = rules::IkiHaneYuvarla(b + q.value(1).toDouble());
        a = rules::IkiHaneYuvarla(a + q.value(2).toDouble());
        html += satir(
            {q.value(0).toString(), rules::ParaYazi(q.value(1).toDouble()), rules::ParaYazi(q.value(2).toDouble())},
            false, 1);
    }
    html += satir({QStringLiteral("Toplam"), rules::ParaYazi(b), rules::ParaYazi(a)}, false, 1)
            + QStringLiteral("</table>");
    return pdfYap(QStringLiteral("Cari Alış Satış Tablosu"), html);
}

// RaporGetir: raporno, bolum, idno, carino, saticiadi, tarih1, tarih2.
void RaporGetir(Call &c)
{
    // Arguments by position: 0 is the report number, 3 carino, 4 the salesperson name, 5 and 6 the
    // days; positions 1 and 2 are not read here.
    Db &db = c.db();
    const int rapor = c.int32(0), carino = c.int32(3);
    QByteArray pdf;
    // Report 6 with a positive carino gives one account's summary at day 5; with carino 0 or
    // below, it lists every matching account's balance. Report 7 gives the monthly table for days
    // 5..6, and any other number is refused.
    if (rapor == 6 && carino > 0)
        pdf = cariOzeti(db, carino, c.date(5));
    else if (rapor == 6)
        pdf = topluAlacakVadeleri(db, c.text(4), c.date(5));
    else if (rapor == 7)
        pdf = alisSatisTablosu(db, carino, c.text(4), c.date(5), c.date(6));
    else
        throw refused(QStringLiteral("Rapor bulunamadı: %1").arg(rapor));
    c.answerStream(pdf);
}

}  // namespace

void addRepresentativeHandlers(HandlerMap &m)
{
    m.insert(m.end(), {{"CariAra", CariAra},
                       {"CariSepetVer", CariSepetVer},
                       {"SepetSayisi", SepetSayisi},
                       {"TusSonuclariVer", TusSonuclariVer},
                       {"RaporAlinanSiparisler", RaporAlinanSiparisler},
                       {"RaporEnCokSatilanStoklar", RaporEnCokSatilanStoklar},
                       {"RaporGetir", RaporGetir}});
}

}  // namespace orvel::server
