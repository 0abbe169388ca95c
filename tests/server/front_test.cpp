// The HTTP front against slow, oversized and too many requests: each is
// answered (or closed) by its limit, with short limits set through the
// server's options, and valid calls go on being answered. Last, the headers
// that every answer of the web and back-office ports carries.
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <map>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

#include "server/store/schema.h"
#include "server_fixture.h"

using namespace orvel::test;

namespace {

const std::string kBase = "/datasnap/rest/TServerMethods1/";
const std::string kSearch = "POST " + kBase + "%22StokAraGetirOrvelOto%22/ HTTP/1.1\r\nHost: x\r\n";

// A client context for the throwaway certificate (its authority is not checked here).
SSL_CTX *clientTls()
{
    std::signal(SIGPIPE, SIG_IGN);  // a TLS write to a closed peer fails rather than ends the test
    static SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    return ctx;
}

// A blocking client connection; over TLS with `tls`, where connected() means the handshake passed.
class Socket {
public:
    explicit Socket(int port, SSL_CTX *tls = nullptr) : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval tv{10, 0};  // far beyond every limit the tests set
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        if (connected_ && tls) {
            ssl_ = SSL_new(tls);
            SSL_set_fd(ssl_, fd_);
            connected_ = SSL_connect(ssl_) == 1;
        }
    }
    ~Socket()
    {
        if (ssl_)
            SSL_free(ssl_);
        ::close(fd_);
    }
    bool connected() const { return connected_; }
    bool send(const std::string &s)
    {
        if (ssl_)
            return SSL_write(ssl_, s.data(), int(s.size())) == int(s.size());
        return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size());
    }
    // Asks the server for new traffic keys, sent with the next write (TLS 1.3).
    bool updateKeys() { return ssl_ && SSL_key_update(ssl_, SSL_KEY_UPDATE_REQUESTED) == 1; }
    // Ends the sending side (over TLS with a close_notify), reading on.
    void shutdownWrite()
    {
        if (ssl_)
            SSL_shutdown(ssl_);
        else
            ::shutdown(fd_, SHUT_WR);
    }

    struct Reply {
        int status = 0;
        std::string head, body;
        bool closed = false;  // the server closed after the answer (over TLS with a close_notify)
    };
    // One answer (by its Content-Length); with `untilClose`, then waits for the close.
    Reply read(bool untilClose)
    {
        Reply r;
        std::string &in = pending_;  // what came beyond earlier answers stays for the next
        std::size_t end = std::string::npos, length = 0;
        char buf[65536];
        while (true) {
            if (end == std::string::npos && (end = in.find("\r\n\r\n")) != std::string::npos) {
                r.head = in.substr(0, end);
                r.status = std::atoi(r.head.c_str() + 9);
                const std::size_t cl = r.head.find("Content-Length: ");
                length = cl == std::string::npos ? 0 : std::stoul(r.head.substr(cl + 16));
            }
            if (end != std::string::npos && in.size() >= end + 4 + length && !untilClose)
                break;
            const long n = ssl_ ? SSL_read(ssl_, buf, sizeof buf) : ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                r.closed = ssl_ ? SSL_get_error(ssl_, int(n)) == SSL_ERROR_ZERO_RETURN : n == 0;
                break;
            }
            in.append(buf, std::size_t(n));
        }
        if (end != std::string::npos) {
            r.body = in.substr(end + 4, length);
            in.erase(0, std::min(in.size(), end + 4 + length));
        }
        return r;
    }

private:
    int fd_;
    SSL *ssl_ = nullptr;
    bool connected_ = false;
    std::string pending_;
};

struct HostileCase {
    const char *name;
    std::vector<std::string> pieces;  // sent 100 ms apart
    int status;
};

class Front : public ::testing::Test {
protected:
    // A server of its own, with `options` beside the usual ones.
    void start(const QStringList &options, bool tls = false)
    {
        server.serveOptions = options;
        const QByteArray before = qgetenv("ORVEL_SERVER_TLS");
        qputenv("ORVEL_SERVER_TLS", tls ? "1" : "0");  // the fixture serves a throwaway certificate
        std::string why;
        const bool started = server.start("sqlite", 50, why);
        qputenv("ORVEL_SERVER_TLS", before);
        ASSERT_TRUE(started) << why;
    }
    // The demo dealer's session, as a header line of a remote call.
    std::string auth() const { return "Pragma: " + server.sessionHeader(QStringLiteral("DEMO")) + "\r\n"; }
    static std::string searchBody()
    {
        return R"({"_parameters":["FREN",{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":1,"FCARINO":1}}]})";
    }
    std::string searchRequest() const
    {
        return kSearch + auth() + "Content-Length: " + std::to_string(searchBody().size()) + "\r\n\r\n" + searchBody();
    }
    ServerProcess server;
};

}  // namespace

// Headers within 400 ms of their first byte, the body at 1000 bytes a second
// beyond that; 32 KiB and 100 lines of header at most. A late request is answered 408 even
// while it keeps trickling, an oversized one 431 or 413, and each closes.
TEST_F(Front, HostileRequestsAreAnsweredByTheirLimit)
{
    start({"--header-timeout-ms", "400", "--body-rate", "1000"});
    const std::string post = "POST " + kBase + "%22KargoVer%22/ HTTP/1.1\r\nHost: x\r\n" + auth();
    std::vector<std::string> trickle{post};
    for (int i = 0; i < 30; ++i)
        trickle.push_back("X-Slow: a\r\n");
    std::vector<std::string> slowBody{post + "Content-Length: 100\r\n\r\n"};
    for (int i = 0; i < 30; ++i)
        slowBody.push_back(" ");
    const std::string body = "{\"_parameters\":[]}";
    std::string manyHeaders = post;
    for (int i = 0; i < 150; ++i)
        manyHeaders += "X-H" + std::to_string(i) + ": a\r\n";
    const HostileCase cases[] = {
        {"header trickled past its deadline", trickle, 408},
        {"body trickled past its deadline", slowBody, 408},
        {"body in two pieces in time", {post + "Content-Length: 18\r\n\r\n{\"_param", "eters\":[]}"}, 200},
        {"one oversized header", {post + "X-Big: " + std::string(40000, 'a') + "\r\n\r\n"}, 431},
        {"too many headers", {manyHeaders + "\r\n"}, 431},
        {"body declared far too large", {post + "Content-Length: 900000000\r\n\r\n"}, 413},
        {"body length past 64 bits", {post + "Content-Length: 99999999999999999999999\r\n\r\n"}, 413},
        {"body length with a sign", {post + "Content-Length: +18\r\n\r\n"}, 400},
        {"body length not a number", {post + "Content-Length: 1e3\r\n\r\n"}, 400},
        {"two different body lengths", {post + "Content-Length: 18\r\nContent-Length: 5\r\n\r\n"}, 400},
        {"malformed request line", {"HELLO\r\n\r\n"}, 400},
        {"chunked body in two pieces",
         {post + "Transfer-Encoding: chunked\r\n\r\n8\r\n{\"_param\r\n", "a\r\neters\":[]}\r\n0\r\n\r\n"},
         200},
        {"chunked body trickled past its deadline",
         {post + "Transfer-Encoding: chunked\r\n\r\n", "1\r\n{\r\n", "1\r\n \r\n", "1\r\n \r\n", "1\r\n \r\n",
          "1\r\n \r\n", "1\r\n \r\n", "1\r\n \r\n"},
         408},
        {"malformed chunk size", {post + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabcde\r\n0\r\n\r\n"}, 400},
        {"chunked body and a length together",
         {post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n5\r\nabcde\r\n0\r\n\r\n"},
         400},
        {"chunked body far too large", {post + "Transfer-Encoding: chunked\r\n\r\n900000\r\n"}, 413},
        {"transfer coding other than chunked", {post + "Transfer-Encoding: gzip\r\nContent-Length: 5\r\n\r\n"}, 411},
        {"transfer coding left empty", {post + "Transfer-Encoding:\r\nContent-Length: 5\r\n\r\n"}, 411},
        {"blank before a header's colon", {post + "Content-Length : 18\r\n\r\n"}, 400},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.name);
        Socket s(server.rpcPort);
        ASSERT_TRUE(s.connected());
        bool sent = true;
        for (std::size_t i = 0; i < c.pieces.size() && sent; ++i) {
            if (i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sent = s.send(c.pieces[i]);  // fails once the server has given up on it
        }
        const Socket::Reply r = s.read(c.status != 200);
        EXPECT_EQ(r.status, c.status) << r.head;
        EXPECT_NE(r.body.find(c.status == 200 ? "\"result\"" : "\"error\""), std::string::npos) << r.body;
        EXPECT_EQ(r.closed, c.status != 200);
    }
    EXPECT_EQ(server.call(QStringLiteral("KargoVer"), {}).status, 200);

    // Requests sent back to back on one connection are answered in turn.
    {
        const std::string get = "GET " + kBase + "%22KargoVer%22/ HTTP/1.1\r\nHost: x\r\n" + auth() + "\r\n";
        Socket s(server.rpcPort);
        ASSERT_TRUE(s.send(get + post + "Content-Length: 18\r\n\r\n" + body + get));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.read(false).status, 200) << i;
    }

    // A chunked body reaches the method whole: its answer is the one the same
    // body sent with its length gets.
    {
        const std::string search = kSearch + auth();
        Socket s(server.rpcPort);
        ASSERT_TRUE(s.send(searchRequest()));
        const Socket::Reply byLength = s.read(false);
        ASSERT_EQ(byLength.status, 200) << byLength.head;
        const std::string body = searchBody();
        char rest[16];
        std::snprintf(rest, sizeof rest, "%zx", body.size() - 5);
        ASSERT_TRUE(s.send(search + "Transfer-Encoding: chunked\r\n\r\n5\r\n" + body.substr(0, 5) + "\r\n"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(s.send(rest + ("\r\n" + body.substr(5)) + "\r\n0\r\n\r\n"));
        const Socket::Reply chunked = s.read(false);
        EXPECT_EQ(chunked.status, 200) << chunked.head;
        EXPECT_EQ(chunked.body, byLength.body);
    }

    // A client that waits for 100 Continue before its body gets it.
    Socket s(server.rpcPort);
    ASSERT_TRUE(s.send(post + "Content-Length: 18\r\nExpect: 100-continue\r\n\r\n"));
    EXPECT_EQ(s.read(false).status, 100);
    ASSERT_TRUE(s.send(body));
    EXPECT_EQ(s.read(false).status, 200);
}

// One worker and no waiting room: of a burst of searches some get 503 with
// Retry-After at once, none is left unanswered, and the server goes on.
TEST_F(Front, OverloadIsAnswered503)
{
    start({"--threads", "1", "--max-waiting", "0"});
    std::vector<std::unique_ptr<Socket>> burst;
    for (int i = 0; i < 16; ++i) {
        burst.push_back(std::make_unique<Socket>(server.rpcPort));
        ASSERT_TRUE(burst.back()->connected());
    }
    for (auto &s : burst)
        ASSERT_TRUE(s->send(searchRequest()));
    int ok = 0, busy = 0;
    for (auto &s : burst) {
        const Socket::Reply r = s->read(false);
        if (r.status == 200) {
            ++ok;
        } else {
            EXPECT_EQ(r.status, 503) << r.head;
            EXPECT_NE(r.head.find("Retry-After: "), std::string::npos) << r.head;
            EXPECT_NE(r.body.find("\"error\""), std::string::npos) << r.body;
            ++busy;
        }
    }
    EXPECT_GE(ok, 1);
    EXPECT_GE(busy, 1);
    EXPECT_EQ(server.call(QStringLiteral("KargoVer"), {}).status, 200);
}

// At most 1 MiB of request bytes held across connections: while one
// connection's 900 kB body is on its way, a 200 kB one is read away and
// answered 503 with Retry-After; once the first is answered, its connection
// left open and idle holds nothing, and the second is taken.
TEST_F(Front, BufferedRequestBytesAreCapped)
{
    start({"--max-buffered-mb", "1"});
    const std::string post = "POST " + kBase + "%22KargoVer%22/ HTTP/1.1\r\nHost: x\r\n" + auth() + "Content-Length: ";
    const auto request = [&post](std::size_t size) {
        std::string body = "{\"_parameters\":[]}";
        body.resize(size, ' ');
        return post + std::to_string(size) + "\r\n\r\n" + body;
    };
    const std::string held = request(900000);
    const std::size_t headerEnd = held.find("\r\n\r\n") + 4;
    Socket holder(server.rpcPort);
    ASSERT_TRUE(holder.send(held.substr(0, headerEnd + 1000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server has read its header
    {
        Socket refused(server.rpcPort);
        ASSERT_TRUE(refused.send(request(200000)));
        const Socket::Reply r = refused.read(true);
        EXPECT_EQ(r.status, 503) << r.head;
        EXPECT_NE(r.head.find("Retry-After: "), std::string::npos) << r.head;
        EXPECT_NE(r.body.find("\"error\""), std::string::npos) << r.body;
        EXPECT_TRUE(r.closed);
    }
    ASSERT_TRUE(holder.send(held.substr(headerEnd + 1000)));
    EXPECT_EQ(holder.read(false).status, 200);
    Socket later(server.rpcPort);
    ASSERT_TRUE(later.send(request(200000)));
    EXPECT_EQ(later.read(false).status, 200);
}

// At most 3 connections from one address: a fourth is refused with 503 and
// closed, and a place freed is taken again.
TEST_F(Front, ConnectionsPerAddressAreCapped)
{
    start({"--max-per-address", "3"});
    std::vector<std::unique_ptr<Socket>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<Socket>(server.rpcPort));
        ASSERT_TRUE(open.back()->send(searchRequest()));
        EXPECT_EQ(open.back()->read(false).status, 200) << i;
    }
    {
        Socket fourth(server.rpcPort);
        const Socket::Reply r = fourth.read(true);
        EXPECT_EQ(r.status, 503);
        EXPECT_TRUE(r.closed);
    }
    open.pop_back();
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {  // until the close has reached the server
        Socket again(server.rpcPort);
        status = again.send(searchRequest()) ? again.read(false).status : 0;
        if (status != 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
}

// Over TLS a connection past the cap is closed before its handshake (an
// answer would cost a handshake); the connections within it go on, and a
// place freed is taken again.
TEST_F(Front, ConnectionsPerAddressAreCappedOverTls)
{
    start({"--max-per-address", "1"}, true);
    const std::string search = searchRequest();  // its session is opened first, on a connection of its own
    auto first = std::make_unique<Socket>(server.rpcPort, clientTls());
    ASSERT_TRUE(first->connected());
    {
        Socket second(server.rpcPort, clientTls());
        EXPECT_FALSE(second.connected());
    }
    ASSERT_TRUE(first->send(search));
    EXPECT_EQ(first->read(false).status, 200);
    first.reset();
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {  // until the close has reached the server
        Socket again(server.rpcPort, clientTls());
        status = again.connected() && again.send(search) ? again.read(false).status : 0;
        if (status != 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
}

// Each connection costs a descriptor: the server takes the hard limit as its
// own at start, whatever soft limit it was started with.
TEST_F(Front, OpenFileLimitIsRaisedToTheHardLimit)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max <= 256)
        GTEST_SKIP() << "the hard limit leaves nothing to raise";
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    start({});
    setrlimit(RLIMIT_NOFILE, &saved);
    QFile limits(QStringLiteral("/proc/%1/limits").arg(server.pid()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QString line =
        QString::fromLatin1(limits.readAll()).split(u'\n').filter(QStringLiteral("Max open files")).value(0);
    const QStringList fields = line.simplified().split(u' ');
    ASSERT_GE(fields.size(), 5) << line.toStdString();
    const std::string expected = saved.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(saved.rlim_max);
    EXPECT_EQ(fields.at(3).toStdString(), expected);  // soft
    EXPECT_EQ(fields.at(4).toStdString(), expected);  // hard
}

// A client that ends its sending side after its requests still gets every
// complete one answered (a large answer streamed whole), then the close; an
// incomplete one is closed unanswered.
TEST_F(Front, RequestsBeforeTheClientsEndAreAnswered)
{
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.exe"));
    QFile f(large);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(QByteArray(3 << 20, 'y')) == 3 << 20);
    f.close();
    start({"--installer", large});
    const std::string installer = "GET /exe/OrvelSetup.exe HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string ip = "GET /ip HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case {
        const char *name;
        std::string requests;
        int answers;
    };
    const Case cases[] = {
        {"one request", ip, 1},
        {"a streamed answer", installer, 1},
        {"requests back to back", installer + ip + installer, 3},
        {"an incomplete request", "GET /ip HTTP/1.1\r\nHo", 0},
        {"a complete request and part of another", ip + "GET /ip", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Socket s(server.webPort);
        ASSERT_TRUE(s.send(c.requests));
        s.shutdownWrite();
        for (int i = 0; i < c.answers; ++i) {
            const Socket::Reply r = s.read(false);
            EXPECT_EQ(r.status, 200) << i;
            if (r.head.find("octet-stream") != std::string::npos) {
                EXPECT_EQ(r.body, std::string(3 << 20, 'y')) << i;
            }
        }
        const Socket::Reply end = s.read(true);
        EXPECT_EQ(end.status, 0) << end.head;
        EXPECT_TRUE(end.closed);
    }
}

// Over TLS, requests sent back to back while a streamed answer is going out,
// with a key update asked for in between and the client's close_notify after
// them, are answered in turn and whole, then the server ends cleanly too.
TEST_F(Front, PipelinedRequestsOverTlsAreAnsweredInTurn)
{
    start({}, true);
    const std::string installer = "GET /exe/OrvelSetup.exe HTTP/1.1\r\nHost: x\r\n\r\n";
    Socket s(server.webPort, clientTls());
    ASSERT_TRUE(s.connected());
    ASSERT_TRUE(s.send(installer + installer));
    ASSERT_TRUE(s.updateKeys());
    ASSERT_TRUE(s.send(installer));
    s.shutdownWrite();
    for (int i = 0; i < 3; ++i) {
        const Socket::Reply r = s.read(false);
        EXPECT_EQ(r.status, 200) << i;
        EXPECT_EQ(r.body, std::string(70000, 'x')) << i;
    }
    const Socket::Reply end = s.read(true);
    EXPECT_EQ(end.status, 0) << end.head;
    EXPECT_TRUE(end.closed);  // a close_notify, not a cut
}

namespace {

// The values of each header of an answer's head, by lower-case name.
std::multimap<std::string, std::string> headersOf(const std::string &head)
{
    std::multimap<std::string, std::string> m;
    for (std::size_t at = head.find("\r\n"); at != std::string::npos;) {
        const std::size_t end = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            m.emplace(name, line.substr(colon + 2));
        }
        at = end;
    }
    return m;
}

std::vector<std::string> valuesOf(const std::multimap<std::string, std::string> &m, const std::string &name)
{
    std::vector<std::string> v;
    for (auto [it, end] = m.equal_range(name); it != end; ++it)
        v.push_back(it->second);
    return v;
}

class PageHeaders : public Front, public ::testing::WithParamInterface<bool> {};

}  // namespace

// Every answer of the web and back-office ports, a page, a redirect, an error
// of a handler or the front's own refusal of a malformed request, says
// nosniff and no framing once, and over HTTPS carries HSTS; the back office's
// own content policy stays beside the port's.
TEST_P(PageHeaders, OnEveryAnswerOfTheWebAndAdminPorts)
{
    const bool tls = GetParam();
    start({"--admin-port", "0"}, tls);
    ASSERT_GT(server.adminPort, 0);
    const auto get = [](const std::string &path) { return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; };
    const struct {
        const char *name;
        int port;
        std::string request;
        int status;
    } cases[] = {
        {"web: the caller's address", server.webPort, get("/ip"), 200},
        {"web: the access form", server.webPort, get("/formmailgonder.aspx?carino=0&kullanici=%20&id=PC-1"), 200},
        {"web: an unknown path", server.webPort, get("/yok"), 404},
        {"web: a malformed request", server.webPort, "HELLO\r\n\r\n", 400},
        {"admin: the login form", server.adminPort, get("/giris"), 200},
        {"admin: a page without a session", server.adminPort, get("/kayit?sayfa=2"), 303},
        {"admin: a login without its form token", server.adminPort,
         "POST /giris HTTP/1.1\r\nHost: x\r\nContent-Length: 26\r\n\r\nkullanici=TEMSILCI&sifre=1", 403},
        {"admin: a malformed request", server.adminPort, "HELLO\r\n\r\n", 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Socket s(c.port, tls ? clientTls() : nullptr);
        ASSERT_TRUE(s.connected());
        ASSERT_TRUE(s.send(c.request));
        const Socket::Reply r = s.read(false);
        ASSERT_EQ(r.status, c.status) << r.head;
        const auto h = headersOf(r.head);
        EXPECT_EQ(valuesOf(h, "x-content-type-options"), std::vector<std::string>{"nosniff"}) << r.head;
        EXPECT_EQ(valuesOf(h, "x-frame-options"), std::vector<std::string>{"DENY"}) << r.head;
        const auto policies = valuesOf(h, "content-security-policy");
        EXPECT_NE(std::find(policies.begin(), policies.end(), "frame-ancestors 'none'"), policies.end()) << r.head;
        EXPECT_EQ(valuesOf(h, "strict-transport-security"),
                  tls ? std::vector<std::string>{"max-age=31536000"} : std::vector<std::string>{})
            << r.head;
        if (c.port == server.adminPort && c.status != 400) {
            EXPECT_EQ(policies.size(), 2u) << r.head;  // the page's own content policy beside the port's
            EXPECT_NE(r.head.find("default-src 'none'"), std::string::npos) << r.head;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, PageHeaders, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Https" : "Http"; });

// A request's path, percent-decoded for its log line, cannot forge a second line
// or reach the terminal: its line feed, carriage return and escape are written
// as text, on the one line of that request.
TEST_F(Front, AHostilePathIsLoggedOnOneLine)
{
    start({});
    server.output();  // what serving printed so far
    Socket s(server.webPort);
    ASSERT_TRUE(s.send("GET /yok%0Aweb%20GET%20/sahte%20200%200.1%20ms%0D%1B%5B2J HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(s.read(false).status, 404);
    QString log = server.output();  // written before the answer went out
    for (int i = 0; i < 100 && !log.endsWith(u'\n'); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        log += server.output();
    }
    const QStringList lines = log.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << log.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QLatin1String(R"(web GET /yok\nweb GET /sahte 200 0.1 ms\r\x1b[2J 404 )")))
        << lines[0].toStdString();
}

namespace {

QJsonObject jsonOf(const std::string &body)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

std::string healthRequest()
{
    return "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
}

}  // namespace

// A balancer asks /health with no login, on the remote-call and back-office
// ports; only that path and verb pass the door without one.
TEST_F(Front, HealthAnswersWithoutALogin)
{
    start({"--admin-port", "0"});
    for (const int port : {server.rpcPort, server.adminPort}) {
        SCOPED_TRACE(port);
        Socket s(port);
        ASSERT_TRUE(s.send(healthRequest()));
        const Socket::Reply r = s.read(false);
        EXPECT_EQ(r.status, 200) << r.body;
        const QJsonObject health = jsonOf(r.body);
        EXPECT_EQ(health.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        EXPECT_TRUE(health.value(QStringLiteral("store")).toBool());
        EXPECT_EQ(health.value(QStringLiteral("schema")).toInt(), orvel::server::kSchemaVersion);
        EXPECT_FALSE(health.value(QStringLiteral("version")).toString().isEmpty());
    }
    const std::string others[] = {
        "POST /health HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",
        "GET /health/x HTTP/1.1\r\nHost: x\r\n\r\n",
        kSearch + "Content-Length: " + std::to_string(searchBody().size()) + "\r\n\r\n" + searchBody(),
    };
    for (const std::string &request : others) {
        SCOPED_TRACE(request);
        Socket s(server.rpcPort);
        ASSERT_TRUE(s.send(request));
        EXPECT_NE(s.read(false).status, 200);
    }
    EXPECT_FALSE(server.output().contains(QStringLiteral("/health 200"))) << "a balancer's checks fill no log";
}

// SIGTERM: /health answers 503 at once while calls are still served; after
// the grace new connections are refused, an idle keep-alive connection is
// closed cleanly, a request under way is answered whole (and the connection
// closed after it), then the server exits cleanly.
TEST_F(Front, DrainFinishesWhatIsUnderWayAndEndsCleanly)
{
    start({"--drain-grace", "2"});
    Socket idle(server.rpcPort);
    ASSERT_TRUE(idle.send(healthRequest()));
    ASSERT_EQ(idle.read(false).status, 200);
    Socket underWay(server.rpcPort);
    const std::string request = searchRequest();
    ASSERT_TRUE(underWay.send(request.substr(0, request.size() - 1)));

    ::kill(pid_t(server.pid()), SIGTERM);
    Socket::Reply health;
    for (int i = 0; i < 100 && health.status != 503; ++i) {
        Socket s(server.rpcPort);
        ASSERT_TRUE(s.connected()) << "refused within the grace";
        ASSERT_TRUE(s.send(healthRequest()));
        health = s.read(false);
        if (health.status != 503)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(health.status, 503);
    EXPECT_EQ(jsonOf(health.body).value(QStringLiteral("status")).toString(), QStringLiteral("draining"));
    {
        Socket s(server.rpcPort);
        ASSERT_TRUE(s.connected());
        ASSERT_TRUE(s.send(searchRequest()));
        EXPECT_EQ(s.read(false).status, 200) << "calls are served during the grace";
    }

    bool refused = false;
    for (int i = 0; i < 400 && !refused; ++i) {
        refused = !Socket(server.rpcPort).connected();
        if (!refused)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(refused) << "new connections are refused after the grace";
    const Socket::Reply idleEnd = idle.read(true);
    EXPECT_EQ(idleEnd.status, 0);
    EXPECT_TRUE(idleEnd.closed) << "an idle connection ends with a FIN, not a reset";

    ASSERT_TRUE(underWay.send(request.substr(request.size() - 1)));
    const Socket::Reply answer = underWay.read(true);
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_NE(answer.head.find("Connection: close"), std::string::npos) << answer.head;
    EXPECT_TRUE(answer.closed);
    EXPECT_TRUE(server.endsCleanly(10000));
}
