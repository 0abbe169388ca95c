// Rows read through the store's own C interface: the same values Qt SQL reads,
// parameters of every kind, errors, and no statement left open behind them.
// On SQLite and (with ORVEL_PG_URL) on PostgreSQL.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <unistd.h>

#include "server/auth/passwords.h"
#include "server/store/db.h"
#include "server/store/schema.h"

using namespace orvel::server;

namespace {

void ensureApp()
{
    static int argc = 1;
    static char name[] = "store-test";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A fresh database of the parameter's kind, with one table of every kind of value.
class Store : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        ensureApp();
        postgres = std::string(GetParam()) == "postgresql";
        if (postgres) {
            const QString admin = qEnvironmentVariable("ORVEL_PG_URL");
            if (admin.isEmpty())
                GTEST_SKIP()
                    << "ORVEL_PG_URL is not set: the PostgreSQL run is skipped (./test starts a local cluster)";
            static int n = 0;
            pgName = QStringLiteral("orvel_store_%1_%2").arg(getpid()).arg(++n);
            adminDb = std::make_unique<Db>(DbLocation{admin});
            adminDb->execute(QStringLiteral("CREATE DATABASE ") + pgName);
            QUrl u(admin);
            u.setPath(u'/' + pgName);
            where.url = u.toString();
        } else {
            where.url = dir.filePath(QStringLiteral("store.db"));
        }
        db = std::make_unique<Db>(where);
        db->execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, i BIGINT NOT NULL, r %1 NOT NULL, "
                                   "s TEXT, b %2 NOT NULL)")
                        .arg(postgres ? "DOUBLE PRECISION" : "REAL", postgres ? "BOOLEAN" : "INTEGER"));
        const struct {
            qint64 i;
            double r;
            QVariant s;
            bool b;
        } rows[] = {
            {0, 0.0, QString(""), false},
            {-7, -1234.5, QStringLiteral("ŞANZIMAN TAKOZU İĞÜÖÇ ı"), true},
            {std::numeric_limits<qint64>::max(), 0.1 + 0.2, QStringLiteral("a\"b\\c'd\n"), false},
            {std::numeric_limits<qint64>::min() + 1, 1e-300, QVariant(), true},  // a null text
            {42, 1e300, QStringLiteral("x"), true},
        };
        int id = 0;
        for (const auto &r : rows)
            db->run(postgres ? "INSERT INTO t VALUES (?, ?, ?, ?, CAST(? AS BOOLEAN))"
                             : "INSERT INTO t VALUES (?, ?, ?, ?, ?)",
                    QVariantList{++id, r.i, r.r, r.s, r.b});
        db->release();
    }
    void TearDown() override
    {
        db.reset();
        if (adminDb)
            adminDb->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
    }

    bool postgres = false;
    QTemporaryDir dir;
    DbLocation where;
    std::unique_ptr<Db> db, adminDb;
    QString pgName;
};

TEST_P(Store, RowsReadWhatQtSqlReads)
{
    const char *sql = "SELECT id, i, r, s, b FROM t ORDER BY id";
    std::vector<QVariantList> viaQt;
    for (QSqlQuery &q = db->run(sql); q.next();)
        viaQt.push_back({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
    db->release();
    ASSERT_EQ(viaQt.size(), 5u);

    Rows rows = db->select(sql);
    std::size_t n = 0;
    for (; rows.next(); ++n) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, viaQt.size());
        const QVariantList &v = viaQt[n];
        EXPECT_EQ(rows.int64(0), v[0].toLongLong());
        EXPECT_EQ(rows.int64(1), v[1].toLongLong());
        EXPECT_EQ(rows.real(2), v[2].toDouble());  // the same bits, not merely close
        EXPECT_EQ(QString::fromUtf8(rows.text(3).data(), qsizetype(rows.text(3).size())), v[3].toString());
        EXPECT_EQ(rows.isNull(3), v[3].isNull());
        EXPECT_FALSE(rows.isNull(1));
        EXPECT_EQ(rows.int64(4), v[4].toInt());
    }
    EXPECT_EQ(n, viaQt.size());
    EXPECT_FALSE(rows.next());  // stays at the end
}

TEST_P(Store, ParametersOfEveryKindSelectTheirRow)
{
    const struct {
        const char *sql;
        QVariant value;
        qint64 id;
    } cases[] = {
        {"SELECT id FROM t WHERE i = ?", qint64(-7), 2},
        {"SELECT id FROM t WHERE i = ?", int(42), 5},
        {"SELECT id FROM t WHERE r = ?", -1234.5, 2},
        {"SELECT id FROM t WHERE r = ?", 0.1 + 0.2, 3},
        {"SELECT id FROM t WHERE s = ?", QStringLiteral("ŞANZIMAN TAKOZU İĞÜÖÇ ı"), 2},
        {"SELECT id FROM t WHERE s = ?", QStringLiteral("a\"b\\c'd\n"), 3},
        {"SELECT id FROM t WHERE s = ?", QString(), 1},  // a null text binds as an empty one
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        Rows rows = db->select(c.sql, {c.value});
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.int64(0), c.id);
        EXPECT_FALSE(rows.next());
    }
    // A limit as a parameter, as the stock search passes it.
    Rows limited = db->select("SELECT id FROM t ORDER BY id LIMIT ?", {2});
    int n = 0;
    while (limited.next())
        ++n;
    EXPECT_EQ(n, 2);
}

TEST_P(Store, AFailingStatementThrowsAndTheConnectionGoesOn)
{
    EXPECT_THROW(db->select("SELECT nosuchcolumn FROM t"), DbError);
    // An error while the rows are produced (SQLite: while stepping; PostgreSQL: at once).
    EXPECT_THROW(
        {
            Rows rows = db->select("SELECT abs(i), abs(-9223372036854775807 - 1) FROM t WHERE id = 2");
            while (rows.next())
                (void)rows.int64(0);
        },
        DbError);
    Rows rows = db->select("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.int64(0), 5);
}

// Reading stops half way; the store must not keep the statement open, or this
// connection's next write would see the other's commit as a conflict (SQLite:
// an open read pins its snapshot) or find the connection busy (PostgreSQL).
TEST_P(Store, RowsLeftHalfReadHoldNothingOpen)
{
    Db other(where);
    for (int round = 0; round < 2; ++round) {
        {
            Rows rows = db->select("SELECT id FROM t ORDER BY id");
            ASSERT_TRUE(rows.next());
        }
        {
            Transaction tx(other);
            other.run("UPDATE t SET i = i + 1 WHERE id = 1");
            tx.commit();
        }
        Transaction tx(*db);
        db->run("UPDATE t SET i = i + 1 WHERE id = 5");
        tx.commit();
    }
    // And a Qt statement left open before a read through the C interface.
    QSqlQuery &open = db->run("SELECT id FROM t ORDER BY id");
    ASSERT_TRUE(open.next());
    Rows rows = db->select("SELECT i FROM t WHERE id = 5 OR id = 1 ORDER BY id");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.int64(0), 2);
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.int64(0), 44);
}

INSTANTIATE_TEST_SUITE_P(Backends, Store, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace

// A store of the previous version keeps its users' passwords as typed; the
// upgrade hashes them, and a password-change request's wanted one, and every
// password still opens its account.
TEST_P(Store, UpgradeHashesThePasswordsKeptAsTyped)
{
    migrate(*db, 6);
    db->run("INSERT INTO kullanici (adi, sifre, musteritipi, aktif) VALUES ('ESKI', '1234', 2, 1)");
    db->run("INSERT INTO kullanici (adi, sifre, musteritipi, aktif) VALUES ('BOSLUK', ' A B ', 2, 1)");
    db->run("INSERT INTO giden_posta (tarih, tur, sifre) VALUES ('2026-01-01', 'ISTEK', 'YENI')");
    db->run("INSERT INTO giden_posta (tarih, tur, sifre) VALUES ('2026-01-01', 'MAIL', '')");
    migrate(*db);
    EXPECT_EQ(schemaVersion(*db), kSchemaVersion);
    const struct {
        const char *sql, *plain;
    } cases[] = {
        {"SELECT sifre FROM kullanici WHERE adi = 'ESKI'", "1234"},
        {"SELECT sifre FROM kullanici WHERE adi = 'BOSLUK'", " A B "},  // blanks are part of it
        {"SELECT sifre FROM giden_posta WHERE tur = 'ISTEK'", "YENI"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        QSqlQuery &q = db->run(c.sql);
        ASSERT_TRUE(q.next());
        const QString stored = q.value(0).toString();
        q.finish();
        EXPECT_TRUE(isPasswordHash(stored)) << stored.toStdString();
        EXPECT_TRUE(passwordMatches(stored, QString::fromUtf8(c.plain)));
        EXPECT_FALSE(passwordMatches(stored, QString::fromUtf8(c.plain).trimmed() + u'x'));
    }
    QSqlQuery &m = db->run("SELECT sifre FROM giden_posta WHERE tur = 'MAIL'");
    ASSERT_TRUE(m.next());
    EXPECT_EQ(m.value(0).toString(), QString()) << "nothing to hash stays empty";
    m.finish();
    migrate(*db);  // a second run finds nothing to do
    QSqlQuery &again = db->run("SELECT sifre FROM kullanici WHERE adi = 'ESKI'");
    ASSERT_TRUE(again.next());
    EXPECT_TRUE(passwordMatches(again.value(0).toString(), QStringLiteral("1234")));
    again.finish();
}
