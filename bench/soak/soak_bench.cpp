// A long day at a distributor: simulated dealers and representatives work
// against a real orvel-server over loopback (search, basket, orders,
// statements, documents, reports, with think times), while the server's RSS,
// open descriptors and threads are sampled every 10 s. Reports the growth
// after the warm-up and p50/p99 per remote method; exits 1 on any failed call,
// descriptor growth or RSS growth of 5 % or more (without the pages of the
// SQLite store file, which grow with the store).
//
//   soak_bench [--minutes 10] [--users 50] [--items 20000] [--postgres]
//   ORVEL_PG_URL      the PostgreSQL cluster (--postgres: a new database on it)
//   ORVEL_SERVER_BIN  server binary (default: the one of this build)
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <curl/curl.h>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../support/rpc_client.h"
#include "../support/server_binary.h"
#include "support/bench_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// An administration command; `input` is its whole standard input (user-add's password).
void admin(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(serverBin(), args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(3600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(("orvel-server " + args.join(u' ') + ": " + p.readAll()).toStdString());
}

constexpr int kAccounts = 8;  // the demo's dealer accounts

// The demo data plus one dealer user per account, bound to SOAK-<carino>.
void prepare(const QString &database, int items)
{
    admin({"demo", "--database", database, "--items", QString::number(items)});
    for (int n = 1; n <= kAccounts; ++n) {
        const QString name = QStringLiteral("SOAK%1").arg(n);
        admin({"user-add", "--database", database, "--name", name, "--kind", "5", "--account", QString::number(n)},
              "1234\n");
        admin({"bind", "--database", database, "--workstation", QStringLiteral("SOAK-%1").arg(n), "--user", name});
    }
}

class Server {
public:
    Server(const QString &database, const QString &log)
    {
        proc_.setStandardOutputFile(log);
        proc_.setStandardErrorFile(log + QStringLiteral(".err"));
        proc_.start(serverBin(), {"serve", "--database", database, "--port", "0", "--web-port", "0", "--bind",
                                  "127.0.0.1", "--quiet"});
        if (!proc_.waitForStarted(10000))
            throw std::runtime_error("orvel-server did not start");
        QFile f(log);
        for (int i = 0; i < 600 && port == 0; ++i) {
            QThread::msleep(100);
            if (f.open(QIODevice::ReadOnly)) {
                const QString line = QString::fromUtf8(f.readLine()).trimmed();  // listening rpc=N web=M
                f.close();
                if (line.startsWith(QStringLiteral("listening rpc=")))
                    port = line.section(u' ', 1, 1).mid(4).toInt();
            }
        }
        if (port == 0)
            throw std::runtime_error("orvel-server gave no port");
    }
    ~Server()
    {
        ::kill(pid_t(proc_.processId()), SIGTERM);
        if (!proc_.waitForFinished(15000))
            proc_.kill();
    }
    pid_t pid() const { return pid_t(proc_.processId()); }
    int port = 0;

private:
    QProcess proc_;
};

struct Sample {
    double seconds;
    long rssKb, anonKb, storeKb, fds, threads;  // anon: the heap; store: the store file's mapped pages
    long ownKb() const { return rssKb - storeKb; }
};

// Resident pages of the mappings of the SQLite store's files (the database and
// its WAL index): the kernel's cache of the store, read through SQLite's memory
// mapping, shared and reclaimable, and growing with the store, not the process.
long storeMappedKb(pid_t pid, const QString &storeFile)
{
    if (storeFile.isEmpty())
        return 0;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray path = QFileInfo(storeFile).canonicalFilePath().toUtf8();
    long kb = 0;
    bool inStore = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QByteArray first = line.left(line.indexOf(' '));
        if (first.contains('-'))  // a mapping's header: "start-end perms offset device inode path"
            inStore = line.endsWith(path) || line.endsWith(path + "-shm");
        else if (inStore && first == "Rss:")
            kb += line.mid(4).trimmed().split(' ').value(0).toLong();
    }
    return kb;
}

Sample sample(pid_t pid, double seconds, const QString &storeFile)
{
    Sample s{seconds, 0, 0, storeMappedKb(pid, storeFile), 0, 0};
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                s.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
            else if (line.startsWith("RssAnon:"))
                s.anonKb = line.mid(8).trimmed().split(' ').value(0).toLong();
            else if (line.startsWith("Threads:"))
                s.threads = line.mid(8).trimmed().toLong();
        }
    s.fds = long(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System).size());
    return s;
}

// Timings and failures per method, merged from every user at the end.
struct Record {
    std::map<std::string, std::vector<double>> ms;
    std::map<std::string, long> failures;
    std::map<std::string, std::string> firstError;
};

// One user's calls on its keep-alive connection, timed and checked.
class Client {
public:
    Client(int port, Record &record, const std::string &user) : rpc_(port, 60000, {}, user), record_(record) {}

    // The "result" array of a successful call; empty (and counted) on failure.
    QJsonArray call(const std::string &method, const std::string &parameters)
    {
        const auto t0 = Clock::now();
        const long status = rpc_.post(method, "{\"_parameters\":[" + parameters + "]}");
        record_.ms[method].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(rpc_.body())).object();
        if (status != 200 || !answer.value(QStringLiteral("result")).isArray()) {
            if (record_.failures[method]++ == 0)
                record_.firstError[method] = status == 0 ? std::string(rpc_.error())
                                                         : std::to_string(status) + " " + rpc_.body().substr(0, 200);
            return {};
        }
        return answer.value(QStringLiteral("result")).toArray();
    }

private:
    RpcClient rpc_;
    Record &record_;
};

std::string q(const std::string &text)
{
    return "\"" + text + "\"";
}

// Values of one column of a table answer.
QJsonArray column(const QJsonArray &result, const char *name)
{
    return result.isEmpty() ? QJsonArray() : result.last().toObject().value(QLatin1String(name)).toArray();
}

const char *const kSearches[] = {"FREN BALATASI", "YAG FILTRESI", "AMORTISOR", "TRIGER SETI", "RADYATOR",
                                 "BUJI",          "SU POMPASI",   "DEBRIYAJ",  "ROT BASI",    "POLEN FILTRESI",
                                 "MARS MOTORU",   "FAR",          "CLIO",      "FOCUS",       "DOBLO"};

// Who the index-th simulated person is: a representative every fifth, else
// the dealer user of one account (see prepare).
std::string userName(int index)
{
    if (index % 5 == 4)
        return index % 10 == 4 ? "TEMSILCI" : "SATICI2";
    return "SOAK" + std::to_string(1 + index % kAccounts);
}

// One simulated person: logs in by workstation, then picks actions by weight
// with a think time between them, until the deadline.
class User {
public:
    User(int index, int port, Record &record)
        : client_(port, record, userName(index)), rng_(std::uint32_t(index) * 7919u + 1), rep_(index % 5 == 4)
    {
        const std::string station = rep_ ? (index % 10 == 4 ? "DEMO-TEMSILCI" : "DEMO-SATICI2")
                                         : "SOAK-" + std::to_string(1 + index % kAccounts);
        const QJsonArray login = client_.call("BuyukGetir", q(station));
        if (!login.isEmpty()) {
            const QJsonObject record = login.first().toObject();
            session_ = QJsonDocument(record).toJson(QJsonDocument::Compact).toStdString();
            carino_ = record.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FCARINO")).toInt();
        }
    }

    void run(Clock::time_point until)
    {
        if (session_.empty())
            return;
        // search, add, change, order, statement, documents, counters, reports (representatives only)
        std::discrete_distribution<int> action(rep_ ? std::initializer_list<double>{30, 12, 6, 3, 10, 10, 15, 14}
                                                    : std::initializer_list<double>{38, 16, 8, 3, 10, 10, 15, 0});
        std::uniform_int_distribution<int> think(300, 1700);
        while (Clock::now() < until) {
            if (rep_)
                carino_ = 1 + int(rng_() % kAccounts);  // a representative works for every account
            switch (action(rng_)) {
            case 0: search(); break;
            case 1: add(); break;
            case 2: change(); break;
            case 3: order(); break;
            case 4: statement(); break;
            case 5: documents(); break;
            case 6: counters(); break;
            default: reports(); break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(think(rng_)));
        }
    }

private:
    std::string account() const { return std::to_string(carino_); }
    int pick(int n) { return int(rng_() % std::uint32_t(n)); }

    void search()
    {
        client_.call("StokAraGetirOrvelOto", q(kSearches[pick(int(std::size(kSearches)))]) + "," + session_);
    }
    std::string line(int stokno, double quantity, int lineNo)
    {
        return session_ + "," + account() + "," + std::to_string(stokno) + ",\"\",\"\"," + std::to_string(quantity)
               + ",20.0,10.0,0.0,1," + std::to_string(lineNo) + ",0.0,0.0,0.0";
    }
    void add() { client_.call("SepetEkle2", line(1 + pick(2000), 1 + pick(4), 0)); }
    void change()
    {
        const QJsonArray lines = column(client_.call("SepetVer2", account()), "SIRANO");
        if (!lines.isEmpty())
            client_.call("SepetGuncelle2", line(1, 1 + pick(9), lines.at(pick(int(lines.size()))).toInt()));
    }
    void order()
    {
        client_.call("SepetVer2", account());
        client_.call("TeslimVer", "");
        client_.call("KargoVer", "");
        client_.call("SiparisKaydet", session_ + "," + account() + ",1,1,\"soak\",1,0");
    }
    void statement()
    {
        const QJsonArray ids = column(client_.call("CariEkstreVer", account()), "IDNO");
        for (const QJsonValue &id : ids)
            if (id.toInt() > 0) {
                client_.call("FaturaGetir", account() + "," + std::to_string(id.toInt()));
                break;
            }
    }
    void documents()
    {
        const QJsonArray orders = column(client_.call("OncekiSiparisler", account()), "IDNO");
        if (!orders.isEmpty()) {
            const std::string id = std::to_string(orders.at(pick(int(orders.size()))).toInt());
            client_.call("SiparisAyrintisi2", account() + "," + id);
            client_.call("SiparisAytintisiDip", account() + "," + id);
        }
        client_.call("BakiyelerVer2", account());
    }
    void counters()
    {
        client_.call("BalonGetir", session_);
        client_.call("KayanYaziGetir", "");
        if (rep_) {  // the representative's buttons: orders by state, open baskets
            client_.call("TusSonuclariVer", session_);
            client_.call("SepetSayisi", session_);
        }
    }
    void reports()
    {
        const std::string from = "\"2026-01-01 00:00:00.000\"", to = "\"2026-12-31 00:00:00.000\"";
        switch (pick(4)) {
        case 0: client_.call("CariAra", session_ + ",\"\""); break;
        case 1: client_.call("RaporAlinanSiparisler", session_ + "," + from + "," + to); break;
        case 2: client_.call("RaporEnCokSatilanStoklar", session_ + "," + from + "," + to); break;
        default: client_.call("RaporGetir", "6,0,0," + account() + ",\"\"," + from + "," + to); break;
        }
    }

    Client client_;
    std::mt19937 rng_;
    bool rep_;
    std::string session_;
    int carino_ = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

int soak(double minutes, int users, int items, bool postgres)
{
    orvel::bench::BenchStore store(postgres, QStringLiteral("soak"));
    const QString database = store.url();
    store.db.reset();  // the server alone holds connections during the run
    std::printf("store %s, %d items, %d users, %g min\n", postgres ? "PostgreSQL" : "SQLite", items, users, minutes);
    std::fflush(stdout);
    prepare(database, items);
    QTemporaryDir logs;
    Server server(database, logs.filePath(QStringLiteral("server.log")));

    const auto start = Clock::now();
    const auto until = start + std::chrono::milliseconds(qint64(minutes * 60000));
    std::vector<Record> records(std::size_t(users), Record{});
    std::vector<std::thread> threads;
    for (int i = 0; i < users; ++i)
        threads.emplace_back([&, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(37 * i));  // people arrive one by one
            User(i, server.port, records[std::size_t(i)]).run(until);
        });

    // Warm-up: the first tenth of the run, at least one minute (caches, pools, workers).
    const double warmup = std::max(60.0, minutes * 6);
    std::vector<Sample> samples;
    for (;;) {
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        samples.push_back(sample(server.pid(), t, postgres ? QString() : database));
        const Sample &s = samples.back();
        std::printf("%6.0f s  rss %7ld KB  store file %7ld KB  anon %7ld KB  fds %4ld  threads %3ld\n", s.seconds,
                    s.rssKb, s.storeKb, s.anonKb, s.fds, s.threads);
        std::fflush(stdout);
        if (Clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::seconds(10), until - Clock::now()));
    }
    for (std::thread &t : threads)
        t.join();

    Record all;
    for (Record &r : records) {
        for (auto &[m, v] : r.ms)
            all.ms[m].insert(all.ms[m].end(), v.begin(), v.end());
        for (auto &[m, n] : r.failures) {
            all.failures[m] += n;
            all.firstError.emplace(m, r.firstError[m]);
        }
    }
    long calls = 0, failures = 0;
    std::printf("\n%-26s %8s %9s %9s %8s\n", "method", "calls", "p50 ms", "p99 ms", "failed");
    for (auto &[m, v] : all.ms) {
        calls += long(v.size());
        failures += all.failures[m];
        std::printf("%-26s %8zu %9.2f %9.2f %8ld\n", m.c_str(), v.size(), percentile(v, 0.5), percentile(v, 0.99),
                    all.failures[m]);
    }
    for (auto &[m, e] : all.firstError)
        std::printf("first failure of %s: %s\n", m.c_str(), e.c_str());

    // RSS swings by a fifth with the answers in flight: compare the median of
    // the first third after the warm-up with that of the last third.
    const auto after = std::find_if(samples.begin(), samples.end(),
                                    [&](const Sample &s) { return s.seconds >= warmup; });
    const std::vector<Sample> steady(after != samples.end() ? after : samples.begin(), samples.end());
    const std::size_t window = std::max<std::size_t>(1, steady.size() / 3);
    auto median = [&](bool first, auto value) {
        std::vector<long> v;
        for (std::size_t i = 0; i < window; ++i)
            v.push_back(value(steady[first ? i : steady.size() - window + i]));
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto growth = [&](auto value) {
        const long from = median(true, value), to = median(false, value);
        return std::tuple{from, to, from > 0 ? 100.0 * double(to - from) / double(from) : 0.0};
    };
    const auto [rssFirst, rssLast, rssGrowth] = growth([](const Sample &s) { return s.rssKb; });
    const auto [ownFirst, ownLast, ownGrowth] = growth([](const Sample &s) { return s.ownKb(); });
    const auto [anonFirst, anonLast, anonGrowth] = growth([](const Sample &s) { return s.anonKb; });
    const Sample &base = steady.front(), &last = steady.back();
    long maxFds = 0, maxThreads = 0, maxRss = 0;
    for (const Sample &s : steady) {
        maxFds = std::max(maxFds, s.fds);
        maxThreads = std::max(maxThreads, s.threads);
        maxRss = std::max(maxRss, s.rssKb);
    }
    std::printf("\n%ld calls in %.0f s (%.1f/s), %ld failed\n", calls, last.seconds, double(calls) / last.seconds,
                failures);
    std::printf("after warm-up (%.0f s), median of the first and the last third: rss %ld -> %ld KB (%+.2f %%, max "
                "%ld), without the store file's pages %ld -> %ld KB (%+.2f %%), anon %ld -> %ld KB (%+.2f %%); "
                "fds %ld -> %ld (max %ld), threads %ld -> %ld (max %ld)\n",
                base.seconds, rssFirst, rssLast, rssGrowth, maxRss, ownFirst, ownLast, ownGrowth, anonFirst, anonLast,
                anonGrowth, base.fds, last.fds, maxFds, base.threads, last.threads, maxThreads);
    // The store file's pages are the kernel's cache of a growing store, not
    // the server's memory: the goal holds for the rest.
    const bool ok = failures == 0 && ownGrowth < 5.0 && last.fds <= base.fds;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A long day of simulated users against orvel-server"));
    parser.addHelpOption();
    const QCommandLineOption minutes(QStringLiteral("minutes"), QStringLiteral("run time (10; 60 for an hour)"),
                                     QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption users(QStringLiteral("users"), QStringLiteral("simulated people (50)"),
                                   QStringLiteral("N"), QStringLiteral("50"));
    const QCommandLineOption items(QStringLiteral("items"), QStringLiteral("demo items (20000)"), QStringLiteral("N"),
                                   QStringLiteral("20000"));
    const QCommandLineOption postgres(QStringLiteral("postgres"),
                                      QStringLiteral("a new database on the cluster of ORVEL_PG_URL"));
    parser.addOptions({minutes, users, items, postgres});
    parser.process(app);
    if (parser.isSet(postgres) && qEnvironmentVariableIsEmpty("ORVEL_PG_URL")) {
        std::fprintf(stderr, "--postgres needs ORVEL_PG_URL\n");
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int rc = 2;
    try {
        rc = soak(parser.value(minutes).toDouble(), parser.value(users).toInt(), parser.value(items).toInt(),
                  parser.isSet(postgres));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
    }
    curl_global_cleanup();
    return rc;
}
