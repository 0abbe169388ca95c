// The ERP bridge: orders sent over the wire leave through `export orders`
// once; the ERP's books imported with `import` change what the remote methods
// answer over a real socket; the exchange folder of a serving server does both.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <sys/stat.h>

#include "rules/text_encoding.h"
#include "server/exchange/exchange_record.h"
#include "server_fixture.h"
#include "support/server_database.h"

using namespace orvel::test;

namespace {

// Builds the path of a sample book in the test data folder from its kind. For example,
// sample("movements") gives "<ORVEL_TEST_DATA>/movements-2026-12.csv", because the macro is glued
// to the literal at compile time.
QString sample(const char *kind)
{
    return QStringLiteral(ORVEL_TEST_DATA "/%1-2026-12.csv").arg(QLatin1String(kind));
}

// The audit log's rows about an order's state: "who|what".
QStringList stateLog(const QString &database, int idno)
{
    // Opens its own SunucuVeritabani on the given URL, so it reads the audit rows straight from
    // the store rather than through a remote method. The LIKE pattern keeps the colon after the
    // number, so for order 2 "Sipariş 2:%" does not also match order 20. Rows come in sirano
    // order, so the changes keep the order they were made in.
    SunucuVeritabani db(database);
    QSqlQuery q = db.calistir(QStringLiteral("SELECT kullanici, ayrinti FROM kayit WHERE islem = 'Sipariş durumu' "
                                             "AND ayrinti LIKE ? ORDER BY sirano"),
                              {QStringLiteral("Sipariş %1:%").arg(idno)});
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u'|' + q.value(1).toString();
    return rows;
}

// An order's state and seller's note as the client's previous orders show them.
QString stateOf(const ServerProcess &server, int idno)
{
    // Reads the client's previous orders through the server, with argument 1, and picks the row
    // whose IDNO matches. rowWhere gives a negative row when the order is not listed, and then an
    // empty string is returned instead of reading past the table.
    const TableView t = server.table(QStringLiteral("OncekiSiparisler"), {1});
    const int row = t.rowWhere(QStringLiteral("IDNO"), idno);
    return row < 0 ? QString() : t.at(QStringLiteral("DURUM"), row).toString();
}

QByteArray readAll(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened reads as an empty byte array. Tests that need to tell "absent"
    // from "empty" check QFile::exists separately.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    // A failed ASSERT here leaves only this helper, not the calling test, so the write is skipped
    // and the file's path is reported.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write(bytes);
}

// The order numbers of an export file: JSON lines, or CSV with IDNO first.
QList<int> orderNumbers(const QByteArray &bytes)
{
    // Collects order numbers in file order. A JSON line gives one IDNO per object. A CSV line
    // gives the text before its first ';', and the header (index 0) is skipped. Splitting on '\n'
    // and trimming also drops the '\r' of CRLF lines.
    QList<int> v;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith('{')) {
            v << QJsonDocument::fromJson(line).object().value(QStringLiteral("IDNO")).toInt();
        } else if (i > 0) {
            const int idno = line.left(line.indexOf(';')).toInt();
            // An order has one CSV line per item, so only a change of number adds an entry. For
            // example, lines starting "5;", "5;" and "6;" give [5, 6]. The same order appearing
            // again after another order would be listed twice.
            if (v.isEmpty() || v.last() != idno)
                v << idno;
        }
    }
    return v;
}

// Waits up to `seconds` for `done`, checking every 100 ms.
bool waitFor(const std::function<bool()> &done, int seconds)
{
    // done() is checked before each timeout test, so a condition that is already true returns at
    // once. Otherwise it is polled every 100 ms until seconds*1000 ms have passed, and then false
    // is returned without a further check.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > seconds * 1000)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// Turns a switch of the settings on for one test, off again when it ends (the
// suite's store is shared).
class Ayar {
public:
    // The constructor writes "1" for the key and the destructor writes "0", so the setting is set
    // back even when a fatal assertion ends the test early. The key is stored as a QString built
    // from the Latin-1 literal.
    Ayar(QString database, const char *anahtar) : database_(std::move(database)), anahtar_(QLatin1String(anahtar))
    {
        yaz(QStringLiteral("1"));
    }
    ~Ayar() { yaz(QStringLiteral("0")); }

private:
    // Deleting before inserting leaves exactly one row for the key, whether or not one was there
    // before. The "off" state is kept as the row with "0", not as a missing row.
    void yaz(const QString &deger)
    {
        SunucuVeritabani db(database_);
        db.calistir(QStringLiteral("DELETE FROM ayar WHERE anahtar = ?"), {anahtar_});
        db.calistir(QStringLiteral("INSERT INTO ayar (anahtar, deger) VALUES (?, ?)"), {anahtar_, deger});
    }
    QString database_, anahtar_;
};

}  // namespace

// Runs each test against a real server (through ServerTest) and drives the server binary as a
// command-line tool against the same database. It also owns a per-test temporary folder for export
// and import files.
class Exchange : public ServerTest {
protected:
    // Starts the binary named by ORVEL_SERVER_BIN with the given arguments, always appending
    // --database and the running server's database URL. It waits up to 300000 ms (five minutes)
    // and returns the exit code together with stdout and stderr decoded as UTF-8. The environment
    // defaults to the system one; the crash test passes a changed one.
    Ran tool(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromLocal8Bit(qgetenv("ORVEL_SERVER_BIN")),
                args + QStringList{QStringLiteral("--database"), server().databaseUrl});
        p.waitForFinished(300000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // Writes the export into the test's temporary folder. Extra options follow --to, so a test can
    // add --format, --encoding or --again.
    Ran exportTo(const QString &name, const QStringList &extra = {})
    {
        return tool(
            QStringList{QStringLiteral("export"), QStringLiteral("orders"), QStringLiteral("--to"), dir_.filePath(name)}
            + extra);
    }
    Ran import(const char *kind, const QString &file)
    {
        return tool({QStringLiteral("import"), QLatin1String(kind), file});
    }
    // Each call increments files_ before naming, so successive imports go to in1.csv, in2.csv and
    // so on and never overwrite each other. A test can rebuild the last name from files_, as the
    // order-state test does for the audit log's source.
    Ran importText(const char *kind, const QByteArray &csv)
    {
        const QString file = dir_.filePath(QStringLiteral("in%1.csv").arg(++files_));
        writeAll(file, csv);
        return import(kind, file);
    }
    // Sends an order of two items for the demo dealer through the wire; its number.
    int sendOrder(const QString &note = QStringLiteral("Öğleden önce; kapıya teslim"))
    {
        // Empties the session's basket first, so that the saved order holds exactly the two items
        // added below. This matters because the tests share one server.
        const QJsonObject s = server().session();
        server().call(QStringLiteral("SepetHepsiniSil"), {s});
        // Adds stock items 10 and 11 with quantity 2.0 each. The remote method must answer 1 for
        // each, which makes the order two lines long, as the export checks expect.
        for (int stok : {10, 11})
            EXPECT_EQ(server()
                          .call(QStringLiteral("SepetEkle2"),
                                {s, 1, stok, "", "", 2.0, 20.0, 100.0, 0.0, 1, 0, 0.0, 0.0, 0.0})
                          .result()
                          .at(0)
                          .toInt(),
                      1);
        const Answer a = server().call(QStringLiteral("SiparisKaydet"), {s, 1, 1, 1, note, 1, 1});
        EXPECT_TRUE(a.result().at(0).toBool()) << a.error().toStdString();
        // The order's number is read from row 0 of the previous orders, which this helper takes to
        // be the order just saved.
        return server().table(QStringLiteral("OncekiSiparisler"), {1}).at(QStringLiteral("IDNO"), 0).toInt();
    }
    // Exports what is waiting, so that a test sees only its own orders.
    void drain()
    {
        // Exports everything still unsent into a throwaway drainN.csv, so the test's later exports
        // hold only the orders it sends itself. A failed ASSERT here ends only this helper.
        const Ran r = exportTo(QStringLiteral("drain%1.csv").arg(++files_));
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    // Lists files named *.part left in the temporary folder. Tests expect none after their
    // exports, including refused and crashed ones.
    QStringList leftovers() const { return QDir(dir_.path()).entryList({QStringLiteral("*.part")}, QDir::Files); }
    // The temporary folder is removed with the fixture, so each test starts with an empty one.
    QTemporaryDir dir_;
    int files_ = 0;
};

TEST_P(Exchange, OrderSentOverTheWireIsExportedOnceWithItsLines)
{
    // Drains first, so the single order sent next is the only one the export can pick up.
    drain();
    const int idno = sendOrder();

    const Ran csv = exportTo(QStringLiteral("orders.csv"));
    ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
    // The summary counts one order and two lines, because sendOrder adds two items.
    EXPECT_EQ(csv.out,
              QStringLiteral("1 orders, 2 lines written to %1\n").arg(dir_.filePath(QStringLiteral("orders.csv"))));
    const QString text = QString::fromUtf8(readAll(dir_.filePath(QStringLiteral("orders.csv"))));
    // The CSV uses CRLF line ends. One header plus two item lines gives three non-empty lines.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("IDNO;CARIKOD;TARIH;SAAT;"))) << lines[0].toStdString();
    for (const char *column : {"BARKOD", "MIKTAR", "BIRIMFIYAT", "ILKFIYAT", "KDV", "IND4", "K", "STOKHAR_NO", "VEREN"})
        EXPECT_TRUE(lines[0].split(u';').contains(QLatin1String(column))) << column;
    for (int i = 1; i <= 2; ++i) {
        // Each item line starts with the unquoted order number followed by the quoted customer
        // code.
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("%1;\"120.01.001\";").arg(idno))) << lines[i].toStdString();
        // The note contains a ';', so quoting is what keeps it as one field; a CSV reader
        // splitting on ';' would otherwise see two fields.
        EXPECT_TRUE(lines[i].contains(QStringLiteral(";\"Öğleden önce; kapıya teslim\";\"DEMO\";")))
            << lines[i].toStdString();  // text is quoted, numbers are not
    }

    // Once: the next run has nothing and writes no file.
    const Ran empty = exportTo(QStringLiteral("again.csv"));
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.out, QStringLiteral("no orders to export; no file written\n"));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("again.csv"))));

    // Named again, as JSON lines: one object per order with its lines.
    const Ran json = exportTo(QStringLiteral("again.jsonl"), {QStringLiteral("--format"), QStringLiteral("json"),
                                                              QStringLiteral("--again"), QString::number(idno)});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QList<QByteArray> objects = readAll(dir_.filePath(QStringLiteral("again.jsonl"))).trimmed().split('\n');
    ASSERT_EQ(objects.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(objects[0]).object();
    EXPECT_EQ(o.value(QStringLiteral("IDNO")).toInt(), idno);
    EXPECT_EQ(o.value(QStringLiteral("ACIKLAMA")).toString(), QStringLiteral("Öğleden önce; kapıya teslim"));
    const QJsonArray satirlar = o.value(QStringLiteral("SATIRLAR")).toArray();
    ASSERT_EQ(satirlar.size(), 2);
    EXPECT_DOUBLE_EQ(satirlar[0].toObject().value(QStringLiteral("MIKTAR")).toDouble(), 2);
    EXPECT_FALSE(satirlar[0].toObject().value(QStringLiteral("BARKOD")).toString().isEmpty());

    // Windows-1254 for older ERPs.
    ASSERT_EQ(exportTo(QStringLiteral("1254.csv"), {QStringLiteral("--encoding"), QStringLiteral("windows-1254"),
                                                    QStringLiteral("--again"), QString::number(idno)})
                  .code,
              0);
    const QByteArray bytes = readAll(dir_.filePath(QStringLiteral("1254.csv")));
    EXPECT_TRUE(bytes.contains("\xD6\xF0leden \xF6nce")) << bytes.toStdString();  // "Öğleden önce"
    // Decoding the Windows-1254 file must give exactly the text of the first UTF-8 export, so only
    // the encoding differs, not the content.
    EXPECT_EQ(orvel::rules::Windows1254Coz(bytes), text);

    // Wrong uses say why and write nothing.
    const QStringList bad[] = {{QStringLiteral("--again"), QStringLiteral("999999")},
                               {QStringLiteral("--again")},
                               {QStringLiteral("--again"), QString::number(idno), QStringLiteral("x")},
                               {QStringLiteral("--format"), QStringLiteral("xml")},
                               {QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--encoding"),
                                QStringLiteral("windows-1254")}};
    for (const QStringList &args : bad) {
        const Ran r = exportTo(QStringLiteral("bad.csv"), args);
        EXPECT_NE(r.code, 0) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("bad.csv"))));
    }
    // Refused runs must not leave a *.part file in the folder either.
    EXPECT_EQ(leftovers(), QStringList());
}

// Text a spreadsheet would run as a formula goes out defused in CSV, as it
// is in JSON; the file is readable by others as the umask allows.
TEST_P(Exchange, FormulaLikeTextIsDefusedInCsv)
{
    // Each case pairs an order note with the exact CSV field expected. A leading '=', '@', '+',
    // '-' or tab gets a ' put before it inside the quotes. An embedded double quote is doubled, as
    // in "Normal ""not""".
    const struct {
        const char *note, *field;
    } cases[] = {
        {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
        {"@SUM(A1:A9)", "\"'@SUM(A1:A9)\""},
        {"+90 212 555 00 00", "\"'+90 212 555 00 00\""},
        {"-5 adet eksik", "\"'-5 adet eksik\""},
        {"\tsekme", "\"'\tsekme\""},
        {"Normal \"not\"", "\"Normal \"\"not\"\"\""},
    };
    drain();
    // The umask is set to 022 so that the ReadOther check below shows the export's own
    // permissions, not a restrictive umask of the test runner. The previous value is put back
    // after the loop.
    const mode_t umaskBefore = ::umask(022);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.note);
        // Every case sends its own order and exports to a file named after that order. Because the
        // suite was drained, each export holds only that one order.
        const int idno = sendOrder(QString::fromUtf8(c.note));
        const QString file = QStringLiteral("formula%1.csv").arg(idno);
        ASSERT_EQ(exportTo(file).code, 0);
        const QString text = QString::fromUtf8(readAll(dir_.filePath(file)));
        // The expected field sits between the ';' before the note and the quoted dealer code, just
        // as in the first test's line check.
        EXPECT_TRUE(text.contains(u';' + QString::fromUtf8(c.field) + QStringLiteral(";\"DEMO\";"))) << text.toStdString();
        EXPECT_TRUE(QFileInfo(dir_.filePath(file)).permissions() & QFile::ReadOther);
        ASSERT_EQ(exportTo(file + QStringLiteral(".jsonl"),
                           {QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--again"),
                            QString::number(idno)})
                      .code,
                  0);
        // The JSON export of the same order keeps the note exactly as sent, without the ' prefix.
        // Only the CSV form is changed.
        EXPECT_EQ(QJsonDocument::fromJson(readAll(dir_.filePath(file + QStringLiteral(".jsonl"))))
                      .object()
                      .value(QStringLiteral("ACIKLAMA"))
                      .toString(),
                  QString::fromUtf8(c.note));
    }
    ::umask(umaskBefore);
}

// A site whose ERP holds the store's history already marks it sent, by date,
// and exports only what came after.
TEST_P(Exchange, HistoryMarkedSentBeforeADate)
{
    drain();
    const int idno = sendOrder();
    // Marks as sent every order dated before the given day without writing a file. The date is
    // passed in ISO form (yyyy-MM-dd).
    const auto mark = [&](const QDate &day) {
        return tool({QStringLiteral("export"), QStringLiteral("orders"), QStringLiteral("--mark-sent-before"),
                     day.toString(Qt::ISODate)});
    };
    // The order was sent today, and "before today" does not include today, so nothing is marked.
    // Marking before tomorrow catches it, so the summary begins "1 orders".
    const Ran none = mark(QDate::currentDate());
    ASSERT_EQ(none.code, 0) << none.err.toStdString();
    EXPECT_TRUE(none.out.startsWith(QStringLiteral("0 orders dated before"))) << none.out.toStdString();
    const Ran today = mark(QDate::currentDate().addDays(1));
    EXPECT_TRUE(today.out.startsWith(QStringLiteral("1 orders dated before"))) << today.out.toStdString();
    // Once marked, a plain export has nothing to write, yet --again still finds the order and
    // writes just it.
    EXPECT_EQ(exportTo(QStringLiteral("after.csv")).out, QStringLiteral("no orders to export; no file written\n"));
    ASSERT_EQ(exportTo(QStringLiteral("again.csv"), {QStringLiteral("--again"), QString::number(idno)}).code, 0);
    EXPECT_EQ(orderNumbers(readAll(dir_.filePath(QStringLiteral("again.csv")))), QList<int>{idno});

    // The refused cases are: a date given as dd.MM.yyyy instead of ISO; --mark-sent-before
    // combined with --to; and "export orders" with neither option. Each must exit non-zero with a
    // reason on stderr.
    for (const QStringList &bad : {QStringList{QStringLiteral("--mark-sent-before"), QStringLiteral("31.01.2027")},
                                   QStringList{QStringLiteral("--mark-sent-before"), QStringLiteral("2027-01-01"),
                                               QStringLiteral("--to"), dir_.filePath(QStringLiteral("x.csv"))},
                                   QStringList{}}) {
        const Ran r = tool(QStringList{QStringLiteral("export"), QStringLiteral("orders")} + bad);
        EXPECT_NE(r.code, 0) << bad.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

// A file that cannot take its name marks nothing; a crash after the rename
// and before the marks sends the orders again rather than losing them.
TEST_P(Exchange, FailuresReExportRatherThanLose)
{
    drain();
    const int first = sendOrder();
    // A file of the target name already exists. The export must refuse with a message containing
    // "exists" and leave that file's bytes untouched.
    writeAll(dir_.filePath(QStringLiteral("taken.csv")), "the ERP has not read me yet\n");
    const Ran refused = exportTo(QStringLiteral("taken.csv"));
    EXPECT_NE(refused.code, 0);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("exists"))) << refused.err.toStdString();
    EXPECT_EQ(readAll(dir_.filePath(QStringLiteral("taken.csv"))), QByteArray("the ERP has not read me yet\n"));

    // A folder that does not exist: nothing written, nothing marked.
    const QString gone = dir_.filePath(QStringLiteral("gone/orders.csv"));
    // The target folder does not exist. The run must fail without creating the file, and the order
    // stays unmarked; the later next.csv check shows this, since it still holds the order.
    const Ran noDir = tool({QStringLiteral("export"), QStringLiteral("orders"), QStringLiteral("--to"), gone});
    EXPECT_NE(noDir.code, 0);
    EXPECT_FALSE(QFile::exists(gone));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // ORVEL_TEST_EXPORT_CRASH=after-rename makes the tool exit with a failure after the file has
    // its final name. crashed.csv therefore holds the first order even though the run did not
    // succeed.
    env.insert(QStringLiteral("ORVEL_TEST_EXPORT_CRASH"), QStringLiteral("after-rename"));
    const Ran crashed = tool({QStringLiteral("export"), QStringLiteral("orders"), QStringLiteral("--to"),
                              dir_.filePath(QStringLiteral("crashed.csv"))},
                             env);
    EXPECT_NE(crashed.code, 0);
    EXPECT_EQ(orderNumbers(readAll(dir_.filePath(QStringLiteral("crashed.csv")))), QList<int>{first});

    const int second = sendOrder(QStringLiteral("sonra"));
    ASSERT_EQ(exportTo(QStringLiteral("next.csv")).code, 0);
    // The first order appears again, ahead of the new one. The crashed run did not mark it, and
    // the refused and missing-folder runs did not mark it either, so it goes out a second time
    // rather than being lost.
    EXPECT_EQ(orderNumbers(readAll(dir_.filePath(QStringLiteral("next.csv")))), (QList<int>{first, second}));
    EXPECT_EQ(exportTo(QStringLiteral("none.csv")).out, QStringLiteral("no orders to export; no file written\n"));
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_P(Exchange, ConcurrentExportsSplitTheOrdersWithoutOverlap)
{
    drain();
    // Twelve distinct order numbers are collected as a set, to compare against what the four
    // exports write between them.
    QSet<int> sent;
    for (int i = 0; i < 12; ++i)
        sent.insert(sendOrder(QStringLiteral("eşzamanlı %1").arg(i)));
    std::vector<std::unique_ptr<QProcess>> runs;
    // The four tool processes are started back to back without waiting, so they run against the
    // database at the same time. unique_ptr keeps each QProcess at a fixed address while the
    // vector grows.
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QString::fromLocal8Bit(qgetenv("ORVEL_SERVER_BIN")),
                 {QStringLiteral("export"), QStringLiteral("orders"), QStringLiteral("--to"),
                  dir_.filePath(QStringLiteral("c%1.csv").arg(i)), QStringLiteral("--database"), server().databaseUrl});
        runs.push_back(std::move(p));
    }
    QList<int> exported;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(runs[i]->waitForFinished(120000));
        EXPECT_EQ(runs[i]->exitCode(), 0) << runs[i]->readAllStandardError().toStdString();
        // A run that got no orders writes no file, and readAll then yields an empty list, so it
        // adds nothing to the collected numbers.
        exported += orderNumbers(readAll(dir_.filePath(QStringLiteral("c%1.csv").arg(i))));
    }
    // A size equal to the set's, together with equal contents, means every order went out exactly
    // once: none was missed and none was shared by two files.
    EXPECT_EQ(exported.size(), sent.size());  // no order in two files
    EXPECT_EQ(QSet<int>(exported.begin(), exported.end()), sent);
}

// The sample books of the ERP change what the client's pages are answered.
TEST_P(Exchange, SampleBooksChangeWhatTheClientSees)
{
    // The five kinds are imported in this order, each from its sample book. Each must succeed with
    // an empty stderr, which also shows that the sample invoice's lines add up to its movement.
    for (const char *kind : {"order-states", "deliveries", "movements", "invoice-lines", "collection-lines"}) {
        const Ran r = import(kind, sample(kind));
        ASSERT_EQ(r.code, 0) << kind << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();  // the sample invoice adds up
    }
    // Order states and the seller's note.
    const TableView orders = server().table(QStringLiteral("OncekiSiparisler"), {1});
    EXPECT_EQ(orders.at(QStringLiteral("DURUM"), orders.rowWhere(QStringLiteral("IDNO"), 1)).toString(),
              QStringLiteral("Onaylandı"));
    EXPECT_EQ(orders.at(QStringLiteral("DURUM"), orders.rowWhere(QStringLiteral("IDNO"), 7)).toString(),
              QStringLiteral("Hazırlandı"));
    const QJsonObject dip = server()
                                .call(QStringLiteral("SiparisAytintisiDip"), {0, 7})
                                .result()
                                .at(0)
                                .toObject()
                                .value(QStringLiteral("fields"))
                                .toObject();
    EXPECT_EQ(dip.value(QStringLiteral("FDurumu")).toString(), QStringLiteral("Hazırlandı"));

    // Deliveries: lines 1 (delivered) and 2 (cancelled) are closed, line 3 keeps 1.5 open.
    const TableView balances = server().table(QStringLiteral("BakiyelerVer2"), {1});
    EXPECT_LT(balances.rowWhere(QStringLiteral("STOKHAR_NO"), 1), 0);
    EXPECT_LT(balances.rowWhere(QStringLiteral("STOKHAR_NO"), 2), 0);
    ASSERT_GE(balances.rowWhere(QStringLiteral("STOKHAR_NO"), 3), 0);
    EXPECT_DOUBLE_EQ(
        balances.at(QStringLiteral("KALAN"), balances.rowWhere(QStringLiteral("STOKHAR_NO"), 3)).toDouble(), 1.5);

    // Movements on the statement; the invoice's and the collection's lines behind them.
    const TableView e = server().table(QStringLiteral("CariEkstreVer"), {1});
    // The invoice and the collection are found on the statement by their document number. Their
    // IDNO values are then used to open their lines.
    const int fatura = e.rowWhere(QStringLiteral("EVRAK"), QStringLiteral("ORV009001"));
    const int tahsilat = e.rowWhere(QStringLiteral("EVRAK"), QStringLiteral("TH9001"));
    ASSERT_GE(fatura, 0);
    ASSERT_GE(tahsilat, 0);
    EXPECT_DOUBLE_EQ(e.at(QStringLiteral("BORC"), fatura).toDouble(), 3963.15);
    EXPECT_EQ(e.at(QStringLiteral("TURADI"), fatura).toString(), QStringLiteral("Satış Faturası"));
    EXPECT_DOUBLE_EQ(e.at(QStringLiteral("ALACAK"), tahsilat).toDouble(), 1500);
    EXPECT_EQ(e.at(QStringLiteral("ACIKLAMA"), tahsilat).toString(),
              QStringLiteral("Havale ile tahsilat – Ziraat Bankası"));
    const int faturaNo = e.at(QStringLiteral("IDNO"), fatura).toInt();
    const TableView lines = server().table(QStringLiteral("FaturaGetir"), {1, faturaNo});
    ASSERT_EQ(lines.rows(), 2);
    EXPECT_EQ(lines.at(QStringLiteral("BARKOD"), 0).toString(), QStringLiteral("FB-100000"));
    EXPECT_DOUBLE_EQ(lines.at(QStringLiteral("STOKHAR_TLBIRIMFIYATI"), 0).toDouble(), 1271.07);
    EXPECT_EQ(lines.at(QStringLiteral("SATIRACIKLMASI"), 1).toString(), QStringLiteral("Kargo payı dahil"));
    // The invoice's VAT-inclusive total equals the movement's debit of 3963.15, which is why the
    // import printed no warning.
    EXPECT_DOUBLE_EQ(
        server().table(QStringLiteral("FaturaAltGetir"), {faturaNo}).at(QStringLiteral("KDVDAHIL"), 0).toDouble(),
        3963.15);
    const TableView t = server().table(QStringLiteral("Tahsilat"), {e.at(QStringLiteral("IDNO"), tahsilat)});
    ASSERT_EQ(t.rows(), 2);
    EXPECT_DOUBLE_EQ(t.at(QStringLiteral("Tutar"), 0).toDouble(), 1000);
    EXPECT_EQ(t.at(QStringLiteral("Açıklama"), 0).toString(), QStringLiteral("Havale – Ziraat Bankası Şişli şubesi"));

    // The month's file again changes nothing; a document's lines are replaced as a whole.
    EXPECT_EQ(import("movements", sample("movements")).out,
              QStringLiteral("movements: 0 new, 0 changed, 3 unchanged\n"));
    // One line of quantity 1 at 100 with 20 VAT comes to 1 × 100 × 1.20 = 120.00. That differs
    // from the movement's 3963.15, which gives a warning on stderr but still exit code 0. The
    // invoice's two lines are replaced by this single one.
    const Ran fewer = importText("invoice-lines", "EVRAK;BARKOD;MIKTAR;BIRIMFIYAT;KDV\nORV009001;FB-100000;1;100;20\n");
    ASSERT_EQ(fewer.code, 0) << fewer.err.toStdString();
    EXPECT_EQ(fewer.out, QStringLiteral("invoice-lines: 0 new, 1 changed, 0 unchanged\n"));
    EXPECT_TRUE(fewer.err.contains(QStringLiteral("warning: invoice ORV009001: its lines come to 120.00, its movement "
                                                  "to 3963.15")))
        << fewer.err.toStdString();
    EXPECT_EQ(server().table(QStringLiteral("FaturaGetir"), {1, faturaNo}).rows(), 1);
    // Re-importing the sample brings back both lines, again replacing the document's lines as a
    // whole.
    ASSERT_EQ(import("invoice-lines", sample("invoice-lines")).code, 0);
    EXPECT_EQ(server().table(QStringLiteral("FaturaGetir"), {1, faturaNo}).rows(), 2);
}

// A bad line names its line and field, and nothing of its file is applied.
TEST_P(Exchange, BadBookLinesApplyNothing)
{
    const struct {
        const char *kind, *csv, *error;
    } cases[] = {
        {"order-states", "IDNO;DURUM\n2;3\n999999;2\n", "line 3, field IDNO: no order 999999"},
        {"order-states", "IDNO;DURUM\n2;3\n3;7\n", "line 3, field DURUM: 7 is not an order state"},
        {"order-states", "DURUM\n2\n", "line 1, field IDNO: the column is missing"},
        {"deliveries", "STOKHAR_NO;TESLIMEDILEN\n6;1\n7;99\n", "line 3, field TESLIMEDILEN: 99.00 is more than"},
        {"deliveries", "STOKHAR_NO;TESLIMEDILEN;IPTAL\n6;1\n", "line 2: 2 fields, the header has 3"},
        {"deliveries", "STOKHAR_NO;IPTAL\n6;-1\n", "line 2, field IPTAL: must not be negative"},
        {"deliveries", "STOKHAR_NO;TESLIMEDILEN\n999999;1\n", "line 2, field STOKHAR_NO: no order line"},
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH\nBAD1;120.01.001;Devir;01.12.2026\nBAD2;999.99;Devir;01.12.2026\n",
         "line 3, field CARIKOD: no customer 999.99"},
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH\nBAD1;120.01.001;Devir;31.02.2026\n", "line 2, field TARIH"},
        {"movements", "EVRAK;CARIKOD;TURADI\nBAD1;120.01.001;Devir\n",
         "line 2, field TARIH: a movement needs its date"},
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH;BORC\nBAD1;120.01.001;Devir;01.12.2026;12,3x\n",
         "line 2, field BORC"},
        {"movements", "EVRAK;CARIKOD;TURADI;TARIH;SATICINO\nBAD1;120.01.001;Devir;01.12.2026;77\n",
         "line 2, field SATICINO: no salesperson 77"},
        {"invoice-lines", "EVRAK;BARKOD;MIKTAR;BIRIMFIYAT\nYOK-1;FB-100000;1;10\n", "line 2, field EVRAK: no movement"},
        {"invoice-lines", "EVRAK;BARKOD;MIKTAR;BIRIMFIYAT\nORV001001;YOK-KOD;1;10\n", "line 2, field BARKOD: no item"},
        {"invoice-lines", "EVRAK;BARKOD;MIKTAR\nORV001001;FB-100000;1\n", "line 1, field BIRIMFIYAT"},
        {"collection-lines", "EVRAK;TARIH;TUTAR;RENK\nTH0020;01.12.2026;5;x\n", "line 1, field RENK: not a column"},
        {"collection-lines", "EVRAK;TARIH;TUTAR\nTH0020;;5\n", "line 2, field TARIH: it is empty"},
    };
    // Snapshots of three views are taken before the bad imports. Comparing their JSON afterwards
    // shows that no case changed anything, not even the valid lines that came before a bad one.
    const TableView ordersBefore = server().table(QStringLiteral("OncekiSiparisler"), {1});
    const TableView balancesBefore = server().table(QStringLiteral("BakiyelerVer2"), {1});
    const TableView statementBefore = server().table(QStringLiteral("CariEkstreVer"), {1});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.csv);
        const Ran r = importText(c.kind, QByteArray(c.csv));
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << r.err.toStdString();
    }
    EXPECT_EQ(server().table(QStringLiteral("OncekiSiparisler"), {1}).json, ordersBefore.json);
    EXPECT_EQ(server().table(QStringLiteral("BakiyelerVer2"), {1}).json, balancesBefore.json);
    EXPECT_EQ(server().table(QStringLiteral("CariEkstreVer"), {1}).json, statementBefore.json);
}

// Order states take one rule from every source: never back (only an
// administrator in the back office may), never undone by a file written before
// the order's last change; every change is in the audit log with its source.
TEST_P(Exchange, OrderStatesNeverGoBackAndOlderFilesAreSkipped)
{
    const int idno = sendOrder();
    const QString id = QString::number(idno);
    // State 3, shown in the log as Görüldü, follows the order's initial Alındı, and the seller's
    // note goes from empty to "Depoda". That counts as one change.
    const Ran forward = importText("order-states", ("IDNO;DURUM;SATICINOTU\n" + id + ";3;Depoda\n").toUtf8());
    ASSERT_EQ(forward.code, 0) << forward.err.toStdString();
    EXPECT_EQ(forward.out, QStringLiteral("order-states: 0 new, 1 changed, 0 unchanged\n"));
    // importText has already incremented files_, so this rebuilds the path of the file just
    // imported. The audit row names that path as its source after "import command: ".
    const QString first = dir_.filePath(QStringLiteral("in%1.csv").arg(files_));
    EXPECT_EQ(stateLog(server().databaseUrl, idno),
              QStringList{QStringLiteral("import command: %1|Sipariş %2: Alındı → Görüldü; satıcı notu: \"\" → "
                                         "\"Depoda\"")
                              .arg(first, id)});

    // A file written before that change: skipped, though it moves forward.
    const QString old = dir_.filePath(QStringLiteral("old.csv"));
    writeAll(old, ("IDNO;DURUM;SATICINOTU\n" + id + ";5;Eski dosya\n").toUtf8());
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    const Ran stale = import("order-states", old);
    EXPECT_EQ(stale.code, 0) << stale.err.toStdString();
    // State 5 would be a forward move, but the file predates the order's last change, so its line
    // is skipped. The warning names the earlier source and its time, and the state stays Görüldü.
    EXPECT_EQ(stale.out, QStringLiteral("order-states: 0 new, 0 changed, 0 unchanged, 1 skipped\n"));
    EXPECT_TRUE(stale.err.contains(QStringLiteral("warning: line 2: order %1 was changed by import command: %2 at ")
                                       .arg(id, first)))
        << stale.err.toStdString();
    EXPECT_EQ(stateOf(server(), idno), QStringLiteral("Görüldü"));

    // Backwards from any source is skipped, Sevk Edildi → Alındı too.
    const struct {
        const char *line;
        const char *out, *warning, *state;
    } cases[] = {
        {";2;Geri", "0 changed, 0 unchanged, 1 skipped", "is Görüldü; Onaylandı would move it back", "Görüldü"},
        {";6;Kargoda", "1 changed, 0 unchanged", nullptr, "Sevk Edildi"},
        {";1;", "0 changed, 0 unchanged, 1 skipped", "is Sevk Edildi; Alındı would move it back", "Sevk Edildi"},
        {";6;Kargoda", "0 changed, 1 unchanged", nullptr, "Sevk Edildi"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const Ran r = importText("order-states", ("IDNO;DURUM;SATICINOTU\n" + id + QLatin1String(c.line) + u'\n').toUtf8());
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("order-states: 0 new, %1\n").arg(QLatin1String(c.out)));
        if (c.warning)
            EXPECT_TRUE(r.err.contains(QStringLiteral("warning: line 2: order %1 %2, line skipped")
                                           .arg(id, QString::fromUtf8(c.warning))))
                << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(stateOf(server(), idno), QString::fromUtf8(c.state));
    }
    // Only the first forward import and the move to 6 are logged. Skipped and unchanged lines add
    // no audit rows.
    EXPECT_EQ(stateLog(server().databaseUrl, idno).size(), 2);  // the two changes, nothing skipped
}

TEST_P(Exchange, WithApprovalOnAnOrderWaitsInAlindiUntilApproved)
{
    drain();
    // With the onay_gerekli setting on, a new order stays in Alındı and a plain export leaves it
    // out. The Ayar object sets the setting back to "0" when the test ends.
    const Ayar onay(server().databaseUrl, "onay_gerekli");
    const int held = sendOrder();
    const Ran none = exportTo(QStringLiteral("held.csv"));
    ASSERT_EQ(none.code, 0) << none.err.toStdString();
    EXPECT_TRUE(none.out.startsWith(QStringLiteral("no orders to export"))) << none.out.toStdString();
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("held.csv"))));
    // Named again, it goes out whatever its state.
    const Ran again = exportTo(QStringLiteral("again.csv"), {QStringLiteral("--again"), QString::number(held)});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    {
        SunucuVeritabani db(server().databaseUrl);
        // The --again run above marked the order. This clears its aktarildi column directly, so
        // the plain export below depends only on the approval.
        db.calistir(QStringLiteral("UPDATE siparis SET aktarildi = NULL WHERE idno = ?"), {held});
    }

    // Moving the order to state 2 is what lets the plain export pick it up. approved.csv then
    // holds just that order.
    const Ran approve =
        importText("order-states", QStringLiteral("IDNO;DURUM;SATICINOTU\n%1;2;\n").arg(held).toUtf8());
    ASSERT_EQ(approve.code, 0) << approve.err.toStdString();
    const Ran out = exportTo(QStringLiteral("approved.csv"));
    ASSERT_EQ(out.code, 0) << out.err.toStdString();
    EXPECT_EQ(orderNumbers(readAll(dir_.filePath(QStringLiteral("approved.csv")))), QList<int>{held});
}

// The dealer's mail about a state: one per order while it waits its minute,
// the last state in it; a new one once the first was tried.
TEST_P(Exchange, AStateChangeQueuesOneDealerMailWithTheLastState)
{
    const int idno = sendOrder();
    const QString id = QString::number(idno);
    SunucuVeritabani db(server().databaseUrl);
    // Gives the dealer with carino 1 a mail address. Without one, a queued mail is dropped, as the
    // end of the test shows.
    db.calistir(QStringLiteral("UPDATE cari SET email = 'bayi@ornek.com.tr' WHERE carino = 1"));
    // Reads the queued DURUM mails for the order as "alici|baslik|konu|html". Each row's
    // sonraki_deneme must lie more than 30 s ahead. The check compares strings, which works
    // because the yyyy-MM-dd hh:mm:ss.zzz format sorts like time.
    auto mails = [&] {
        QStringList v;
        QSqlQuery q = db.calistir(QStringLiteral("SELECT alici, baslik, konu, html, sonraki_deneme FROM giden_posta "
                                                 "WHERE tur = 'DURUM' AND siparis = ? ORDER BY sirano"),
                                  {idno});
        while (q.next()) {
            EXPECT_GT(q.value(4).toString(), QDateTime::currentDateTime().addSecs(30).toString(
                                                 QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
                << "held about a minute";
            v << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString() + u'|'
                     + q.value(3).toString();
        }
        return v;
    };
    // Imports one order-state line for the order. The ASSERT inside the lambda ends only the
    // lambda, not the test.
    auto state = [&](const char *line) {
        const Ran r =
            importText("order-states", ("IDNO;DURUM;SATICINOTU\n" + id + QString::fromUtf8(line) + u'\n').toUtf8());
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    };

    // The bayi_posta setting is not on yet, so this state change queues no mail.
    state(";2;");
    EXPECT_TRUE(mails().isEmpty()) << "the switch is off";
    {
        const Ayar posta(server().databaseUrl, "bayi_posta");
        // Two changes made while the first mail still waits are merged into one mail. It carries
        // the last state, Hazırlandı, and no mention of Görüldü.
        state(";3;Depoda");
        state(";5;<b>Kargoya</b> hazır");
        const QStringList one = mails();
        ASSERT_EQ(one.size(), 1) << one.join(u'\n').toStdString();
        EXPECT_TRUE(one[0].startsWith(QStringLiteral("bayi@ornek.com.tr|Sipariş %1: Hazırlandı|").arg(id)));
        EXPECT_TRUE(one[0].contains(QStringLiteral("%1 numaralı, %2 tarihli siparişinizin durumu: Hazırlandı.")
                                        .arg(id, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))));
        // The seller's note appears raw in the text columns and HTML-escaped in the html column.
        // That is why both forms are looked for in the joined row.
        EXPECT_TRUE(one[0].contains(QStringLiteral("Satıcı notu: <b>Kargoya</b> hazır"))) << one[0].toStdString();
        EXPECT_TRUE(one[0].contains(QStringLiteral("Satıcı notu: &lt;b&gt;Kargoya&lt;/b&gt; hazır</p>")));
        EXPECT_FALSE(one[0].contains(QStringLiteral("Görüldü")));

        // Setting deneme to 1 makes the queued mail count as already tried. The next change then
        // queues a second mail instead of updating that one.
        db.calistir(QStringLiteral("UPDATE giden_posta SET deneme = 1 WHERE siparis = ?"), {idno});  // being sent
        state(";6;");
        EXPECT_EQ(mails().size(), 2);

        // With the address emptied, the next change (same state, new note) drops the newer untried
        // mail. Only the tried one is left, and the audit log gets one row about the missing
        // address.
        db.calistir(QStringLiteral("UPDATE cari SET email = '' WHERE carino = 1"));
        state(";6;Teslim edildi");
        EXPECT_EQ(mails().size(), 1) << "the newer one, not yet tried, is dropped: no address for the last state";
        QSqlQuery k = db.calistir(QStringLiteral("SELECT COUNT(*) FROM kayit WHERE islem = 'Bayi postası' AND ayrinti "
                                                 "LIKE ?"),
                                  {QStringLiteral("Sipariş %1:%geçerli posta adresi yok%").arg(id)});
        ASSERT_TRUE(k.next());
        EXPECT_EQ(k.value(0).toInt(), 1);
    }
}

// Runs every Exchange test once on SQLite and once on PostgreSQL, with backendName naming each
// instance.
INSTANTIATE_TEST_SUITE_P(Backends, Exchange, ::testing::Values("sqlite", "postgresql"), backendName);

// A serving server with an exchange folder: its own store, so that the
// background export does not race the suites above.
class ExchangeFolder : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        // PostgreSQL runs need ORVEL_PG_URL; without it they are skipped instead of failing.
        if (GetParam() == "postgresql" && qEnvironmentVariableIsEmpty("ORVEL_PG_URL"))
            GTEST_SKIP() << "ORVEL_PG_URL is not set";
        ::umask(022);  // the server's, as a service usually has it
        // --exchange-max-mb 1 sets the size limit that the oversize check later reports as 1048576
        // bytes.
        server_.serveOptions << QStringLiteral("--exchange-dir") << dir_.path() << QStringLiteral("--exchange-max-mb")
                             << QStringLiteral("1");
        std::string why;
        ASSERT_TRUE(server_.start(GetParam(), 300, why)) << why;
        // Start-up counts as done only once the server has logged that it is watching the folder.
        ASSERT_TRUE(logged(QStringLiteral("exchange: watching")));
    }
    // True once the server's log has said `text` (within `seconds`).
    bool logged(const QString &text, int seconds = 30)
    {
        // output() hands each part of the server's output once, so new text is appended to log_
        // and kept there. A message seen in one call can still be found in a later one.
        return waitFor(
            [&] {
                log_ += server_.output();
                return log_.contains(text);
            },
            seconds);
    }
    // Drops several files at once: written under .part names, then renamed in
    // the order given.
    void dropAll(const std::vector<std::pair<QString, QByteArray>> &files)
    {
        // Every file is written under its .part name first, and only then are the files renamed,
        // in the order given. Within one round the server can find all of them in place, whatever
        // their names.
        for (const auto &[name, bytes] : files)
            writeAll(path(QStringLiteral("in/") + name + QStringLiteral(".part")), bytes);
        for (const auto &[name, bytes] : files)
            ASSERT_TRUE(QFile::rename(path(QStringLiteral("in/") + name + QStringLiteral(".part")),
                                      path(QStringLiteral("in/") + name)));
    }
    QString log_;
    QString path(const QString &name) const { return dir_.filePath(name); }
    QStringList files(const char *folder) const
    {
        // QDir::System makes FIFOs show up in the listing, and the names come back sorted, so
        // lists can be compared exactly.
        return QDir(path(QLatin1String(folder))).entryList(QDir::Files | QDir::System, QDir::Name);  // pipes too
    }
    // Drops a file into in/ the way an ERP should: written under a .part name, then renamed.
    void drop(const QString &name, const QByteArray &bytes)
    {
        writeAll(path(QStringLiteral("in/") + name + QStringLiteral(".part")), bytes);
        ASSERT_TRUE(QFile::rename(path(QStringLiteral("in/") + name + QStringLiteral(".part")),
                                  path(QStringLiteral("in/") + name)));
    }
    QTemporaryDir dir_;
    ServerProcess server_;
};

TEST_P(ExchangeFolder, AppliesDroppedFilesAndWritesNewOrders)
{
    // The demo's orders go out first.
    ASSERT_TRUE(waitFor([&] { return !files("out").isEmpty(); }, 30));
    const QStringList backlog = files("out");

    // A file still being written under its temporary name is left alone.
    writeAll(path(QStringLiteral("in/movements-yarim.csv.part")), "EVRAK;CARIKOD;TURADI;TA");

    drop(QStringLiteral("movements-2026-12.csv"), readAll(sample("movements")));
    // One good line and one bad: nothing applied, the file aside with its reason.
    drop(QStringLiteral("deliveries-2026-12-b.csv"), "STOKHAR_NO;TESLIMEDILEN\n4;1\n5;999\n");
    // "suppliers.csv" does not start with a known import kind, so it is refused without being read
    // as a book.
    drop(QStringLiteral("suppliers.csv"), "KOD\nX\n");
    // A failed file's reason is written beside it just after the move.
    ASSERT_TRUE(waitFor([&] { return files("in").size() == 1 && files("failed").size() == 4; }, 30))
        << files("in").join(u' ').toStdString() << " / " << files("failed").join(u' ').toStdString();
    EXPECT_EQ(files("in"), QStringList{QStringLiteral("movements-yarim.csv.part")});
    EXPECT_EQ(files("done"), QStringList{QStringLiteral("movements-2026-12.csv")});
    EXPECT_EQ(files("failed"),
              (QStringList{QStringLiteral("deliveries-2026-12-b.csv"), QStringLiteral("deliveries-2026-12-b.csv.err"),
                           QStringLiteral("suppliers.csv"), QStringLiteral("suppliers.csv.err")}));
    EXPECT_TRUE(
        readAll(path(QStringLiteral("failed/deliveries-2026-12-b.csv.err"))).contains("line 3, field TESLIMEDILEN"));
    EXPECT_TRUE(
        readAll(path(QStringLiteral("failed/suppliers.csv.err"))).contains("does not start with an import kind"));

    const TableView e = server_.table(QStringLiteral("CariEkstreVer"), {1});
    EXPECT_GE(e.rowWhere(QStringLiteral("EVRAK"), QStringLiteral("TH9001")), 0);
    const TableView b = server_.table(QStringLiteral("BakiyelerVer2"), {1});
    const int line4 = b.rowWhere(QStringLiteral("STOKHAR_NO"), 4);
    ASSERT_GE(line4, 0);
    EXPECT_DOUBLE_EQ(b.at(QStringLiteral("KALAN"), line4).toDouble(),
                     4);  // the good line of the failed file: not applied

    // A new order comes out within seconds (the folder is looked at every second).
    const QJsonObject s = server_.session();
    server_.call(QStringLiteral("SepetHepsiniSil"), {s});
    ASSERT_EQ(server_.call(QStringLiteral("SepetEkle2"), {s, 1, 12, "", "", 1.0, 20.0, 100.0, 0.0, 1, 0, 0.0, 0.0, 0.0})
                  .result()
                  .at(0)
                  .toInt(),
              1);
    ASSERT_TRUE(server_.call(QStringLiteral("SiparisKaydet"), {s, 1, 1, 1, "", 1, 1}).result().at(0).toBool());
    const int idno = server_.table(QStringLiteral("OncekiSiparisler"), {1}).at(QStringLiteral("IDNO"), 0).toInt();
    // The new order's file is the one entry of out/ that was not in the backlog.
    ASSERT_TRUE(waitFor([&] { return files("out").size() == backlog.size() + 1; }, 30));
    QString fresh;
    for (const QString &f : files("out"))
        if (!backlog.contains(f))
            fresh = f;
    EXPECT_EQ(orderNumbers(readAll(path(QStringLiteral("out/") + fresh))), QList<int>{idno});

    // The log says what each file did; the export's line follows its file.
    const QString exported = QStringLiteral("exchange: out/%1: 1 orders, 1 lines").arg(fresh);
    QString log;  // output() hands each part of the server's output once
    // Until here only SetUp has drained output() into log_. This local log therefore still
    // receives the earlier lines about each dropped file.
    waitFor(
        [&] {
            log += server_.output();
            return log.contains(exported);
        },
        10);
    EXPECT_TRUE(
        log.contains(QStringLiteral("exchange: movements-2026-12.csv: movements: 3 new, 0 changed, 0 unchanged")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("exchange: deliveries-2026-12-b.csv: failed, nothing applied: line 3")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(exported)) << log.toStdString();
}

// Salespeople, customers, movements and their lines dropped at once, named so
// that name order would apply them backwards: each kind waits for the one it names.
TEST_P(ExchangeFolder, DependentKindsOfOneDropApplyInDependencyOrder)
{
    // The names are listed in reverse dependency order, and name order would also apply collection
    // lines first. The server must still apply salespeople, then customers, then movements, then
    // their lines.
    dropAll({
        {QStringLiteral("collection-lines-2027-01.csv"), "EVRAK;TARIH;TUTAR\nTHX1;05.01.2027;100\n"},
        {QStringLiteral("invoice-lines_2027-01.csv"), "EVRAK;BARKOD;MIKTAR;BIRIMFIYAT;KDV\nFTX1;FB-100000;1;100;20\n"},
        {QStringLiteral("movements-2027-01.csv"),
         "EVRAK;CARIKOD;TARIH;TURADI;BORC;ALACAK;SATICINO\nFTX1;120.99.001;02.01.2027;Satış Faturası;120;0;77\n"
         "THX1;120.99.001;05.01.2027;Tahsilat;0;100;77\n"},
        {QStringLiteral("customers-2027-01.csv"), "CARIKOD;CARIADI;SATICINO\n120.99.001;Yeni Bayi Ltd.;77\n"},
        {QStringLiteral("salespeople-2027-01.csv"), "SATICINO;ADI\n77;Yeni Satıcı\n"},
    });
    // All five must reach done/ with nothing in failed/. A file applied before what it names would
    // fail or wait instead.
    ASSERT_TRUE(waitFor([&] { return files("done").size() == 5; }, 30))
        << files("in").join(u' ').toStdString() << " / " << files("failed").join(u' ').toStdString();
    EXPECT_TRUE(files("failed").isEmpty());
    for (const char *line : {"salespeople-2027-01.csv: salespeople: 1 new", "customers-2027-01.csv: customers: 1 new",
                             "movements-2027-01.csv: movements: 2 new", "invoice-lines_2027-01.csv: invoice-lines: 1 new",
                             "collection-lines-2027-01.csv: collection-lines: 1 new"})
        EXPECT_TRUE(logged(QString::fromUtf8(line))) << line << "\n" << log_.toStdString();
    // No file had to be held back, so the dependency order alone made the drop apply in one pass.
    EXPECT_FALSE(log_.contains(QStringLiteral("waits for"))) << log_.toStdString();
    // In the order of the kinds, whatever the names.
    EXPECT_LT(log_.indexOf(QStringLiteral("customers-2027-01.csv:")), log_.indexOf(QStringLiteral("movements-2027-01.csv:")));
    EXPECT_LT(log_.indexOf(QStringLiteral("movements-2027-01.csv:")), log_.indexOf(QStringLiteral("invoice-lines_2027-01.csv:")));
}

// A file naming records of a file still to come waits in in/ and applies once
// they have, rather than going to failed/.
TEST_P(ExchangeFolder, AFileWaitsForTheRecordsItNames)
{
    drop(QStringLiteral("movements-late.csv"),
         "EVRAK;CARIKOD;TARIH;TURADI;BORC;ALACAK\nTHY1;120.99.002;05.01.2027;Tahsilat;0;50\n");
    // The movement names a customer no file has brought yet. The file is held in in/ with a
    // message giving the limit of 300 rounds and the reason.
    ASSERT_TRUE(logged(QStringLiteral("movements-late.csv: waits for what it names (up to 300 rounds): line 2, field "
                                      "CARIKOD: no customer 120.99.002")))
        << log_.toStdString();
    // 2.5 s spans several of the folder's one-second rounds. The file must still be waiting in in/
    // and must not have moved to failed/.
    QThread::msleep(2500);
    EXPECT_EQ(files("in"), QStringList{QStringLiteral("movements-late.csv")});
    EXPECT_TRUE(files("failed").isEmpty());
    // Once the customer arrives, both files go to done/, and the hold message was logged only once
    // across all those rounds.
    drop(QStringLiteral("customers-late.csv"), "CARIKOD;CARIADI\n120.99.002;Geç Gelen Bayi\n");
    ASSERT_TRUE(waitFor([&] { return files("done").size() == 2; }, 30)) << files("in").join(u' ').toStdString();
    EXPECT_TRUE(logged(QStringLiteral("movements-late.csv: movements: 1 new")));
    EXPECT_EQ(log_.count(QStringLiteral("movements-late.csv: waits for")), 1) << "said once, not every round";
}

// A writer that pauses between lines holds its file open: nothing of it is
// applied until it is closed, and then all of it.
TEST_P(ExchangeFolder, AFileStillBeingWrittenWaitsForItsLastLine)
{
    // The file is written straight under its final name, without a .part step, and kept open while
    // the test pauses between lines.
    QFile f(path(QStringLiteral("in/movements-slow.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("EVRAK;CARIKOD;TARIH;TURADI;BORC;ALACAK\nTHS1;120.01.001;05.01.2027;Tahsilat;0;10\n");
    ASSERT_TRUE(f.flush());
    // After 3.5 s the flushed first line is on disk, but the file is still open. Nothing may have
    // been applied.
    QThread::msleep(3500);
    EXPECT_TRUE(files("done").isEmpty());
    f.write("THS2;120.01.001;06.01.2027;Tahsilat;0;20\n");
    f.close();
    // After close, both lines are applied together as two new movements. On failure, the message
    // also appends the server's output to log_.
    ASSERT_TRUE(waitFor([&] { return files("done") == QStringList{QStringLiteral("movements-slow.csv")}; }, 30))
        << files("in").join(u' ').toStdString() << " / " << files("failed").join(u' ').toStdString() << "\n"
        << (log_ += server_.output()).toStdString();
    EXPECT_TRUE(logged(QStringLiteral("movements-slow.csv: movements: 2 new, 0 changed, 0 unchanged")))
        << log_.toStdString();
    const TableView e = server_.table(QStringLiteral("CariEkstreVer"), {1});
    EXPECT_GE(e.rowWhere(QStringLiteral("EVRAK"), QStringLiteral("THS2")), 0);
}

// Only regular files are read, never through a link, and up to the size
// limit; what goes to failed/ never repeats more than a short, escaped excerpt.
TEST_P(ExchangeFolder, RefusesLinksPipesLargeFilesAndQuotesLittle)
{
    // The text file lies outside in/. Only a symbolic link to it is placed in in/, so its content
    // must never be read or quoted.
    writeAll(path(QStringLiteral("secret.txt")), "GIZLI-PAROLA-123\n");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("secret.txt")), path(QStringLiteral("in/movements-link.csv"))));
    // A FIFO under a book's name must be refused as not a regular file, without being opened for
    // reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("in/movements-fifo.csv"))).constData(), 0600), 0);
    QByteArray big = "EVRAK;CARIKOD;TARIH;TURADI;BORC\n";
    // Lines are added until the file is larger than 1 << 20 = 1048576 bytes, which is just over
    // the 1 MB limit set in SetUp.
    while (big.size() <= (1 << 20))
        big += "B1;120.01.001;05.01.2027;Tahsilat;0\n";
    drop(QStringLiteral("movements-big.csv"), big);
    // The BORC field holds an escape byte followed by 5000 'A's. The reason must show it escaped
    // and cut short.
    drop(QStringLiteral("movements-long.csv"),
         "EVRAK;CARIKOD;TARIH;TURADI;BORC\nL1;120.01.001;05.01.2027;Tahsilat;\x1b[31m" + QByteArray(5000, 'A') + "\n");
    // Each file with its reason beside it (written under a temporary name first).
    ASSERT_TRUE(waitFor(
        [&] {
            const QStringList f = files("failed");
            // Four refused files plus their four .err reasons give eight entries, four of them
            // ending in .err.
            return f.size() == 8 && f.filter(QRegularExpression(QStringLiteral("\\.err$"))).size() == 4;
        },
        30))
        << files("failed").join(u' ').toStdString();
    const struct {
        const char *file, *reason;
    } cases[] = {
        {"movements-link.csv", "a symbolic link, not a file"},
        {"movements-fifo.csv", "not a regular file"},
        {"movements-big.csv", "more than the limit of 1048576 (--exchange-max-mb)"},
        {"movements-long.csv", "line 2, field BORC: '\\x1b[31mAAA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString err = path(QStringLiteral("failed/%1.err").arg(QLatin1String(c.file)));
        const QByteArray reason = readAll(err);
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
        // Under 400 bytes per reason means at most a short excerpt of the 5000-byte field is kept.
        EXPECT_LT(reason.size(), 400);
        EXPECT_TRUE(QFileInfo(err).permissions() & QFile::ReadOther) << "0644 under the umask 022";
    }
    // The symbolic link itself is moved to failed/ and stays a link; its target is left where it
    // was.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("failed/movements-link.csv"))).isSymLink()) << "the link moved, not its target";
    EXPECT_TRUE(logged(QStringLiteral("movements-long.csv: failed, nothing applied")));
    EXPECT_FALSE(log_.contains(QStringLiteral("GIZLI"))) << log_.toStdString();
    // A run of 400 'A's in the log would mean the long field was copied whole.
    EXPECT_FALSE(log_.contains(QString(400, u'A'))) << "a short excerpt";
}

// A file that applies but cannot leave in/ is not applied again every round,
// and stops neither the export of new orders nor itself once done/ is back.
TEST_P(ExchangeFolder, AStuckFileStopsNothingElse)
{
    ASSERT_TRUE(waitFor([&] { return !files("out").isEmpty(); }, 30));  // the demo's orders
    const int before = files("out").size();
    // done/ is replaced by a regular file, so a file that applies cannot be moved there.
    ASSERT_TRUE(QDir(path(QStringLiteral("done"))).removeRecursively());
    writeAll(path(QStringLiteral("done")), "not a folder");
    drop(QStringLiteral("movements-stuck.csv"),
         "EVRAK;CARIKOD;TARIH;TURADI;BORC;ALACAK\nTHT1;120.01.001;05.01.2027;Tahsilat;0;10\n");
    // The stuck file is applied once and reported as left in in/.
    ASSERT_TRUE(logged(QStringLiteral("movements-stuck.csv: applied, but left in in/"))) << log_.toStdString();

    const QJsonObject s = server_.session();
    server_.call(QStringLiteral("SepetHepsiniSil"), {s});
    server_.call(QStringLiteral("SepetEkle2"), {s, 1, 12, "", "", 1.0, 20.0, 100.0, 0.0, 1, 0, 0.0, 0.0, 0.0});
    ASSERT_TRUE(server_.call(QStringLiteral("SiparisKaydet"), {s, 1, 1, 1, "", 1, 1}).result().at(0).toBool());
    // Exports of new orders still go on while the file is stuck, and every file in out/ is
    // readable by others.
    ASSERT_TRUE(waitFor([&] { return files("out").size() == before + 1; }, 30)) << "the export goes on";
    for (const QString &f : files("out"))
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("out/") + f)).permissions() & QFile::ReadOther) << f.toStdString();
    // After two more one-second rounds the stuck file has still been applied only once.
    QThread::msleep(2000);
    log_ += server_.output();
    EXPECT_EQ(log_.count(QStringLiteral("movements-stuck.csv: movements:")), 1) << log_.toStdString();

    // With done/ back as a folder, the stuck file is moved there without being applied a second
    // time.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("done"))));
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("done"))));
    ASSERT_TRUE(waitFor([&] { return files("done") == QStringList{QStringLiteral("movements-stuck.csv")}; }, 30));
    log_ += server_.output();
    EXPECT_EQ(log_.count(QStringLiteral("movements-stuck.csv: movements:")), 1) << "moved, not applied again";
}

// A dropped file is named in the audit log, and its time decides: one written
// before the order's last change is skipped, with the reason in the log.
TEST_P(ExchangeFolder, OrderStateFilesAreNamedAndAFileOlderThanTheLastChangeIsSkipped)
{
    // Order 2 is taken as a demo order in Onaylandı, so moving it to state 3 (Görüldü) is a
    // forward change.
    const int idno = 2;  // a demo order in Onaylandı
    // drop() writes into in/, which the server creates, so the test waits for it to exist.
    ASSERT_TRUE(waitFor([&] { return QDir(path(QStringLiteral("in"))).exists(); }, 30));  // the folder is set up
    drop(QStringLiteral("order-states-a.csv"), "IDNO;DURUM\n2;3\n");
    ASSERT_TRUE(waitFor([&] { return files("done").size() == 1; }, 30)) << files("failed").join(u' ').toStdString();
    // For a dropped file, the audit row's source is its path under in/ rather than "import
    // command".
    EXPECT_EQ(stateLog(server_.databaseUrl, idno),
              QStringList{QStringLiteral("in/order-states-a.csv|Sipariş 2: Onaylandı → Görüldü")});

    // Written an hour ago, dropped now: the change above is newer.
    const QString part = path(QStringLiteral("in/order-states-b.csv.part"));
    // Written as .part and given a modification time an hour back. The rename keeps that time, so
    // the server sees a file older than the change just made.
    writeAll(part, "IDNO;DURUM\n2;4\n");
    {
        QFile f(part);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QFile::rename(part, path(QStringLiteral("in/order-states-b.csv"))));
    QString log;
    ASSERT_TRUE(waitFor(
        [&] {
            log += server_.output();
            return log.contains(QLatin1String("exchange: order-states-b.csv: order-states:"));
        },
        30))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("exchange: order-states-b.csv: warning: line 2: order 2 was changed by "
                                            "in/order-states-a.csv at ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("exchange: order-states-b.csv: order-states: 0 new, 0 changed, "
                                            "0 unchanged, 1 skipped")))
        << log.toStdString();
    // A skipped file still counts as processed and goes to done/. The state stays Görüldü, and no
    // second audit row is added.
    EXPECT_EQ(files("done").size(), 2);
    EXPECT_EQ(stateOf(server_, idno), QStringLiteral("Görüldü"));
    EXPECT_EQ(stateLog(server_.databaseUrl, idno).size(), 1);
}

// What the folder did is in the store for the back office; a failed file,
// fixed in failed/, goes back to in/ and is applied.
TEST_P(ExchangeFolder, DoingsAreRecordedAndAFixedFailedFileIsRetried)
{
    drop(QStringLiteral("deliveries-x.csv"), "STOKHAR_NO;TESLIMEDILEN\n4;999\n");
    ASSERT_TRUE(waitFor([&] { return files("failed").size() == 2; }, 30));
    SunucuVeritabani db(server_.databaseUrl);
    // Reads the aktarim rows for the file as "dosya|tur|sonuc|ayrinti", in sirano order.
    auto rows = [&] {
        QStringList v;
        QSqlQuery q = db.calistir(QStringLiteral("SELECT dosya, tur, sonuc, ayrinti FROM aktarim WHERE dosya LIKE "
                                                 "'deliveries-x%' ORDER BY sirano"));
        while (q.next())
            v << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                     .join(u'|');
        return v;
    };
    // The row is written just after the file is moved, so the test waits for it rather than
    // reading at once.
    ASSERT_TRUE(waitFor([&] { return rows().size() == 1; }, 10));  // recorded just after the move
    EXPECT_TRUE(rows()[0].startsWith(QStringLiteral("deliveries-x.csv|deliveries|basarisiz|line 2, field TESLIMEDILEN")))
        << rows()[0].toStdString();
    // aktarim_klasor holds the watched folder as an absolute path, together with a time (son) that
    // must lie within the last minute.
    const auto klasor = db.satir(QStringLiteral("SELECT klasor, son FROM aktarim_klasor"));
    ASSERT_EQ(klasor.size(), 2u);
    EXPECT_EQ(klasor[0].toString(), QDir(dir_.path()).absolutePath());
    EXPECT_GT(klasor[1].toString(),
              QDateTime::currentDateTime().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    // The first failed file listed for the folder carries as its reason the trimmed text of its
    // .err.
    EXPECT_EQ(orvel::server::basarisizDosyalar(dir_.path()).value(0).neden,
              QString::fromUtf8(readAll(path(QStringLiteral("failed/deliveries-x.csv.err")))).trimmed());

    // Refused: a path, the reason file, a file not there.
    for (const char *bad : {"../in/x.csv", "deliveries-x.csv.err", "yok.csv", ""})
        EXPECT_THROW(orvel::server::yenidenDene(dir_.path(), QString::fromUtf8(bad)), std::runtime_error) << bad;
    // The failed file is rewritten with a valid line. A file of the same name put straight into
    // in/ must then make yenidenDene refuse.
    writeAll(path(QStringLiteral("failed/deliveries-x.csv")), "STOKHAR_NO;TESLIMEDILEN\n4;1\n");
    writeAll(path(QStringLiteral("in/deliveries-x.csv")), "busy");
    EXPECT_THROW(orvel::server::yenidenDene(dir_.path(), QStringLiteral("deliveries-x.csv")), std::runtime_error)
        << "one of that name waits in in/";
    // The "busy" file in in/ is processed as a deliveries book and fails as well, which brings
    // failed/ to four entries.
    ASSERT_TRUE(waitFor([&] { return files("failed").size() == 4; }, 30));  // that one failed too

    // The retry removes the .err and sends the rewritten file back through in/ to done/. That
    // yields a third aktarim row whose result is uygulandi.
    orvel::server::yenidenDene(dir_.path(), QStringLiteral("deliveries-x.csv"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("failed/deliveries-x.csv.err"))));
    ASSERT_TRUE(waitFor([&] { return files("done").contains(QStringLiteral("deliveries-x.csv")); }, 30));
    ASSERT_TRUE(waitFor([&] { return rows().size() == 3; }, 10)) << rows().join(u'\n').toStdString();
    EXPECT_TRUE(rows()[2].startsWith(QStringLiteral("deliveries-x.csv|deliveries|uygulandi|deliveries: ")))
        << rows()[2].toStdString();
}

// Runs every ExchangeFolder test on SQLite and on PostgreSQL; the PostgreSQL runs are skipped in
// SetUp without ORVEL_PG_URL.
INSTANTIATE_TEST_SUITE_P(Backends, ExchangeFolder, ::testing::Values("sqlite", "postgresql"), backendName);
