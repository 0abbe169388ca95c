// PostgreSQL restarted or down under a running server, and a server started
// before its database. The cluster is a private one that the suite starts,
// restarts and stops itself (scripts/pg.sh with its own ORVEL_PG_DIR).
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include <httplib.h>

#include "server_fixture.h"

using namespace orvel::test;

namespace {

QString clusterDir()
{
    return QStringLiteral("/tmp/orvel-pg-restart-%1").arg(getpid());
}

// scripts/pg.sh on the private cluster; its standard output trimmed.
bool pg(const QString &mode, QString *out = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVEL_PG_DIR"), clusterDir());
    // Below the ephemeral ports, so that no client connection holds it across a restart.
    env.insert(QStringLiteral("ORVEL_PG_PORT"), QString::number(20000 + getpid() % 10000));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVEL_PG_SCRIPT), mode.isEmpty() ? QStringList{} : QStringList{mode});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

bool postgresInstalled()
{
    return !QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}

QJsonArray sepetEkle(const QJsonObject &s, int stokno)
{
    return {s, 1, stokno, "", "", 1.0, 20.0, 10.0, 0.0, 1, 0, 0.0, 0.0, 0.0};
}

class DatabaseRestart : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!postgresInstalled())
            return;
        QString url;
        if (pg(QString(), &url))
            qputenv("ORVEL_PG_URL", url.toUtf8());
        clusterUrl() = url;
    }
    static void TearDownTestSuite()
    {
        if (!postgresInstalled())
            return;
        pg(QStringLiteral("stop"));
        QDir(clusterDir()).removeRecursively();
    }
    static QString &clusterUrl()
    {
        static QString url;
        return url;
    }

    void SetUp() override
    {
        if (!postgresInstalled())
            GTEST_SKIP() << "PostgreSQL is not installed: the restart cases need a private cluster";
        ASSERT_FALSE(clusterUrl().isEmpty()) << "the private cluster did not start";
        ASSERT_TRUE(pg(QString()));  // up, whatever the last case left
        // Quiet: the outage lines must not be lost behind request lines in a full pipe.
        server.serveOptions << QStringLiteral("--store-wait") << QStringLiteral("3") << QStringLiteral("--quiet");
        std::string why;
        ASSERT_TRUE(server.start("postgresql", 200, why)) << why;
        session = server.session();
        server.call(QStringLiteral("SepetHepsiniSil"), {session});
        server.output();
    }
    void TearDown() override
    {
        if (!postgresInstalled())
            return;
        pg(QString());  // the fixture drops its database
    }

    void restart()
    {
        ASSERT_TRUE(pg(QStringLiteral("stop")));
        QString url;
        ASSERT_TRUE(pg(QString(), &url));
        ASSERT_EQ(url, clusterUrl()) << "the restarted cluster moved to another port";
    }
    int search(const QString &text)
    {
        const Answer a = server.call(QStringLiteral("StokAraGetirOrvelOto"), {text, session});
        if (a.status != 200) {
            std::lock_guard lock(errorMutex);
            lastError = QString::number(a.status) + u' ' + a.error();
        }
        return a.status;
    }
    // GET /health on the remote-call port, with no login.
    int health()
    {
        const auto answer = server.client(server.rpcPort)->Get("/health");
        return answer ? answer->status : 0;
    }
    // Searches at once from `n` clients, so that every worker takes some; returns how many failed.
    int failedOfConcurrent(int n)
    {
        std::atomic<int> failed{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < n; ++i)
            clients.emplace_back([&] {
                if (search(QStringLiteral("fren")) != 200)
                    ++failed;
            });
        for (std::thread &t : clients)
            t.join();
        return failed;
    }

    ServerProcess server;
    QJsonObject session;
    std::mutex errorMutex;  // clients of several threads note their failures
    QString lastError;
};

}  // namespace

// Remote calls and the web port's pictures alike wait out a fast restart.
TEST_F(DatabaseRestart, SearchesAndPicturesAcrossAFastRestartAllSucceed)
{
    std::atomic<bool> stop{false};
    std::atomic<int> done{0}, failed{0};
    const std::function<int()> kinds[] = {
        [&] { return search(QStringLiteral("fren")); },
        [&] {
            std::string body;
            const int status = server.web("/resimgoster.ashx?id=1", &body);
            if (status != 200) {
                std::lock_guard lock(errorMutex);
                lastError = QStringLiteral("picture: %1 %2").arg(status).arg(QString::fromStdString(body.substr(0, 200)));
            }
            return status;
        }};
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&, kind = kinds[i % 2]] {
            while (!stop) {
                if (kind() != 200)
                    ++failed;
                ++done;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    restart();
    const int atRestart = done;
    while (done < atRestart + 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    for (std::thread &t : clients)
        t.join();
    EXPECT_EQ(failed.load(), 0) << "of " << done.load() << " calls; " << lastError.toStdString();
    const QString log = server.output();
    EXPECT_EQ(log.count(QStringLiteral("database unavailable")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("database available again")), 1) << log.toStdString();
}

// A write inside its transaction when the database goes away may not run
// twice: it answers its error, and the basket holds nothing of it.
TEST_F(DatabaseRestart, AWriteInFlightIsNotRepeated)
{
    QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("restart-lock"));
    {
        const QUrl u(server.databaseUrl);
        lock.setHostName(u.host());
        lock.setPort(u.port());
        lock.setUserName(u.userName());
        lock.setDatabaseName(u.path().mid(1));
        ASSERT_TRUE(lock.open()) << lock.lastError().text().toStdString();
        QSqlQuery q(lock);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(q.exec(QStringLiteral("LOCK TABLE sepet IN EXCLUSIVE MODE")));
    }
    Answer added;
    std::thread writer([&] { added = server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, 7)); });
    // Wait until the add is blocked inside its transaction.
    bool waiting = false;
    for (int i = 0; i < 200 && !waiting; ++i) {
        QSqlQuery q(lock);
        q.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted"));
        waiting = q.next() && q.value(0).toInt() > 0;
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!waiting) {
        writer.join();
        FAIL() << "the add never reached the lock: " << added.status << " " << added.error().toStdString();
    }
    restart();
    writer.join();
    lock.close();
    lock = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("restart-lock"));

    EXPECT_EQ(added.status, 500);
    EXPECT_TRUE(added.error().contains(QStringLiteral("koptu"))) << added.error().toStdString();
    EXPECT_EQ(server.table(QStringLiteral("SepetVer2"), {1}).rows(), 0) << "the cut-off add ran again";
    ASSERT_EQ(server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, 7)).status, 200);
    EXPECT_EQ(server.table(QStringLiteral("SepetVer2"), {1}).rows(), 1);
}

TEST_F(DatabaseRestart, WhileDownCallsAnswerAnErrorAndRecover)
{
    // Every worker holds a connection from before the outage; those the outage's
    // calls do not reach are still holding it once the database is back.
    ASSERT_EQ(failedOfConcurrent(16), 0) << lastError.toStdString();
    ASSERT_TRUE(pg(QStringLiteral("stop")));
    QElapsedTimer clock;
    clock.start();
    const Answer first = server.call(QStringLiteral("StokAraGetirOrvelOto"), {"fren", session});
    EXPECT_EQ(first.status, 500);
    EXPECT_TRUE(first.error().contains(QStringLiteral("Veritabanına ulaşılamıyor"))) << first.error().toStdString();
    // Bounded by --store-wait (3 s) from the outage's start, with room for a loaded machine.
    EXPECT_LT(clock.elapsed(), 15000);
    // Later calls of the same outage do not wait the bound again. Fewer calls
    // than workers: some worker still holds its connection from before.
    clock.restart();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(search(QStringLiteral("fren")), 500);
    EXPECT_LT(clock.elapsed(), 10000);

    // A balancer sees the server unfit while its store is, and fit again after.
    EXPECT_EQ(health(), 503);
    ASSERT_TRUE(pg(QString()));
    EXPECT_EQ(failedOfConcurrent(16), 0) << lastError.toStdString();
    int fit = 0;
    for (int i = 0; i < 100 && fit != 200; ++i)  // a worker's first check may meet its stale connection
        fit = health();
    EXPECT_EQ(fit, 200);
    const QString log = server.output();
    EXPECT_EQ(log.count(QStringLiteral("database unavailable")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("database available again")), 1) << log.toStdString();
}

// A file of the exchange folder that meets an outage waits in in/ and is
// applied once the database is back, instead of going to failed/.
TEST_F(DatabaseRestart, ExchangeFileWaitsOutAnOutage)
{
    QTemporaryDir dir;
    server.stop();
    server.serveOptions << QStringLiteral("--exchange-dir") << dir.path();
    std::string why;
    ASSERT_TRUE(server.serve(why)) << why;
    const QDir in(dir.filePath(QStringLiteral("in"))), done(dir.filePath(QStringLiteral("done"))),
        failed(dir.filePath(QStringLiteral("failed")));
    const auto waitFor = [](const std::function<bool()> &ok) {
        QElapsedTimer t;
        t.start();
        while (!ok() && t.elapsed() < 60000)
            QThread::msleep(100);
        return ok();
    };
    ASSERT_TRUE(waitFor([&] { return in.exists(); }));

    ASSERT_TRUE(pg(QStringLiteral("stop")));
    QFile f(in.filePath(QStringLiteral("movements-outage.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("EVRAK;CARIKOD;TARIH;TURADI;BORC;ALACAK\nTHO1;120.01.001;05.01.2027;Tahsilat;0;10\n");
    f.close();
    QThread::sleep(5);  // rounds enough to have tried it
    EXPECT_TRUE(failed.entryList(QDir::Files).isEmpty()) << failed.entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_EQ(in.entryList(QDir::Files), QStringList{QStringLiteral("movements-outage.csv")});

    ASSERT_TRUE(pg(QString()));
    ASSERT_TRUE(waitFor([&] { return done.entryList(QDir::Files).size() == 1; }))
        << in.entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_GE(server.table(QStringLiteral("CariEkstreVer"), {1}).rowWhere(QStringLiteral("EVRAK"), QStringLiteral("THO1")),
              0);
}

TEST_F(DatabaseRestart, ServeStartedBeforeTheDatabaseServesOnceItIsUp)
{
    ASSERT_TRUE(server.stopCleanly());
    ASSERT_TRUE(pg(QStringLiteral("stop")));
    std::thread starter([] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        pg(QString());
    });
    std::string why;
    const bool served = server.serve(why);
    starter.join();
    ASSERT_TRUE(served) << why;
    EXPECT_EQ(search(QStringLiteral("fren")), 200);
}
