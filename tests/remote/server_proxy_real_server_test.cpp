// The proxy against the real orvel-server on a loopback port: both ends of the
// wire must agree on every kind of value.
#include "client/remote/server_proxy.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace orvel;

namespace {

constexpr const char *istasyon = "ORVEL-TEST-WS";

class GercekSunucu : public ::testing::Test {
protected:
    // Runs once for the whole suite. Any early return leaves port at 0, so every test then fails
    // its ASSERT_GT in SetUp; with ORVEL_SERVER_BIN unset nothing is started and SetUp skips
    // instead.
    static void SetUpTestSuite()
    {
        const QString program = QString::fromLocal8Bit(qgetenv("ORVEL_SERVER_BIN"));
        if (program.isEmpty())
            return;
        // QCoreApplication keeps references to argc and argv for its whole life, so they and the
        // application are static and built only once.
        static int argc = 1;
        static char ad[] = "remote_server_test";
        static char *argv[] = {ad, nullptr};
        static QCoreApplication uygulama(argc, argv);
        dizin = new QTemporaryDir;
        const QString db = dizin->filePath("demo.db");
        QProcess demo;
        // Builds a demo database of 200 items, registering the workstation name under test, and
        // waits up to 300000 ms for it to finish; a timeout or a non-zero exit leaves port at 0.
        demo.start(program, {"demo", "--database", db, "--items", "200", "--workstation", istasyon});
        if (!demo.waitForFinished(300000) || demo.exitCode() != 0)
            return;
        sunucu = new QProcess;
        // Port 0 leaves the server to choose free ports, so the RPC port has to be read from its
        // first output line.
        sunucu->start(program, {"serve", "--database", db, "--port", "0", "--web-port", "0", "--quiet"});
        // Waits until a whole line can be read, giving up once 20 seconds pass with no new output.
        while (sunucu->waitForReadyRead(20000) && !sunucu->canReadLine()) {
        }
        const QStringList satir = QString::fromUtf8(sunucu->readLine()).trimmed().split(' ');
        // Only a line of exactly three space-separated words beginning with "listening" is
        // accepted: the first four characters of the second word are dropped and the rest is read
        // as the port.
        if (satir.size() == 3 && satir[0] == "listening")
            port = satir[1].mid(4).toInt();
    }
    static void TearDownTestSuite()
    {
        // The process is killed and waited for before its QProcess is deleted; when setup returned
        // early both pointers are null and the deletes do nothing.
        if (sunucu) {
            sunucu->kill();
            sunucu->waitForFinished();
        }
        delete sunucu;
        delete dizin;
    }
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("ORVEL_SERVER_BIN"))
            GTEST_SKIP() << "ORVEL_SERVER_BIN is not set";
        // A port still at 0 means one of the setup steps failed.
        ASSERT_GT(port, 0) << "orvel-server did not start";
        bagc.setHostName("127.0.0.1");
        bagc.setPort(QString::number(port));
        bagc.kimlik().set("DEMO", "1234");
        bagc.Open();
    }

    // Shared by every test in the suite and set only in SetUpTestSuite; each test gets its own
    // bagc.
    static inline QTemporaryDir *dizin = nullptr;
    static inline QProcess *sunucu = nullptr;
    static inline int port = 0;
    Connection bagc;
};

}  // namespace

TEST_F(GercekSunucu, LoginRecordTablesTextsAndStreams)
{
    TServerMethods1Client p(bagc);
    const std::optional<TSonucBilgisi> kayit = p.BuyukGetir(istasyon);
    ASSERT_TRUE(kayit.has_value());
    EXPECT_TRUE(kayit->Varmi());
    EXPECT_GT(kayit->CARINO(), 0);
    EXPECT_FALSE(kayit->ADI().isEmpty());

    // An unknown workstation still gets a record, with Varmi false.
    const std::optional<TSonucBilgisi> yabanci = p.BuyukGetir("BILINMEYEN-ISTASYON");
    ASSERT_TRUE(yabanci.has_value());
    EXPECT_FALSE(yabanci->Varmi());

    const wire::Table stok = p.StokAraGetirOrvelOto("a", *kayit);
    EXPECT_GE(stok.indexOf("STOK_STOKNO"), 0);
    const wire::Table sepet = p.SepetVer2(kayit->CARINO());
    EXPECT_GT(sepet.columnCount(), 0u);
    p.KayanYaziGetir();
    EXPECT_GE(p.AcilisReklamAdet(), 0);

    // The picture call needs a stock number, so it runs only when the search found rows; boy
    // starts at -1 so the check proves ResimVer5 set it.
    if (stok.rowCount() > 0) {
        const int stokno = static_cast<int>(stok.find("STOK_STOKNO")->intAt(0));
        qint64 boy = -1;
        const QByteArray resim = p.ResimVer5(stokno, boy);
        EXPECT_EQ(boy, resim.size());
    }
}

// The login's credentials open a session that every later call and clone
// carries; one the server no longer knows is given up and the call made once
// more with the credentials, which opens a new one.
TEST_F(GercekSunucu, AnEndedSessionIsRenewedWithTheCredentials)
{
    TServerMethods1Client p(bagc);
    const std::optional<TSonucBilgisi> kayit = p.BuyukGetir(istasyon);
    ASSERT_TRUE(kayit.has_value());
    ASSERT_TRUE(bagc.kimlik().hasSession());
    {
        // A named connection keeps this handle apart from any default one; it is removed only
        // after the block ends, once db is gone.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "oturum");
        db.setDatabaseName(dizin->filePath("demo.db"));
        ASSERT_TRUE(db.open());
        // Returns the first column of the first row, or -1 when the query yields no row.
        const auto sessions = [&db](const char *sql) {
            QSqlQuery q(db);
            q.exec(sql);
            return q.next() ? q.value(0).toInt() : -1;
        };
        // Dates are compared as text, so live counts sessions whose son sorts after '2002'.
        const char *const all = "SELECT COUNT(*) FROM oturum", *live = "SELECT COUNT(*) FROM oturum WHERE son > '2002'";
        const int before = sessions(all);
        Connection klon = bagc.Clone();
        klon.Open();
        TServerMethods1Client(klon).SepetVer2(kayit->CARINO());
        EXPECT_EQ(sessions(all), before) << "the clone used the login's session";

        // Dating every session to 2001 leaves exactly zero rows past '2002'; the single live row
        // counted afterwards must therefore come from the repeated call.
        ASSERT_TRUE(QSqlQuery(db).exec("UPDATE oturum SET son = '2001-01-01 00:00:00.000'"));  // unused for years
        EXPECT_NO_THROW(p.SepetVer2(kayit->CARINO()));
        EXPECT_TRUE(bagc.kimlik().hasSession());
        EXPECT_EQ(sessions(live), 1) << "a new session for the repeated call";
        db.close();
    }
    QSqlDatabase::removeDatabase("oturum");

    // Without credentials a session the server does not know is its refusal, in its words.
    Connection yabanci = bagc.Clone();
    // A new Credentials object, so the session set next belongs to this clone only and there is no
    // user or password to fall back on.
    yabanci.ayarlar().kimlik = std::make_shared<Credentials>();
    yabanci.kimlik().setSession("eski-oturum");
    yabanci.Open();
    try {
        TServerMethods1Client(yabanci).SepetVer2(kayit->CARINO());
        ADD_FAILURE() << "an unknown session was accepted";
    } catch (const ConnectionError &e) {
        EXPECT_EQ(e.durum(), 401);
        // The refusal text is expected to contain the server's word "Oturum".
        EXPECT_NE(std::string(e.what()).find("Oturum"), std::string::npos) << e.what();
    }
    // A wrong password: 401 with the server's own text.
    Connection yanlis = bagc.Clone();
    yanlis.ayarlar().kimlik = std::make_shared<Credentials>();
    yanlis.kimlik().set("DEMO", "9999");
    yanlis.Open();
    try {
        TServerMethods1Client(yanlis).BuyukGetir(istasyon);
        ADD_FAILURE() << "a wrong password was accepted";
    } catch (const ConnectionError &e) {
        EXPECT_EQ(e.durum(), 401);
    }
}
