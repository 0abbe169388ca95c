// Feeds arbitrary bytes to the HTTP front as everything one client sends on
// one connection: one or more requests, whole, cut or malformed, through the
// real parser, limits and dispatcher into a demo store (SQLite, temporary).
// The first byte picks the port (remote calls or web). The front must answer
// in HTTP or close, within its deadlines, and stay up for the next client.
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "server/demo/demo.h"
#include "server/front/front.h"
#include "server/store/schema.h"
#include "server/web/web.h"

using namespace orvel::server;

namespace {

int rpcPort = 0, webPort = 0;

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "front_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    std::signal(SIGPIPE, SIG_IGN);
    static QTemporaryDir dir;
    require(dir.isValid(), "no temporary folder");
    ServerSettings s;
    s.database.url = dir.filePath(QStringLiteral("fuzz.sqlite"));
    {
        Db db(s.database);
        DemoOptions demo;
        demo.items = 200;
        createDemo(db, demo);
        migrate(db);
    }
    FrontSettings f;
    f.rpcPort = 0;
    f.webPort = 0;
    f.threads = 2;
    f.log = false;
    f.web = webHandler(s, QString());
    // Short deadlines: an input that stops short is let go quickly.
    f.limits.headerTimeout = std::chrono::milliseconds(300);
    f.limits.keepAlive = std::chrono::milliseconds(300);
    f.limits.writeTimeout = std::chrono::milliseconds(2000);
    f.limits.maxBody = 64u << 10;
    // Serves until the process ends: never destroyed under its running loop.
    static Front *front = new Front(s, f);
    std::string error;
    require(front->bind(error), error.c_str());
    rpcPort = front->rpcPort();
    webPort = front->webPort();
    std::thread([] { front->run(); }).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    int fd = -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(data[0] & 1 ? webPort : rpcPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A connect cut short by libFuzzer's timer signal is tried again on a new socket.
    for (int attempt = 0; attempt < 5 && fd < 0; ++attempt) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        require(fd >= 0, "no socket");
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            break;
        if (errno != EINTR) {
            std::fprintf(stderr, "front_fuzz: the front is down: %s\n", std::strerror(errno));
            std::abort();
        }
        ::close(fd);
        fd = -1;
    }
    require(fd >= 0, "the front is down");
    timeval tv{30, 0};  // far beyond every deadline the front was given, even on a loaded machine
    require(setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0, "setsockopt");
    require(setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0, "setsockopt");
    for (std::size_t sent = 1; sent < size;) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)  // libFuzzer's own timer signal
            continue;
        if (n <= 0)
            break;  // refused and closed before all was sent
        sent += std::size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string answers;
    char buf[65536];
    while (true) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            require(errno == ECONNRESET, "the front neither answered nor closed in time");
        if (n <= 0)
            break;
        answers.append(buf, std::size_t(n));
    }
    ::close(fd);
    require(answers.empty() || answers.rfind("HTTP/1.1 ", 0) == 0, "an answer that is not HTTP");
    return 0;
}
