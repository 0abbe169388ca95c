// `orvel-server backup` of a store while clients keep adding to a basket: the
// copy, restored, opens as a store and holds one moment of the basket.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <thread>
#include <unistd.h>

#include "server/store/schema.h"
#include "server_fixture.h"
#include "support/server_database.h"

using namespace orvel::test;

namespace {

// The first value of `sql` on the store at `url` (a file or postgresql://).
QVariant scalar(const QString &url, const QString &sql)
{
    // Opens a connection of its own through SunucuVeritabani, passing the SQLite read-only connect
    // option, and returns the first value deger gives for sql. The same helper runs the DROP and
    // CREATE statements against the PostgreSQL admin URL.
    return orvel::test::SunucuVeritabani(url, QStringLiteral("QSQLITE_OPEN_READONLY")).deger(sql);
}

QJsonArray sepetEkle(const QJsonObject &s, int stokno)
{
    // Builds the argument list of one SepetEkle2 call on the session s. Only the stock number
    // changes from call to call, so each accepted add grows the basket in the same way.
    return {s, 1, stokno, "", "", 1.0, 20.0, 100.0, 0.0, 1, 0, 0.0, 0.0, 0.0};
}

}  // namespace

class Backup : public ServerTest {
protected:
    double basketTotal()
    {
        // Sums the MIKTAR column of the SepetVer2 table the server returns for argument 1, which
        // is the basket as clients see it through the server.
        double sum = 0;
        for (const QJsonValue &v : server().table(QStringLiteral("SepetVer2"), {1}).values(QStringLiteral("MIKTAR")))
            sum += v.toDouble();
        return sum;
    }
    // The store the backup in `file` restores to.
    QString restore(const QString &file)
    {
        if (!server().postgres)
            return file;  // the copy is a database file itself
        // For PostgreSQL the dump is restored into a new database named after this process id, for
        // example orvel_restore_4242 for pid 4242. It is dropped first so that a leftover from an
        // earlier run does not make CREATE fail.
        const QString admin = QString::fromLocal8Bit(qgetenv("ORVEL_PG_URL"));
        const QString name = QStringLiteral("orvel_restore_%1").arg(getpid());
        scalar(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        scalar(admin, QStringLiteral("CREATE DATABASE %1").arg(name));
        // The restore URL is the admin URL with only its path replaced by the new database name.
        // Host, port and user stay the same.
        QUrl u(admin);
        u.setPath(QLatin1Char('/') + name);
        QProcess p;
        p.start(QStringLiteral("pg_restore"),
                {QStringLiteral("--exit-on-error"), QStringLiteral("--dbname=") + u.toString(), file});
        // pg_restore has 120 seconds to finish. With --exit-on-error, a nonzero exit code means
        // some part of the dump did not apply, and its standard error is printed with the failure.
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // The name is remembered here so that TearDown drops the database even when a later
        // expectation fails.
        restored_ = name;
        return u.toString();
    }
    void TearDown() override
    {
        // restored_ stays empty on SQLite, so only a PostgreSQL run drops anything. WITH (FORCE)
        // drops the database even while a session is still connected to it.
        if (!restored_.isEmpty())
            scalar(QString::fromLocal8Bit(qgetenv("ORVEL_PG_URL")),
                   QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(restored_));
    }
    // Holds the backup file. QTemporaryDir removes the directory and its contents with the
    // fixture.
    QTemporaryDir dir_;
    QString restored_;
};

TEST_P(Backup, CopyTakenDuringBasketAddsIsConsistent)
{
    const QJsonObject s = server().session();
    server().call(QStringLiteral("SepetHepsiniSil"), {s});
    // Two client threads keep adding to the same basket until stop is set. added counts only the
    // adds the server answered with 200.
    std::atomic<bool> stop{false};
    std::atomic<int> added{0};
    // Each client cycles through 50 stock numbers starting at first, so a uses 1..50 and b uses
    // 51..100. For example, i = 53 in thread a gives 1 + 53 % 50 = 4.
    auto client = [&](int first) {
        for (int i = 0; !stop; ++i)
            if (server().call(QStringLiteral("SepetEkle2"), sepetEkle(s, first + i % 50)).status == 200)
                ++added;
    };
    std::thread a(client, 1), b(client, 51);
    // The backup starts only after 20 adds have landed, so it runs against a basket that is
    // changing while it copies.
    while (added < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const QString file = dir_.filePath(QStringLiteral("copy.backup"));
    QFile old(file);  // an earlier backup of that name is replaced whole
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older backup");
    old.close();
    // before and after bracket the backup run. A copy of one moment of the basket must hold a
    // total between them, which the EXPECT_GE and EXPECT_LE below check.
    const double before = basketTotal();
    const Ran ran = orvelServer(
        {QStringLiteral("backup"), QStringLiteral("--database"), server().databaseUrl, QStringLiteral("--to"), file});
    const double after = basketTotal();
    const int addedDuring = added;
    // This waits for 20 more adds after the backup, so the live total ends above the copy's total,
    // as the EXPECT_LT below requires.
    while (added < addedDuring + 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    a.join();
    b.join();
    // Asserting only after both joins matters: returning while a and b are still joinable would
    // end the program through std::terminate.
    ASSERT_EQ(ran.code, 0) << ran.err.toStdString();
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("copy.backup")});  // no leftovers

    const QString copy = restore(file);
    // Opens as a store of this schema, whole, with a basket of one moment within the run.
    EXPECT_TRUE(orvelServer({QStringLiteral("migrate"), QStringLiteral("--database"), copy})
                    .out.contains(QStringLiteral("schema version %1").arg(orvel::server::kSchemaVersion)));
    const Ran checked = orvelServer({QStringLiteral("check"), QStringLiteral("--database"), copy});
    EXPECT_EQ(checked.code, 0) << checked.out.toStdString() << checked.err.toStdString();
    EXPECT_EQ(checked.out.trimmed(), QStringLiteral("store is sound"));
    // The restored copy is read directly, summing dealer 1's rows of sepet without going through
    // the server.
    const double copied = scalar(copy, QStringLiteral("SELECT SUM(miktar) FROM sepet WHERE carino = 1")).toDouble();
    EXPECT_GE(copied, before);
    EXPECT_LE(copied, after);
    EXPECT_LT(copied, basketTotal());  // the adds after it are not in it
    // No basket line in the copy may refer to a stok row that is not there.
    EXPECT_EQ(scalar(copy, QStringLiteral("SELECT COUNT(*) FROM sepet s LEFT JOIN stok k ON k.stokno = s.stokno "
                                          "WHERE k.stokno IS NULL"))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(copy, QStringLiteral("SELECT COUNT(*) FROM stok")).toInt(), items());
}

TEST_P(Backup, FailureLeavesNoFile)
{
    // The target's folder does not exist, so the backup must fail and must create neither the
    // folder nor a file.
    const QString file = dir_.filePath(QStringLiteral("missing-folder/copy.backup"));
    const Ran ran = orvelServer(
        {QStringLiteral("backup"), QStringLiteral("--database"), server().databaseUrl, QStringLiteral("--to"), file});
    EXPECT_NE(ran.code, 0);
    EXPECT_FALSE(ran.err.isEmpty());
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // A source store that does not exist must also fail, and the backup must not create it as an
    // empty database file.
    EXPECT_NE(orvelServer({QStringLiteral("backup"), QStringLiteral("--database"),
                           dir_.filePath(QStringLiteral("no-such.db")), QStringLiteral("--to"),
                           dir_.filePath(QStringLiteral("x.backup"))})
                  .code,
              0);
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("no-such.db"))));
}

// Each test runs once per backend. restore and TearDown branch on server().postgres.
INSTANTIATE_TEST_SUITE_P(Backends, Backup, ::testing::Values("sqlite", "postgresql"), backendName);
