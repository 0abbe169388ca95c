// Load generator for the HTTP front: while T connections trickle header bytes
// (one line a second, reconnecting when closed) and I keep-alive connections
// sit idle after one call, C clients send stock searches over keep-alive
// connections. Prints, per round and as the median of the rounds, the p50 and
// p99 of the searches, and how many got no 200 within 20 s. Loopback only,
// bounded in count and time.
//
//   front_load_bench [--trickle 1000] [--idle 2000] [--clients 4]
//                    [--searches 1000] [--rounds 3]
//   ORVEL_SERVER_BIN   server binary (default: the one of this build)
//   ORVEL_BENCH_ITEMS  demo size (default 100000; kept in /tmp/orvel-bench-<items>.db)
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../support/rpc_client.h"

namespace {

using Clock = std::chrono::steady_clock;

QString serverBin()
{
    // The environment variable wins when set; otherwise the build-time ORVEL_SERVER_PATH is used.
    return qEnvironmentVariableIsEmpty("ORVEL_SERVER_BIN") ? QStringLiteral(ORVEL_SERVER_PATH)
                                                           : qEnvironmentVariable("ORVEL_SERVER_BIN");
}

struct Options {
    int trickle = 1000, idle = 2000, clients = 4, searches = 1000, rounds = 3;
};

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{2, 0};
    // Two-second send and receive timeouts keep a stalled server from blocking a trickler or an
    // idle connection; -1 means the socket or the connect failed.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string &s)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; a partial send
    // also counts as failure.
    return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size());
}

const std::string kBase = "/datasnap/rest/TServerMethods1/%22";

// Connections that sent a request line and then one header line a second.
class Tricklers {
public:
    // Every slot starts at -1, so the first pass opens all count connections.
    Tricklers(int port, int count) : port_(port), fds_(std::size_t(count), -1) {}
    ~Tricklers() { stop(); }
    void start()
    {
        thread_ = std::thread([this] { loop(); });
    }
    // Joins the thread before closing descriptors, so loop never touches a closed fd; a second
    // call, as from the destructor, finds nothing left to do.
    void stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
        for (int &fd : fds_)
            if (fd >= 0)
                ::close(std::exchange(fd, -1));
    }
    // Counts connect attempts, failed ones included.
    long connections() const { return connects_; }

private:
    void loop()
    {
        // A request line and Host header with no blank line after them, so the request never
        // completes.
        const std::string line = "POST " + kBase + "KargoVer%22/ HTTP/1.1\r\nHost: x\r\n";
        while (running_) {
            const auto round = Clock::now();
            for (int &fd : fds_) {
                if (!running_)
                    break;
                char buf[512];
                // A non-blocking recv returning 0 means the server closed the connection; that or
                // a failed header send frees the slot, which is reconnected in the same pass.
                if (fd >= 0 && (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) == 0 || !sendAll(fd, "X-Slow: a\r\n")))
                    ::close(std::exchange(fd, -1));
                if (fd < 0) {
                    fd = connectTo(port_);
                    if (fd >= 0 && !sendAll(fd, line))
                        ::close(std::exchange(fd, -1));
                    ++connects_;
                }
            }
            // Passes are paced to one a second, and sleeping in 50 ms steps lets stop() end the
            // wait quickly.
            while (running_ && Clock::now() - round < std::chrono::seconds(1))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    int port_;
    std::vector<int> fds_;
    std::atomic<bool> running_{true};
    std::atomic<long> connects_{0};
    std::thread thread_;
};

// Keep-alive connections that made one small call and then stay quiet.
// Returns how many got their answer within 3 s.
int openIdle(int port, int count, std::vector<int> &fds)
{
    // Unlike the tricklers' request, this one is complete.
    const std::string req = "GET " + kBase + "KargoVer%22/ HTTP/1.1\r\nHost: x\r\n\r\n";
    const auto until = Clock::now() + std::chrono::seconds(20);  // a server that stops accepting bounds the run
    for (int i = 0; i < count && Clock::now() < until; ++i) {
        const int fd = connectTo(port);
        if (fd >= 0 && sendAll(fd, req))
            fds.push_back(fd);
        else if (fd >= 0)
            ::close(fd);
    }
    // After three seconds a non-blocking read that returns any bytes counts as an answer; the
    // reply itself is not parsed.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    int answered = 0;
    for (int fd : fds) {
        char buf[4096];
        if (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0)
            ++answered;
    }
    return answered;
}

std::size_t sink(char *, std::size_t size, std::size_t n, void *)
{
    // Claims every byte was taken, so curl keeps going while the body is thrown away.
    return size * n;
}

struct Latencies {
    std::vector<double> ms;
    // Only 200 answers add a time; everything else, timeouts included, counts in lost.
    long lost = 0;
};

void searches(int port, const Options &o, int id, Latencies &out)
{
    static const char *const kTexts[] = {"FREN BALATASI CLIO", "YAG FILTRESI GOLF", "AMORTISOR ON MEGANE", "FB-10012",
                                         "RADYATOR ASTRA",     "TS-1000",           "SU POMPASI EGEA"};
    const std::string session =
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":1,"FCARINO":1,"FMusteriTipi":5}})";
    // Each client opens its own session, then reuses one curl handle so all its searches share a
    // keep-alive connection; (i + id) % 7 starts each client on a different text.
    RpcClient login(port, 20000);  // the demo dealer's session, opened once
    login.post("KargoVer", "");
    CURL *c = curl_easy_init();
    curl_slist *h = curl_slist_append(nullptr, "Content-Type: text/plain;charset=UTF-8");
    h = curl_slist_append(h, login.authHeader().c_str());
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + kBase + "StokAraGetirOrvelOto%22/";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, sink);
    // The 20 s limit is the deadline after which a search counts as lost.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 20000L);
    curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
    for (int i = 0; i < o.searches; ++i) {
        const std::string body =
            "{\"_parameters\":[\"" + std::string(kTexts[(i + id) % 7]) + "\"," + session + "]}";
        // curl does not copy POSTFIELDS, and body stays alive until perform returns.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(body.size()));
        const auto t0 = Clock::now();
        long status = 0;
        // A transport error leaves status at 0, which counts as lost.
        if (curl_easy_perform(c) == CURLE_OK)
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (status == 200)
            out.ms.push_back(ms);
        else
            ++out.lost;
    }
    curl_slist_free_all(h);
    curl_easy_cleanup(c);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The index is floor(p * n), clamped to the last sample, e.g. 1000 samples at 0.99 give index
    // 990.
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

double median(std::vector<double> v)
{
    return percentile(std::move(v), 0.5);
}

bool parse(int argc, char **argv, Options &o)
{
    std::map<std::string, int *> ints{{"--trickle", &o.trickle}, {"--idle", &o.idle},   {"--clients", &o.clients},
                                      {"--searches", &o.searches}, {"--rounds", &o.rounds}};
    // Flags come in name/value pairs; an unknown name fails, and a negative or non-numeric value
    // becomes 0.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        if (ints.count(k))
            *ints[k] = std::max(0, std::atoi(argv[i + 1]));
        else
            return false;
    }
    // An even argc means a flag was left without a value.
    return argc % 2 == 1;
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: front_load_bench [--trickle N] [--idle N] [--clients N] [--searches N] "
                             "[--rounds N]\n");
        return 2;
    }
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    // Raises the soft limit on open files to the hard one, since a round holds thousands of
    // sockets.
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    std::signal(SIGPIPE, SIG_IGN);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    const int items = qEnvironmentVariableIntValue("ORVEL_BENCH_ITEMS") > 0 ? qEnvironmentVariableIntValue("ORVEL_BENCH_ITEMS")
                                                                             : 100000;
    // The demo store is cached per size and built only when absent, with up to 30 minutes allowed.
    const QString db = QStringLiteral("/tmp/orvel-bench-%1.db").arg(items);
    if (!QFile::exists(db)) {
        QProcess demo;
        demo.start(serverBin(), {QStringLiteral("demo"), QStringLiteral("--database"), db, QStringLiteral("--items"),
                                 QString::number(items), QStringLiteral("--workstation"), QStringLiteral("BENCH")});
        if (!demo.waitForFinished(1800000) || demo.exitCode() != 0) {
            std::fprintf(stderr, "demo database failed\n");
            return 1;
        }
    }
    QProcess server;
    QStringList args{QStringLiteral("serve"), QStringLiteral("--database"), db, QStringLiteral("--port"),
                     QStringLiteral("0"), QStringLiteral("--web-port"), QStringLiteral("0"), QStringLiteral("--quiet")};
    server.start(serverBin(), args);
    if (!server.waitForReadyRead(30000)) {
        std::fprintf(stderr, "orvel-server did not start\n");
        return 1;
    }
    const QStringList parts = QString::fromUtf8(server.readLine()).trimmed().split(u' ');
    // Expects a first line of three words with the port in the second after four characters, e.g.
    // listening rpc=41000 web=41001 gives 41000.
    const int port = parts.size() == 3 ? parts[1].mid(4).toInt() : 0;
    if (port <= 0) {
        std::fprintf(stderr, "orvel-server did not listen\n");
        return 1;
    }

    std::printf("trickle=%d idle=%d clients=%d searches/client=%d items=%d\n", o.trickle, o.idle, o.clients,
                o.searches, items);
    std::vector<double> p50s, p99s, maxes;
    long lostTotal = 0;
    // Every round starts new tricklers and idle connections, so each round measures under the same
    // load.
    for (int r = 0; r < o.rounds; ++r) {
        Tricklers tricklers(port, o.trickle);
        tricklers.start();
        std::vector<int> idle;
        const int idleAnswered = openIdle(port, o.idle, idle);
        // The searches start once the first tricklers are past the server's header
        // deadline (5 s by default), so that they run among closes and reconnects.
        std::this_thread::sleep_for(std::chrono::seconds(6));
        std::vector<Latencies> lat(std::size_t(o.clients));
        std::vector<std::thread> threads;
        for (int c = 0; c < o.clients; ++c)
            threads.emplace_back([&, c] { searches(port, o, c, lat[std::size_t(c)]); });
        for (auto &t : threads)
            t.join();
        // The load stops only after every search has finished.
        tricklers.stop();
        for (int fd : idle)
            ::close(fd);
        Latencies all;
        for (const Latencies &l : lat) {
            all.ms.insert(all.ms.end(), l.ms.begin(), l.ms.end());
            all.lost += l.lost;
        }
        const double mx = all.ms.empty() ? 0 : *std::max_element(all.ms.begin(), all.ms.end());
        std::printf("round %d: idle answered %d/%zu, trickler connections %ld, searches ok %zu lost %ld, "
                    "p50 %.1f ms p99 %.1f ms max %.1f ms\n",
                    r + 1, idleAnswered, idle.size(), tricklers.connections(), all.ms.size(), all.lost,
                    percentile(all.ms, 0.5), percentile(all.ms, 0.99), mx);
        std::fflush(stdout);
        p50s.push_back(percentile(all.ms, 0.5));
        p99s.push_back(percentile(all.ms, 0.99));
        maxes.push_back(mx);
        lostTotal += all.lost;
    }
    // The summary is the median of the per-round figures, not a percentile over all searches.
    std::printf("median of %d rounds: p50 %.1f ms, p99 %.1f ms, max %.1f ms; lost %ld in all\n", o.rounds,
                median(p50s), median(p99s), median(maxes), lostTotal);
    ::kill(pid_t(server.processId()), SIGTERM);
    // Waits up to 10 s for the server to exit after SIGTERM.
    server.waitForFinished(10000);
    curl_global_cleanup();
    return 0;
}
