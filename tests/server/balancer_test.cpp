// Two servers on one PostgreSQL behind HAProxy, with the packaged example
// configuration (its addresses replaced): each server in turn gets SIGTERM and
// is started again while four clients search and order through the balancer.
// No call may fail, and every basket line added is ordered once or still in
// the basket. The cluster is a private one the suite starts and stops.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <csignal>
#include <httplib.h>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "server_fixture.h"
#include "support/haproxy_config.h"
#include "wire/method_catalogue.h"

using namespace orvel::test;

namespace {

QString clusterDir()
{
    // The cluster directory carries this process id, so two runs of the suite at the same time do
    // not share one cluster.
    return QStringLiteral("/tmp/orvel-pg-balancer-%1").arg(getpid());
}

// scripts/pg.sh on the private cluster; its standard output trimmed.
bool pg(const QString &mode, QString *out = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVEL_PG_DIR"), clusterDir());
    p.setProcessEnvironment(env);
    // Runs ORVEL_PG_SCRIPT with ORVEL_PG_DIR pointing at that directory. An empty mode passes no
    // argument at all, which is how SetUpTestSuite gets the cluster's URL.
    p.start(QStringLiteral(ORVEL_PG_SCRIPT), mode.isEmpty() ? QStringList{} : QStringList{mode});
    // A run longer than 120 seconds, or a nonzero exit, counts as a failure and leaves out
    // untouched.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

QString packagedConfig()
{
    return readHaproxyExample(QStringLiteral(ORVEL_HAPROXY_CFG));
}

// The method names the configuration lets the balancer send again.
QStringList retriedMethods(const QString &config)
{
    QStringList names;
    // Captures the alternation at the end of each read_call ACL path pattern, so a pattern ending
    // in (A|B) yields A and B. Every matching ACL line adds its names to the list.
    static const QRegularExpression acl(QStringLiteral(R"(acl read_call path_reg \S*\(%22\)\?\(([A-Za-z0-9|]+)\))"));
    for (auto it = acl.globalMatch(config); it.hasNext();)
        names += it.next().captured(1).split(u'|');
    return names;
}

QJsonArray sepetEkle(const QJsonObject &s, int stokno)
{
    return {s, 1, stokno, "", "", 1.0, 20.0, 10.0, 0.0, 1, 0, 0.0, 0.0, 0.0};
}

class Balancer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without haproxy or a PostgreSQL installation, the suite leaves ORVEL_PG_URL unset and
        // each test skips in SetUp.
        if (haproxyProgram().isEmpty() || QDir(QStringLiteral("/usr/lib/postgresql")).isEmpty())
            return;
        QString url;
        // The script's trimmed output becomes ORVEL_PG_URL, which the servers started by the tests
        // connect to.
        if (pg(QString(), &url))
            qputenv("ORVEL_PG_URL", url.toUtf8());
    }
    static void TearDownTestSuite()
    {
        // This runs even when SetUpTestSuite returned early; the result of pg is ignored here.
        pg(QStringLiteral("stop"));
        QDir(clusterDir()).removeRecursively();
    }
    void SetUp() override
    {
        if (haproxyProgram().isEmpty())
            GTEST_SKIP() << "haproxy is not installed (Debian package haproxy): the rolling upgrade needs it";
        if (QDir(QStringLiteral("/usr/lib/postgresql")).isEmpty())
            GTEST_SKIP() << "PostgreSQL is not installed: the rolling upgrade needs a private cluster";
        // A failed status means there is no cluster, and every server start below would fail for
        // that reason.
        ASSERT_TRUE(pg(QStringLiteral("status"))) << "the private cluster did not start";
    }
};

// The balancer's view of each server: "UP", "DOWN", "UP 1/2", ...
std::map<std::string, std::string> serverStates(int statsPort)
{
    std::map<std::string, std::string> states;
    httplib::Client c("127.0.0.1", statsPort);
    c.set_url_encode(false);  // ";csv" as it is
    const auto r = c.Get("/stats;csv");
    // An unreachable stats page gives an empty map, which allUp treats the same as servers not yet
    // up.
    if (!r)
        return states;
    const QStringList lines = QString::fromStdString(r->body).split(u'\n');
    // The CSV header begins with "# ", so mid(2) drops those two characters before splitting. This
    // makes the field names line up with the data columns.
    const QStringList header = lines.value(0).mid(2).split(u',');
    const qsizetype status = header.indexOf(QStringLiteral("status"));
    for (const QString &line : lines) {
        const QStringList f = line.split(u',');
        // Keeps only the rows of the orvel_servers backend whose server name starts with orvel,
        // which leaves out HAProxy's FRONTEND and BACKEND summary rows.
        if (f.size() > status && f[0] == QLatin1String("orvel_servers") && f[1].startsWith(QLatin1String("orvel")))
            states[f[1].toStdString()] = f[status].toStdString();
    }
    return states;
}

bool allUp(int statsPort, std::size_t count)
{
    // Polls up to 300 times, 100 ms apart (about 30 seconds), until exactly count servers report
    // plain "UP". A transitional state such as "UP 1/2" does not count.
    for (int i = 0; i < 300; ++i) {
        const auto states = serverStates(statsPort);
        if (states.size() == count
            && std::all_of(states.begin(), states.end(), [](const auto &s) { return s.second == "UP"; }))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The demo dealer's orders, and its quantities by stock number, ordered or in the basket.
struct Tally {
    // Set to -1 when the count query returns no row.
    int orders = 0;
    std::map<int, double> quantities;
};

Tally tally(const QString &databaseUrl)
{
    Tally t;
    {
        // The connection gets its own name so it cannot replace a default one. The inner block
        // ends db's lifetime before removeDatabase, which Qt warns about while a QSqlDatabase
        // still refers to the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("balancer-check"));
        const QUrl u(databaseUrl);
        db.setHostName(u.host());
        db.setPort(u.port());
        db.setUserName(u.userName());
        db.setDatabaseName(u.path().mid(1));
        // A failed connection is reported as a test failure, and the tally stays at zero orders
        // with no quantities.
        if (!db.open()) {
            ADD_FAILURE() << db.lastError().text().toStdString();
        } else {
            QSqlQuery rows(db);
            rows.exec(QStringLiteral("SELECT count(*) FROM siparis WHERE carino = 1"));
            t.orders = rows.next() ? rows.value(0).toInt() : -1;
            // UNION ALL keeps every row, so a line that is both ordered and still in the basket
            // adds its quantity twice. The final map comparison then shows the mismatch.
            rows.exec(QStringLiteral("SELECT ss.stokno, ss.miktar FROM siparis_satir ss JOIN siparis s ON s.idno = "
                                     "ss.idno WHERE s.carino = 1 UNION ALL SELECT stokno, miktar FROM sepet WHERE "
                                     "carino = 1"));
            while (rows.next())
                t.quantities[rows.value(0).toInt()] += rows.value(1).toDouble();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("balancer-check"));
    return t;
}

}  // namespace

// What the balancer may send twice are calls that exist and change nothing.
TEST(BalancerConfig, RetriesOnlyCallsThatChangeNothing)
{
    const QStringList retried = retriedMethods(packagedConfig());
    // Fewer than 21 names means the pattern no longer matches the configuration, not that the
    // configuration lists few methods.
    ASSERT_GT(retried.size(), 20) << "the read_call lists were not found";
    for (const QString &name : retried)
        EXPECT_NE(orvel::wire::findMethod(name.toStdString()), nullptr) << name.toStdString();
    // Each of these calls changes stored data, so sending it twice could apply it twice.
    for (const char *write :
         {"SepetEkle2", "SepetGuncelle2", "SepetSatirSil", "SepetHepsiniSil", "SepetSecimGuncelle", "SiparisKaydet",
          "MailGonserCari", "MailGonserCariNormal", "BakiyeDegistir", "BakiyeDuzenle", "BakiyeFiyatDegistir"})
        EXPECT_FALSE(retried.contains(QLatin1String(write))) << write;
}

TEST_F(Balancer, RollingRestartLosesNoCall)
{
    ServerProcess a, b;
    a.serveOptions = b.serveOptions = {QStringLiteral("--quiet"), QStringLiteral("--drain-grace"), QStringLiteral("5")};
    std::string why;
    ASSERT_TRUE(a.start("postgresql", 200, why)) << why;
    b.databaseUrl = a.databaseUrl;  // the same store
    ASSERT_TRUE(b.serve(why)) << why;
    // Ports are pinned only after the first start, so a restarted server listens on the very ports
    // written into the HAProxy configuration below.
    for (ServerProcess *s : {&a, &b})  // each comes back on its port
        s->serveOptions << QStringLiteral("--port") << QString::number(s->rpcPort);

    QTemporaryDir dir;
    const int port = freeLoopbackPort(), statsPort = freeLoopbackPort();
    {
        QFile cfg(dir.filePath(QStringLiteral("haproxy.cfg")));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        // The packaged example configuration is rewritten to the frontend port, the two server
        // ports and the stats port.
        cfg.write(loopbackHaproxyConfig(packagedConfig(), port, {a.rpcPort, b.rpcPort}, statsPort).toUtf8());
    }
    QProcess balancer;
    balancer.setProcessChannelMode(QProcess::MergedChannels);
    // -db keeps haproxy in the foreground as a child of the test. Merged channels put all of its
    // output into the failure message of the next assertion.
    balancer.start(haproxyProgram(),
                   {QStringLiteral("-db"), QStringLiteral("-f"), dir.filePath(QStringLiteral("haproxy.cfg"))});
    ASSERT_TRUE(balancer.waitForStarted(10000));
    ASSERT_TRUE(allUp(statsPort, 2)) << balancer.readAll().toStdString();

    ServerProcess via;  // a client of the balancer
    // via is only a client: with the balancer's port as its rpcPort, every call it makes passes
    // through HAProxy.
    via.rpcPort = port;
    const QJsonObject session = via.session();
    ASSERT_FALSE(session.isEmpty());
    // The basket is emptied through the balancer first, so before.quantities holds only lines
    // already ordered.
    ASSERT_EQ(via.call(QStringLiteral("SepetHepsiniSil"), {session}).status, 200);
    const Tally before = tally(a.databaseUrl);

    std::atomic<bool> stop{false};
    std::atomic<int> calls{0}, failed{0}, orders{0};
    std::mutex mutex;
    std::map<int, double> added;
    std::string lastError;
    // Counts every call and returns whether it got 200. A failure also records the last error
    // under the mutex, because four threads may write it at once.
    const auto note = [&](const char *what, const Answer &r) {
        ++calls;
        if (r.status == 200)
            return true;
        ++failed;
        std::lock_guard lock(mutex);
        lastError = std::string(what) + " " + std::to_string(r.status) + " " + r.error().toStdString();
        return false;
    };
    const auto client = [&](int first) {
        for (int i = 0; !stop; ++i) {
            note("search", via.call(QStringLiteral("StokAraGetirOrvelOto"), {QStringLiteral("fren"), session}));
            // Client c uses stock numbers 1 + 10c to 10 + 10c, so the four clients cover 1..40
            // without overlap.
            const int stokno = first + i % 10;
            // A line enters the expected tally only when its add was answered with 200.
            if (note("add", via.call(QStringLiteral("SepetEkle2"), sepetEkle(session, stokno)))) {
                std::lock_guard lock(mutex);
                added[stokno] += 1;
            }
            // Every fourth round (i = 3, 7, 11, ...) saves the basket as an order. orders counts
            // only saves whose first result is true.
            if (i % 4 == 3) {
                const Answer saved = via.call(QStringLiteral("SiparisKaydet"), {session, 1, 1, 1, "", 1, 1});
                if (note("order", saved) && saved.result().at(0).toBool())
                    ++orders;
            }
        }
    };
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
        clients.emplace_back(client, 1 + 10 * c);

    for (ServerProcess *s : {&a, &b}) {
        SCOPED_TRACE(s == &a ? "first server" : "second server");
        const int callsBefore = calls;
        ::kill(pid_t(s->pid()), SIGTERM);
        EXPECT_TRUE(s->endsCleanly(30000));
        // More than 20 calls during the stop and restart shows that the clients kept working
        // through the balancer.
        EXPECT_GT(calls - callsBefore, 20) << "the clients went on meanwhile";
        ASSERT_TRUE(s->serve(why)) << why;
        EXPECT_TRUE(allUp(statsPort, 2)) << "the balancer takes the restarted server back";
    }
    stop = true;
    for (std::thread &t : clients)
        t.join();
    // The balancer is killed only after all clients have joined, so no call is cut off by its
    // exit.
    balancer.kill();
    balancer.waitForFinished(5000);

    EXPECT_EQ(failed.load(), 0) << "of " << calls.load() << " calls; the last: " << lastError;
    EXPECT_GT(orders.load(), 0);
    const Tally after = tally(a.databaseUrl);
    EXPECT_EQ(after.orders, before.orders + orders) << "an order saved twice or lost";
    // Expected quantities are the earlier ones plus each accepted add. Equal maps mean no added
    // line was lost and none was ordered twice.
    std::map<int, double> expected = before.quantities;
    for (const auto &[stokno, n] : added)
        expected[stokno] += n;
    EXPECT_EQ(after.quantities, expected) << "every line added is ordered once or still in the basket";
}
