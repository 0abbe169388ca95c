#pragma once
// An event-driven HTTP/1.1 server: one thread runs every connection (reading
// requests, writing answers, enforcing deadlines and limits), complete
// requests run on a fixed worker pool per port. A slow, idle or hostile
// connection costs a socket and a buffer, never a worker.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace orvel::server {

struct HttpRequest {
    std::string method, target, path, query, body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string peer;                                 // the client's address
    std::string header(std::string_view name) const;  // "" when absent
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    HttpHeaders headers;  // beside Content-Type/Length
    // A body of streamSize bytes produced piece by piece as the socket drains:
    // fills `piece` from `offset`, false on failure (the connection closes).
    std::function<bool(std::size_t offset, std::string &piece)> stream;
    std::size_t streamSize = 0;
    bool quiet = false;  // no log line (the balancer's health checks, every second)
    void setJson(int code, std::string json)
    {
        status = code;
        contentType = "application/json; charset=utf-8";
        body = std::move(json);
    }
};

using HttpHandler = std::function<void(const HttpRequest &, HttpResponse &)>;

struct HttpLimits {
    std::chrono::milliseconds headerTimeout{5000};  // the whole header, from its first byte
    std::size_t bodyBytesPerSecond = 64u << 10;     // slowest body accepted, beyond headerTimeout
    std::size_t maxHeaderBytes = 32u << 10;
    std::size_t maxHeaders = 100;
    std::size_t maxBody = 8u << 20;
    std::chrono::milliseconds keepAlive{30000};     // quiet time between requests
    std::chrono::milliseconds writeTimeout{30000};  // an answer's reader must take some bytes this often
    std::size_t maxWaiting = 256;                   // requests waiting for a worker, then 503
    std::size_t maxPerAddress = 5000;               // open connections of one client address
    std::size_t maxBuffered = 256u << 20;           // request bytes held across all connections, then 503
};

class EventServer {
public:
    explicit EventServer(HttpLimits limits);
    ~EventServer();
    // Binds `host:port` (0 = any free port); returns the port, or 0 with `error`.
    // A port with a TLS context speaks HTTPS; `name` prefixes its log lines.
    // Every answer of the port carries `always`, the front's own refusals too.
    int listen(const std::string &host, int port, const std::string &name, int threads, HttpHandler handler,
               std::string &error, SSL_CTX *tls = nullptr, bool log = true, HttpHeaders always = {});
    void run();   // serves until stop(), or until a drain is done
    void stop();  // safe from any thread
    // Ends serving gently, safe from any thread: no new connection is taken,
    // idle keep-alive connections close, those under way close after their
    // answer; run() returns when none is left, or after `limit` whatever remains.
    void drain(std::chrono::milliseconds limit);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace orvel::server
