/*
 * Builds the HTTP front on one EventServer: the remote-call port, the web port and, when adminPort
 * is not negative, the back-office port. The constructor loads one TLS context from the
 * certificate and key, shared by every port, then creates the event server from the configured
 * limits. bind() then listens on the ports in order and stops at the first failure. The
 * remote-call and back-office handlers are wrapped so that GET or HEAD /health is answered here
 * from the store and the draining flag, which beginDrain() and drain() set.
 */
#include "server/front/front.h"
#include "server/log/server_log.h"
#include "server/methods/dispatch.h"
#include "server/methods/json_out.h"
#include "server/store/db.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "wire/method_catalogue.h"

namespace orvel::server {

namespace {

// Bodies up to 64 KiB are set whole; longer ones are streamed.
constexpr std::size_t kStreamAbove = 64u << 10;

// Large answers go out in pieces straight from the encoded text.
void sendJson(HttpResponse &res, int status, std::string body)
{
    if (body.size() <= kStreamAbove) {
        res.setJson(status, std::move(body));
        return;
    }
    // The body stays empty so that the stream is sent instead, while setJson still sets the status
    // and the JSON content type.
    res.setJson(status, {});
    // The shared string keeps the encoded text alive for as long as the response holds the stream,
    // however slowly the socket drains.
    auto shared = std::make_shared<std::string>(std::move(body));
    res.streamSize = shared->size();
    res.stream = [shared](std::size_t offset, std::string &piece) {
        // Copies at most 256 KiB from offset, or what remains: for a 300 KiB body, offset 262144
        // yields the last 45056 bytes.
        piece.assign(*shared, offset, 256u << 10);
        return true;
    };
}

// Members are destroyed in reverse order, so Impl's server, declared after this, goes before the
// context is freed.
struct TlsContext {
    SSL_CTX *ctx = nullptr;
    ~TlsContext()
    {
        if (ctx)
            SSL_CTX_free(ctx);
    }
};

// With no certificate ctx stays null and every port speaks plain HTTP; a bad file throws out of
// the Front constructor.
void loadTls(TlsContext &tls, const FrontSettings &front)
{
    if (front.tlsCert.empty())
        return;
    tls.ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(tls.ctx, TLS1_2_VERSION);
    // Loads the chain, then the key, then checks that the key matches the certificate.
    if (SSL_CTX_use_certificate_chain_file(tls.ctx, front.tlsCert.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(tls.ctx, front.tlsKey.c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(tls.ctx) != 1)
        throw std::runtime_error("the TLS certificate " + front.tlsCert + " or its key " + front.tlsKey
                                 + " cannot be read");
}

// What every answer of the web and back-office ports carries, a handler's or
// the front's own: no type sniffing, no framing by any page (the access form
// is shown top level), and over HTTPS a year of HSTS.
HttpHeaders pageHeaders(bool https)
{
    HttpHeaders h{{"X-Content-Type-Options", "nosniff"},
                  {"X-Frame-Options", "DENY"},
                  {"Content-Security-Policy", "frame-ancestors 'none'"}};
    if (https)
        h.emplace_back("Strict-Transport-Security", "max-age=31536000");
    return h;
}

// Whether this server can serve, for a balancer: 200 when its store answers
// and it is not draining, else 503. Says nothing of accounts, so no login.
// Answered with no log line: a balancer asks every second or so.
void health(const ServerSettings &settings, bool draining, HttpResponse &res)
{
    QString problem;
    int schema = 0;
    // While draining the store is not queried: the answer is 503 with schema 0.
    if (draining) {
        problem = QStringLiteral("draining");
    } else {
        try {
            // A statement, not the driver's table list: that one answers empty on a lost connection.
            Db &db = Db::forThread(settings.database);
            QSqlQuery &q = db.run("SELECT MAX(surum) FROM surum");
            // No row or a NULL maximum reads as 0, which counts as no schema.
            schema = q.next() ? q.value(0).toInt() : 0;
            db.release();
            if (schema <= 0)
                problem = QStringLiteral("store has no schema");
        } catch (const std::exception &e) {
            problem = QStringLiteral("store unreachable: ") + QString::fromUtf8(e.what()).left(200);
        }
    }
    JsonOut out;
    out.beginObject().key("status").str(problem.isEmpty() ? QStringLiteral("ok") : problem);
    out.key("store").boolean(schema > 0).key("version").str(QStringLiteral(ORVEL_VERSION));
    out.key("schema").num(std::int64_t(schema)).endObject();
    res.setJson(problem.isEmpty() ? 200 : 503, out.take());
    res.headers.emplace_back("Cache-Control", "no-store");
    // Only healthy answers skip the log line, so a failing store or a drain still shows in the
    // log.
    res.quiet = problem.isEmpty();
}

bool isHealth(const HttpRequest &req)
{
    return req.path == "/health" && (req.method == "GET" || req.method == "HEAD");
}

}  // namespace

struct Front::Impl {
    ServerSettings settings;
    FrontSettings front;
    TlsContext tls;
    std::unique_ptr<EventServer> server;
    int rpcPort = 0, webPort = 0, adminPort = 0;
    // Atomic because any thread sets it and worker threads read it in health().
    std::atomic<bool> draining{false};

    // `handler` behind the health answer.
    HttpHandler withHealth(HttpHandler handler)
    {
        // Captures this, so the handler is valid only while Impl lives; /health wins over every
        // path of the wrapped handler.
        return [this, handler = std::move(handler)](const HttpRequest &req, HttpResponse &res) {
            if (isHealth(req))
                return health(settings, draining, res);
            handler(req, res);
        };
    }
};

Front::Front(ServerSettings settings, FrontSettings front) : d(std::make_unique<Impl>())
{
    d->settings = std::move(settings);
    d->front = std::move(front);
    loadTls(d->tls, d->front);
    d->server = std::make_unique<EventServer>(d->front.limits);
}

Front::~Front() = default;

bool Front::bind(std::string &error)
{
    const FrontSettings &f = d->front;
    auto call = [this](const HttpRequest &req, HttpResponse &res) {
        if (req.method != "GET" && req.method != "HEAD" && req.method != "POST" && req.method != "PUT"
            && req.method != "DELETE") {
            res.setJson(
                405,
                errorJson(QStringLiteral("Desteklenmeyen HTTP yöntemi: %1").arg(QString::fromStdString(req.method))));
            return;
        }
        // HEAD is dispatched as GET.
        HttpAnswer a = dispatch(d->settings, {req.method == "HEAD" ? "GET" : req.method, req.target, req.body,
                                              {req.header("Authorization"), req.header("Pragma")},
                                              QString::fromStdString(req.peer)});
        sendJson(res, a.status, std::move(a.body));
        // Headers from dispatch are appended after sendJson, beside those the server adds.
        res.headers.insert(res.headers.end(), a.headers.begin(), a.headers.end());
    };
    d->rpcPort = d->server->listen(f.bind, f.rpcPort, "rpc", f.threads, d->withHealth(call), error, d->tls.ctx, f.log);
    if (!d->rpcPort)
        return false;
    const HttpHeaders pages = pageHeaders(d->tls.ctx != nullptr);
    // The web port gets half the workers, at least 2 (8 gives 4, 3 gives 2), and no /health.
    d->webPort = d->server->listen(f.bind, f.webPort, "web", std::max(2, f.threads / 2), f.web, error, d->tls.ctx,
                                   f.log, pages);
    if (!d->webPort) {
        error = "web " + error;
        return false;
    }
    // A negative admin port is not served, and adminPort() stays 0.
    if (f.adminPort < 0)
        return true;
    d->adminPort = d->server->listen(f.adminBind, f.adminPort, "admin", 2, d->withHealth(f.admin), error, d->tls.ctx,
                                     f.log, pages);
    if (!d->adminPort)
        error = "admin " + error;
    return d->adminPort != 0;
}

int Front::rpcPort() const
{
    return d->rpcPort;
}
int Front::webPort() const
{
    return d->webPort;
}
int Front::adminPort() const
{
    return d->adminPort;
}

void Front::run()
{
    d->server->run();
}

void Front::stop()
{
    d->server->stop();
}

void Front::beginDrain()
{
    d->draining = true;
}

void Front::drain(std::chrono::milliseconds limit)
{
    // drain() sets the flag too, so /health turns 503 even without beginDrain().
    d->draining = true;
    d->server->drain(limit);
}

}  // namespace orvel::server
