// Every remote method through real HTTP against the demo database: the
// columns and values the client windows read, and the rules behind them.
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

#include "rules/discount_chain.h"
#include "rules/rounding.h"
#include "rules/turkish_folding.h"
#include "server_fixture.h"
#include "support/server_database.h"

using namespace orvel::test;

namespace {

// Table-form type codes.
constexpr int S = 26, I = 6, F = 7, D = 2, TS = 11;

// One reader call and what its answer must hold. The listed columns must carry exactly the given
// type code, and the answer needs at least `minRows` rows. Any other columns the answer carries
// are not checked here.
struct ColumnCase {
    const char *method;
    QJsonArray params;
    // Each pair is a column name and one of the type codes declared above. `EXPECT_EQ` compares
    // the code exactly, so a column that comes back as a float where an integer is expected fails
    // even if its values look the same.
    std::vector<std::pair<const char *, int>> columns;
    // Lower bound on the row count. A zero, as for `StokHareketVer`, lets an empty answer pass, so
    // that case checks only the column types.
    int minRows;
};

// Returns a copy of a session record whose `fields.FCARINO` names another account. The record is
// taken by value, so the caller's record stays unchanged. The tests use it to make a staff record
// work for account 1 or 2, and a dealer record claim an account that is not its own.
QJsonObject withCarino(QJsonObject session, int carino)
{
    // The fields object is read out, changed and written back. `value()` yields a copy, so writing
    // into it directly would leave `session` as it was.
    QJsonObject f = session.value(QStringLiteral("fields")).toObject();
    f[QStringLiteral("FCARINO")] = carino;
    session[QStringLiteral("fields")] = f;
    return session;
}

QJsonObject withField(QJsonObject session, const char *field, const QJsonValue &v)
{
    QJsonObject f = session.value(QStringLiteral("fields")).toObject();
    f[QLatin1String(field)] = v;
    session[QStringLiteral("fields")] = f;
    return session;
}

// Builds the parameter array of `SepetEkle2` in its fixed order: record, account, item, two empty
// strings, quantity, 20.0, price, first rate, giver, 0, then the other three rates. The first rate
// sits at index 8, apart from rates two to four at 11–13. Index 10 holds 0 here; the update test
// overwrites that slot with a basket line number.
QJsonArray sepetEkle(const QJsonObject &s, int carino, int stokno, double miktar, double fiyat = 100,
                     std::array<double, 4> ind = {0, 0, 0, 0})
{
    // The giver comes from the record's `FSirano`. For an empty record, as in the "no record"
    // refusal, the lookups find nothing and `toInt` yields 0.
    const int veren = s.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FSirano")).toInt();
    return {s, carino, stokno, "", "", miktar, 20.0, fiyat, ind[0], veren, 0, ind[1], ind[2], ind[3]};
}

// The two dates bound a range wide enough for all demo data. Some report calls pass `kDate2` as
// both ends.
const char *kDate1 = "2000-01-01 00:00:00.000";
const char *kDate2 = "2100-01-01 00:00:00.000";

}  // namespace

// The fixture is run once per backend by the instantiation near the end of the file. `dealer()` is
// the default workstation's session. `rep()` is the session of the `DEMO-TEMSILCI` workstation,
// which the login test shows as kind 2, named TEMSILCI.
class Methods : public ServerTest {
protected:
    QJsonObject dealer() { return server().session(); }
    QJsonObject rep() { return server().session(QStringLiteral("DEMO-TEMSILCI")); }
};

// Each record is fetched once and reused across the cases. The stock search and `BalonGetir` take
// the dealer record; `CariAra` and the two reports take the staff record, since those calls need a
// staff session.
TEST_P(Methods, ReadersCarryTheColumnsTheWindowsRead)
{
    const QJsonObject s = dealer(), t = rep();
    const std::vector<ColumnCase> cases = {
        {"StokAraGetirOrvelOto",
         {"FREN", s},
         {{"STOK_STOKNO", I},
          {"IND1", F},
          {"IND4", F},
          {"LISTEFIYAT1", F},
          {"KAMPFIYAT", F},
          {"NETFIYAT", F},
          {"KDVDAHIL", F},
          {"KDV", F},
          {"BARKOD", S},
          {"ADI", S},
          {"MARKA", S},
          {"FINISHKOD", S},
          {"MODEL", S},
          {"K", I},
          {"Y", I},
          {"FIYAT", F},
          {"INDIRIMYAZI", S},
          {"DURUM", S},
          {"DEPO2", S},
          {"RESIM", I},
          {"KALAN", F},
          {"ALINANSIPARIS", F},
          {"VERILENSIPARIS", F},
          {"OEM1", S},
          {"BARKOD_BARKODNO", S}},
         1},
        {"YenilerVer2",
         {1},
         {{"STOK_STOKNO", I}, {"K", I}, {"FIYAT", F}, {"INDIRIM", F}, {"KAMPFIYAT", F}, {"IND1", F}},
         1},
        {"KampanyaliVer2",
         {1, 5},
         {{"ESKIFIYAT", F}, {"FIYAT", F}, {"DURUM", I}, {"K", I}, {"Y", I}, {"INDIRIMYAZI", S}},
         1},
        {"StokHareketVer",
         {1, 0},
         {{"TARIH", D},
          {"TURU", S},
          {"EVRAKSERI", S},
          {"MIKTAR", F},
          {"NETBIRIMFIYAT", F},
          {"KDVDAHILTUTAR", F},
          {"INDIRIM8", F},
          {"SATICI", S}},
         0},
        {"SepetVer2",
         {1},
         {{"SEC", I},
          {"SIRANO", I},
          {"TUTAR", F},
          {"INDIRIMTUTAR", F},
          {"VERGITUTARI", F},
          {"BARKOD", S},
          {"STOKADI", S},
          {"STOKNO", I},
          {"KDV", F},
          {"DURUM", I},
          {"VERILISTARIHI", TS},
          {"INDIRIMORANI4", F},
          {"NETTUTAR", F},
          {"KALAN", F},
          {"VEREN", S}},
         1},
        {"OncekiSiparisler",
         {1},
         {{"IDNO", I},
          {"TARIH", D},
          {"DURUM", S},
          {"TUTAR", F},
          {"NETTUTAR", F},
          {"VERGI", F},
          {"KARGO", S},
          {"TESLIM", S},
          {"KARGOADI", S},
          {"VERENINNOTU", S},
          {"ALANNOTU", S}},
         7},
        {"SiparisAyrintisi2",
         {0, 1},
         {{"TESLIMEDILEN", F}, {"KALAN", F}, {"INDIRIMTUTAR", F}, {"STOKNO", I}, {"SAAT", S}},
         1},
        {"BakiyelerVer2",
         {1},
         {{"SIRANO", I},
          {"STOKHAR_NO", I},
          {"STOK_STOKNO", I},
          {"KALAN", F},
          {"ILKFIYAT", F},
          {"IDNO", I},
          {"IDNO_1", I},
          {"ELDEKI", F},
          {"DURUM", I},
          {"ALINANSIPARIS", F}},
         1},
        {"TumSiparislerVer", {1, 0}, {{"TESLIMEDILEN", F}, {"KALAN", F}, {"ELDEKI", F}, {"IDNO_1", I}}, 1},
        {"TeslimVer", {}, {{"ID", I}, {"ADI", S}}, 3},
        {"KargoVer", {}, {{"ID", I}, {"ADI", S}}, 3},
        {"KargolarVer", {1}, {{"ADI", S}, {"SIRANO", I}, {"UYARI", S}}, 1},
        {"CariEkstreVer",
         {1},
         {{"CARINO", I},
          {"TARIH", D},
          {"TURADI", S},
          {"EVRAK", S},
          {"BORC", F},
          {"ALACAK", F},
          {"KUR", S},
          {"BAKIYE", F},
          {"D", S},
          {"IDNO", I},
          {"ACIKLAMA", S}},
         5},
        {"BalonGetir", {s}, {{"SEPET", I}, {"BAKIYE", F}}, 1},
        {"CariAra",
         {t, ""},
         {{"CARINO", I},
          {"CARIKOD", S},
          {"CARIADI", S},
          {"SATICISI", S},
          {"TLBAKIYE", F},
          {"DURUM", S},
          {"SEPET", I},
          {"INDIRIM", F},
          {"VADE", I},
          {"ALINDI", I},
          {"PARCALIHAZIRLANDI", I},
          {"EMAIL", S}},
         8},
        {"RaporAlinanSiparisler",
         {t, kDate1, kDate2},
         {{"SATICIADI", S},
          {"TARIH", D},
          {"IDNO", F},
          {"TUTAR", F},
          {"CARINO", I},
          {"KUR", S},
          {"DURUM", S},
          {"KARGOADI", S}},
         7},
        {"RaporEnCokSatilanStoklar",
         {t, kDate1, kDate2},
         {{"BARKOD", S},
          {"KOD", S},
          {"ADI", S},
          {"DEPARTMAN", S},
          {"MIKTAR", F},
          {"NETTUTAR", F},
          {"TLVERGI", F},
          {"TUTAR", F}},
         1},
    };
    // `SCOPED_TRACE` names the method in any failure. Without it, a wrong type code in the long
    // case list would be reported with only the column name, which repeats across several methods.
    for (const ColumnCase &c : cases) {
        SCOPED_TRACE(c.method);
        const TableView v = server().table(QString::fromLatin1(c.method), c.params);
        for (const auto &[name, type] : c.columns)
            EXPECT_EQ(v.type(QString::fromLatin1(name)), type) << name;
        // This is checked after the column types, so a method answering with the right shape but
        // too few demo rows still fails here.
        EXPECT_GE(v.rows(), c.minRows);
    }
}

// Each case is a workstation id and the login record expected for it: whether it is known, the
// user's name, the customer kind and the active flag. The unknown id yields `FVarmi` false, an
// empty name, kind 1 and active 0.
TEST_P(Methods, LoginRecordByWorkstation)
{
    const struct {
        const char *id;
        bool varmi;
        const char *adi;
        int tip, aktif;
    } cases[] = {{kWorkstation, true, "DEMO", 5, 1},
                 {"DEMO-TEMSILCI", true, "TEMSILCI", 2, 1},
                 {"DEMO-PASIF", true, "PASIF", 5, 0},
                 {"BILINMEYEN", false, "", 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const QJsonObject f = server().session(QString::fromLatin1(c.id)).value(QStringLiteral("fields")).toObject();
        EXPECT_EQ(f.value(QStringLiteral("FVarmi")).toBool(), c.varmi);
        EXPECT_EQ(f.value(QStringLiteral("FADI")).toString(), QString::fromLatin1(c.adi));
        EXPECT_EQ(f.value(QStringLiteral("FMusteriTipi")).toInt(), c.tip);
        EXPECT_EQ(f.value(QStringLiteral("FAKTIF")).toInt(), c.aktif);
        // Every record, known or not, reports version 3 and echoes the workstation id it was asked
        // for.
        EXPECT_EQ(f.value(QStringLiteral("FVersion")).toInt(), 3);
        EXPECT_EQ(f.value(QStringLiteral("FBILGISAYARID")).toString(), QString::fromLatin1(c.id));
        EXPECT_EQ(f.value(QStringLiteral("FSIFRE")).toString(), QString()) << "a password never leaves the server";
    }
    // The default dealer works for account 1 and has a salesperson name filled in. Other tests
    // rely on that when they pass account 1.
    const QJsonObject demo = dealer().value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(demo.value(QStringLiteral("FCARINO")).toInt(), 1);
    EXPECT_FALSE(demo.value(QStringLiteral("FSaticiAdi")).toString().isEmpty());
    // The session answer carries this type tag beside its fields. Client code keys on the tag, so
    // it is compared exactly.
    EXPECT_EQ(server().session().value(QStringLiteral("type")).toString(), QStringLiteral("baglantiu.TSonucBilgisi"));
}

// Each case is a search text and a word every returned row must contain. The check runs on the
// row's name and main group joined, after both sides pass through `AramaMetni`. So "SANZIMAN" must
// reach rows spelled "ŞANZIMAN", and the code "FB-10000" must return only rows whose name or group
// folds to contain "FREN".
TEST_P(Methods, StockSearchFoldsTurkishAndPricesPerCustomer)
{
    const QJsonObject s = dealer();
    const struct {
        const char *text;
        const char *mustContain;  // in the name or the group, folded
    } cases[] = {{"SANZIMAN", "ŞANZIMAN"}, {"SANZ TAKOZ", "TAKOZU"}, {"balatası", "BALATASI"}, {"FB-10000", "FREN"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const TableView v = server().table(QStringLiteral("StokAraGetirOrvelOto"), {QString::fromUtf8(c.text), s});
        ASSERT_GT(v.rows(), 0);
        for (int r = 0; r < v.rows(); ++r) {
            // Name and group are joined with a space, so the expected word may sit in either one
            // without the two running together.
            const QString text = v.at(QStringLiteral("ADI"), r).toString() + u' '
                                 + v.at(QStringLiteral("ANAGRUP"), r).toString();
            EXPECT_TRUE(
                orvel::rules::AramaMetni(text).contains(orvel::rules::AramaMetni(QString::fromUtf8(c.mustContain))))
                << text.toStdString();
        }
    }
    // A nonsense word gives no rows. A text of spaces only also gives none: it is not treated as
    // an empty pattern that matches everything.
    EXPECT_EQ(server().table(QStringLiteral("StokAraGetirOrvelOto"), {"QQQZZZ", s}).rows(), 0);
    EXPECT_EQ(server().table(QStringLiteral("StokAraGetirOrvelOto"), {"   ", s}).rows(), 0);

    // The dealer's rates are 10 and 5; an item without campaign nets list x 0.9 x 0.95.
    const TableView v = server().table(QStringLiteral("StokAraGetirOrvelOto"), {"FREN", s});
    // The same search is run for a record with `FCARINO` 0. The check below compares `anon` with
    // `v` row by row at the same index, so both answers must list the rows in the same order.
    QJsonObject noAccount = s;  // working for no account: list prices
    QJsonObject fields = noAccount.value(QStringLiteral("fields")).toObject();
    fields[QStringLiteral("FCARINO")] = 0;
    noAccount[QStringLiteral("fields")] = fields;
    const TableView anon = server().table(QStringLiteral("StokAraGetirOrvelOto"), {"FREN", noAccount});
    bool sawPlain = false;
    // The stock states the list may show, as text. Any other code in `DURUM` fails.
    const QStringList durum{"0", "1", "2", "3", "4", "6", "10"};
    for (int r = 0; r < v.rows(); ++r) {
        EXPECT_TRUE(durum.contains(v.at(QStringLiteral("DURUM"), r).toString()));
        // `DEPO2` is "VAR" exactly when the remaining quantity is above zero, and "YOK" otherwise,
        // including at zero.
        EXPECT_EQ(v.at(QStringLiteral("DEPO2"), r).toString(),
                  v.at(QStringLiteral("KALAN"), r).toDouble() > 0 ? "VAR" : "YOK");
        const double liste = v.at(QStringLiteral("LISTEFIYAT1"), r).toDouble(),
                     net = v.at(QStringLiteral("NETFIYAT"), r).toDouble();
        // The price with tax is the net price times 1.2, rounded to two places. For example, a net
        // of 85.5 gives 102.6.
        EXPECT_DOUBLE_EQ(v.at(QStringLiteral("KDVDAHIL"), r).toDouble(), orvel::rules::IkiHaneYuvarla(net * 1.2));
        // `K` 0 marks a row without campaign. Worked example: a list price of 100 gives 100 × 0.9
        // = 90, then 90 × 0.95 = 85.5 net, with the text "10+5". With no account, the net equals
        // the list price.
        if (v.at(QStringLiteral("K"), r).toInt() == 0) {
            sawPlain = true;
            EXPECT_DOUBLE_EQ(net, orvel::rules::IkiHaneYuvarla(liste * 0.9 * 0.95));
            EXPECT_EQ(v.at(QStringLiteral("INDIRIMYAZI"), r).toString(), QStringLiteral("10+5"));
            EXPECT_DOUBLE_EQ(anon.at(QStringLiteral("NETFIYAT"), r).toDouble(), liste);
        } else {
            // A campaign row's price is its campaign price, whatever the dealer's rates are.
            EXPECT_DOUBLE_EQ(v.at(QStringLiteral("FIYAT"), r).toDouble(),
                             v.at(QStringLiteral("KAMPFIYAT"), r).toDouble());
        }
    }
    // Guards against a demo list with only campaign rows, in which case none of the rate checks
    // above would have run.
    EXPECT_TRUE(sawPlain);
}

TEST_P(Methods, BasketLinesAndTheirRules)
{
    const QJsonObject s = dealer();
    // The basket is emptied first so the row counts below start from zero. `SepetVer2` with 1
    // lists account 1's basket.
    server().call(QStringLiteral("SepetHepsiniSil"), {s});
    EXPECT_EQ(server().table(QStringLiteral("SepetVer2"), {1}).rows(), 0);

    // A dealer's price and rates come from the server, whatever is sent.
    ASSERT_EQ(
        server().call(QStringLiteral("SepetEkle2"), sepetEkle(s, 1, 10, 3, 1.0, {90, 0, 0, 0})).result().at(0).toInt(),
        1);
    ASSERT_EQ(server().call(QStringLiteral("SepetEkle2"), sepetEkle(s, 1, 10, 2)).result().at(0).toInt(), 1);
    ASSERT_EQ(server().call(QStringLiteral("SepetEkle2"), sepetEkle(s, 1, 11, 1)).result().at(0).toInt(), 1);
    TableView b = server().table(QStringLiteral("SepetVer2"), {1});
    // Item 10 was added with 3, then with 2, so it makes one line of 5. Item 11 is the second
    // line.
    ASSERT_EQ(b.rows(), 2);  // the same item twice makes one line
    const int r = b.rowWhere(QStringLiteral("STOKNO"), 10);
    ASSERT_GE(r, 0);
    const double miktar = b.at(QStringLiteral("MIKTAR"), r).toDouble(),
                 birim = b.at(QStringLiteral("BIRIMFIYAT"), r).toDouble();
    EXPECT_EQ(miktar, 5);
    EXPECT_NE(birim, 1.0);
    // `TUTAR` is quantity times unit price, rounded to two places. At a unit price of 85.5, for
    // instance, 5 × 85.5 gives 427.5.
    const double tutar = orvel::rules::IkiHaneYuvarla(miktar * birim);
    EXPECT_DOUBLE_EQ(b.at(QStringLiteral("TUTAR"), r).toDouble(), tutar);
    // Only rates one and two are fed to the chain; three and four are passed as zero. The discount
    // is what lies between `TUTAR` and the net, and the tax is 0.2 of the net, each rounded to two
    // places.
    const auto n = orvel::rules::NetHesapla(tutar, {b.at(QStringLiteral("INDIRIMORANI1"), r).toDouble(),
                                                    b.at(QStringLiteral("INDIRIMORANI2"), r).toDouble(), 0, 0});
    EXPECT_DOUBLE_EQ(b.at(QStringLiteral("NETTUTAR"), r).toDouble(), n.NetTutar);
    EXPECT_DOUBLE_EQ(b.at(QStringLiteral("INDIRIMTUTAR"), r).toDouble(),
                     orvel::rules::IkiHaneYuvarla(tutar - n.NetTutar));
    EXPECT_DOUBLE_EQ(b.at(QStringLiteral("VERGITUTARI"), r).toDouble(), orvel::rules::IkiHaneYuvarla(n.NetTutar * 0.2));
    // A new line starts selected, and `VEREN` shows the user name behind the record's `FSirano`.
    EXPECT_EQ(b.at(QStringLiteral("SEC"), r).toInt(), 1);
    EXPECT_EQ(b.at(QStringLiteral("VEREN"), r).toString(), QStringLiteral("DEMO"));
    const int line = b.at(QStringLiteral("SIRANO"), r).toInt();

    // Change, select, delete.
    QJsonArray upd = sepetEkle(s, 1, 0, 7);
    upd[10] = line;
    EXPECT_EQ(server().call(QStringLiteral("SepetGuncelle2"), upd).result().at(0).toInt(), 1);
    upd[10] = 999999;
    EXPECT_EQ(server().call(QStringLiteral("SepetGuncelle2"), upd).result().at(0).toInt(), 0);
    // `SepetSecimGuncelle` takes a line number and the new selection flag; 0 deselects the line.
    EXPECT_EQ(server().call(QStringLiteral("SepetSecimGuncelle"), {line, 0}).status, 200);
    b = server().table(QStringLiteral("SepetVer2"), {1});
    EXPECT_EQ(b.at(QStringLiteral("MIKTAR"), b.rowWhere(QStringLiteral("SIRANO"), line)).toDouble(), 7);
    EXPECT_EQ(b.at(QStringLiteral("SEC"), b.rowWhere(QStringLiteral("SIRANO"), line)).toInt(), 0);
    // After the delete, only item 11's line is left, which the refusal checks below rely on.
    EXPECT_EQ(server().call(QStringLiteral("SepetSatirSil"), {s, line, "x"}).result().at(0).toInt(), 1);
    EXPECT_EQ(server().table(QStringLiteral("SepetVer2"), {1}).rows(), 1);

    // Refusals: each leaves the basket as it was.
    const struct {
        const char *name;
        QJsonArray params;
        int status;
        const char *error;
    } refusals[] = {
        {"another user's record", sepetEkle(server().session(QStringLiteral("DEMO-BAYI2")), 1, 12, 1), 403,
         "ait değil"},
        {"no record", sepetEkle(QJsonObject(), 1, 12, 1), 403, "ait değil"},
        {"another dealer's account", sepetEkle(s, 2, 12, 1), 403, "yetki"},
        {"zero quantity", sepetEkle(s, 1, 12, 0), 500, "Miktar"},
        {"unknown item", sepetEkle(s, 1, 987654, 1), 500, "Stok"},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.name);
        QJsonArray p = c.params;
        // The "no record" case sends JSON null in place of an empty object, so the server sees no
        // record at all.
        if (p.at(0).toObject().isEmpty())
            p[0] = QJsonValue();
        // Every refusal is sent explicitly as user DEMO, so only the parameters differ from the
        // accepted calls.
        const Answer a = server().callAs(QStringLiteral("DEMO"), QStringLiteral("SepetEkle2"), p);
        EXPECT_EQ(a.status, c.status);
        EXPECT_TRUE(a.error().contains(QString::fromUtf8(c.error))) << a.error().toStdString();
    }
    // Still one line: none of the refused calls added anything.
    EXPECT_EQ(server().table(QStringLiteral("SepetVer2"), {1}).rows(), 1);

    // Staff may set their own price for a customer.
    const QJsonObject t = withCarino(rep(), 1);
    ASSERT_EQ(
        server().call(QStringLiteral("SepetEkle2"), sepetEkle(t, 1, 13, 2, 55.5, {3, 0, 0, 0})).result().at(0).toInt(),
        1);
    b = server().table(QStringLiteral("SepetVer2"), {1});
    const int rr = b.rowWhere(QStringLiteral("STOKNO"), 13);
    EXPECT_DOUBLE_EQ(b.at(QStringLiteral("BIRIMFIYAT"), rr).toDouble(), 55.5);
    EXPECT_DOUBLE_EQ(b.at(QStringLiteral("INDIRIMORANI1"), rr).toDouble(), 3);
    EXPECT_EQ(b.at(QStringLiteral("VEREN"), rr).toString(), QStringLiteral("TEMSILCI"));
    // The clear reports how many lines it removed: item 11's and item 13's, hence 2.
    EXPECT_EQ(server().call(QStringLiteral("SepetHepsiniSil"), {s}).result().at(0).toInt(), 2);
}

TEST_P(Methods, OrderTakesExactlyTheSelectedLines)
{
    const QJsonObject s = dealer();
    server().call(QStringLiteral("SepetHepsiniSil"), {s});
    // Three items of quantity 2 each. Item 21's line is then deselected, so the order should take
    // items 20 and 22 only.
    for (int stok : {20, 21, 22})
        server().call(QStringLiteral("SepetEkle2"), sepetEkle(s, 1, stok, 2));
    TableView b = server().table(QStringLiteral("SepetVer2"), {1});
    const int skip = b.at(QStringLiteral("SIRANO"), b.rowWhere(QStringLiteral("STOKNO"), 21)).toInt();
    server().call(QStringLiteral("SepetSecimGuncelle"), {skip, 0});
    const int before = server().table(QStringLiteral("OncekiSiparisler"), {1}).rows();

    // The third parameter is the delivery kind; the call at the end of this test sends 77 in that
    // slot and is refused with "Teslim". The note text comes back as the order's giver's note.
    const QJsonArray order{s, 1, 1, 1, "Öğleden önce teslim", 1, 1};
    const Answer ok = server().call(QStringLiteral("SiparisKaydet"), order);
    ASSERT_EQ(ok.status, 200) << ok.error().toStdString();
    EXPECT_TRUE(ok.result().at(0).toBool());
    b = server().table(QStringLiteral("SepetVer2"), {1});
    // Only the deselected line stays in the basket, and its line number is unchanged.
    ASSERT_EQ(b.rows(), 1);
    EXPECT_EQ(b.at(QStringLiteral("SIRANO"), 0).toInt(), skip);

    const TableView orders = server().table(QStringLiteral("OncekiSiparisler"), {1});
    ASSERT_EQ(orders.rows(), before + 1);
    // Orders are listed newest first, so row 0 is the one just made.
    const int idno = orders.at(QStringLiteral("IDNO"), 0).toInt();  // newest first
    EXPECT_EQ(orders.at(QStringLiteral("DURUM"), 0).toString(), QStringLiteral("Alındı"));
    EXPECT_EQ(orders.at(QStringLiteral("VERENINNOTU"), 0).toString(), QStringLiteral("Öğleden önce teslim"));
    const TableView lines = server().table(QStringLiteral("SiparisAyrintisi2"), {0, idno});
    EXPECT_EQ(lines.rows(), 2);
    double sum = 0;
    for (const QJsonValue &v : lines.values(QStringLiteral("TUTAR")))
        sum += v.toDouble();
    // The order total equals the sum of its two lines' `TUTAR` within 0.005, allowing for rounding
    // to two places.
    EXPECT_NEAR(orders.at(QStringLiteral("TUTAR"), 0).toDouble(), sum, 0.005);
    // Account 2 asking for account 1's order lines is refused with 403.
    EXPECT_EQ(server().call(QStringLiteral("SiparisAyrintisi2"), {2, idno}).status, 403);  // another account's view

    // The order footer record shows the same state and note, and names a carrier. An unknown order
    // id gives null instead of a record.
    const Answer dip = server().call(QStringLiteral("SiparisAytintisiDip"), {0, idno});
    const QJsonObject f = dip.result().at(0).toObject().value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(f.value(QStringLiteral("FDurumu")).toString(), QStringLiteral("Alındı"));
    EXPECT_EQ(f.value(QStringLiteral("FSizinMesaj")).toString(), QStringLiteral("Öğleden önce teslim"));
    EXPECT_FALSE(f.value(QStringLiteral("FKargo")).toString().isEmpty());
    EXPECT_TRUE(server().call(QStringLiteral("SiparisAytintisiDip"), {0, 999999}).result().at(0).isNull());

    // Nothing selected: false, and nothing changes.
    server().call(QStringLiteral("SepetSecimGuncelle"), {skip, 0});
    EXPECT_FALSE(server().call(QStringLiteral("SiparisKaydet"), order).result().at(0).toBool());
    EXPECT_EQ(server().table(QStringLiteral("OncekiSiparisler"), {1}).rows(), before + 1);
    // A bad delivery kind is refused with its reason.
    const Answer bad = server().call(QStringLiteral("SiparisKaydet"), {s, 1, 77, 1, "", 1, 1});
    EXPECT_EQ(bad.status, 500);
    EXPECT_TRUE(bad.error().contains(QStringLiteral("Teslim")));
    // Clears the leftover line so later tests on account 1's basket start empty.
    server().call(QStringLiteral("SepetHepsiniSil"), {s});
}

// A campaign line reads "Net" in the basket and, once ordered, in the order lines,
// as it does in the stock list; a plain line keeps its rate chain.
TEST_P(Methods, CampaignLinesReadNetInBasketAndOrder)
{
    const QJsonObject s = dealer();
    server().call(QStringLiteral("SepetHepsiniSil"), {s});
    const TableView v = server().table(QStringLiteral("StokAraGetirOrvelOto"), {"FREN", s});
    int kampanya = 0, duz = 0;
    // Keeps the last campaign item (`K` 1) and the last plain item the list shows. Either stays 0
    // if the list has none, which the asserts below catch.
    for (int r = 0; r < v.rows(); ++r)
        (v.at(QStringLiteral("K"), r).toInt() == 1 ? kampanya : duz) = v.at(QStringLiteral("STOK_STOKNO"), r).toInt();
    ASSERT_GT(kampanya, 0);
    ASSERT_GT(duz, 0);
    for (int stok : {kampanya, duz})
        ASSERT_EQ(server().call(QStringLiteral("SepetEkle2"), sepetEkle(s, 1, stok, 1)).result().at(0).toInt(), 1);
    // Maps item number to discount text. This assumes each item appears once, as it does with one
    // basket line per item.
    auto yazilar = [](const TableView &t) {
        std::map<int, QString> m;
        for (int r = 0; r < t.rows(); ++r)
            m[t.at(QStringLiteral("STOKNO"), r).toInt()] = t.at(QStringLiteral("INDIRIMYAZI"), r).toString();
        return m;
    };
    // A campaign line reads "Net"; a plain line reads the dealer's rate chain "10+5", as the stock
    // list does.
    const std::map<int, QString> beklenen{{kampanya, QStringLiteral("Net")}, {duz, QStringLiteral("10+5")}};
    EXPECT_EQ(yazilar(server().table(QStringLiteral("SepetVer2"), {1})), beklenen);

    // Both new lines start selected, so the order takes both. Row 0 of the order list is the new
    // order.
    ASSERT_TRUE(server().call(QStringLiteral("SiparisKaydet"), {s, 1, 1, 1, "", 1, 1}).result().at(0).toBool());
    const int idno = server().table(QStringLiteral("OncekiSiparisler"), {1}).at(QStringLiteral("IDNO"), 0).toInt();
    EXPECT_EQ(yazilar(server().table(QStringLiteral("SiparisAyrintisi2"), {0, idno})), beklenen);
}

TEST_P(Methods, BalanceChanges)
{
    const QJsonObject s = dealer();
    const TableView before = server().table(QStringLiteral("BakiyelerVer2"), {1});
    ASSERT_GE(before.rows(), 2);
    // Builds a change call for answer row `r`: record, item, line number, stock movement number,
    // count, new balance and barcode, in that order.
    auto args = [&](const TableView &v, int r, double adet, double bakiye) {
        return QJsonArray{s,
                          v.at(QStringLiteral("STOK_STOKNO"), r),
                          v.at(QStringLiteral("SIRANO"), r),
                          v.at(QStringLiteral("STOKHAR_NO"), r),
                          adet,
                          bakiye,
                          v.at(QStringLiteral("BARKOD"), r)};
    };
    // The line is found again by its stock movement number, because its row position can shift
    // between answers.
    const int first = before.at(QStringLiteral("STOKHAR_NO"), 0).toInt();
    const double teslim = before.at(QStringLiteral("TESLIMEDILEN"), 0).toDouble();
    // BakiyeDegistir: the balance becomes the new figure (also above the ordered remainder).
    for (double yeni : {1.0, 25.0}) {
        ASSERT_EQ(server().call(QStringLiteral("BakiyeDegistir"), args(before, 0, yeni, yeni)).status, 200);
        const TableView v = server().table(QStringLiteral("BakiyelerVer2"), {1});
        const int r = v.rowWhere(QStringLiteral("STOKHAR_NO"), first);
        EXPECT_DOUBLE_EQ(v.at(QStringLiteral("KALAN"), r).toDouble(), yeni);
        EXPECT_DOUBLE_EQ(v.at(QStringLiteral("TESLIMEDILEN"), r).toDouble(), teslim);
    }
    // Price change: staff only; ILKFIYAT keeps the first price.
    const Answer refused = server().call(QStringLiteral("BakiyeFiyatDegistir"), QJsonArray(args(before, 0, 1, 1))
                                                                                    << 10.0 << 5.0);
    EXPECT_EQ(refused.status, 403);
    // A staff record working for account 1 sets price 42 and rate 5. `ILKFIYAT` still shows the
    // price the line started with.
    QJsonArray staff = args(before, 0, 1, 1);
    staff[0] = withCarino(rep(), 1);
    staff << 42.0 << 5.0;
    ASSERT_EQ(server().call(QStringLiteral("BakiyeFiyatDegistir"), staff).status, 200);
    TableView v = server().table(QStringLiteral("BakiyelerVer2"), {1});
    int r = v.rowWhere(QStringLiteral("STOKHAR_NO"), first);
    EXPECT_DOUBLE_EQ(v.at(QStringLiteral("BIRIMFIYAT"), r).toDouble(), 42.0);
    EXPECT_DOUBLE_EQ(v.at(QStringLiteral("INDIRIMORANI1"), r).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(v.at(QStringLiteral("ILKFIYAT"), r).toDouble(),
                     before.at(QStringLiteral("ILKFIYAT"), 0).toDouble());
    // BakiyeDuzenle with the whole balance closes the line.
    ASSERT_EQ(server()
                  .call(QStringLiteral("BakiyeDuzenle"), args(v, r, 0, v.at(QStringLiteral("KALAN"), r).toDouble()))
                  .status,
              200);
    v = server().table(QStringLiteral("BakiyelerVer2"), {1});
    EXPECT_EQ(v.rowWhere(QStringLiteral("STOKHAR_NO"), first), -1);
    EXPECT_EQ(v.rows(), before.rows() - 1);
    // Another account's line is refused.
    QJsonArray foreign = args(before, 1, 1, 1);
    foreign[0] = withCarino(s, 2);
    EXPECT_EQ(server().call(QStringLiteral("BakiyeDegistir"), foreign).status, 403);
    // Also for staff, who may work for any account: a change names a line of
    // the record's own account, or it is refused and nothing changes.
    const TableView untouched = server().table(QStringLiteral("BakiyelerVer2"), {1});
    for (const char *method : {"BakiyeDuzenle", "BakiyeDegistir", "BakiyeFiyatDegistir"}) {
        SCOPED_TRACE(method);
        QJsonArray p = args(untouched, 0, 2, 2);
        // Staff working for account 2 name an account-1 line. The refusal is 500 with a fixed
        // message, unlike the dealer's 403 above.
        p[0] = withCarino(rep(), 2);
        // Only the price method takes the extra price and rate parameters.
        if (QByteArray(method) == "BakiyeFiyatDegistir")
            p << 1.0 << 0.0;
        const Answer a = server().call(QString::fromLatin1(method), p);
        EXPECT_EQ(a.status, 500);
        EXPECT_EQ(a.error(), QStringLiteral("Sipariş satırı bu cariye ait değil"));
        EXPECT_EQ(server().table(QStringLiteral("BakiyelerVer2"), {1}).json, untouched.json);
    }
}

TEST_P(Methods, StatementInvoicesAndCollections)
{
    const TableView e = server().table(QStringLiteral("CariEkstreVer"), {1});
    // `fatura` is the first invoice row with a positive debit. `tahsilat` is the last collection
    // row. `sanal` is the last positive card payment number found among the collections.
    int fatura = -1, tahsilat = -1, sanal = 0;
    for (int r = 0; r < e.rows(); ++r) {
        const QString tur = e.at(QStringLiteral("TURADI"), r).toString();
        if (tur.contains(QStringLiteral("Fatura")) && e.at(QStringLiteral("BORC"), r).toDouble() > 0 && fatura < 0)
            fatura = r;
        if (tur == QLatin1String("Tahsilat")) {
            // Maps a collection's id to its card payment number; 0 or less means it has none.
            const int no = server()
                               .call(QStringLiteral("SanalposSiranoVer"), {e.at(QStringLiteral("IDNO"), r)})
                               .result()
                               .at(0)
                               .toInt();
            if (no > 0)
                sanal = no;
            tahsilat = r;
        }
    }
    ASSERT_GE(fatura, 0);
    ASSERT_GE(tahsilat, 0);
    ASSERT_GT(sanal, 0);
    const int idno = e.at(QStringLiteral("IDNO"), fatura).toInt();
    const TableView lines = server().table(QStringLiteral("FaturaGetir"), {1, idno});
    EXPECT_GT(lines.rows(), 0);
    // Account 2 asking for account 1's invoice is refused with 403.
    EXPECT_EQ(server().call(QStringLiteral("FaturaGetir"), {2, idno}).status, 403);  // another account
    const TableView alt = server().table(QStringLiteral("FaturaAltGetir"), {idno});
    ASSERT_EQ(alt.rows(), 1);
    // The footer's total with tax equals the statement's debit. Its base is the total minus the
    // total discount, rounded to two places.
    EXPECT_DOUBLE_EQ(alt.at(QStringLiteral("KDVDAHIL"), 0).toDouble(), e.at(QStringLiteral("BORC"), fatura).toDouble());
    EXPECT_DOUBLE_EQ(alt.at(QStringLiteral("MATRAH"), 0).toDouble(),
                     orvel::rules::IkiHaneYuvarla(alt.at(QStringLiteral("TOPLAM"), 0).toDouble()
                                                  - alt.at(QStringLiteral("TOPLAMINDIRIM"), 0).toDouble()));
    for (const char *c :
         {"STOKHAR_HAREKETTARIHI", "STOKHAR_HAREKETTIPI2", "SATICIADI", "EVRAKNO", "STOKHAR_VADE", "OEMNO"})
        EXPECT_TRUE(lines.has(QString::fromLatin1(c))) << c;
    const TableView t = server().table(QStringLiteral("Tahsilat"), {e.at(QStringLiteral("IDNO"), tahsilat)});
    EXPECT_EQ(t.rows(), 1);
    // Several column names contain Turkish letters, so they are read as UTF-8, not Latin-1.
    for (const char *c : {"Tarih", "Türü", "Cins", "Vade", "Tutar", "Açıklama", "EvrakNo", "Ref", "Saat", "Kur",
                          "KurTL", "Döviz Tutar"})
        EXPECT_TRUE(t.has(QString::fromUtf8(c))) << c;
    // The collection's amount equals the statement's credit on that row.
    EXPECT_EQ(t.at(QStringLiteral("Tutar"), 0).toDouble(), e.at(QStringLiteral("ALACAK"), tahsilat).toDouble());
    // The receipt and the reports are PDF documents whose size is announced first.
    const QString rep = QStringLiteral("TEMSILCI");  // every account's receivables are staff's
    // Each answer is the size followed by the bytes. The four calls cover the receipt of `sanal`,
    // two kind-6 reports (one by name, one as staff with "."), and a kind-7 report over the full
    // date range.
    const QJsonArray pdfs[] = {
        server().call(QStringLiteral("SAnalPosPdfVer"), {sanal}).result(),
        server().call(QStringLiteral("RaporGetir"), {6, 6, 2, 1, "AHMET YILMAZ", kDate2, kDate2}).result(),
        server().callAs(rep, QStringLiteral("RaporGetir"), {6, 6, 2, 0, ".", kDate2, kDate2}).result(),
        server().call(QStringLiteral("RaporGetir"), {7, 7, 2, 1, "AHMET YILMAZ", kDate1, kDate2}).result()};
    for (const QJsonArray &p : pdfs) {
        ASSERT_EQ(p.size(), 2);
        const QJsonArray bytes = p.at(1).toArray();
        // The announced size must equal the byte count, and the first four bytes must read "%PDF".
        EXPECT_EQ(p.at(0).toInt(), bytes.size());
        ASSERT_GT(bytes.size(), 4);
        QByteArray head;
        for (int i = 0; i < 4; ++i)
            head.append(char(bytes[i].toInt()));
        EXPECT_EQ(head, QByteArray("%PDF"));
    }
    // Report kind 9 is refused with 500. An unknown receipt number gives a size of 0.
    EXPECT_EQ(server().call(QStringLiteral("RaporGetir"), {9, 9, 2, 1, "", kDate2, kDate2}).status, 500);
    EXPECT_EQ(server().call(QStringLiteral("SAnalPosPdfVer"), {999999}).result().at(0).toInt(), 0);
    // Overdue warning: the demo dealer has old invoices not covered by collections.
    EXPECT_TRUE(server()
                    .call(QStringLiteral("CariVadeGunGecmismiBul"), {1})
                    .result()
                    .at(0)
                    .toString()
                    .contains(QStringLiteral("Vadesi geçmiş")));
    // An unknown account gives an empty warning text rather than an error.
    EXPECT_TRUE(
        server().callAs(rep, QStringLiteral("CariVadeGunGecmismiBul"), {999}).result().at(0).toString().isEmpty());
}

// Every demo account's statement: every movement kind, each invoice's grand
// total equal to its statement amount, collections with and without a card
// payment, and each card payment's receipt a PDF of its announced size.
TEST_P(Methods, EveryDemoStatementOpensItsDocuments)
{
    // The acting object lives for the whole loop, so every call below is made while it exists,
    // across all eight accounts.
    const ActingAs representative(server(), QStringLiteral("TEMSILCI"));
    for (int carino = 1; carino <= 8; ++carino) {
        const TableView e = server().table(QStringLiteral("CariEkstreVer"), {carino});
        QSet<QString> turler;
        int kartli = 0, kartsiz = 0;
        for (int r = 0; r < e.rows(); ++r) {
            const QString tur = e.at(QStringLiteral("TURADI"), r).toString();
            const int idno = e.at(QStringLiteral("IDNO"), r).toInt();
            turler << tur;
            if (tur.contains(QStringLiteral("Fatura"))) {
                const TableView alt = server().table(QStringLiteral("FaturaAltGetir"), {idno});
                ASSERT_EQ(alt.rows(), 1) << carino << " " << idno;
                // A return invoice ("İade…") is compared with the credit column, any other invoice
                // with the debit column.
                const bool iade = tur.startsWith(QStringLiteral("İade"));
                const double tutar = e.at(iade ? QStringLiteral("ALACAK") : QStringLiteral("BORC"), r).toDouble();
                EXPECT_DOUBLE_EQ(alt.at(QStringLiteral("KDVDAHIL"), 0).toDouble(), tutar) << carino << " " << idno;
                EXPECT_GT(server().table(QStringLiteral("FaturaGetir"), {carino, idno}).rows(), 0);
            }
            if (tur == QLatin1String("Tahsilat") || tur == QLatin1String("Tediye")) {
                EXPECT_GT(server().table(QStringLiteral("Tahsilat"), {idno}).rows(), 0);
                const int no = server().call(QStringLiteral("SanalposSiranoVer"), {idno}).result().at(0).toInt();
                // A collection or payment without a card payment is counted and skips the receipt
                // check.
                if (no <= 0) {
                    ++kartsiz;
                    continue;
                }
                ++kartli;
                const QJsonArray pdf = server().call(QStringLiteral("SAnalPosPdfVer"), {no}).result();
                ASSERT_EQ(pdf.size(), 2);
                EXPECT_EQ(pdf.at(0).toInt(), pdf.at(1).toArray().size());
                // Only the first byte is checked here ('%'), with the announced size matching the
                // byte count.
                EXPECT_EQ(pdf.at(1).toArray().at(0).toInt(), '%');
            }
        }
        // Each of the eight accounts must show all six movement kinds, and at least one collection
        // or payment both with and without a card.
        for (const char *tur : {"Devir", "Satış Faturası", "İade Faturası", "Tahsilat", "Tediye", "Virman"})
            EXPECT_TRUE(turler.contains(QString::fromUtf8(tur))) << carino << " " << tur;
        EXPECT_GT(kartli, 0) << carino;
        EXPECT_GT(kartsiz, 0) << carino;
    }
}

TEST_P(Methods, RepresentativeBoardAndSearch)
{
    const QJsonObject t = rep();
    // A lower-case "demo otomotiv" finds account 1 and nothing else.
    const TableView found = server().table(QStringLiteral("CariAra"), {t, "demo otomotiv"});
    ASSERT_EQ(found.rows(), 1);
    EXPECT_EQ(found.at(QStringLiteral("CARINO"), 0).toInt(), 1);
    // An upper-case search with Turkish letters still matches once both sides are folded. A lone
    // "%" matches nothing, so it is not passed on as a wildcard.
    EXPECT_EQ(server().table(QStringLiteral("CariAra"), {t, "ÇELİK"}).rows(), 1);  // folded both sides
    EXPECT_EQ(server().table(QStringLiteral("CariAra"), {t, "%"}).rows(), 0);      // no pattern injection
    // A dealer record may not search accounts; the call is refused with 403.
    EXPECT_EQ(server().call(QStringLiteral("CariAra"), {dealer(), ""}).status, 403);

    const QJsonObject board = server().call(QStringLiteral("TusSonuclariVer"), {t}).result().at(0).toObject();
    EXPECT_EQ(board.value(QStringLiteral("type")).toString(), QStringLiteral("baglantiu.TTusSonuclari"));
    const QJsonObject f = board.value(QStringLiteral("fields")).toObject();
    // Board codes 2 to 7 map to these field names in order: code 2 to `FAlindi`, through code 7 to
    // `FSevkEdildi`.
    const char *names[] = {"FAlindi", "FOnaylandi", "FGoruldu", "FParcaliHazirlandi", "FHazirlandi", "FSevkEdildi"};
    for (int code = 2; code <= 7; ++code) {
        SCOPED_TRACE(code);
        const TableView v = server().table(QStringLiteral("CariSepetVer"), {t, code});
        EXPECT_GT(f.value(QLatin1String(names[code - 2])).toInt(), 0);
        EXPECT_GT(v.rows(), 0);
        // Each code's list has rows, but no more than the board's count for that code. Code 8 is
        // refused with 500.
        EXPECT_LE(v.rows(), f.value(QLatin1String(names[code - 2])).toInt());
    }
    EXPECT_EQ(server().call(QStringLiteral("CariSepetVer"), {t, 8}).status, 500);
    // Kind 1 sees only the customers of its own salesperson record.
    const TableView own = server().table(QStringLiteral("CariAra"),
                                         {server().session(QStringLiteral("DEMO-SATICI2")), ""});
    EXPECT_GT(own.rows(), 0);
    EXPECT_LT(own.rows(), server().table(QStringLiteral("CariAra"), {t, ""}).rows());
    for (const QJsonValue &v : own.values(QStringLiteral("SATICISI")))
        EXPECT_EQ(v.toString(), QStringLiteral("ZEYNEP KAYA"));
}

TEST_P(Methods, NoticesAndMessages)
{
    // At least three opening screens. Each picture arrives as hexadecimal text that decodes to
    // JPEG bytes starting FF D8. The search tags include the campaign and new-item tags.
    const QJsonObject list = server().call(QStringLiteral("AcilisEkranlarVer2"), {}).result().at(0).toObject();
    const QJsonArray ekranlar =
        list.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FEkranlar")).toArray();
    ASSERT_GE(ekranlar.size(), 3);
    QStringList aramalar;
    for (const QJsonValue &e : ekranlar) {
        const QJsonObject f = e.toObject().value(QStringLiteral("fields")).toObject();
        const QByteArray pic = QByteArray::fromHex(f.value(QStringLiteral("FResim")).toString().toLatin1());
        EXPECT_TRUE(pic.startsWith("\xFF\xD8")) << "JPEG from hexadecimal text";
        aramalar << f.value(QStringLiteral("FArama")).toString();
    }
    EXPECT_TRUE(aramalar.contains(QStringLiteral("#KAMPANYA#")));
    EXPECT_TRUE(aramalar.contains(QStringLiteral("#YENİ#")));
    // Ad indexes run from zero, so `adet - 1` is the last one and `adet` itself gives null.
    const int adet = server().call(QStringLiteral("AcilisReklamAdet"), {}).result().at(0).toInt();
    ASSERT_GT(adet, 0);
    EXPECT_EQ(server()
                  .call(QStringLiteral("AcilisREklamVer"), {adet - 1})
                  .result()
                  .at(0)
                  .toObject()
                  .value(QStringLiteral("type"))
                  .toString(),
              QStringLiteral("mobilstokunit.TAcilisEkran"));
    EXPECT_TRUE(server().call(QStringLiteral("AcilisREklamVer"), {adet}).result().at(0).isNull());
    const struct {
        const char *method;
        QByteArray magic;
    } banners[] = {{"BannerResimVer", "GIF89a"}, {"BannerResimVer2", "GIF89a"}, {"BannerResimVer3", "BM"}};
    for (const auto &b : banners) {
        const QJsonArray r = server().call(QString::fromLatin1(b.method), {}).result();
        QByteArray head;
        for (int i = 0; i < b.magic.size(); ++i)
            head.append(char(r.at(1).toArray().at(i).toInt()));
        EXPECT_EQ(head, b.magic) << b.method;
    }
    EXPECT_TRUE(
        server().call(QStringLiteral("KayanYaziGetir"), {}).result().at(0).toString().contains(QStringLiteral("<b>")));

    // The account record for the default workstation is account 1, user DEMO, with a filled
    // address and exactly 30 fields. An unknown workstation gives null.
    const QJsonObject cari =
        server().call(QStringLiteral("MobilCariBilgisiGetir"), {0, kWorkstation}).result().at(0).toObject();
    const QJsonObject cf = cari.value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(cf.value(QStringLiteral("FCARINO")).toInt(), 1);
    EXPECT_EQ(cf.value(QStringLiteral("FKULLANICIADI")).toString(), QStringLiteral("DEMO"));
    EXPECT_FALSE(cf.value(QStringLiteral("FADRES1")).toString().isEmpty());
    EXPECT_EQ(cf.size(), 30);
    EXPECT_TRUE(server().call(QStringLiteral("MobilCariBilgisiGetir"), {0, "BILINMEYEN"}).result().at(0).isNull());

    // A mail is the workstation, the subject, 14 fields and the message text, 17 values in all.
    // The request drops the message and changes the subject, so it sends 16.
    QJsonArray mail{kWorkstation, "Fiyat sorusu"};
    for (int i = 0; i < 14; ++i)
        mail << QStringLiteral("alan%1").arg(i);
    mail << "satır1,\"satır 2\"";
    EXPECT_EQ(server().call(QStringLiteral("MailGonserCariNormal"), mail).result().at(0).toInt(), 1);
    mail.removeLast();
    mail[1] = QStringLiteral("Şifre Değiştirme İsteği");
    EXPECT_EQ(server().call(QStringLiteral("MailGonserCari"), mail).result().at(0).toInt(), 1);
    // The outbox is read straight from the file, so only the SQLite run checks it. Both rows go to
    // the same salesperson address, and the request row has no message text.
    if (!server().postgres) {  // the outbox holds both, addressed to the salesperson
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outbox"));
        db.setDatabaseName(server().databaseUrl);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT tur, baslik, konu, alici FROM giden_posta ORDER BY sirano")));
        QStringList seen;
        while (q.next())
            seen << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString() + u'|'
                        + q.value(3).toString();
        EXPECT_TRUE(seen.contains(QStringLiteral("MAIL|Fiyat sorusu|satır1,\"satır 2\"|ahmet.yilmaz@orvel.com.tr")));
        EXPECT_TRUE(seen.contains(QStringLiteral("ISTEK|Şifre Değiştirme İsteği||ahmet.yilmaz@orvel.com.tr")));
        q.finish();
        db.close();
    }
}

// Store values copied into a table answer, checked against the store itself: each
// query names its columns as the answer does, so a value read from the wrong
// select position shows up in the column it landed in.
TEST_P(Methods, StoreValuesLandInTheirOwnColumns)
{
    // The checks open `databaseUrl` as a SQLite file, which a PostgreSQL URL is not.
    if (server().postgres)
        GTEST_SKIP() << "reads the SQLite file directly";
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("store"));
    db.setDatabaseName(server().databaseUrl);
    ASSERT_TRUE(db.open());
    // Runs a statement with its binds applied in order and returns every row's record, so column
    // names and values can be read by position.
    auto rows = [&db](const char *sql, const QVariantList &binds = {}) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(QString::fromUtf8(sql))) << sql;
        for (const QVariant &b : binds)
            q.addBindValue(b);
        EXPECT_TRUE(q.exec()) << sql;
        std::vector<QSqlRecord> r;
        while (q.next())
            r.push_back(q.record());
        return r;
    };
    // The first invoice line by id and line order supplies the account, invoice and item used by
    // the `FaturaGetir` and `StokHareketVer` cases.
    const auto fatura = rows(
        "SELECT h.carino, h.idno, f.stokno FROM fatura_satir f JOIN cari_hareket h ON h.idno = f.idno "
        "ORDER BY h.idno, f.sirano LIMIT 1");
    const auto tahsilat = rows("SELECT idno FROM tahsilat_satir ORDER BY idno LIMIT 1");
    const auto siparis = rows("SELECT idno FROM siparis ORDER BY idno LIMIT 1");
    ASSERT_FALSE(fatura.empty());
    ASSERT_FALSE(tahsilat.empty());
    ASSERT_FALSE(siparis.empty());
    const QVariant carino = fatura[0].value(0), idno = fatura[0].value(1), stokno = fatura[0].value(2);
    const QVariant siparisNo = siparis[0].value(0);
    // Basket lines of the demo dealer, one with a discount chain, on items whose
    // codes differ from each other.
    const auto kodlu = rows("SELECT stokno FROM stok WHERE oem1 <> oem2 AND oem2 <> oem3 AND oem3 <> '' "
                            "AND oemno <> finishkod ORDER BY stokno LIMIT 2");
    ASSERT_EQ(kodlu.size(), 2u);
    const QJsonObject s = dealer();
    server().call(QStringLiteral("SepetHepsiniSil"), {s});
    // One line carries a full rate chain (10, 5, 0, 2) at price 50. The store query reads back
    // whatever the server kept, so the comparison does not rely on those sent values.
    ASSERT_EQ(
        server()
            .call(QStringLiteral("SepetEkle2"), sepetEkle(s, 1, kodlu[0].value(0).toInt(), 2, 50.0, {10, 5, 0, 2}))
            .result()
            .at(0)
            .toInt(),
        1);
    ASSERT_EQ(server()
                  .call(QStringLiteral("SepetEkle2"), sepetEkle(s, 1, kodlu[1].value(0).toInt(), 1))
                  .result()
                  .at(0)
                  .toInt(),
              1);

    // Each case pairs a method with a SQL query whose aliases are the answer's column names. The
    // query must return the same rows in the same order as the answer.
    const struct {
        const char *method;
        QJsonArray params;
        const char *sql;  // one row per answer row, in the answer's order
        QVariantList binds;
    } cases[] = {
        {"SepetVer2",
         {1},
         "SELECT b.sec AS SEC, b.sirano AS SIRANO, b.sirano AS IDNO, b.carino AS CARINO, b.stokno AS STOKNO, "
         "b.stokno AS STOK_STOKNO, b.barkod AS BARKOD, s.finishkod AS FINISHKOD, s.oemno AS OEMNO, b.stokadi AS "
         "STOKADI, "
         "b.miktar AS MIKTAR, b.birimfiyat AS BIRIMFIYAT, b.kdv AS KDV, b.ind1 AS INDIRIMORANI1, b.ind4 AS "
         "INDIRIMORANI4, "
         "b.verenid AS VERENIDNO, b.verenid AS VERENSIRANO, b.aciklama AS ACIKLAMA, u.adi AS VEREN, "
         "ca.carikod AS CARIKOD, ca.cariadi AS CARIADI, s.oem1 AS OEM1, s.oem2 AS OEM2, s.oem3 AS OEM3, s.oem4 AS "
         "OEM4, "
         "s.ureticikodu AS URETICIKODU, s.digeradi AS DIGERADI, s.dpkod AS DPKOD, s.marka AS MARKA, s.model AS MODEL, "
         "s.anagrup AS ANAGRUP, s.ozelkod AS OZELKOD, s.pkod AS PKOD, s.miktar AS KALAN "
         "FROM sepet b JOIN stok s ON s.stokno = b.stokno JOIN cari ca ON ca.carino = b.carino "
         "JOIN kullanici u ON u.sirano = b.verenid WHERE b.carino = 1 ORDER BY b.sirano",
         {}},
        {"SiparisAyrintisi2",
         {0, siparisNo.toInt()},
         "SELECT l.sepetsirano AS SIRANO, o.idno AS SIPARISNO, o.idno AS IDNO, o.carino AS CARINO, l.stokno AS STOKNO, "
         "l.stokno AS STOK_STOKNO, l.barkod AS BARKOD, s.finishkod AS FINISHKOD, s.oemno AS OEMNO, l.stokadi AS "
         "STOKADI, "
         "l.miktar AS MIKTAR, l.birimfiyat AS BIRIMFIYAT, l.ilkfiyat AS ILKFIYAT, l.kdv AS KDV, l.ind1 AS "
         "INDIRIMORANI1, "
         "l.ind4 AS INDIRIMORANI4, o.saat AS SAAT, o.teslimid AS TESLIMID, o.kargoturid AS KARGOID, "
         "l.aciklama AS ACIKLAMA, l.verenid AS VERENIDNO, l.verenid AS VERENSIRANO, u.adi AS VEREN, "
         "ca.carikod AS CARIKOD, ca.cariadi AS CARIADI, s.oem1 AS OEM1, s.oem2 AS OEM2, s.oem3 AS OEM3, s.oem4 AS "
         "OEM4, "
         "s.ureticikodu AS URETICIKODU, s.digeradi AS DIGERADI, s.dpkod AS DPKOD, s.pkod AS PKOD, s.marka AS MARKA, "
         "s.model AS MODEL, s.anagrup AS ANAGRUP, s.ozelkod AS OZELKOD, t.adi AS TESLIM, kt.adi AS KARGO, "
         "l.teslimedilen AS TESLIMEDILEN, l.stokhar_no AS STOKHAR_NO, s.miktar AS ELDEKI, s.yolda AS VERILENSIPARIS "
         "FROM siparis_satir l JOIN siparis o ON o.idno = l.idno JOIN stok s ON s.stokno = l.stokno "
         "JOIN cari ca ON ca.carino = o.carino JOIN kullanici u ON u.sirano = l.verenid "
         "JOIN teslim_cinsi t ON t.id = o.teslimid JOIN kargo_turu kt ON kt.id = o.kargoturid "
         "WHERE o.idno = ? ORDER BY l.stokhar_no",
         {siparisNo}},
        {"OncekiSiparisler",
         {1},
         "SELECT o.carino AS CARINO, o.idno AS IDNO, o.verenid AS VERENIDNO, kt.adi AS KARGO, t.adi AS TESLIM, "
         "u.adi AS VEREN, ca.carikod AS CARIKOD, ca.cariadi AS CARIADI, o.aciklama AS VERENINNOTU, o.alannotu AS "
         "ALANNOTU "
         "FROM siparis o JOIN cari ca ON ca.carino = o.carino JOIN kullanici u ON u.sirano = o.verenid "
         "JOIN teslim_cinsi t ON t.id = o.teslimid JOIN kargo_turu kt ON kt.id = o.kargoturid "
         "WHERE o.carino = 1 ORDER BY o.idno DESC",
         {}},
        {"CariEkstreVer",
         {1},
         "SELECT carino AS CARINO, turadi AS TURADI, evrak AS EVRAK, borc AS BORC, alacak AS ALACAK, kur AS KUR, "
         "idno AS IDNO, aciklama AS ACIKLAMA FROM cari_hareket WHERE carino = 1 ORDER BY tarih, idno",
         {}},
        {"FaturaGetir",
         {carino.toInt(), idno.toInt()},
         "SELECT s.oemno AS OEMNO, s.adi AS STOKADI, s.finishkod AS FINISHKOD, s.marka AS MARKA, s.model AS MODEL, "
         "s.anagrup AS ANAGRUP, s.ozelkod AS OZELKOD, s.birim AS BIRIM, s.barkod AS BARKOD, "
         "h.turadi AS STOKHAR_HAREKETTIPI2, h.evrak AS EVRAKNO, h.evrak AS BELGENO, f.miktar AS STOKHAR_MIKTAR, "
         "f.birimfiyat AS STOKHAR_TLBIRIMFIYATI, f.kdv AS KDV, f.ind1 AS STOKHAR_INDIRIM1, f.ind2 AS STOKHAR_INDIRIM2, "
         "f.masraf AS STOKHAR_MASRAF1, f.irsaliyeno AS IRSALIYEEVRAKNO, f.aciklama AS SATIRACIKLMASI, "
         "h.vade AS STOKHAR_VADE, ca.carikod AS STOKCARIKOD, h.carino AS STOKHAR_CARINO, s.ureticikodu AS URETICIKODU, "
         "s.dpkod AS DPKOD, s.digeradi AS ENADI, s.pkod AS PKOD, h.idno AS IDNO "
         "FROM fatura_satir f JOIN cari_hareket h ON h.idno = f.idno JOIN stok s ON s.stokno = f.stokno "
         "JOIN cari ca ON ca.carino = h.carino WHERE h.carino = ? AND h.idno = ? ORDER BY f.sirano",
         {carino, idno}},
        {"StokHareketVer",
         {carino.toInt(), stokno.toInt()},
         "SELECT s.barkod AS BARKOD, h.turadi AS TURU, f.miktar AS MIKTAR, f.birimfiyat AS TLBIRIMFIYAT, "
         "f.ind1 AS INDIRIM1, f.ind2 AS INDIRIM2, f.masraf AS MASRAF1, h.vade AS VADE, ca.carikod AS STOKCARIKOD "
         "FROM fatura_satir f JOIN cari_hareket h ON h.idno = f.idno JOIN stok s ON s.stokno = f.stokno "
         "JOIN cari ca ON ca.carino = h.carino WHERE h.carino = ? AND f.stokno = ? ORDER BY h.tarih DESC, f.sirano "
         "DESC",
         {carino, stokno}},
        {"Tahsilat",
         {tahsilat[0].value(0).toInt()},
         "SELECT turu AS \"Türü\", cins AS Cins, tutar AS Tutar, aciklama AS \"Açıklama\", evrakno AS EvrakNo, ref AS "
         "Ref, "
         "saat AS Saat FROM tahsilat_satir WHERE idno = ? ORDER BY sirano",
         {tahsilat[0].value(0)}},
        {"CariAra",
         {rep(), ""},
         "SELECT c.carino AS CARINO, c.carikod AS CARIKOD, c.cariadi AS CARIADI, c.ozelkod AS OZELKOD, c.kod1 AS KOD1, "
         "c.kod2 AS KOD2, c.kod3 AS KOD3, c.kod4 AS KOD4, c.kod5 AS KOD5, c.tel1 AS TEL1, c.tel2 AS TEL2, c.ilce AS "
         "ILCE, "
         "c.il AS IL, c.gsm AS GSM, c.yetkili AS YETKILI, c.ind1 AS INDIRIM, c.vade AS VADE, "
         "c.vadekontrolgun AS VADEKONTROLGUN, c.vadekontrolay AS VADEKONTROLAY, c.vergidairesi AS VERGIDAIRESI, "
         "c.vergino AS VERGINO, c.adres1 AS ADRES1, c.adres2 AS ADRES2, c.anagrup AS ANAGRUP, c.altgrup AS ALTGRUP, "
         "c.fax1 AS FAX1, c.fax2 AS FAX2, c.email AS EMAIL FROM cari c ORDER BY c.cariadi",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        const TableView v = server().table(QString::fromLatin1(c.method), c.params);
        const std::vector<QSqlRecord> store = rows(c.sql, c.binds);
        ASSERT_FALSE(store.empty());
        // Both sides must have the same row count before any value is compared.
        ASSERT_EQ(v.rows(), int(store.size()));
        // Only the query's columns are checked. Columns the answer has beyond them are ignored.
        for (int f = 0; f < store[0].count(); ++f) {
            const QString column = store[0].fieldName(f);
            SCOPED_TRACE(column.toStdString());
            ASSERT_TRUE(v.has(column));
            for (int r = 0; r < v.rows(); ++r) {
                const QJsonValue got = v.at(column, r);
                const QVariant want = store[std::size_t(r)].value(f);
                // Numbers are compared as doubles, so a value stored as an integer still matches.
                // Anything else is compared as text.
                if (got.isDouble())
                    EXPECT_DOUBLE_EQ(got.toDouble(), want.toDouble()) << "row " << r;
                else
                    EXPECT_EQ(got.toString(), want.toString()) << "row " << r;
            }
        }
    }
    // Clears the two basket lines added above, so later tests start from an empty basket.
    server().call(QStringLiteral("SepetHepsiniSil"), {s});
    db.close();
}

TEST_P(Methods, WebEndpoints)
{
    // `body` and `type` are reused across calls and overwritten by each one.
    std::string body, type;
    const struct {
        const char *path;
        int status;
        const char *type;
    } cases[] = {{"/resimgoster.ashx?id=1", 200, "image/jpeg"},
                 {"/resimgoster.ashx?id=2", 200, "image/png"},
                 {"/resimgoster.ashx?id=3", 404, nullptr},
                 {"/resimgoster.ashx?id=abc", 404, nullptr},
                 {"/ip", 200, "text/plain"},
                 {"/exe/OrvelSetup.exe", 200, "application/octet-stream"},
                 {"/formmailgonder.aspx?carino=0&kullanici=%20&id=PC-77", 200, "text/html"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(server().web(c.path, &body, &type), c.status);
        if (c.type) {
            // `rfind(…, 0) == 0` tests that the content type starts with the expected one, so a
            // suffix such as a charset still passes.
            EXPECT_EQ(type.rfind(c.type, 0), 0u) << type;
        }
    }
    EXPECT_EQ(server().web("/exe/OrvelSetup.exe", &body), 200);
    // The installer is served whole: all 70000 bytes arrive, not a first chunk.
    EXPECT_EQ(body, std::string(70000, 'x'));  // streamed whole
    EXPECT_EQ(server().web("/ip", &body), 200);
    EXPECT_EQ(body, "127.0.0.1");
    EXPECT_EQ(server().web("/formmailgonder.aspx?carino=0&kullanici=%20&id=PC-77", &body), 200);
    EXPECT_NE(body.find("<form"), std::string::npos);
    EXPECT_NE(body.find("PC-77"), std::string::npos);
    // Errors come back in the page, with what was typed kept.
    EXPECT_EQ(server().web("/formmailgonder.aspx", &body, nullptr, "id=PC-77&firmaadi=%C3%96z+Oto&mail=yanlis"), 400);
    EXPECT_NE(body.find("Mail adresi geçersiz"), std::string::npos);
    EXPECT_NE(body.find("Öz Oto"), std::string::npos);
    EXPECT_EQ(server().web("/formmailgonder.aspx", &body, nullptr, "id=PC-77&firmaadi=<script>&mail=x"), 400);
    EXPECT_EQ(body.find("<script>"), std::string::npos);
    // A complete form with a valid address is accepted with 200 and an acknowledgement text.
    const std::string ok = "id=PC-77&firmaadi=%C3%96z+Oto&adres1=Sanayi&ilce=Merkez&sehir=Bolu&telefon=0374+111+22+33"
                           "&yetkili=Ali&kullaniciadi=ALI&mail=ali%40ozoto.com.tr";
    EXPECT_EQ(server().web("/formmailgonder.aspx", &body, nullptr, ok), 200);
    EXPECT_NE(body.find("İsteğiniz alındı"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, Methods, ::testing::Values("sqlite", "postgresql"), backendName);

// The doors to the outbox that need no login, on a server of their own (they
// use up the hour's allowance of the test's address).
class OutboxDoors : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        // The PostgreSQL run needs `ORVEL_PG_URL`; without it the test is skipped, not failed.
        if (GetParam() == "postgresql" && qEnvironmentVariableIsEmpty("ORVEL_PG_URL"))
            GTEST_SKIP() << "ORVEL_PG_URL is not set";
        std::string why;
        // `SetUp` runs for each test, so each test gets its own server and starts with an empty
        // hourly allowance.
        ASSERT_TRUE(server_.start(GetParam(), 300, why)) << why;
    }
    // The access form posted for workstation `id`; its status and page.
    int postForm(const QString &id, std::string &page)
    {
        // Posts a valid form where only the workstation id varies, so the limits are counted per
        // workstation and per address.
        return server_.web("/formmailgonder.aspx", &page, nullptr,
                           "id=" + id.toStdString()
                               + "&firmaadi=%C3%96z+Oto&adres1=Sanayi&ilce=Merkez&sehir=Bolu&telefon=0374+111+22+33"
                                 "&yetkili=Ali&kullaniciadi=ALI&mail=ali%40ozoto.com.tr");
    }
    // Counts outbox rows of one kind by reading the server's store directly.
    int queued(const QString &tur)
    {
        return SunucuVeritabani(server_.databaseUrl)
            .deger(QStringLiteral("SELECT COUNT(*) FROM giden_posta WHERE tur = ?"), {tur})
            .toInt();
    }
    ServerProcess server_;
};

// The web form shares the remote mail methods' hourly limits: 10 a workstation,
// 30 an address, counted together; beyond them the form comes back with the
// typed values and nothing is queued.
TEST_P(OutboxDoors, TheAccessFormHasTheHourlyLimitsOfTheMailMethods)
{
    // Ten posts from one workstation are accepted. The eleventh gets 429 with the limit message,
    // the typed company name kept, and nothing more queued.
    std::string page;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(postForm(QStringLiteral("PC-SINIR"), page), 200) << i;
    EXPECT_EQ(postForm(QStringLiteral("PC-SINIR"), page), 429);
    EXPECT_NE(page.find("Bir saatte çok fazla istek"), std::string::npos) << page;
    EXPECT_NE(page.find("Öz Oto"), std::string::npos);  // what was typed is kept
    EXPECT_EQ(queued(QStringLiteral("FORM")), 10);

    // The address: 30 in all, whatever the workstation, the remote methods' too.
    QJsonArray mail{kWorkstation, "Fiyat sorusu"};
    for (int i = 0; i < 15; ++i)
        mail << QStringLiteral("alan%1").arg(i);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(server_.call(QStringLiteral("MailGonserCariNormal"), mail).result().at(0).toInt(), 1) << i;
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(postForm(QStringLiteral("PC-%1").arg(i), page), 200) << i;
    EXPECT_EQ(postForm(QStringLiteral("PC-YENI"), page), 429);
    const Answer refused = server_.call(QStringLiteral("MailGonserCariNormal"), mail);
    EXPECT_TRUE(refused.error().contains(QStringLiteral("Bir saatte çok fazla istek"))) << refused.error().toStdString();
    // Form rows total 10 + 15 = 25, and mail rows 5: the refused calls added nothing.
    EXPECT_EQ(queued(QStringLiteral("FORM")), 25);
    EXPECT_EQ(queued(QStringLiteral("MAIL")), 5);
}

// A request with nobody to go to is refused, not queued; `firma-mail` names the
// distributor's address, and requests go there.
TEST_P(OutboxDoors, NoRecipientRefusesUntilFirmaMailIsSet)
{
    // With the distributor's address removed, the form has nobody to send to. It gets 503 with the
    // reason and the typed name kept, and nothing is queued.
    SunucuVeritabani(server_.databaseUrl).calistir(QStringLiteral("DELETE FROM ayar WHERE anahtar = 'firma_mail'"));
    std::string page;
    EXPECT_EQ(postForm(QStringLiteral("PC-ALICISIZ"), page), 503);
    EXPECT_NE(page.find("dağıtıcının posta adresi tanımlı değil"), std::string::npos) << page;
    EXPECT_NE(page.find("Öz Oto"), std::string::npos);
    EXPECT_EQ(queued(QStringLiteral("FORM")), 0);

    const QStringList store{QStringLiteral("--database"), server_.databaseUrl};
    // The `firma-mail` command prints "(not set)". It rejects a value with a space with exit code
    // 1, then accepts and prints a valid address.
    EXPECT_EQ(orvelServer(QStringList{QStringLiteral("firma-mail")} + store).out,
              QStringLiteral("firma_mail: (not set)\n"));
    const Ran bad = orvelServer(QStringList{QStringLiteral("firma-mail"), QStringLiteral("satis orvel")} + store);
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains(QLatin1String("not a mail address"))) << bad.err.toStdString();
    const Ran set = orvelServer(QStringList{QStringLiteral("firma-mail"), QStringLiteral("satis@orvel.com.tr")} + store);
    EXPECT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(set.out, QStringLiteral("firma_mail: satis@orvel.com.tr\n"));

    // Once set, the same form is accepted and its outbox row is addressed to that setting.
    EXPECT_EQ(postForm(QStringLiteral("PC-ALICISIZ"), page), 200);
    EXPECT_EQ(SunucuVeritabani(server_.databaseUrl)
                  .deger(QStringLiteral("SELECT alici FROM giden_posta WHERE tur = 'FORM'"))
                  .toString(),
              QStringLiteral("satis@orvel.com.tr"));
}

// Both backends run the same tests. The PostgreSQL instance skips itself in `SetUp` when no URL is
// set.
INSTANTIATE_TEST_SUITE_P(Backends, OutboxDoors, ::testing::Values("sqlite", "postgresql"), backendName);
