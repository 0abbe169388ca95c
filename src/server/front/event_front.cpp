// The front on Asio and Beast's HTTP/1.1 parser. The only unit that includes
// them: every connection, deadline and limit lives here, behind event_front.h.
#include "server/front/event_front.h"

#include <QByteArray>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

#include "server/log/server_log.h"

namespace orvel::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;
// Everything runs on one io_context. Its own executor type, rather than the
// type-erased default, keeps sockets, timers and their pending operations
// small: they are most of what an idle connection costs.
using Executor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Acceptor = asio::basic_socket_acceptor<tcp, Executor>;
using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, Executor>;

namespace {

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view view(beast::string_view s)
{
    return {s.data(), s.size()};
}

std::string_view trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t\r");
    return b == std::string_view::npos ? std::string_view() : s.substr(b, e - b + 1);
}

const char *reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

constexpr const char *kTooLarge = "İstek çok büyük (en fazla 8 MiB)";
constexpr const char *kBusy = "Sunucu şu an çok yoğun; biraz sonra yeniden deneyin";
constexpr const char *kHeaderTooLarge = "İstek başlığı çok büyük";
constexpr std::size_t kDiscardPiece = 16u << 10;

std::string errorBody(const char *text)
{
    return std::string("{\"error\":\"") + text + "\"}";
}

std::string head(int status, const std::string &type, std::size_t length, bool close, const HttpHeaders &extra,
                 const HttpHeaders &always)
{
    std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\nContent-Type: " + type
                    + "\r\nContent-Length: " + std::to_string(length) + "\r\n";
    for (const HttpHeaders *headers : {&extra, &always})
        for (const auto &[k, v] : *headers)
            h += k + ": " + v + "\r\n";
    h += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    return h;
}

// A Content-Length the parser refused: too large for 64 bits is "too large",
// anything else malformed. `raw` is the header from the refused field on.
int contentLengthRefusal(std::string_view raw)
{
    for (std::size_t at = 0; at < raw.size(); at = raw.find('\n', at) + 1) {
        const std::string_view line = raw.substr(at, raw.find('\n', at) - at);
        if (line.empty() || raw.find('\n', at) == std::string_view::npos)
            break;
        constexpr std::string_view name = "content-length:";
        if (line.size() > name.size() && equalsNoCase(line.substr(0, name.size()), name)) {
            const std::string_view v = trim(line.substr(name.size()));
            if (v.size() > 19 && v.find_first_not_of("0123456789") == std::string_view::npos)
                return 413;
        }
    }
    return 400;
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
    bool post(Job &job, std::size_t maxWaiting)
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
            job = nullptr;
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
    std::optional<Acceptor> acceptor;
    std::string name;
    HttpHandler handler;
    SSL_CTX *tls = nullptr;
    bool log = true;
    HttpHeaders always;  // on every answer
    std::unique_ptr<Pool> pool;
};

}  // namespace

std::string HttpRequest::header(std::string_view name) const
{
    for (const auto &[k, v] : headers)
        if (equalsNoCase(k, name))
            return v;
    return {};
}

namespace {

class Connection;

// What the connections of one server share.
struct Shared {
    HttpLimits limits;
    using Addresses = std::map<std::string, std::size_t>;  // open connections per client address
    Addresses perAddress;
    std::size_t buffered = 0;               // request bytes held by all connections (limits.maxBuffered)
    std::unordered_set<Connection *> open;  // every connection, for a drain
    bool draining = false;                  // a drain began: run() ends with the last connection
    asio::io_context io{1};                 // last: its handlers own the connections, which use the members above
};

// TLS straight over the connection's socket: OpenSSL reads and writes it
// itself and, with SSL_MODE_RELEASE_BUFFERS, holds no record buffers while the
// connection is idle. (asio::ssl::stream keeps about 68 KB of its own buffers
// per connection for life: an idle TLS connection would cost 2.5 times the
// memory.) Reads and writes wait for the socket as OpenSSL asks, so a key
// update or renegotiation in either direction goes through.
class TlsSocket {
public:
    using executor_type = Socket::executor_type;

    TlsSocket(Socket &socket, SSL_CTX *ctx) : socket_(socket), ssl_(SSL_new(ctx))
    {
        if (!ssl_ || SSL_set_fd(ssl_, int(socket.native_handle())) != 1)
            throw std::runtime_error("cannot set up TLS");
        SSL_set_accept_state(ssl_);
        SSL_set_mode(ssl_,
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
    }
    ~TlsSocket() { SSL_free(ssl_); }
    TlsSocket(const TlsSocket &) = delete;
    TlsSocket &operator=(const TlsSocket &) = delete;

    executor_type get_executor() { return socket_.get_executor(); }

    template <class Handler>
    void async_handshake(Handler &&h)
    {
        run([ssl = ssl_] { return SSL_do_handshake(ssl); }, std::forward<Handler>(h));
    }
    template <class Buffers, class Handler>
    void async_read_some(const Buffers &buffers, Handler &&h)
    {
        const asio::mutable_buffer b = *asio::buffer_sequence_begin(buffers);
        run([ssl = ssl_, b] { return SSL_read(ssl, b.data(), int(std::min<std::size_t>(b.size(), INT_MAX))); },
            std::forward<Handler>(h));
    }
    template <class Buffers, class Handler>
    void async_write_some(const Buffers &buffers, Handler &&h)
    {
        const asio::const_buffer b = *asio::buffer_sequence_begin(buffers);
        run([ssl = ssl_, b] { return SSL_write(ssl, b.data(), int(std::min<std::size_t>(b.size(), INT_MAX))); },
            std::forward<Handler>(h));
    }
    // Sends the close_notify if the socket takes it now; the close follows either way.
    void shutdown()
    {
        if (SSL_is_init_finished(ssl_))
            SSL_shutdown(ssl_);
        ERR_clear_error();
    }

private:
    // Runs `op` until it gets through, waiting for the socket in the direction
    // OpenSSL names; completes through the loop, never inside the call.
    template <class Op, class Handler>
    void run(Op op, Handler &&h)
    {
        ERR_clear_error();
        const int r = op();
        const int e = r > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, r);
        ERR_clear_error();
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            socket_.async_wait(e == SSL_ERROR_WANT_READ ? Socket::wait_read : Socket::wait_write,
                               [this, op, h = std::forward<Handler>(h)](error_code ec) mutable {
                                   if (ec)
                                       return h(ec, std::size_t(0));
                                   run(op, std::move(h));
                               });
            return;
        }
        const error_code ec = e == SSL_ERROR_NONE          ? error_code()
                              : e == SSL_ERROR_ZERO_RETURN ? error_code(asio::error::eof)
                                                           : error_code(asio::error::connection_reset);
        asio::post(socket_.get_executor(),
                   [h = std::forward<Handler>(h), ec, n = std::size_t(std::max(r, 0))]() mutable { h(ec, n); });
    }

    Socket &socket_;
    SSL *ssl_;
};

// One client connection, from accept to close. Lives as long as a handler of
// the loop (or a worker's job) holds it; everything runs on the loop's thread.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // `address` is the client's entry in the per-address count, already counting it.
    Connection(Shared &server, Listener &listener, Socket socket, Shared::Addresses::iterator address)
        : server_(server), listener_(listener), socket_(std::move(socket)), timer_(server.io), address_(address),
          buffer_(server.limits.maxHeaderBytes + kDiscardPiece)
    {
        server_.open.insert(this);
    }
    ~Connection()
    {
        server_.buffered -= charged_;
        if (--address_->second == 0)
            server_.perAddress.erase(address_);
        server_.open.erase(this);
        if (server_.draining && server_.open.empty())
            server_.io.stop();
    }

    // A drain: an idle connection closes now, one under way after its answer.
    void drain()
    {
        if (phase_ == Phase::Reading && !everRead_)
            end();
        else
            closeAfter_ = true;
    }

    void start()
    {
        arm(Clock::now() + server_.limits.headerTimeout);
        if (!listener_.tls) {
            handshaken_ = true;
            return awaitRequest();
        }
        error_code ec;
        socket_.non_blocking(true, ec);  // OpenSSL reads and writes it itself
        if (ec)
            return close();
        tls_ = std::make_unique<TlsSocket>(socket_, listener_.tls);
        tls_->async_handshake([self = shared_from_this()](error_code ec, std::size_t) {
            if (ec)
                return self->close();
            self->handshaken_ = true;
            self->awaitRequest();
        });
    }

private:
    enum class Phase { Reading, Working, Writing, Ending };

    Socket &socket() { return socket_; }
    template <class F>
    void io(F &&f)
    {
        if (tls_)
            f(*tls_);
        else
            f(socket_);
    }

    // One timer per connection carries the deadline of whatever it waits for.
    // A later deadline leaves the pending wait alone (it re-arms when it
    // fires early), so that a request costs about one timer change, not five.
    void arm(Clock::time_point at)
    {
        deadline_ = at;
        if (timerPending_ && timer_.expiry() <= at)
            return;
        timerPending_ = true;
        timer_.expires_at(at);
        timer_.async_wait([weak = weak_from_this()](error_code ec) {
            auto self = weak.lock();
            if (ec || !self)
                return;  // re-armed or closed
            self->timerPending_ = false;
            if (Clock::now() < self->deadline_)
                return self->arm(self->deadline_);
            self->expired();
        });
    }
    void disarm() { deadline_ = Clock::time_point::max(); }

    // A request under way is answered 408 (its read is cancelled first); a
    // connection that is idle, handshaking or not taking its answer just closes.
    void expired()
    {
        if (phase_ == Phase::Reading && everRead_ && handshaken_ && !timedOut_) {
            timedOut_ = true;
            error_code ignored;
            socket().cancel(ignored);
            return;
        }
        if (phase_ != Phase::Working)
            close();
    }

    // Holds `bytes` for the connection in the server's total; false, holding
    // nothing more, when that would pass limits.maxBuffered. Requests past it
    // are answered 503 rather than left unread: stopping reads would keep the
    // bytes held and every honest client waiting until the hostile ones'
    // deadlines, while an answer frees them at once and says when to retry.
    bool charge(std::size_t bytes)
    {
        if (bytes > charged_ && server_.buffered - charged_ + bytes > server_.limits.maxBuffered)
            return false;
        server_.buffered = server_.buffered - charged_ + bytes;
        charged_ = bytes;
        return true;
    }

    // Waits for the next request. A plain connection waits for readability
    // without a buffer, so that an idle one holds none; the request's first
    // bytes then start the header's clock.
    void awaitRequest()
    {
        phase_ = Phase::Reading;
        everRead_ = false;
        if (buffer_.size())
            return firstByte(), readSome();
        if (tls_)
            return readFirst();
        socket_.async_wait(Socket::wait_read, [self = shared_from_this()](error_code ec) {
            if (ec)
                return self->close();
            self->readFirst();
        });
    }
    void readFirst()
    {
        io([this](auto &stream) {
            stream.async_read_some(buffer_.prepare(512), [self = shared_from_this()](error_code ec, std::size_t n) {
                if (ec)
                    return ec == asio::error::eof ? self->end() : self->close();
                self->buffer_.commit(n);
                self->firstByte();
                self->readSome();
            });
        });
    }

    void readSome()
    {
        if (!parser_) {
            parser_ = std::make_unique<http::request_parser<http::string_body>>();
            parser_->header_limit(std::uint32_t(std::min<std::size_t>(server_.limits.maxHeaderBytes, UINT32_MAX)));
            parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // checked on the header, below
            headerChecked_ = false;
            bodyRead_ = 0;
        }
        if (!headerChecked_ && !charge(buffer_.capacity()))
            return refuse(503, kBusy);
        io([this](auto &stream) {
            http::async_read_some(stream, buffer_, *parser_,
                                  [self = shared_from_this()](error_code ec, std::size_t) { self->onRead(ec); });
        });
    }

    void firstByte()
    {
        everRead_ = true;
        arm(Clock::now() + server_.limits.headerTimeout);  // the header's clock starts with its first byte
    }

    void onRead(error_code ec)
    {
        if (timedOut_)
            return refuse(408, "İstek zamanında tamamlanmadı");
        if (ec == http::error::end_of_stream || ec == http::error::partial_message)
            return end();  // the peer's end: nothing (whole) will come any more
        if (ec.category() == http::make_error_code(http::error::need_more).category())
            return refuseMalformed(ec);
        if (ec)
            return close();
        if (parser_->is_header_done() && !headerChecked_) {
            headerChecked_ = true;
            if (!checkHeader())
                return;
        }
        if (parser_->is_done())
            return dispatch();
        if (parser_->chunked() && parser_->is_header_done() && !paceChunkedBody())
            return;
        readSome();
    }

    void refuseMalformed(error_code ec)
    {
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return refuse(431, kHeaderTooLarge);
        if (ec == http::error::body_limit)
            return refuse(413, kTooLarge);
        if (ec == http::error::bad_content_length) {
            const auto data = buffer_.data();
            const int status = contentLengthRefusal(
                std::string_view(static_cast<const char *>(data.data()), data.size()));
            return refuse(status, status == 413 ? kTooLarge : "Geçersiz Content-Length");
        }
        if (!parser_->is_header_done())
            return refuse(400, ec == http::error::bad_field || ec == http::error::bad_value ? "Geçersiz istek başlığı"
                                                                                            : "Geçersiz istek satırı");
        refuse(400, "Geçersiz istek gövdesi");
    }

    // The header as a whole: its size, version, body framing and length.
    bool checkHeader()
    {
        const auto &req = parser_->get();
        method_ = std::string(req.method_string());
        path_ = std::string(req.target().substr(0, req.target().find('?')));
        started_ = Clock::now();
        if (req.version() != 10 && req.version() != 11)
            return refuse(400, "Geçersiz istek satırı"), false;
        if (std::size_t(std::distance(req.begin(), req.end())) > server_.limits.maxHeaders)
            return refuse(431, kHeaderTooLarge), false;
        closeAfter_ = !req.keep_alive();
        // A body is framed by its length or as chunks; any other coding would
        // be read by no rule here.
        const auto codings = req.equal_range(http::field::transfer_encoding);
        if (codings.first != codings.second
            && (std::next(codings.first) != codings.second
                || !equalsNoCase(trim(view(codings.first->value())), "chunked")))
            return refuse(411, "Gövde Content-Length ya da chunked ile gönderilmeli"), false;
        const std::uint64_t length = parser_->content_length().value_or(0);
        if (length > server_.limits.maxBody) {
            if (length > 4 * server_.limits.maxBody)  // not worth reading away
                return refuse(413, kTooLarge), false;
            return refuseAfterBody(413, length), false;
        }
        if (!charge(buffer_.capacity() + length))
            return refuseAfterBody(503, length), false;
        parser_->body_limit(server_.limits.maxBody);
        bodyStart_ = Clock::now();
        arm(bodyStart_ + server_.limits.headerTimeout
            + std::chrono::milliseconds(length * 1000 / server_.limits.bodyBytesPerSecond));
        const bool hasBody = length > 0 || parser_->chunked();
        if (hasBody && equalsNoCase(trim(view(req[http::field::expect])), "100-continue")) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            io([this](auto &stream) {
                asio::async_write(stream, asio::buffer(kContinue),
                                  [self = shared_from_this()](error_code ec, std::size_t) {
                                      if (ec)
                                          return self->close();
                                      self->parser_->is_done() ? self->dispatch() : self->readSome();
                                  });
            });
            return false;
        }
        return true;
    }

    // A chunked body has no length to charge or time ahead: each piece is
    // charged as it comes, and the body must keep up the slowest rate accepted.
    bool paceChunkedBody()
    {
        bodyRead_ = parser_->get().body().size();
        if (!charge(buffer_.capacity() + parser_->get().body().capacity())) {
            refuse(503, kBusy);
            return false;
        }
        arm(bodyStart_ + server_.limits.headerTimeout
            + std::chrono::milliseconds(bodyRead_ * 1000 / server_.limits.bodyBytesPerSecond));
        return true;
    }

    // Refuses once the body still on its way has been read away, so that the
    // client, still sending, sees the answer rather than a reset.
    void refuseAfterBody(int status, std::uint64_t length)
    {
        discard_ = length - std::min<std::uint64_t>(length, buffer_.size());
        discardStatus_ = status;
        buffer_.consume(buffer_.size());
        buffer_.shrink_to_fit();
        parser_.reset();
        charge(0);
        if (!discard_)
            return refuseDiscarded();
        arm(Clock::now() + server_.limits.headerTimeout
            + std::chrono::milliseconds(length * 1000 / server_.limits.bodyBytesPerSecond));
        discardSome();
    }
    void discardSome()
    {
        const auto space = buffer_.prepare(std::min<std::size_t>(discard_, kDiscardPiece));
        io([this, space](auto &stream) {
            stream.async_read_some(space, [self = shared_from_this()](error_code ec, std::size_t n) {
                if (self->timedOut_)
                    return self->refuse(408, "İstek zamanında tamamlanmadı");
                if (ec)
                    return ec == asio::error::eof ? self->end() : self->close();
                self->discard_ -= std::min<std::uint64_t>(self->discard_, n);
                if (!self->discard_)
                    return self->refuseDiscarded();
                self->discardSome();
            });
        });
    }
    void refuseDiscarded()
    {
        if (discardStatus_ == 503)
            return refuse(503, kBusy);
        refuse(413, kTooLarge);
    }

    void refuse(int status, const char *text)
    {
        HttpResponse r;
        r.setJson(status, errorBody(text));
        if (status == 503)
            r.headers.emplace_back("Retry-After", "1");
        buffer_.consume(buffer_.size());
        buffer_.shrink_to_fit();
        parser_.reset();
        charge(0);
        respond(std::move(r), true);
    }

    // Hands the complete request to the port's workers; the answer comes back
    // to the loop. Past the waiting room the client hears 503 at once.
    void dispatch()
    {
        phase_ = Phase::Working;
        disarm();  // a worker's time is not the client's
        started_ = Clock::now();
        auto &req = parser_->get();
        HttpRequest request;
        request.method = method_;
        request.target = std::string(req.target());
        const std::size_t q = request.target.find('?');
        request.path = request.target.substr(0, q);
        request.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);
        request.headers.reserve(std::size_t(std::distance(req.begin(), req.end())));
        for (const auto &f : req)
            request.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
        request.body = std::move(req.body());
        request.peer = address_->first;
        parser_.reset();
        if (!buffer_.size())
            buffer_.shrink_to_fit();
        charge(buffer_.capacity());  // what follows the request stays held
        Pool::Job job = [self = shared_from_this(), request = std::move(request)]() mutable {
            HttpResponse r;
            try {
                self->listener_.handler(request, r);
            } catch (...) {
                r = HttpResponse();
                r.setJson(500, errorBody("Sunucu hatası"));
            }
            // The connection travels back to the loop, never released on a worker.
            return std::function<void()>([self = std::move(self), r = std::move(r)]() mutable {
                Shared &server = self->server_;
                asio::post(server.io, [self = std::move(self), r = std::move(r)]() mutable {
                    self->respond(std::move(r), false);
                });
            });
        };
        if (!listener_.pool->post(job, server_.limits.maxWaiting)) {
            HttpResponse r;
            r.setJson(503, errorBody(kBusy));
            r.headers.emplace_back("Retry-After", "1");
            respond(std::move(r), false);
        }
    }

    // Puts an answer on its way; the connection closes after it when `close`.
    void respond(HttpResponse r, bool close)
    {
        if (phase_ == Phase::Ending)
            return;
        closeAfter_ = close || closeAfter_ || server_.draining;
        const bool headOnly = method_ == "HEAD";
        answer_ = std::make_unique<Answer>();
        Answer &a = *answer_;
        a.out = head(r.status, r.contentType, r.stream ? r.streamSize : r.body.size(), closeAfter_, r.headers,
                     listener_.always);
        if (!headOnly)
            a.out += r.body;
        a.stream = headOnly ? nullptr : std::move(r.stream);
        a.streamSize = r.streamSize;
        phase_ = Phase::Writing;
        if (listener_.log && !method_.empty() && !r.quiet) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
            char buf[64];
            std::snprintf(buf, sizeof buf, " %d %.1f ms", r.status, ms);
            logLine(listener_.name + " " + method_ + " "
                    + QUrl::fromPercentEncoding(QByteArray::fromStdString(path_)).toStdString() + buf);
        }
        writeSome();
    }

    // Sends what the socket takes, the reader taking some bytes every
    // writeTimeout (a second after a time-out); then the next request, or the close.
    void writeSome()
    {
        Answer &a = *answer_;
        if (a.outDone == a.out.size()) {
            a.out.clear();
            a.outDone = 0;
            if (!a.stream || a.streamDone >= a.streamSize)
                return finish();
            if (!a.stream(a.streamDone, a.out) || a.out.empty())
                return close();
            a.out.resize(std::min(a.out.size(), a.streamSize - a.streamDone));
            a.streamDone += a.out.size();
        }
        arm(Clock::now() + (timedOut_ ? std::chrono::milliseconds(1000) : server_.limits.writeTimeout));
        io([this](auto &stream) {
            stream.async_write_some(
                asio::buffer(answer_->out.data() + answer_->outDone, answer_->out.size() - answer_->outDone),
                [self = shared_from_this()](error_code ec, std::size_t n) {
                    if (ec)
                        return self->close();
                    self->answer_->outDone += n;
                    self->writeSome();
                });
        });
    }

    void finish()
    {
        if (closeAfter_)
            return end();
        answer_.reset();  // an idle connection keeps nothing of its last answer
        method_.clear();
        path_.clear();
        if (!buffer_.size())
            buffer_.shrink_to_fit();
        charge(buffer_.capacity());
        // A pipelined request may be waiting in the buffer or the TLS layer.
        arm(Clock::now() + (buffer_.size() ? server_.limits.headerTimeout : server_.limits.keepAlive));
        awaitRequest();
    }

    // Closes once all was said: a TLS peer gets its close_notify, so that it can
    // tell the end from a cut, and the TCP peer its FIN before the descriptor goes.
    void end()
    {
        if (phase_ == Phase::Ending)
            return;
        phase_ = Phase::Ending;
        if (tls_)
            tls_->shutdown();
        shutdownAndClose();
    }
    void shutdownAndClose()
    {
        error_code ignored;  // the peer may be gone already: the close follows either way
        socket().shutdown(Socket::shutdown_send, ignored);
        close();
    }

    void close()
    {
        error_code ignored;
        socket().close(ignored);
        timer_.cancel();
    }

    Shared &server_;
    Listener &listener_;
    Socket socket_;
    std::unique_ptr<TlsSocket> tls_;  // on a TLS port
    Timer timer_;
    Clock::time_point deadline_;  // of whatever the connection waits for
    bool timerPending_ = false;
    Shared::Addresses::iterator address_;
    beast::flat_buffer buffer_;                                        // received, not yet parsed
    std::unique_ptr<http::request_parser<http::string_body>> parser_;  // none while idle
    Phase phase_ = Phase::Reading;
    bool handshaken_ = false;
    bool everRead_ = false;  // a byte of the current request arrived
    bool timedOut_ = false;
    bool headerChecked_ = false;
    bool closeAfter_ = false;
    Clock::time_point bodyStart_, started_;
    std::size_t bodyRead_ = 0;
    std::uint64_t discard_ = 0;  // body bytes to drop before a refusal goes out
    int discardStatus_ = 413;    // the refusal that follows them
    std::size_t charged_ = 0;    // request bytes this connection holds, in the server's total
    std::string method_, path_;  // of the request being answered, for its log line
    // The answer on its way out.
    struct Answer {
        std::string out;
        std::size_t outDone = 0;
        std::function<bool(std::size_t, std::string &)> stream;
        std::size_t streamDone = 0, streamSize = 0;
    };
    std::unique_ptr<Answer> answer_;
};

}  // namespace

struct EventServer::Impl : Shared {
    int spare = -1;  // a descriptor given up when the process runs out of them
    std::atomic<bool> stopping{false};
    std::vector<std::unique_ptr<Listener>> listeners;
    std::optional<Timer> drainLimit;

    void accept(Listener &l);
    void shedOne(Listener &l);
};

void EventServer::Impl::accept(Listener &l)
{
    l.acceptor->async_accept([this, &l](error_code ec, Socket socket) {
        if (stopping || ec == asio::error::operation_aborted)
            return;
        if (ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system)
            shedOne(l);
        if (ec)
            return accept(l);
        accept(l);
        const auto remote = socket.remote_endpoint(ec);
        if (ec)
            return;  // gone before it was looked at
        socket.set_option(tcp::no_delay(true), ec);
        if (ec)
            return;
        const auto address = perAddress.try_emplace(remote.address().to_string(), 0).first;
        if (++address->second > limits.maxPerAddress) {
            // Answered where the socket speaks plain HTTP; a TLS peer just sees the
            // close, since answering would take a handshake (a private-key operation on
            // this one thread) for every connection an attacker opens past the cap.
            if (!l.tls) {
                const std::string body = errorBody("Bu adresten çok fazla bağlantı var");
                const std::string answer = head(503, "application/json; charset=utf-8", body.size(), true,
                                                {{"Retry-After", "5"}}, l.always)
                                           + body;
                // Best effort into an empty send buffer; the close follows either way.
                socket.non_blocking(true, ec);
                if (!ec)
                    socket.send(asio::buffer(answer), 0, ec);
            }
            if (--address->second == 0)
                perAddress.erase(address);
            return;
        }
        std::make_shared<Connection>(*this, l, std::move(socket), address)->start();
    });
}

// Out of descriptors: take one queued connection in and close it, so that the
// queue moves and its client hears the close rather than waiting.
void EventServer::Impl::shedOne(Listener &l)
{
    if (spare >= 0)
        ::close(spare);
    const int extra = ::accept4(l.acceptor->native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    if (extra >= 0)
        ::close(extra);
    spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

EventServer::EventServer(HttpLimits limits) : d(std::make_unique<Impl>())
{
    d->limits = limits;
    d->spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (d->spare < 0)
        throw std::runtime_error("cannot open /dev/null");
}

EventServer::~EventServer()
{
    for (auto &l : d->listeners) {
        l->pool.reset();  // the answers still coming are handed to the loop, then dropped with it
        l->acceptor.reset();
    }
    if (d->spare >= 0)
        ::close(d->spare);
}

int EventServer::listen(const std::string &host, int port, const std::string &name, int threads, HttpHandler handler,
                        std::string &error, SSL_CTX *tls, bool log, HttpHeaders always)
{
    error_code ec;
    tcp::resolver resolver(d->io);
    const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
    if (ec || found.empty()) {
        error = "cannot resolve " + host;
        return 0;
    }
    auto l = std::make_unique<Listener>();
    for (const auto &entry : found) {
        Acceptor acceptor(d->io);
        if (!acceptor.open(entry.endpoint().protocol(), ec)
            && !acceptor.set_option(Acceptor::reuse_address(true), ec) && !acceptor.bind(entry.endpoint(), ec)
            && !acceptor.listen(4096, ec)) {
            l->acceptor.emplace(std::move(acceptor));
            break;
        }
    }
    const int chosen = l->acceptor ? l->acceptor->local_endpoint(ec).port() : 0;
    if (!l->acceptor || ec) {
        error = "port " + std::to_string(port) + " on " + host + " is not free";
        return 0;
    }
    l->tls = tls;
    l->name = name;
    l->handler = std::move(handler);
    l->log = log;
    l->always = std::move(always);
    l->pool = std::make_unique<Pool>(std::max(1, threads));
    d->accept(*l);
    d->listeners.push_back(std::move(l));
    return chosen;
}

void EventServer::run()
{
    auto work = asio::make_work_guard(d->io);
    if (!d->stopping)
        d->io.run();
}

void EventServer::drain(std::chrono::milliseconds limit)
{
    asio::post(d->io, [this, limit] {
        if (d->draining)
            return;
        d->draining = true;
        for (auto &l : d->listeners) {
            error_code ignored;
            l->acceptor->close(ignored);  // queued connections are refused: the balancer tries another server
        }
        // Copied: a connection may end while the others are told.
        const std::vector<Connection *> open(d->open.begin(), d->open.end());
        for (Connection *c : open)
            c->drain();
        if (d->open.empty())
            return d->io.stop();
        d->drainLimit.emplace(d->io);
        d->drainLimit->expires_after(limit);
        d->drainLimit->async_wait([this](error_code ec) {
            if (!ec)
                d->io.stop();
        });
    });
}

void EventServer::stop()
{
    d->stopping = true;
    d->io.stop();
}

}  // namespace orvel::server
