// Concurrent clients on one basket, a server killed while orders are saved,
// and a clean stop on SIGTERM. Each case runs on a server of its own.
#include <QJsonDocument>
#include <atomic>
#include <thread>

#include "server_fixture.h"

using namespace orvel::test;

namespace {

// Builds the positional argument array for a SepetEkle2 call on the given session, with only the
// stock number varying between calls; the tests below rely on each answered call adding 1 to that
// line's MIKTAR, so 40 adds of one item total 40.
QJsonArray sepetEkle(const QJsonObject &s, int stokno)
{
    return {s, 1, stokno, "", "", 1.0, 20.0, 10.0, 0.0, 1, 0, 0.0, 0.0, 0.0};
}

// Fixture parameterised by the backend name; each case gets its own ServerProcess, started fresh
// in SetUp.
class Concurrency : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (GetParam() == "postgresql" && qEnvironmentVariableIsEmpty("ORVEL_PG_URL"))
            GTEST_SKIP() << "ORVEL_PG_URL is not set: the PostgreSQL run is skipped (./test starts a local cluster)";
        std::string why;
        ASSERT_TRUE(server.start(GetParam(), 200, why)) << why;
        session = server.session();
        // Empties the basket so every case starts from zero lines; the row counts and quantity
        // sums below assume this.
        server.call(QStringLiteral("SepetHepsiniSil"), {session});
    }
    ServerProcess server;
    // Session taken once from the started server and passed as the first argument of every call,
    // so all threads share one basket.
    QJsonObject session;
};

}  // namespace

TEST_P(Concurrency, TwoClientsOnOneBasketLoseNoLine)
{
    constexpr int kEach = 40;
    std::atomic<int> failures{0};
    auto client = [&](int first) {
        for (int i = 0; i < kEach; ++i)
            if (server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, first + i)).result().at(0).toInt() != 1)
                ++failures;
    };
    // The two threads cover stock numbers 1..40 and 41..80, which do not overlap, so 80 distinct
    // basket lines are expected if no concurrent add is lost.
    std::thread a(client, 1), b(client, 1 + kEach);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    const TableView v = server.table(QStringLiteral("SepetVer2"), {1});
    EXPECT_EQ(v.rows(), 2 * kEach);
    for (int stok = 1; stok <= 2 * kEach; ++stok)
        EXPECT_GE(v.rowWhere(QStringLiteral("STOKNO"), stok), 0) << stok;
}

TEST_P(Concurrency, SameItemFromTwoClientsAddsUp)
{
    // Both threads add stock 5 twenty times; the adds must merge into a single line whose quantity
    // is 20 + 20 = 40, not two lines or a lost update.
    std::thread a([&] {
        for (int i = 0; i < 20; ++i)
            server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, 5));
    });
    std::thread b([&] {
        for (int i = 0; i < 20; ++i)
            server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, 5));
    });
    a.join();
    b.join();
    const TableView v = server.table(QStringLiteral("SepetVer2"), {1});
    ASSERT_EQ(v.rows(), 1);
    EXPECT_EQ(v.at(QStringLiteral("MIKTAR"), 0).toDouble(), 40.0);
}

TEST_P(Concurrency, TwoSavesOfOneSelectionMakeOneOrder)
{
    for (int stok = 1; stok <= 10; ++stok)
        server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, stok));
    const int before = server.table(QStringLiteral("OncekiSiparisler"), {1}).rows();
    const QJsonArray order{session, 1, 1, 1, "", 1, 1};
    std::atomic<int> saved{0};
    auto save = [&] {
        if (server.call(QStringLiteral("SiparisKaydet"), order).result().at(0).toBool())
            ++saved;
    };
    // Both threads save the same ten-line basket at once; exactly one save may succeed, producing
    // one order of ten lines and an empty basket.
    std::thread a(save), b(save);
    a.join();
    b.join();
    EXPECT_EQ(saved.load(), 1);
    const TableView orders = server.table(QStringLiteral("OncekiSiparisler"), {1});
    ASSERT_EQ(orders.rows(), before + 1);
    EXPECT_EQ(server.table(QStringLiteral("SiparisAyrintisi2"), {1, orders.at(QStringLiteral("IDNO"), 0)}).rows(), 10);
    EXPECT_EQ(server.table(QStringLiteral("SepetVer2"), {1}).rows(), 0);
}

// Clients add to the basket and save orders while the server is killed, three
// times over: after each kill `check` finds the store sound (whole orders,
// no line both ordered and in the basket, quantities kept, the file intact)
// and the restarted server serves.
TEST_P(Concurrency, KilledMidWriteLeavesASoundStore)
{
    for (int round = 0; round < 3; ++round) {
        std::atomic<bool> stop{false};
        std::atomic<int> answered{0};
        auto adder = [&](int first) {
            // Stock numbers cycle with i % 40, so one adder uses 1..40 and the other 81..120,
            // giving repeated adds to existing lines as well as new ones.
            for (int i = 0; !stop; ++i)
                if (server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, first + i % 40)).status == 200)
                    ++answered;
        };
        auto saver = [&] {
            while (!stop)
                if (server.call(QStringLiteral("SiparisKaydet"), QJsonArray{session, 1, 1, 1, "", 1, 1}).status == 200)
                    ++answered;
        };
        std::thread a(adder, 1), b(adder, 81), c(saver);
        // The kill waits for 10, 17 and then 24 answered calls in rounds 0, 1 and 2, so each round
        // dies a little further into the workload.
        while (answered < 10 + 7 * round)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Killing before setting stop keeps the threads mid-call at the moment of the kill; after
        // it their calls fail and the loops end on the next check of stop.
        server.kill();
        stop = true;
        a.join();
        b.join();
        c.join();

        const Ran checked = orvelServer({QStringLiteral("check"), QStringLiteral("--database"), server.databaseUrl});
        EXPECT_EQ(checked.code, 0) << "round " << round << ": " << checked.out.toStdString()
                                   << checked.err.toStdString();
        std::string why;
        // Restarts on the same database, so the next round runs against whatever the kill left
        // behind.
        ASSERT_TRUE(server.serve(why)) << why;
        ASSERT_EQ(server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, 1)).status, 200);
    }
}

// Orders are saved in a loop while the server is killed; afterwards every
// basket line is either still in the basket or in exactly one whole order.
TEST_P(Concurrency, KilledDuringSavesLeavesWholeOrdersOrNone)
{
    const int before = server.table(QStringLiteral("OncekiSiparisler"), {1}).rows();
    std::atomic<bool> stop{false};
    std::atomic<int> added{0};
    std::thread worker([&] {
        int stok = 1;
        while (!stop) {
            // Up to three adds, then a save; stock numbers run 1 + stok % 150, e.g. stok 1 gives 2
            // and stok 149 gives 150.
            for (int i = 0; i < 3 && !stop; ++i, ++stok)
                if (server.call(QStringLiteral("SepetEkle2"), sepetEkle(session, 1 + stok % 150)).status == 200)
                    ++added;
            server.call(QStringLiteral("SiparisKaydet"), QJsonArray{session, 1, 1, 1, "", 1, 1});
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    server.kill();
    stop = true;
    worker.join();
    ASSERT_GT(added.load(), 0);

    // Restart on the same database.
    ServerProcess again;
    // A second process over the same store, without recreating the demo.
    QProcess p;
    // Port 0 for both ports leaves the choice to the system; the real RPC port is read from the
    // process's first output line.
    p.setProgram(QString::fromLocal8Bit(qgetenv("ORVEL_SERVER_BIN")));
    p.setArguments({QStringLiteral("serve"), QStringLiteral("--database"), server.databaseUrl, QStringLiteral("--port"),
                    QStringLiteral("0"), QStringLiteral("--web-port"), QStringLiteral("0"), QStringLiteral("--quiet")});
    p.start();
    ASSERT_TRUE(p.waitForReadyRead(20000));
    // The first line must have three space-separated words; the second, minus its first four
    // characters, gives the RPC port.
    const QStringList parts = QString::fromUtf8(p.readLine()).trimmed().split(u' ');
    ASSERT_EQ(parts.size(), 3);
    // Only the port is set, so again serves just as a client of process p, which this test stops
    // itself.
    again.rpcPort = parts[1].mid(4).toInt();

    const TableView orders = again.table(QStringLiteral("OncekiSiparisler"), {1});
    double inOrders = 0;
    // Walks as many rows as orders this test added, summing their line quantities.
    for (int r = 0; r < orders.rows() - before; ++r) {
        const TableView lines = again.table(QStringLiteral("SiparisAyrintisi2"),
                                            {1, orders.at(QStringLiteral("IDNO"), r)});
        EXPECT_GT(lines.rows(), 0) << "an order without lines";
        for (const QJsonValue &m : lines.values(QStringLiteral("MIKTAR")))
            inOrders += m.toDouble();
    }
    double inBasket = 0;
    for (const QJsonValue &m : again.table(QStringLiteral("SepetVer2"), {1}).values(QStringLiteral("MIKTAR")))
        inBasket += m.toDouble();
    // Every answered add is somewhere; an add cut off by the kill may have committed too.
    EXPECT_GE(inOrders + inBasket, added.load());
    // A single worker has at most one call in flight at the kill, so at most one unanswered add
    // can have committed.
    EXPECT_LE(inOrders + inBasket, added.load() + 1);
    p.terminate();
    p.waitForFinished(10000);
}

TEST_P(Concurrency, SigtermStopsCleanly)
{
    // One answered call first, so the server is up and has served a request before it is asked to
    // stop.
    EXPECT_EQ(server.call(QStringLiteral("KargoVer"), {}).status, 200);
    EXPECT_TRUE(server.stopCleanly());
}

// Every case runs once per backend, named by backendName; the PostgreSQL runs skip when
// ORVEL_PG_URL is unset.
INSTANTIATE_TEST_SUITE_P(Backends, Concurrency, ::testing::Values("sqlite", "postgresql"), backendName);
