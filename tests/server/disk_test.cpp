// An SQLite store on a small filesystem of its own (a tmpfs of a few MB, which
// needs root): a full disk refuses writes with a clear error and changes
// nothing, reads go on, and writes work again once there is room; a store on
// a read-only filesystem is named as such.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

#include "server_fixture.h"
#include "support/server_database.h"

using namespace orvel::test;

namespace {

QJsonArray sepetEkle(const QJsonObject &s, int stokno)
{
    return {s, 1, stokno, "", "", 1.0, 20.0, 10.0, 0.0, 1, 0, 0.0, 0.0, 0.0};
}

// `mount`/`umount` with the given arguments; the error text when it fails.
QString mountTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000))
        return QStringLiteral("%1 did not finish").arg(tool);
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError()).trimmed();
}

class DiskFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (getuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        ASSERT_TRUE(mountPoint_.isValid());
        const QString why = mountTool(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=4m"), QStringLiteral("tmpfs"), mountPoint_.path()});
        if (!why.isEmpty())
            GTEST_SKIP() << "cannot mount a tmpfs here: " << why.toStdString();
        mounted_ = true;
        server.sqliteFolder = mountPoint_.path();
        server.serveOptions << QStringLiteral("--quiet");
        std::string failure;
        ASSERT_TRUE(server.start("sqlite", 200, failure)) << failure;
        session = server.session();
        ASSERT_EQ(server.call(QStringLiteral("SepetHepsiniSil"), {session}).status, 200);
    }
    void TearDown() override
    {
        server.stop();
        if (mounted_)
            mountTool(QStringLiteral("umount"), {mountPoint_.path()});
    }

    // Fills the filesystem with a file of zeros; true when it is full.
    bool fill()
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(16 * 1024, '\0');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        return true;
    }
    QString fillerPath() const { return QDir(mountPoint_.path()).filePath(QStringLiteral("filler")); }

    double basketTotal()
    {
        double sum = 0;
        for (const QJsonValue &v : server.table(QStringLiteral("SepetVer2"), {1}).values(QStringLiteral("MIKTAR")))
            sum += v.toDouble();
        return sum;
    }
    int orders() { return server.table(QStringLiteral("OncekiSiparisler"), {1}).rows(); }

    QTemporaryDir mountPoint_;
    bool mounted_ = false;
    ServerProcess server;
    QJsonObject session;
};

}  // namespace

TEST_F(DiskFaults, FullDiskRefusesWritesKeepsReadsAndRecovers)
{
    ASSERT_EQ(server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, 1)).status, 200);
    ASSERT_TRUE(fill());
    // The log file may still hold room from earlier writes: add until one fails.
    int added = 1;
    Answer refused;
    for (int i = 0; i < 400 && refused.status == 0; ++i) {
        const Answer a = server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, 2 + i % 150));
        if (a.status == 200)
            ++added;
        else
            refused = a;
    }
    ASSERT_EQ(refused.status, 500) << "no write met the full disk";
    EXPECT_TRUE(refused.error().contains(QStringLiteral("Sunucunun diski dolu"))) << refused.error().toStdString();
    // Nothing of the refused add, nor of a refused order, is in the store; reads go on.
    const int ordersBefore = orders();
    const Answer order = server.call(QStringLiteral("SiparisKaydet"), QJsonArray{session, 1, 1, 1, "", 1, 1});
    EXPECT_EQ(order.status, 500);
    EXPECT_TRUE(order.error().contains(QStringLiteral("Sunucunun diski dolu"))) << order.error().toStdString();
    EXPECT_EQ(orders(), ordersBefore);
    EXPECT_EQ(basketTotal(), added);
    EXPECT_EQ(server.call(QStringLiteral("StokAraGetirOrvelOto"), {"fren", session}).status, 200);

    // Room again: writes work without a restart.
    ASSERT_TRUE(QFile::remove(fillerPath()));
    ASSERT_EQ(server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, 1)).status, 200);
    EXPECT_EQ(basketTotal(), added + 1);
    const Answer saved = server.call(QStringLiteral("SiparisKaydet"), QJsonArray{session, 1, 1, 1, "", 1, 1});
    ASSERT_EQ(saved.status, 200) << saved.error().toStdString();
    EXPECT_EQ(orders(), ordersBefore + 1);
    const Ran checked = orvelServer({QStringLiteral("check"), QStringLiteral("--database"), server.databaseUrl});
    EXPECT_EQ(checked.code, 0) << checked.out.toStdString() << checked.err.toStdString();
}

// A running server keeps its files open for writing, which keeps the
// filesystem from going read-only under it; so the server is stopped, the
// filesystem made read-only, and the store's commands and serve must say why
// they cannot use it, then work again once it is writable.
TEST_F(DiskFaults, ReadOnlyStoreIsNamedAndUsableOnceWritable)
{
    ASSERT_TRUE(server.stopCleanly());
    // A closed store: its log written back and the side files gone with the
    // last connection, whatever the server's exit left behind.
    SunucuVeritabani(server.databaseUrl).calistir(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_EQ(
        mountTool(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), mountPoint_.path()}),
        QString());
    const QStringList store{QStringLiteral("--database"), server.databaseUrl};
    for (const QString &command : {QStringLiteral("check"), QStringLiteral("user-list")}) {
        const Ran ran = orvelServer(QStringList{command} + store);
        EXPECT_NE(ran.code, 0) << command.toStdString();
        EXPECT_TRUE(ran.err.contains(QStringLiteral("salt okunur"))) << ran.err.toStdString();
    }
    std::string why;
    EXPECT_FALSE(server.serve(why));
    EXPECT_NE(why.find("salt okunur"), std::string::npos) << why;

    ASSERT_EQ(
        mountTool(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,rw"), mountPoint_.path()}),
        QString());
    ASSERT_TRUE(server.serve(why)) << why;
    EXPECT_EQ(server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, 1)).status, 200);
    EXPECT_EQ(orvelServer(QStringList{QStringLiteral("check")} + store).code, 0);
}
