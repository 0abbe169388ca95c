// `orvel-server check` on a sound store and on stores with one fault each:
// every fault is named, and the store is sound again once it is repaired.
#include <QDir>
#include <QFile>
#include <unistd.h>

#include "server_fixture.h"
#include "support/server_database.h"

using namespace orvel::test;

namespace {

// Runs `sql` on the store at `url` through a connection of its own (SQLite
// without foreign key enforcement, as a damaged file would be).
void execute(const QString &url, const QString &sql)
{
    SunucuVeritabani(url, QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000")).calistir(sql);
}

// A copy of the first line of dealer 1's first order, with the given values.
#define LINE_COPY(IDNO, SEPETSIRANO, STOKNO, IPTAL)                                                                \
    "INSERT INTO siparis_satir (idno, sepetsirano, stokno, barkod, stokadi, miktar, birimfiyat, ilkfiyat, kdv, "   \
    "iptal, verilistarihi, verenid) SELECT " IDNO ", " SEPETSIRANO ", " STOKNO ", l.barkod, l.stokadi, l.miktar, " \
    "l.birimfiyat, l.ilkfiyat, l.kdv, " IPTAL ", l.verilistarihi, l.verenid FROM siparis_satir l "                 \
    "JOIN siparis o ON o.idno = l.idno LEFT JOIN sepet b ON b.carino = o.carino "                                  \
    "WHERE o.carino = 1 ORDER BY l.stokhar_no, b.sirano LIMIT 1"

struct Fault {
    const char *name;
    const char *damage;
    const char *repair;
    const char *said;  // in check's output
    bool sqliteOnly;
};

const Fault kFaults[] = {
    {"OrderWithoutLines",
     "INSERT INTO siparis (carino, tarih, saat, verenid, teslimid, kargoturid) "
     "SELECT carino, tarih, saat, verenid, teslimid, kargoturid FROM siparis ORDER BY idno LIMIT 1",
     "DELETE FROM siparis WHERE idno = (SELECT MAX(idno) FROM siparis)", "has no lines", false},
    {"LineOrderedAndStillInTheBasket", LINE_COPY("o.idno", "b.sirano", "b.stokno", "0"),
     "DELETE FROM siparis_satir WHERE stokhar_no = (SELECT MAX(stokhar_no) FROM siparis_satir)",
     "which is still in the basket", false},
    {"LineLostItsQuantities", LINE_COPY("o.idno", "0", "l.stokno", "-1"),
     "DELETE FROM siparis_satir WHERE stokhar_no = (SELECT MAX(stokhar_no) FROM siparis_satir)",
     "has lost its quantities", false},
    {"LineOfAMissingOrder", LINE_COPY("999999", "0", "l.stokno", "0"), "DELETE FROM siparis_satir WHERE idno = 999999",
     "refers to a missing row of siparis", true},
};

class Check : public ServerTest {
protected:
    Ran check() { return orvelServer({QStringLiteral("check"), QStringLiteral("--database"), server().databaseUrl}); }
};

}  // namespace

TEST_P(Check, FindsEachFaultAndNothingOnceRepaired)
{
    // A basket line of dealer 1, for the fault that needs one.
    ASSERT_EQ(server()
                  .call(QStringLiteral("SepetEkle2"),
                        {server().session(), 1, 3, "", "", 1.0, 20.0, 10.0, 0.0, 1, 0, 0.0, 0.0, 0.0})
                  .status,
              200);
    const Ran sound = check();
    ASSERT_EQ(sound.code, 0) << sound.out.toStdString() << sound.err.toStdString();
    EXPECT_EQ(sound.out.trimmed(), QStringLiteral("store is sound"));
    for (const Fault &f : kFaults) {
        if (f.sqliteOnly && server().postgres)
            continue;  // PostgreSQL refuses the damage itself
        SCOPED_TRACE(f.name);
        execute(server().databaseUrl, QString::fromLatin1(f.damage));
        const Ran damaged = check();
        EXPECT_EQ(damaged.code, 1);
        EXPECT_TRUE(damaged.out.contains(QLatin1String(f.said))) << damaged.out.toStdString();
        EXPECT_FALSE(damaged.out.contains(QStringLiteral("sound")));
        execute(server().databaseUrl, QString::fromLatin1(f.repair));
        EXPECT_EQ(check().code, 0);
    }
}

TEST_P(Check, AMissingStoreIsAnErrorAndNotCreated)
{
    const QString missing = QDir::temp().filePath(QStringLiteral("orvel-check-missing-%1.db").arg(getpid()));
    const Ran ran = orvelServer({QStringLiteral("check"), QStringLiteral("--database"), missing});
    EXPECT_NE(ran.code, 0);
    EXPECT_TRUE(ran.err.contains(QStringLiteral("no store"))) << ran.err.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

INSTANTIATE_TEST_SUITE_P(Backends, Check, ::testing::Values("sqlite", "postgresql"), backendName);
