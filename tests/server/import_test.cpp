// ERP files imported with `orvel-server import` into the store of a running
// server, then read back through the remote methods over a real socket.
#include <QFile>
#include <QTemporaryDir>

#include "server_fixture.h"

using namespace orvel::test;

namespace {

// The sample ERP file used by the first test. The test expects it to hold exactly four items,
// ERP-4711 to ERP-4714, so importing it a second time reports "4 unchanged".
const QString kSample = QStringLiteral(ORVEL_TEST_DATA "/erp_stok.csv");

}  // namespace

// Fixture whose helpers drive the command-line importer and then read results back through the
// server's table methods. Each test uses its own code prefix (CHG-, NUM-, GRP-, KND-, BAD-) so its
// rows do not collide with other tests' rows in the same store.
class Import : public ServerTest {
protected:
    // Runs `import KIND FILE --database ...` (plus `extra`) on the shared server's store.
    Ran import(const QString &kind, const QString &file, const QStringList &extra = {})
    {
        // The caller's extra flags, such as --dry-run, are appended after the --database URL. The
        // returned Ran carries the exit code plus the stdout and stderr text that the tests match
        // against.
        return orvelServer(
            QStringList{QStringLiteral("import"), kind, file, QStringLiteral("--database"), server().databaseUrl}
            + extra);
    }
    // Writes `bytes` to a new file and imports it.
    Ran importText(const QString &kind, const QByteArray &bytes, const QStringList &extra = {})
    {
        // files_ is pre-incremented, so the first file a test writes is f1.csv, then f2.csv and so
        // on. No import ever reads an earlier file's contents. dir_ belongs to this fixture
        // object, so the numbering restarts with each test.
        const QString file = dir_.filePath(QStringLiteral("f%1.csv").arg(++files_));
        QFile f(file);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. An open failure is recorded and the import still runs.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the bytes to disk before the separate server process opens the file.
        f.close();
        return import(kind, file, extra);
    }
    // A search at list prices: the dealer's record working for no account.
    TableView search(const QString &text)
    {
        // value() returns a copy of the nested "fields" object, so it is edited and then written
        // back into the record. Without that step the FCARINO change would be lost.
        QJsonObject record = server().session();
        QJsonObject fields = record.value(QStringLiteral("fields")).toObject();
        fields[QStringLiteral("FCARINO")] = 0;
        record[QStringLiteral("fields")] = fields;
        // The search text goes first and the modified record second.
        return server().table(QStringLiteral("StokAraGetirOrvelOto"), {text, record});
    }
    // The one row of a search by code; fails the test when there is not exactly one.
    QJsonObject item(const QString &code)
    {
        // The caller's code doubles as the search text, then the row is picked by an exact BARKOD
        // match, since a search can return other items as well.
        const TableView v = search(code);
        const int r = v.rowWhere(QStringLiteral("BARKOD"), code);
        QJsonObject o;
        // When no row matches, the object stays empty, so every later value() reads as 0 or an
        // empty string and the comparison against the expected value fails.
        if (r < 0)
            return o;
        // Only these eight columns are copied. Asking the result for any other column yields an
        // undefined value.
        for (const char *c : {"ADI", "LISTEFIYAT1", "KAMPFIYAT", "KALAN", "DEPO2", "DURUM", "BIRIM", "MARKA"})
            o[QLatin1String(c)] = v.at(QLatin1String(c), r);
        return o;
    }
    // Temporary directory for the CSV files written by importText; it is removed when the fixture
    // is destroyed.
    QTemporaryDir dir_;
    // Counter that gives each written file a unique name within one test.
    int files_ = 0;
};

// Runs a dry run, then a real import, then checks field decoding, then search forms, and finally
// re-imports the same file to confirm it is idempotent.
TEST_P(Import, SampleErpFileBecomesSearchable)
{
    // A dry run prints one "new CODE" line per row plus a summary ending in "(dry run". The empty
    // search after it proves no row reached the store.
    const Ran dry = import(QStringLiteral("items"), kSample, {QStringLiteral("--dry-run")});
    ASSERT_EQ(dry.code, 0) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.contains(QStringLiteral("new ERP-4711\n"))) << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains(QStringLiteral("items: 4 new, 0 changed, 0 unchanged (dry run")));
    EXPECT_EQ(search(QStringLiteral("ERP-4711")).rows(), 0);  // nothing applied

    const Ran ran = import(QStringLiteral("items"), kSample);
    ASSERT_EQ(ran.code, 0) << ran.err.toStdString();
    // Exact equality: a real run prints only the summary line, without the per-row lines of the
    // dry run.
    EXPECT_EQ(ran.out, QStringLiteral("items: 4 new, 0 changed, 0 unchanged\n"));

    // Windows-1254 letters, decimal commas with thousands points, flags, a quoted separator.
    const QJsonObject a = item(QStringLiteral("ERP-4711"));
    // The expected text is written in UTF-8 here, so this passes only if the importer decodes the
    // file's Windows-1254 bytes correctly.
    EXPECT_EQ(a.value(QStringLiteral("ADI")).toString(), QStringLiteral("Şanzıman Yağ Soğutucusu"));
    // The file's list price column surfaces in search results as LISTEFIYAT1.
    EXPECT_DOUBLE_EQ(a.value(QStringLiteral("LISTEFIYAT1")).toDouble(), 2345.5);
    EXPECT_DOUBLE_EQ(a.value(QStringLiteral("KALAN")).toDouble(), 12);
    EXPECT_DOUBLE_EQ(item(QStringLiteral("ERP-4712")).value(QStringLiteral("KAMPFIYAT")).toDouble(), 379.9);
    EXPECT_EQ(item(QStringLiteral("ERP-4713")).value(QStringLiteral("BIRIM")).toString(), QStringLiteral("TAKIM"));
    EXPECT_EQ(item(QStringLiteral("ERP-4714")).value(QStringLiteral("ADI")).toString(),
              QStringLiteral("Gösterge Paneli Ampulü; 12V"));

    // Found the way the client searches: folded words, OEM numbers with and without separators.
    const struct {
        // Pairs of search text and the item code that text must find.
        const char *text, *code;
    } finds[] = {{"sanziman sogutucu", "ERP-4711"},
                 {"55230411", "ERP-4711"},
                 {"BK21 7563", "ERP-4713"},
                 {"gösterge ampul", "ERP-4714"},
                 {"ERP4712", "ERP-4712"}};
    // SCOPED_TRACE prefixes any failure inside the loop with the search text that produced it.
    for (const auto &f : finds) {
        SCOPED_TRACE(f.text);
        // Only requires the item to be among the rows; other items may match the same words.
        EXPECT_GE(search(QString::fromUtf8(f.text)).rowWhere(QStringLiteral("BARKOD"), QString::fromLatin1(f.code)), 0);
    }

    // The same file again changes nothing.
    EXPECT_EQ(import(QStringLiteral("items"), kSample).out, QStringLiteral("items: 0 new, 0 changed, 4 unchanged\n"));
}

TEST_P(Import, ChangesUpdateRowsAndTheirSearchWords)
{
    // Initial row in ';' form. MARKA is set here so a later file that lacks the column can show
    // that it stays unchanged.
    ASSERT_EQ(importText(QStringLiteral("items"), "BARKOD;ADI;LISTEFIYAT;MARKA\nCHG-1;Eski Kayış;100;FIAT\n").code, 0);
    // UTF-8 with a byte order mark, ',' between fields, a quoted decimal comma.
    const QByteArray change = "\xEF\xBB\xBF"
                              "barkod,adi,listefiyat\nCHG-1,Yeni Kayış Gergisi,\"1.250,75\"\n";
    // The headers are lower case and still map to the known fields. The dry-run line lists every
    // field whose value would change, ADI and LISTEFIYAT.
    const Ran dry = importText(QStringLiteral("items"), change, {QStringLiteral("--dry-run")});
    ASSERT_EQ(dry.code, 0) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.contains(QStringLiteral("changed CHG-1: ADI, LISTEFIYAT\n"))) << dry.out.toStdString();
    // Still 100: the dry run wrote nothing.
    EXPECT_DOUBLE_EQ(item(QStringLiteral("CHG-1")).value(QStringLiteral("LISTEFIYAT1")).toDouble(), 100);

    // Summary of the real run of the same changed file.
    ASSERT_EQ(importText(QStringLiteral("items"), change).out,
              QStringLiteral("items: 0 new, 1 changed, 0 unchanged\n"));
    const QJsonObject o = item(QStringLiteral("CHG-1"));
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("LISTEFIYAT1")).toDouble(), 1250.75);
    EXPECT_EQ(o.value(QStringLiteral("MARKA")).toString(), QStringLiteral("FIAT"));  // not in the file: kept
    // The search words are rebuilt from the new name, so its words now find the row.
    EXPECT_GE(search(QStringLiteral("kayis gergi")).rowWhere(QStringLiteral("BARKOD"), QStringLiteral("CHG-1")), 0);
    // Words from the old name no longer find the row.
    EXPECT_LT(search(QStringLiteral("eski kayis")).rowWhere(QStringLiteral("BARKOD"), QStringLiteral("CHG-1")), 0);

    // Number forms, one per file: decimal comma or point, with or without thousands marks; lines may end
    // in a separator.
    const struct {
        // The header given below also ends in ';'. A trailing separator therefore must not count
        // as an extra field, or the three-field lines NUM-2 to NUM-4 would fail the field-count
        // check.
        const char *code, *line;
    } forms[] = {{"NUM-1", "NUM-1;Sayı Bir;1.234,56;"},
                 {"NUM-2", "NUM-2;Sayı İki;1234,56"},
                 {"NUM-3", "NUM-3;Sayı Üç;1,234.56"},
                 {"NUM-4", "NUM-4;Sayı Dört;1234.56"}};
    // Each line goes into its own file, so each number form is decided on its own; mixing forms in
    // one file is an error, as tested below.
    for (const auto &f : forms) {
        SCOPED_TRACE(f.line);
        const Ran r = importText(QStringLiteral("items"), QByteArray("BARKOD;ADI;LISTEFIYAT;\n") + f.line + "\n");
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // Every form, e.g. "1.234,56" or "1,234.56", must come out as 1234.56.
        EXPECT_DOUBLE_EQ(item(QString::fromLatin1(f.code)).value(QStringLiteral("LISTEFIYAT1")).toDouble(), 1234.56);
    }

    // Stock levels of known items.
    ASSERT_EQ(importText(QStringLiteral("stock"), "BARKOD;MIKTAR;YOLDA\nCHG-1;0;0\n").code, 0);
    EXPECT_EQ(item(QStringLiteral("CHG-1")).value(QStringLiteral("DEPO2")).toString(), QStringLiteral("YOK"));
    // The second stock file has no YOLDA column. MIKTAR "7,5" gives KALAN 7.5 and turns DEPO2 to
    // "VAR".
    ASSERT_EQ(importText(QStringLiteral("stock"), "BARKOD;MIKTAR\nCHG-1;7,5\n").code, 0);
    EXPECT_DOUBLE_EQ(item(QStringLiteral("CHG-1")).value(QStringLiteral("KALAN")).toDouble(), 7.5);
    EXPECT_EQ(item(QStringLiteral("CHG-1")).value(QStringLiteral("DEPO2")).toString(), QStringLiteral("VAR"));
}

TEST_P(Import, SalespeopleAndCustomers)
{
    // The salesperson comes first because a customer naming an unknown SATICINO is a line error
    // (see the 99 case below).
    const Ran satici = importText(QStringLiteral("salespeople"), "SATICINO;ADI;TELEFON\n7;Hülya Er;0532 000 00 07\n");
    ASSERT_EQ(satici.code, 0) << satici.err.toStdString();
    // Windows-1254: "İLKER OTO YEDEK PARÇA", "İZMİR".
    const Ran cari = importText(QStringLiteral("customers"), "CARIKOD;CARIADI;SATICINO;IND1;VADE;IL\n"
                                                             "320.09.001;\xDDLKER OTO YEDEK PAR\xC7"
                                                             "A;7;12,5;45;\xDDZM\xDDR\n");
    // The customer row refers to salesperson 7, which exists only because of the import above.
    ASSERT_EQ(cari.code, 0) << cari.err.toStdString();
    // The session for the DEMO-TEMSILCI name is the first argument of CariAra; the search text
    // comes second.
    const QJsonObject t = server().session(QStringLiteral("DEMO-TEMSILCI"));
    // The folded words "ilker oto" match the name decoded from the Windows-1254 bytes.
    TableView v = server().table(QStringLiteral("CariAra"), {t, "ilker oto"});
    ASSERT_EQ(v.rows(), 1);
    EXPECT_EQ(v.at(QStringLiteral("CARIKOD"), 0).toString(), QStringLiteral("320.09.001"));
    // SATICISI shows the salesperson's name, looked up from SATICINO 7.
    EXPECT_EQ(v.at(QStringLiteral("SATICISI"), 0).toString(), QStringLiteral("Hülya Er"));
    // The file's IND1 value "12,5" comes back as the INDIRIM column, 12.5.
    EXPECT_DOUBLE_EQ(v.at(QStringLiteral("INDIRIM"), 0).toDouble(), 12.5);
    EXPECT_EQ(v.at(QStringLiteral("VADE"), 0).toInt(), 45);

    // A new name is what the customer is found by; an empty salesperson means none.
    ASSERT_EQ(importText(QStringLiteral("customers"), "CARIKOD;CARIADI;SATICINO\n320.09.001;Kuzey Otomotiv;\n").code,
              0);
    // After the rename, the old name's words no longer find the customer.
    EXPECT_EQ(server().table(QStringLiteral("CariAra"), {t, "ilker oto"}).rows(), 0);
    // Both the code and a word of the new name together find the single row.
    v = server().table(QStringLiteral("CariAra"), {t, "320.09.001 kuzey"});
    ASSERT_EQ(v.rows(), 1);
    // The empty SATICINO cleared the link, so SATICISI reads as an empty string.
    EXPECT_EQ(v.at(QStringLiteral("SATICISI"), 0).toString(), QString());
}

// A bad line names its line and field, and nothing of its file is applied.
TEST_P(Import, BadLinesApplyNothing)
{
    // Each case gives the import kind, the file text, and a substring the error output must
    // contain.
    const struct {
        const char *kind;
        const char *csv;
        const char *error;
    } cases[] = {
        {"items", "BARKOD;ADI;LISTEFIYAT\nBAD-1;Tamam;10\nBAD-2;Fiyatsız;12,3x\n", "line 3, field LISTEFIYAT"},
        {"items", "BARKOD;ADI;LISTEFIYAT\nBAD-1;Tamam;10\nBAD-2;Yeni\n", "line 3: 2 fields, the header has 3"},
        {"items", "BARKOD;ADI\nBAD-1;Fiyatı yok\n", "line 2, field LISTEFIYAT"},
        {"items", "BARKOD;ADI;LISTEFIYAT\nBAD-1;Tamam;10\n;Kodsuz;5\n", "line 3, field BARKOD"},
        {"items", "BARKOD;ADI;LISTEFIYAT;YENI\nBAD-1;Tamam;10;E\nBAD-2;Bayrak;5;belki\n", "line 3, field YENI"},
        {"items", "BARKOD;ADI;RENK\nBAD-1;Tamam;KIRMIZI\n", "line 1, field RENK"},
        {"items", "ADI;LISTEFIYAT\nTamam;10\n", "line 1, field BARKOD"},
        {"items", "BARKOD;ADI;ADI\nBAD-1;Tamam;Tamam\n", "line 1, field ADI"},
        {"items", "BARKOD;ADI;LISTEFIYAT\nBAD-1;Tamam;10\n\nBAD-2;\"Açık tırnak;5\n", "line 4: a quoted field"},
        {"stock", "BARKOD;MIKTAR\nFB-100001;5\nBAD-1;5\n", "line 3, field BARKOD"},
        {"customers", "CARIKOD;CARIADI;SATICINO\nBAD-C1;Yok Satıcı;99\n", "line 2, field SATICINO"},
        {"salespeople", "SATICINO;ADI\nbir;Ad\n", "line 2, field SATICINO"},
        {"suppliers", "KOD\nX\n", "unknown kind"},
    };
    // Baseline KALAN of FB-100001, an item already in the store. One stock case below has a valid
    // line for it that must not be applied.
    const double before = item(QStringLiteral("FB-100001")).value(QStringLiteral("KALAN")).toDouble();
    // Every case must exit non-zero. Its stderr must name the line and field, or the specific
    // message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.csv);
        const Ran r = importText(QString::fromLatin1(c.kind), QByteArray(c.csv));
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << r.err.toStdString();
    }
    // BAD-1 is a valid line in several failing files, yet no row of it exists, so a file is
    // applied whole or not at all.
    EXPECT_EQ(search(QStringLiteral("BAD-1")).rows(), 0);
    // The valid line "FB-100001;5" in the failing stock file did not change KALAN.
    EXPECT_DOUBLE_EQ(item(QStringLiteral("FB-100001")).value(QStringLiteral("KALAN")).toDouble(), before);
    // The customer BAD-C1 from the failing customer file was not stored either.
    EXPECT_EQ(
        server().table(QStringLiteral("CariAra"), {server().session(QStringLiteral("DEMO-TEMSILCI")), "BAD-C1"}).rows(),
        0);
    // A file path that does not exist must fail.
    EXPECT_NE(import(QStringLiteral("items"), dir_.filePath(QStringLiteral("yok.csv"))).code, 0);
    // The command is given neither KIND nor FILE.
    const Ran eksik = orvelServer(
        {QStringLiteral("import"), QStringLiteral("items"), QStringLiteral("--database"), server().databaseUrl});
    EXPECT_NE(eksik.code, 0);
    // The usage error names both missing arguments.
    EXPECT_TRUE(eksik.err.contains(QStringLiteral("KIND and FILE"))) << eksik.err.toStdString();
}

// A file's numbers share one decimal mark, decided by the first number that
// shows it, else by the field separator: a point in a decimal-comma file
// groups thousands, and a number written the other way is a line error.
TEST_P(Import, NumbersReadOneWayPerFile)
{
    // GRP-1 and GRP-2 are created first, since a stock line for an unknown BARKOD is a line error.
    ASSERT_EQ(importText(QStringLiteral("items"), "BARKOD;ADI;LISTEFIYAT\nGRP-1;Grup Bir;10\nGRP-2;Grup İki;10\n").code,
              0);
    // Each stock file sets GRP-1's KALAN. The last entry leaves it at 7.5, which the check after
    // the error cases relies on.
    const struct {
        const char *csv;
        double kalan;
    } values[] = {
        {"BARKOD;MIKTAR;KRITIK\nGRP-1;1.500;2,5\n", 1500},           // the comma of a later field decides
        {"BARKOD;MIKTAR\nGRP-1;1.500\n", 1500},                      // nothing decides: ';' means a comma
        {"BARKOD,MIKTAR,KRITIK\nGRP-1,\"1,500\",2.5\n", 1500},       // ',' between fields, a decimal point
        {"BARKOD,MIKTAR\nGRP-1,\"1,500\"\n", 1500},                  // nothing decides: ',' means a point
        {"BARKOD;MIKTAR\nGRP-2;1\nGRP-1;1.234.567,5\n", 1234567.5},  // groups and a decimal comma
        {"BARKOD;MIKTAR\nGRP-1;0.500\n", 0.5},                       // no thousand starts with 0
        {"BARKOD;MIKTAR\nGRP-1;7,5\n", 7.5},
    };
    // The files are imported in order, each one overwriting the previous KALAN.
    for (const auto &v : values) {
        SCOPED_TRACE(v.csv);
        const Ran r = importText(QStringLiteral("stock"), QByteArray(v.csv));
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // For example, in "1.234.567,5" the comma is the decimal mark and each point groups three
        // digits, giving 1234567.5.
        EXPECT_DOUBLE_EQ(item(QStringLiteral("GRP-1")).value(QStringLiteral("KALAN")).toDouble(), v.kalan);
    }

    // Amounts of the books are read the same way.
    ASSERT_EQ(importText(QStringLiteral("movements"), "EVRAK;CARIKOD;TURADI;TARIH;BORC;ALACAK\n"
                                                      "GRP-M1;120.01.001;Devir;01.12.2026;1.000;0,00\n")
                  .code,
              0);
    // The statement is read through CariEkstreVer called with 1, and the row is picked by its
    // EVRAK.
    const TableView e = server().table(QStringLiteral("CariEkstreVer"), {1});
    EXPECT_DOUBLE_EQ(
        e.at(QStringLiteral("BORC"), e.rowWhere(QStringLiteral("EVRAK"), QStringLiteral("GRP-M1"))).toDouble(), 1000);

    // Failing files for each kind that reads numbers. They cover mixed decimal marks and negative
    // values.
    const struct {
        const char *kind, *csv, *error;
    } errors[] = {
        {"stock", "BARKOD;MIKTAR\nGRP-1;7,5\nGRP-2;12.25\n", "line 3, field MIKTAR: '12.25' is not a number"},
        {"stock", "BARKOD;MIKTAR\nGRP-1;1.234,56\nGRP-2;1,234.56\n", "line 3, field MIKTAR"},
        {"stock", "BARKOD;MIKTAR\nGRP-1;1.5.0\n", "line 2, field MIKTAR"},
        {"stock", "BARKOD;MIKTAR\nGRP-1;7,5\nGRP-2;0.500\n", "line 3, field MIKTAR"},
        {"stock", "BARKOD;MIKTAR\nGRP-1;-3\n", "line 2, field MIKTAR: must not be negative"},
        {"items", "BARKOD;ADI;LISTEFIYAT\nGRP-1;Grup Bir;-10\n", "line 2, field LISTEFIYAT: must not be negative"},
        {"customers", "CARIKOD;IND1\n120.01.001;-5\n", "line 2, field IND1: must not be negative"},
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH;BORC\nGRP-M2;120.01.001;Devir;01.12.2026;-100\n",
         "line 2, field BORC: must not be negative"},
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH;ALACAK\nGRP-M2;120.01.001;Devir;01.12.2026;-1,5\n",
         "line 2, field ALACAK: must not be negative"},
        {"invoice-lines", "EVRAK;BARKOD;MIKTAR;BIRIMFIYAT\nORV001001;FB-100000;-1;10\n",
         "line 2, field MIKTAR: must not be negative"},
        {"invoice-lines", "EVRAK;BARKOD;MIKTAR;BIRIMFIYAT\nORV001001;FB-100000;1;-10\n",
         "line 2, field BIRIMFIYAT: must not be negative"},
    };
    // Each file must fail as a whole, with the expected line and field in its message.
    for (const auto &c : errors) {
        SCOPED_TRACE(c.csv);
        const Ran r = importText(QString::fromLatin1(c.kind), QByteArray(c.csv));
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << r.err.toStdString();
    }
    // Still 7.5, the value from the last successful stock file. Had the second error file been
    // applied, its first line would have set 1234.56.
    EXPECT_DOUBLE_EQ(item(QStringLiteral("GRP-1")).value(QStringLiteral("KALAN")).toDouble(), 7.5);
    // The failing movement GRP-M2 left no row in the statement.
    EXPECT_LT(server()
                  .table(QStringLiteral("CariEkstreVer"), {1})
                  .rowWhere(QStringLiteral("EVRAK"), QStringLiteral("GRP-M2")),
              0);
}

// Movement kinds are the ones the statement knows, matched in any case and
// with or without Turkish letters and stored as spelled there; a currency
// other than TL comes with its rate.
TEST_P(Import, MovementKindsAndCurrencies)
{
    // Kinds are spelled in mixed case, with and without Turkish letters. KUR is given as empty,
    // "tl", "eur" and "USD", with a KURTL rate beside each one.
    const Ran ran = importText(QStringLiteral("movements"),
                               "EVRAK;CARIKOD;TURADI;TARIH;BORC;ALACAK;KUR;KURTL\n"
                               "KND-1;120.01.001;SATIŞ FATURASI;01.12.2026;10;0;;\n"
                               "KND-2;120.01.001;Satis Faturasi;01.12.2026;20;0;tl;1\n"
                               "KND-3;120.01.001;iade faturası;01.12.2026;0;5;eur;35,1234\n"
                               "KND-4;120.01.001;tahsilat;01.12.2026;0;30;USD;32,5\n");
    ASSERT_EQ(ran.code, 0) << ran.err.toStdString();
    // All four movements are read back from one statement.
    const TableView e = server().table(QStringLiteral("CariEkstreVer"), {1});
    // The kind and currency as each row must be stored: the statement's spelling for TURADI, and
    // an upper-case code for KUR.
    const struct {
        const char *evrak, *turadi, *kur;
    } stored[] = {{"KND-1", "Satış Faturası", "TL"},
                  {"KND-2", "Satış Faturası", "TL"},
                  {"KND-3", "İade Faturası", "EUR"},
                  {"KND-4", "Tahsilat", "USD"}};
    // Both spellings of the sales kind are stored alike, and an empty KUR is stored as TL.
    for (const auto &s : stored) {
        SCOPED_TRACE(s.evrak);
        // A missing row stops this iteration, so the column reads below never use a negative row.
        const int r = e.rowWhere(QStringLiteral("EVRAK"), QString::fromLatin1(s.evrak));
        ASSERT_GE(r, 0);
        EXPECT_EQ(e.at(QStringLiteral("TURADI"), r).toString(), QString::fromUtf8(s.turadi));
        EXPECT_EQ(e.at(QStringLiteral("KUR"), r).toString(), QString::fromLatin1(s.kur));
    }
    // The stored spelling is the key: another spelling names the same movement.
    EXPECT_EQ(importText(QStringLiteral("movements"),
                         "EVRAK;CARIKOD;TURADI;TARIH;BORC\nKND-1;120.01.001;Satış Faturası;01.12.2026;10\n")
                  .out,
              QStringLiteral("movements: 0 new, 0 changed, 1 unchanged\n"));

    // Unknown kinds and currencies, a non-TL currency without a rate, and TL with a rate other
    // than 1. The invoice-lines case shows TURADI is checked there as well.
    const struct {
        const char *kind, *csv, *error;
    } errors[] = {
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH\nKND-9;120.01.001;Fatura;01.12.2026\n",
         "line 2, field TURADI: 'Fatura'"},
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH\nKND-9;120.01.001;Satış İrsaliyesi;01.12.2026\n",
         "line 2, field TURADI"},
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH;KUR\nKND-9;120.01.001;Devir;01.12.2026;EUR\n",
         "line 2, field KURTL: EUR needs its rate"},
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH;KUR;KURTL\nKND-9;120.01.001;Devir;01.12.2026;EUR;\n",
         "line 2, field KURTL: EUR needs its rate"},
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH;KUR;KURTL\nKND-9;120.01.001;Devir;01.12.2026;Euro;35\n",
         "line 2, field KUR: 'Euro'"},
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH;KUR;KURTL\nKND-9;120.01.001;Devir;01.12.2026;TL;35\n",
         "line 2, field KURTL: TL has the rate 1"},
        {"invoice-lines", "EVRAK;BARKOD;MIKTAR;BIRIMFIYAT;TURADI\nORV001001;FB-100000;1;10;Fatura\n",
         "line 2, field TURADI"},
    };
    // Each case must fail and name the field, and for a currency, the rule it broke.
    for (const auto &c : errors) {
        SCOPED_TRACE(c.csv);
        const Ran r = importText(QString::fromLatin1(c.kind), QByteArray(c.csv));
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << r.err.toStdString();
    }
    // KND-9 appears in every failing file, yet no row for it exists.
    EXPECT_LT(
        server().table(QStringLiteral("CariEkstreVer"), {1}).rowWhere(QStringLiteral("EVRAK"), QStringLiteral("KND-9")),
        0);
}

// Runs every test once per backend, sqlite and postgresql, with backendName naming each instance.
INSTANTIATE_TEST_SUITE_P(Backends, Import, ::testing::Values("sqlite", "postgresql"), backendName);
