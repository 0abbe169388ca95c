// Load generator: N concurrent keep-alive connections (one benchmark thread
// each) send stock searches of typical texts, or basket adds, to an
// orvel-server on 127.0.0.1 over a demo database. Each run is bounded in count
// (Iterations) and every request in time (curl time-out).
//
//   ORVEL_BENCH_ITEMS  demo size (default 100000); the database is kept in
//                      /tmp/orvel-bench-<items>.db between runs
//   ORVEL_SERVER_BIN   server binary (default: the one of this build)
//   ORVEL_BENCH_TLS=1  HTTPS, with a throwaway certificate authority
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../support/rpc_client.h"
#include "../support/server_binary.h"
#include "support/test_certificates.h"

namespace {

// One server for the whole run.
class Server {
public:
    // This is a function-local static, started by whichever benchmark thread calls first; C++
    // makes that initialisation thread-safe. It is destroyed at program exit, which stops the
    // server.
    static Server &get()
    {
        static Server s;
        return s;
    }
    // The port stays 0 if any start-up step fails, and ok() relies on that so run() can skip
    // instead of sending.
    int port = 0;
    std::string ca;  // the authority to trust over HTTPS; empty: plain HTTP
    bool ok() const { return port > 0; }

private:
    // Each early return leaves the port at 0: when the demo build fails or takes longer than 30
    // minutes (1800000 ms), or when the server prints nothing within 30 s.
    Server()
    {
        const int items = qEnvironmentVariableIntValue("ORVEL_BENCH_ITEMS") > 0
                              ? qEnvironmentVariableIntValue("ORVEL_BENCH_ITEMS")
                              : 100000;
        // The database is named by item count and reused if it exists, so only the first run of a
        // given size pays for building the demo.
        const QString db = QStringLiteral("/tmp/orvel-bench-%1.db").arg(items);
        if (!QFile::exists(db)) {
            QProcess demo;
            demo.start(serverBin(),
                       {QStringLiteral("demo"), QStringLiteral("--database"), db, QStringLiteral("--items"),
                        QString::number(items), QStringLiteral("--workstation"), QStringLiteral("BENCH")});
            if (!demo.waitForFinished(1800000) || demo.exitCode() != 0)
                return;
        }
        // Port 0 lets the system choose a free port, and the real one is read from the server's
        // first line of output.
        QStringList args{QStringLiteral("serve"),  QStringLiteral("--database"), db,
                         QStringLiteral("--port"), QStringLiteral("0"),          QStringLiteral("--web-port"),
                         QStringLiteral("0"),      QStringLiteral("--quiet"),    QStringLiteral("--threads"),
                         QStringLiteral("8")};
        if (qEnvironmentVariableIntValue("ORVEL_BENCH_TLS") == 1) {
            // The certificate is made for IP 127.0.0.1. Its authority is kept in ca for the
            // client, and the object stays alive in certificates_ for the whole run.
            certificates_ = std::make_unique<orvel::test::Sertifikalar>(QStringLiteral("IP:127.0.0.1"));
            args << QStringLiteral("--tls-cert") << certificates_->sertifika << QStringLiteral("--tls-key")
                 << certificates_->anahtar;
            ca = certificates_->ca.toStdString();
        }
        proc_.start(serverBin(), args);
        if (!proc_.waitForReadyRead(30000))
            return;
        // The first line must have three space-separated words; mid(4) drops the first four
        // characters of the second. For example, "listening rpc=40123 web=40124" gives 40123.
        const QStringList parts = QString::fromUtf8(proc_.readLine()).trimmed().split(u' ');
        if (parts.size() == 3)
            port = parts[1].mid(4).toInt();
    }
    // SIGTERM is sent only to a running server, which then gets up to 10 s to exit.
    ~Server()
    {
        if (proc_.state() == QProcess::Running) {
            ::kill(pid_t(proc_.processId()), SIGTERM);
            proc_.waitForFinished(10000);
        }
    }
    QProcess proc_;
    std::unique_ptr<orvel::test::Sertifikalar> certificates_;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

std::string session()
{
    // The demo dealer's record as the login hands it out (fields the server checks).
    return R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":1,"FCARINO":1,"FMusteriTipi":5}})";
}

void run(benchmark::State &state, const std::vector<std::string> &bodies, const std::string &method)
{
    Server &server = Server::get();
    if (!server.ok()) {
        state.SkipWithError("orvel-server did not start");
        return;
    }
    RpcClient client(server.port, 5000, server.ca);
    std::vector<double> ms;
    ms.reserve(std::size_t(state.max_iterations));
    // Each thread starts seven bodies further on (thread 2 at body 14), so concurrent threads
    // don't send the same request in lockstep. The cycle wraps with i % size.
    std::size_t i = std::size_t(state.thread_index()) * 7, bytes = 0, total = 0;
    long failures = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Any status other than 200 counts as a failure, but the request is still timed and its
        // body size still counted.
        if (client.post(method, bodies[i++ % bodies.size()]) != 200)
            ++failures;
        bytes = client.body().size();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        total += bytes;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(std::int64_t(total));
    // kAvgThreads averages each thread's own percentile, so p99 is the mean of per-thread p99s,
    // not the p99 of all requests merged. Failures use the default counter, which sums across
    // threads.
    state.counters["p50_ms"] = benchmark::Counter(percentile(ms, 0.50), benchmark::Counter::kAvgThreads);
    state.counters["p99_ms"] = benchmark::Counter(percentile(ms, 0.99), benchmark::Counter::kAvgThreads);
    state.counters["failures"] = benchmark::Counter(double(failures), benchmark::Counter::kDefaults);
}

// Typical texts: a part, often with make or model, a code prefix, an OEM fragment.
const std::vector<std::string> kSearches = {
    "FREN BALATASI CLIO", "SANZIMAN TAKOZU FOCUS", "YAG FILTRESI GOLF", "AMORTISOR ON MEGANE",  "TRIGER SETI DOBLO",
    "RADYATOR ASTRA",     "BUJI TAKIMI COROLLA",   "FB-10012",          "SU POMPASI EGEA",      "DEBRIYAJ SETI PASSAT",
    "ROT BASI I20",       "FAR SOL SANDERO",       "TS-1000",           "POLEN FILTRESI CIVIC", "MARS MOTORU TRANSIT"};

void BM_StockSearch(benchmark::State &state)
{
    // The bodies are built once for all threads: 15 of them, each the search text followed by the
    // session record.
    static const std::vector<std::string> bodies = [] {
        std::vector<std::string> b;
        for (const auto &t : kSearches)
            b.push_back("{\"_parameters\":[\"" + t + "\"," + session() + "]}");
        return b;
    }();
    run(state, bodies, "StokAraGetirOrvelOto");
}

void BM_BasketAdd(benchmark::State &state)
{
    static const std::vector<std::string> bodies = [] {
        std::vector<std::string> b;
        // There are 200 bodies for stock numbers 1 to 200, with the session record first.
        for (int stok = 1; stok <= 200; ++stok)
            b.push_back("{\"_parameters\":[" + session() + ",1," + std::to_string(stok)
                        + ",\"\",\"\",1.0,20.0,10.0,0.0,1,0,0.0,0.0,0.0]}");
        return b;
    }();
    run(state, bodies, "SepetEkle2");
}

}  // namespace

// Each thread count is a separate run of 3000 iterations per thread, timed by wall clock because
// the threads spend their time waiting on the server.
BENCHMARK(BM_StockSearch)->Threads(1)->Threads(4)->Threads(8)->Iterations(3000)->UseRealTime();
BENCHMARK(BM_BasketAdd)->Threads(1)->Threads(4)->Iterations(1000)->UseRealTime();

int main(int argc, char **argv)
{
    // curl is initialised before any benchmark thread creates a client and cleaned up only after
    // all benchmarks have finished.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
