#include "server/front/event_front.h"

#include <QByteArray>
#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <optional>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#include "server/log/server_log.h"

namespace orvel::server {

using Clock = std::chrono::steady_clock;

namespace {

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t\r");
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

const char *reason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

constexpr const char *kTooLarge = "İstek çok büyük (en fazla 8 MiB)";
constexpr const char *kBusy = "Sunucu şu an çok yoğun; biraz sonra yeniden deneyin";

std::string errorBody(const char *text)
{
    return std::string("{\"error\":\"") + text + "\"}";
}

// Workers of one port: complete requests wait here for a thread. A job
// returns what hands its result on, run once the worker counts as free again.
class Pool {
public:
    using Job = std::function<std::function<void()>()>;

    explicit Pool(int threads)
    {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] { work(); });
    }
    ~Pool()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        for (auto &t : threads_)
            t.join();
    }
    // False when `maxWaiting` jobs already wait for a worker.
    bool post(Job job, std::size_t maxWaiting)
    {
        {
            std::lock_guard lock(mutex_);
            if (queue_.size() + busy_ >= threads_.size() + maxWaiting)
                return false;
            queue_.push_back(std::move(job));
        }
        cv_.notify_one();
        return true;
    }

private:
    void work()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            auto job = std::move(queue_.front());
            queue_.pop_front();
            ++busy_;
            lock.unlock();
            const std::function<void()> handOn = job();
            lock.lock();
            --busy_;
            lock.unlock();
            handOn();
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> queue_;
    std::vector<std::thread> threads_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
};

struct Listener {
    int fd = -1;
    std::string name;
    HttpHandler handler;
    SSL_CTX *tls = nullptr;
    bool log = true;
    std::unique_ptr<Pool> pool;
};

enum class Phase { Reading, Working, Writing };

struct Connection {
    std::uint64_t id = 0;
    int fd = -1;
    Listener *listener = nullptr;
    SSL *ssl = nullptr;
    std::string peer;
    Phase phase = Phase::Reading;
    Clock::time_point deadline;
    bool everRead = false;    // a byte of the current request arrived
    bool wantsWrite = false;  // TLS needs the socket writable to go on
    bool wantsRead = false;   // TLS needs bytes from the peer to go on (also while answering)
    bool peerClosed = false;  // the peer sent its end: what it sent is answered, then the close
    std::string in;           // received, not yet consumed
    bool headerDone = false;
    std::size_t bodyLength = 0;
    std::size_t discard = 0;  // body bytes to drop before a refusal goes out
    int discardStatus = 413;  // the refusal that follows them
    std::size_t charged = 0;  // request bytes this connection holds, in the server's total
    HttpRequest request;
    Clock::time_point started;
    // The answer on its way out.
    std::string out;
    std::size_t outDone = 0;
    std::function<bool(std::size_t, std::string &)> stream;
    std::size_t streamDone = 0, streamSize = 0;
    bool closeAfter = false;

    ~Connection()
    {
        if (ssl)
            SSL_free(ssl);
        if (fd >= 0)
            ::close(fd);
    }

    // >0 bytes, 0 would block, -1 closed or failed.
    long readSome(char *buf, std::size_t n)
    {
        wantsWrite = wantsRead = false;
        if (!ssl) {
            const ssize_t r = ::recv(fd, buf, n, 0);
            if (r > 0)
                return r;
            peerClosed = r == 0;
            return r < 0 && (errno == EAGAIN || errno == EINTR) ? 0 : -1;
        }
        const int r = SSL_read(ssl, buf, int(std::min<std::size_t>(n, 1 << 30)));
        return r > 0 ? r : sslWait(r);
    }
    long writeSome(const char *buf, std::size_t n)
    {
        wantsWrite = wantsRead = false;
        if (!ssl) {
            const ssize_t r = ::send(fd, buf, n, MSG_NOSIGNAL);
            if (r >= 0)
                return r;
            return errno == EAGAIN || errno == EINTR ? 0 : -1;
        }
        const int r = SSL_write(ssl, buf, int(std::min<std::size_t>(n, 1 << 30)));
        return r > 0 ? r : sslWait(r);
    }
    long sslWait(int r)
    {
        const int e = SSL_get_error(ssl, r);
        ERR_clear_error();
        if (e == SSL_ERROR_WANT_READ) {
            wantsRead = true;
            return 0;
        }
        if (e == SSL_ERROR_WANT_WRITE) {
            wantsWrite = true;
            return 0;
        }
        peerClosed = e == SSL_ERROR_ZERO_RETURN;
        return -1;
    }
};

}  // namespace

std::string HttpRequest::header(std::string_view name) const
{
    for (const auto &[k, v] : headers)
        if (equalsNoCase(k, name))
            return v;
    return {};
}

struct EventServer::Impl {
    HttpLimits limits;
    int epoll = -1, wake = -1, spare = -1;
    std::vector<std::unique_ptr<Listener>> listeners;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::map<std::string, std::size_t> perAddress;
    std::size_t buffered = 0;  // request bytes held by all connections (limits.maxBuffered)
    std::uint64_t nextId = 1000;
    std::atomic<bool> stopping{false};
    // Answers the workers finished, for the loop to send.
    std::mutex doneMutex;
    std::vector<std::pair<std::uint64_t, HttpResponse>> done;

    void watch(Connection &c)
    {
        // TLS may need the other direction than the phase's own (a renegotiation or a
        // key update while answering, a record to send while reading): it is what waits.
        std::uint32_t events = 0;
        if (c.phase == Phase::Working)
            events = 0;  // the answer comes from a worker; nothing to read meanwhile
        else if (c.wantsWrite)
            events = EPOLLOUT;
        else if (c.wantsRead)
            events = EPOLLIN;
        else
            events = c.phase == Phase::Reading ? EPOLLIN : EPOLLOUT;
        epoll_event ev{};
        ev.events = events;
        ev.data.u64 = c.id;
        epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &ev);
    }

    // Closes once all was said: a TLS peer gets its close_notify, so that it can
    // tell the end from a cut, and the TCP peer its FIN before the descriptor goes.
    void end(Connection &c)
    {
        if (c.ssl)
            SSL_shutdown(c.ssl);
        ::shutdown(c.fd, SHUT_WR);
        close(c);
    }

    void close(Connection &c)
    {
        buffered -= c.charged;
        epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        auto it = perAddress.find(c.peer);
        if (it != perAddress.end() && --it->second == 0)
            perAddress.erase(it);
        connections.erase(c.id);
    }

    void accept(Listener &l)
    {
        while (true) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            const int fd = ::accept4(l.fd, reinterpret_cast<sockaddr *>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE) {
                    // Out of descriptors: take one in, close it, so the queue does not spin.
                    ::close(spare);
                    const int extra = ::accept(l.fd, nullptr, nullptr);
                    if (extra >= 0)
                        ::close(extra);
                    spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                }
                return;
            }
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            char host[INET6_ADDRSTRLEN] = "";
            if (addr.ss_family == AF_INET)
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in &>(addr).sin_addr, host, sizeof host);
            else if (addr.ss_family == AF_INET6)
                inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 &>(addr).sin6_addr, host, sizeof host);
            auto c = std::make_unique<Connection>();
            c->id = nextId++;
            c->fd = fd;
            c->listener = &l;
            c->peer = host;
            c->deadline = Clock::now() + limits.headerTimeout;
            if (++perAddress[c->peer] > limits.maxPerAddress) {
                // Answered where the socket speaks plain HTTP; a TLS peer just sees the
                // close, since answering would take a handshake (a private-key operation on
                // this one thread) for every connection an attacker opens past the cap.
                if (!l.tls) {
                    const std::string a = head(503, "application/json; charset=utf-8",
                                               errorBody("Bu adresten çok fazla bağlantı var"), true,
                                               {{"Retry-After", "5"}});
                    [[maybe_unused]] ssize_t n = ::send(fd, a.data(), a.size(), MSG_NOSIGNAL);
                }
                --perAddress[c->peer];
                continue;  // the connection's end closes the socket
            }
            if (l.tls) {
                c->ssl = SSL_new(l.tls);
                SSL_set_fd(c->ssl, fd);
                SSL_set_accept_state(c->ssl);
                SSL_set_mode(c->ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
            }
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = c->id;
            epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
            connections.emplace(c->id, std::move(c));
        }
    }

    static std::string head(int status, const std::string &type, const std::string &body, bool close,
                            const std::vector<std::pair<std::string, std::string>> &extra, std::size_t length = 0,
                            bool withBody = true)
    {
        std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\nContent-Type: " + type
                        + "\r\nContent-Length: " + std::to_string(body.empty() ? length : body.size()) + "\r\n";
        for (const auto &[k, v] : extra)
            h += k + ": " + v + "\r\n";
        h += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        if (withBody)
            h += body;
        return h;
    }

    // Puts an answer on its way; the connection closes after it when `close`.
    void respond(Connection &c, HttpResponse r, bool close)
    {
        const bool headOnly = c.request.method == "HEAD";
        c.in.shrink_to_fit();  // the request is done with; what follows it stays held
        charge(c, c.in.capacity());
        c.closeAfter = close || c.closeAfter;
        const std::size_t size = r.stream ? r.streamSize : r.body.size();
        c.out = head(r.status, r.contentType, r.stream ? std::string() : r.body, c.closeAfter, r.headers, size,
                     !headOnly);
        c.outDone = 0;
        c.stream = headOnly ? nullptr : std::move(r.stream);
        c.streamDone = 0;
        c.streamSize = r.streamSize;
        c.phase = Phase::Writing;
        c.deadline = Clock::now() + limits.writeTimeout;
        if (c.listener->log && !c.request.method.empty()) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - c.started).count();
            char buf[64];
            std::snprintf(buf, sizeof buf, " %d %.1f ms", r.status, ms);
            logLine(c.listener->name + " " + c.request.method + " "
                    + QUrl::fromPercentEncoding(QByteArray::fromStdString(c.request.path)).toStdString() + buf);
        }
        write(c);
    }

    void refuse(Connection &c, int status, const char *text)
    {
        HttpResponse r;
        r.setJson(status, errorBody(text));
        if (status == 503)
            r.headers.emplace_back("Retry-After", "1");
        c.in = std::string();
        charge(c, 0);
        respond(c, std::move(r), true);
    }

    // Refuses once the body still on its way has been read away, so that the
    // client, still sending, sees the answer rather than a reset.
    void refuseAfterBody(Connection &c, int status)
    {
        c.discard = c.bodyLength - std::min(c.bodyLength, c.in.size());
        c.discardStatus = status;
        c.in = std::string();
        charge(c, 0);
        if (!c.discard)
            return refuseDiscarded(c);
        watch(c);
    }
    void refuseDiscarded(Connection &c)
    {
        if (c.discardStatus == 503)
            return refuse(c, 503, kBusy);
        refuse(c, 413, kTooLarge);
    }

    // Holds `bytes` for the connection in the server's total; false, holding
    // nothing more, when that would pass limits.maxBuffered. Requests past it
    // are answered 503 rather than left unread: stopping reads would keep the
    // bytes held and every honest client waiting until the hostile ones'
    // deadlines, while an answer frees them at once and says when to retry.
    bool charge(Connection &c, std::size_t bytes)
    {
        if (bytes > c.charged && buffered - c.charged + bytes > limits.maxBuffered)
            return false;
        buffered = buffered - c.charged + bytes;
        c.charged = bytes;
        return true;
    }
    // Reads what the socket has, never more than the current request may still
    // need: what follows stays in the socket (or the TLS layer) for the next one.
    void read(Connection &c)
    {
        char buf[16384];
        while (c.phase == Phase::Reading) {
            const std::size_t need = c.discard ? c.discard
                                     : c.headerDone
                                         ? c.bodyLength - std::min(c.bodyLength, c.in.size())
                                         : limits.maxHeaderBytes + 1 - std::min(limits.maxHeaderBytes + 1, c.in.size());
            if (!need)
                break;
            const long n = c.readSome(buf, std::min(need, sizeof buf));
            if (n < 0) {
                if (!c.peerClosed)
                    return close(c);
                if (c.discard || (c.in.empty() && !c.headerDone))
                    return end(c);
                break;  // a request that came whole before the peer's end is still answered
            }
            if (n == 0)
                break;
            if (!c.everRead) {
                c.everRead = true;
                c.deadline = Clock::now() + limits.headerTimeout;  // the header's clock starts with its first byte
            }
            if (c.discard) {
                c.discard -= std::min<std::size_t>(c.discard, std::size_t(n));
                if (!c.discard)
                    return refuseDiscarded(c);
                continue;
            }
            c.in.append(buf, std::size_t(n));
        }
        if (c.phase == Phase::Reading && !c.discard)
            parse(c);
        else if (c.phase == Phase::Reading)
            watch(c);
    }

    // Moves the connection on as far as its buffered bytes allow.
    void parse(Connection &c)
    {
        if (!c.headerDone && !charge(c, c.in.capacity()))
            return refuse(c, 503, kBusy);
        if (!c.headerDone) {
            const std::size_t end = c.in.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (c.in.size() > limits.maxHeaderBytes)
                    return refuse(c, 431, "İstek başlığı çok büyük");
                return awaitMore(c);
            }
            if (end + 4 > limits.maxHeaderBytes)
                return refuse(c, 431, "İstek başlığı çok büyük");
            if (!parseHeader(c, std::string_view(c.in).substr(0, end)))
                return;
            c.in.erase(0, end + 4);
            c.headerDone = true;
            if (c.bodyLength > limits.maxBody)
                return refuseAfterBody(c, 413);
            if (!charge(c, std::max(c.in.capacity(), c.bodyLength)))
                return refuseAfterBody(c, 503);
            c.in.reserve(c.bodyLength);  // the whole body in the one buffer its charge covers
        }
        if (c.in.size() < c.bodyLength)
            return awaitMore(c);
        if (c.in.size() == c.bodyLength) {
            c.request.body = std::move(c.in);
            c.in = std::string();
        } else {
            c.request.body = c.in.substr(0, c.bodyLength);
            c.in.erase(0, c.bodyLength);
        }
        dispatch(c);
    }

    void awaitMore(Connection &c)
    {
        if (c.peerClosed)
            return end(c);  // nothing more will come
        watch(c);
    }

    bool parseHeader(Connection &c, std::string_view text)
    {
        HttpRequest &r = c.request;
        std::size_t lineEnd = text.find("\r\n");
        const std::string_view line = text.substr(0, lineEnd);
        const std::size_t s1 = line.find(' '), s2 = line.rfind(' ');
        if (s1 == std::string_view::npos || s2 == s1 || line.substr(s2 + 1).rfind("HTTP/1.", 0) != 0) {
            refuse(c, 400, "Geçersiz istek satırı");
            return false;
        }
        r.method = std::string(line.substr(0, s1));
        r.target = std::string(line.substr(s1 + 1, s2 - s1 - 1));
        const std::size_t q = r.target.find('?');
        r.path = r.target.substr(0, q);
        r.query = q == std::string::npos ? std::string() : r.target.substr(q + 1);
        const bool http10 = line.substr(s2 + 1) == "HTTP/1.0";
        while (lineEnd != std::string_view::npos) {
            const std::size_t from = lineEnd + 2;
            lineEnd = text.find("\r\n", from);
            const std::string_view h = text.substr(from, lineEnd == std::string_view::npos ? lineEnd : lineEnd - from);
            const std::size_t colon = h.find(':');
            // A name with blanks ("Content-Length :") would be read by no rule here
            // yet by some proxies: refused, like a line without a name.
            if (colon == std::string_view::npos || colon == 0
                || h.substr(0, colon).find_first_of(" \t") != std::string_view::npos) {
                refuse(c, 400, "Geçersiz istek başlığı");
                return false;
            }
            if (r.headers.size() >= limits.maxHeaders) {
                refuse(c, 431, "İstek başlığı çok büyük");
                return false;
            }
            r.headers.emplace_back(std::string(h.substr(0, colon)), trim(h.substr(colon + 1)));
        }
        const std::string connection = r.header("Connection");
        c.closeAfter = http10 ? !equalsNoCase(connection, "keep-alive") : equalsNoCase(connection, "close");
        if (std::any_of(r.headers.begin(), r.headers.end(),
                        [](const auto &h) { return equalsNoCase(h.first, "Transfer-Encoding"); })) {
            refuse(c, 411, "Gövde Content-Length ile gönderilmeli");
            return false;
        }
        // Digits only, and one value however often it is given: a length read
        // two ways would let a request hide inside another one's body.
        std::optional<std::string> length;
        for (const auto &[k, v] : r.headers) {
            if (!equalsNoCase(k, "Content-Length"))
                continue;
            if ((length && *length != v) || v.empty() || v.find_first_not_of("0123456789") != std::string::npos) {
                refuse(c, 400, "Geçersiz Content-Length");
                return false;
            }
            length = v;
        }
        if (length) {
            errno = 0;
            const unsigned long long n = std::strtoull(length->c_str(), nullptr, 10);
            if (errno == ERANGE || n > 4 * limits.maxBody) {  // not worth reading away
                refuse(c, 413, kTooLarge);
                return false;
            }
            c.bodyLength = std::size_t(n);
        }
        c.deadline = Clock::now() + limits.headerTimeout
                     + std::chrono::milliseconds(c.bodyLength * 1000 / limits.bodyBytesPerSecond);
        c.started = Clock::now();
        if (equalsNoCase(r.header("Expect"), "100-continue") && c.bodyLength > 0 && c.bodyLength <= limits.maxBody) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            if (c.writeSome(kContinue.data(), kContinue.size()) != long(kContinue.size())) {
                close(c);
                return false;
            }
        }
        return true;
    }

    void dispatch(Connection &c)
    {
        c.phase = Phase::Working;
        c.started = Clock::now();
        c.request.peer = c.peer;
        Listener &l = *c.listener;
        const std::uint64_t id = c.id;
        // The body goes to the worker; the connection keeps what its log line and answer need.
        HttpRequest request = std::move(c.request);
        c.request = HttpRequest();
        c.request.method = request.method;
        c.request.path = request.path;
        auto job = [this, id, handler = &l.handler, request = std::move(request)] {
            HttpResponse r;
            try {
                (*handler)(request, r);
            } catch (...) {
                r = HttpResponse();
                r.setJson(500, errorBody("Sunucu hatası"));
            }
            return std::function<void()>([this, id, r = std::move(r)]() mutable {
                {
                    std::lock_guard lock(doneMutex);
                    done.emplace_back(id, std::move(r));
                }
                const std::uint64_t one = 1;
                [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
            });
        };
        if (!l.pool->post(std::move(job), limits.maxWaiting)) {
            HttpResponse r;
            r.setJson(503, errorBody(kBusy));
            r.headers.emplace_back("Retry-After", "1");
            respond(c, std::move(r), false);
            return;
        }
        watch(c);
    }

    // Sends what the socket takes; then the next request, or the close.
    void write(Connection &c)
    {
        while (true) {
            if (c.outDone == c.out.size()) {
                c.out.clear();
                c.outDone = 0;
                if (c.stream && c.streamDone < c.streamSize) {
                    if (!c.stream(c.streamDone, c.out) || c.out.empty())
                        return close(c);
                    c.out.resize(std::min(c.out.size(), c.streamSize - c.streamDone));
                    c.streamDone += c.out.size();
                    continue;
                }
                return finish(c);
            }
            const long n = c.writeSome(c.out.data() + c.outDone, c.out.size() - c.outDone);
            if (n < 0)
                return close(c);
            if (n == 0)
                return watch(c);
            c.outDone += std::size_t(n);
            c.deadline = Clock::now() + limits.writeTimeout;
        }
    }

    void finish(Connection &c)
    {
        if (c.closeAfter)
            return end(c);
        c.stream = nullptr;
        c.out = std::string();  // an idle connection keeps no buffer of its last answer
        c.request = HttpRequest();
        c.headerDone = false;
        c.bodyLength = 0;
        c.phase = Phase::Reading;
        c.everRead = !c.in.empty();
        c.deadline = Clock::now() + (c.everRead ? limits.headerTimeout : limits.keepAlive);
        read(c);  // a pipelined request may be waiting in the buffer or the TLS layer
    }

    void expire(Clock::time_point now)
    {
        std::vector<Connection *> late;
        for (auto &[id, c] : connections)
            if (c->phase != Phase::Working && c->deadline <= now)
                late.push_back(c.get());
        for (Connection *c : late) {
            const std::uint64_t id = c->id;
            const bool answerable = c->phase == Phase::Reading && c->everRead && !c->wantsWrite
                                    && (!c->ssl || SSL_is_init_finished(c->ssl));
            if (!answerable)
                close(*c);
            else {
                c->discard = 0;
                refuse(*c, 408, "İstek zamanında tamamlanmadı");
                if (connections.count(id) && c->phase == Phase::Writing)
                    c->deadline = now + std::chrono::seconds(1);  // a client that takes no answer is let go soon
            }
        }
    }

    void collect()
    {
        std::uint64_t n = 0;
        [[maybe_unused]] ssize_t r = ::read(wake, &n, sizeof n);
        std::vector<std::pair<std::uint64_t, HttpResponse>> ready;
        {
            std::lock_guard lock(doneMutex);
            ready.swap(done);
        }
        for (auto &[id, response] : ready) {
            auto it = connections.find(id);
            if (it != connections.end())
                respond(*it->second, std::move(response), false);
        }
    }
};

EventServer::EventServer(HttpLimits limits) : d(std::make_unique<Impl>())
{
    d->limits = limits;
    d->epoll = epoll_create1(EPOLL_CLOEXEC);
    d->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    d->spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;
    epoll_ctl(d->epoll, EPOLL_CTL_ADD, d->wake, &ev);
}

EventServer::~EventServer()
{
    d->connections.clear();
    for (auto &l : d->listeners) {
        l->pool.reset();
        ::close(l->fd);
    }
    ::close(d->epoll);
    ::close(d->wake);
    ::close(d->spare);
}

int EventServer::listen(const std::string &host, int port, const std::string &name, int threads, HttpHandler handler,
                        std::string &error, SSL_CTX *tls, bool log)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        error = "cannot resolve " + host;
        return 0;
    }
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (fd >= 0 && (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 4096) != 0)) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) {
        error = "port " + std::to_string(port) + " on " + host + " is not free";
        return 0;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len);
    const int chosen = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(bound).sin6_port
                                                         : reinterpret_cast<sockaddr_in &>(bound).sin_port);
    auto l = std::make_unique<Listener>();
    l->fd = fd;
    l->name = name;
    l->handler = std::move(handler);
    l->tls = tls;
    l->log = log;
    l->pool = std::make_unique<Pool>(std::max(1, threads));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = d->listeners.size() + 1;
    epoll_ctl(d->epoll, EPOLL_CTL_ADD, fd, &ev);
    d->listeners.push_back(std::move(l));
    return chosen;
}

void EventServer::run()
{
    constexpr int kTickMs = 50;  // deadlines are looked at this often
    epoll_event events[256];
    auto lastTick = Clock::now();
    while (!d->stopping) {
        const int n = epoll_wait(d->epoll, events, 256, kTickMs);
        for (int i = 0; i < n && !d->stopping; ++i) {
            const std::uint64_t id = events[i].data.u64;
            if (id == 0) {
                d->collect();
                continue;
            }
            if (id <= d->listeners.size()) {
                d->accept(*d->listeners[id - 1]);
                continue;
            }
            auto it = d->connections.find(id);
            if (it == d->connections.end())
                continue;
            Connection &c = *it->second;
            if (events[i].events & (EPOLLERR | EPOLLHUP)) {
                d->close(c);
            } else if (c.phase == Phase::Writing) {
                d->write(c);
            } else if (c.phase == Phase::Reading) {
                d->read(c);
            }
        }
        const auto now = Clock::now();
        if (now - lastTick >= std::chrono::milliseconds(kTickMs)) {
            lastTick = now;
            d->expire(now);
        }
    }
}

void EventServer::stop()
{
    d->stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(d->wake, &one, sizeof one);
}

}  // namespace orvel::server
