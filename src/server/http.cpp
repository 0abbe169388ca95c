/*
 * Serves the remote-call protocol and the web port with cpp-httplib, one httplib::Server per port.
 * dispatch() maps a /datasnap/rest/TServerMethods1/<method>/<inputs…> target and an optional JSON
 * body to a catalogue method and its handler, checks every argument against its declared kind,
 * runs the handler through a Call and turns any exception into a JSON error with a status. The
 * Front constructor builds and configures both servers and routes every remote-call GET, POST, PUT
 * and DELETE to dispatch(). bind() must come before run(), which serves the web port on a second
 * thread and the remote-call port on the calling one.
 */
#include "http.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <httplib.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "web.h"
#include "wire/method_catalogue.h"

namespace orvel::server {

namespace {

// Built once on first use, as a function-local static, and only read after that.
const HandlerMap &handlers()
{
    static const HandlerMap m = [] {
        HandlerMap h;
        addSessionHandlers(h);
        addCatalogueHandlers(h);
        addBasketHandlers(h);
        addBalanceHandlers(h);
        addAccountHandlers(h);
        addRepresentativeHandlers(h);
        addMessageHandlers(h);
        return h;
    }();
    return m;
}

// Scans every entry by name; the pointer refers into the static map, so it lives as long as the
// program, or is null when the name has no handler.
const Handler *findHandler(std::string_view name)
{
    for (const auto &[n, h] : handlers())
        if (name == n)
            return &h;
    return nullptr;
}

// Yields {"error": message}, the shape of every failure answer.
std::string errorJson(const QString &message)
{
    JsonOut out;
    out.beginObject().key("error").str(message).endObject();
    return out.take();
}

// Decodes %XX sequences and reads the bytes as UTF-8.
QString percentDecode(const std::string &s)
{
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(s));
}

using wire::Kind;

// Gives the kind's word used inside the 400 messages; unlisted kinds fall to the default.
const char *turAdi(Kind k)
{
    switch (k) {
    case Kind::Text: return "metin";
    case Kind::Int32: return "Int32";
    case Kind::Int64: return "Int64";
    case Kind::Double: return "Double";
    case Kind::Date: return "tarih";
    case Kind::Boolean: return "Boolean";
    case Kind::Object: return "nesne";
    default: return "değer";
    }
}

// A date text must match one of these forms exactly; fromString gives an invalid value otherwise.
bool isDateText(const QString &s)
{
    static const QStringList forms{QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                   QStringLiteral("yyyy-MM-dd")};
    for (const QString &f : forms)
        if (QDateTime::fromString(s, f).isValid())
            return true;
    return false;
}

// Checks one input against its declared kind (400 when it does not fit).
void checkKind(const wire::Param &p, const QJsonValue &v, int index)
{
    // The message counts parameters from 1, so index 0 reads as the first.
    auto bad = [&] {
        return RpcError(400,
                        QStringLiteral("%1. parametre %2 olmalı").arg(index + 1).arg(QLatin1String(turAdi(p.kind))));
    };
    switch (p.kind) {
    case Kind::Text:
        if (!v.isString())
            throw bad();
        break;
    case Kind::Int32:
    case Kind::Int64: {
        if (!v.isDouble())
            throw bad();
        const double d = v.toDouble();
        // Int32 takes -2^31 up to 2^31-1; Int64 is held to ±2^53, where a double keeps every
        // integer exact. 2147483648 fails Int32, and 3.5 fails both.
        const double lim = p.kind == Kind::Int32 ? 2147483648.0 : 9007199254740992.0;
        if (d != std::floor(d) || d < -lim || d >= lim)
            throw bad();
        break;
    }
    case Kind::Double:
        if (!v.isDouble())
            throw bad();
        break;
    case Kind::Date:
        // A date is accepted as a number or as text in one of the forms of isDateText.
        if (!(v.isDouble() || (v.isString() && isDateText(v.toString()))))
            throw bad();
        break;
    case Kind::Boolean:
        if (!v.isBool())
            throw bad();
        break;
    case Kind::Object: {
        // Null stands for no object and passes unchecked.
        if (v.isNull())
            break;
        const QJsonObject o = v.toObject();
        // An object must arrive as {"type": className, "fields": {…}}, with the type matching the
        // declared class.
        if (!v.isObject() || o.value(QLatin1String("type")).toString() != QLatin1String(p.className)
            || !o.value(QLatin1String("fields")).isObject())
            throw RpcError(
                400, QStringLiteral("%1. parametre %2 nesnesi olmalı").arg(index + 1).arg(QLatin1String(p.className)));
        // Member kinds are checked by the wire layer; its errors become 400s carrying the
        // parameter's number.
        try {
            wire::validateObject(p.className, v);  // every member's kind
        } catch (const wire::WireError &e) {
            throw RpcError(400, QStringLiteral("%1. parametre: %2").arg(index + 1).arg(QString::fromUtf8(e.what())));
        }
        break;
    }
    default: throw bad();
    }
}

// A URL segment is text; other kinds are read from it.
QJsonValue fromSegment(const wire::Param &p, const QString &s, int index)
{
    bool ok = true;
    QJsonValue v;
    switch (p.kind) {
    // Text is returned unchecked.
    case Kind::Text: return s;
    case Kind::Int32:
    // toLongLong rejects "1.5" or an empty segment here; the range is left to checkKind, so
    // "3000000000" passes here but fails Int32 there.
    case Kind::Int64: v = double(s.toLongLong(&ok)); break;
    case Kind::Double: v = s.toDouble(&ok); break;
    case Kind::Boolean:
        // Only lowercase true or false is accepted.
        ok = s == QLatin1String("true") || s == QLatin1String("false");
        v = s == QLatin1String("true");
        break;
    case Kind::Date: {
        // A numeric date stays a number; any other text is kept as a string with ok forced true,
        // leaving its form to checkKind.
        const double d = s.toDouble(&ok);
        v = ok ? QJsonValue(d) : QJsonValue(s);
        ok = true;
        break;
    }
    // Objects cannot come from a segment.
    default: ok = false;
    }
    if (!ok)
        throw RpcError(400,
                       QStringLiteral("%1. parametre %2 olmalı").arg(index + 1).arg(QLatin1String(turAdi(p.kind))));
    return v;
}

std::vector<std::string> splitPath(const std::string &target)
{
    // The query is cut off first. "/datasnap/rest/TServerMethods1/Foo/1/?x" gives "", "datasnap",
    // "rest", "TServerMethods1", "Foo", "1", "".
    std::string path = target.substr(0, target.find('?'));
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // Empty segments are kept, so the leading slash yields an empty first part and a closing
        // slash an empty last one.
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

}  // namespace

HttpAnswer dispatch(const ServerSettings &settings, const std::string &httpMethod, const std::string &target,
                    const std::string &body, const QString &peer)
{
    try {
        // "", "datasnap", "rest", class, method, inputs..., "" (the closing slash)
        std::vector<std::string> parts = splitPath(target);
        // Only one closing empty part goes, and only past five parts, so ".../Foo/" becomes five
        // parts while an empty method segment is kept and goes on to the lookup.
        if (parts.size() > 5 && parts.back().empty())
            parts.pop_back();
        // An empty first part means the target starts with a slash.
        if (parts.size() < 5 || !parts[0].empty() || parts[1] != "datasnap" || parts[2] != "rest")
            throw RpcError(404, QStringLiteral("Adres bulunamadı: %1").arg(QString::fromStdString(target)));
        if (parts[3] != "TServerMethods1")
            throw RpcError(404, QStringLiteral("Sınıf bulunamadı: %1").arg(percentDecode(parts[3])));
        QString name = percentDecode(parts[4]);
        // A quoted name, also after decoding %22, is used verbatim and skips the verb prefixes.
        // POST Foo calls updateFoo, POST "Foo" calls Foo, and GET Foo calls Foo.
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
            name = name.mid(1, name.size() - 2);
        } else if (httpMethod == "POST") {
            name = QStringLiteral("update") + name;  // the protocol's verb prefixes
        } else if (httpMethod == "PUT") {
            name = QStringLiteral("accept") + name;
        } else if (httpMethod == "DELETE") {
            name = QStringLiteral("cancel") + name;
        }
        const QByteArray nameUtf8 = name.toUtf8();
        const wire::Method *spec = wire::findMethod(
            std::string_view(nameUtf8.constData(), std::size_t(nameUtf8.size())));
        // The name must be in the catalogue and have a handler; either one missing gives the same
        // 404.
        const Handler *handler = spec ? findHandler(spec->name) : nullptr;
        if (!handler)
            throw RpcError(404, QStringLiteral("Yöntem bulunamadı: %1").arg(name));

        const std::size_t expected = spec->inputs.size();
        std::vector<QJsonValue> args;
        // Path inputs fill the declared inputs in order, each converted by its kind; one more than
        // declared is a 400.
        for (std::size_t i = 5; i < parts.size(); ++i) {
            if (args.size() >= expected)
                throw RpcError(400, QStringLiteral("Fazla parametre"));
            args.push_back(fromSegment(spec->inputs[args.size()], percentDecode(parts[i]), int(args.size())));
        }
        // A body of whitespace only counts as no body.
        if (!body.empty() && body.find_first_not_of(" \t\r\n") != std::string::npos) {
            QJsonParseError pe;
            const QJsonDocument doc = QJsonDocument::fromJson(
                QByteArray::fromRawData(body.data(), qsizetype(body.size())), &pe);
            QJsonValue value;
            if (pe.error != QJsonParseError::NoError) {
                // A bare scalar (a number, a string, true) is not a JSON document to Qt.
                const QJsonDocument wrapped = QJsonDocument::fromJson("[" + QByteArray::fromStdString(body) + "]", &pe);
                if (pe.error != QJsonParseError::NoError)
                    throw RpcError(400, QStringLiteral("Gövde JSON değil: %1").arg(pe.errorString()));
                value = wrapped.array().at(0);
            } else {
                value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
            }
            // {"_parameters": […]} appends every element, but only when that is the sole key; any
            // other object is a single value.
            const QJsonValue params = value.isObject() ? value.toObject().value(QLatin1String("_parameters"))
                                                       : QJsonValue();
            if (value.isObject() && value.toObject().size() == 1 && params.isArray()) {
                for (const QJsonValue &v : params.toArray())
                    args.push_back(v);
            } else {
                // Otherwise the body must be exactly the one input still missing: with 3 expected,
                // 2 from the path pass and 0 from the path fail.
                if (expected - std::min(expected, args.size()) != 1)
                    throw RpcError(400, QStringLiteral("Gövde tek bir değer ancak %1 parametre bekleniyor")
                                            .arg(expected - args.size()));
                args.push_back(value);
            }
        }
        // The count is checked after both sources, since _parameters can bring any number.
        if (args.size() != expected)
            throw RpcError(
                400,
                QStringLiteral("%1 için %2 parametre bekleniyor, %3 geldi").arg(name).arg(expected).arg(args.size()));
        // Kinds are checked only once the count is right, so a count error is reported first.
        for (std::size_t i = 0; i < expected; ++i)
            checkKind(spec->inputs[i], args[i], int(i));

        Call call(*spec, std::move(args), settings, peer);
        (*handler)(call);
        return {200, call.resultJson()};
    } catch (const RpcError &e) {
        return {e.status(), errorJson(QString::fromStdString(e.what()))};
    } catch (const std::exception &e) {
        return {500, errorJson(QString::fromUtf8(e.what()))};
    } catch (...) {
        return {500, errorJson(QStringLiteral("Bilinmeyen sunucu hatası"))};
    }
}

namespace {
// Serializes log lines from all worker threads.
std::mutex logMutex;
bool nonBlocking = false;
}  // namespace

// Call before any thread logs, as it sets the flag without taking logMutex. Only when stdout is a
// pipe, it flushes stdio, then sets O_NONBLOCK so that a full pipe cannot stall a logging thread.
void logToNonBlockingPipe()
{
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) {
        std::fflush(stdout);
        fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
        nonBlocking = true;
    }
}

void logLine(const std::string &line)
{
    std::lock_guard<std::mutex> lock(logMutex);
    const std::string text = line + "\n";
    if (nonBlocking) {
        // On a full pipe the write fails or is short, and that part of the line is dropped instead
        // of blocking.
        [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

struct Front::Impl {
    ServerSettings settings;
    FrontSettings front;
    std::unique_ptr<httplib::Server> rpc, web;
    int rpcPort = 0, webPort = 0;
};

namespace {

// Set by the pre-routing handler and read by the logger on the thread that handled the request.
thread_local std::chrono::steady_clock::time_point requestStart;
constexpr std::size_t kMaxBody = 8u << 20;
constexpr std::size_t kStreamAbove = 64u << 10;

void configure(httplib::Server &s, int threads)
{
    // Each server gets its own pool of this many threads.
    s.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    s.set_payload_max_length(kMaxBody);
    s.set_tcp_nodelay(true);  // headers and body go out in separate writes
    s.set_keep_alive_max_count(1000000);
    // Keep-alive waits 30 s between requests, reads time out after 10 s and writes after 30 s.
    s.set_keep_alive_timeout(30);
    s.set_read_timeout(10, 0);
    s.set_write_timeout(30, 0);
    s.set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
        requestStart = std::chrono::steady_clock::now();
        // Unhandled lets routing go on to the real handler.
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

void setLogger(httplib::Server &s, const char *port, bool enabled)
{
    if (!enabled)
        return;
    // A line reads like "rpc GET /datasnap/rest/TServerMethods1/Foo 200 3.2 ms", with the path
    // decoded.
    s.set_logger([port](const httplib::Request &req, const httplib::Response &res) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart).count();
        char buf[64];
        std::snprintf(buf, sizeof buf, " %d %.1f ms", res.status, ms);
        logLine(std::string(port) + " " + req.method + " "
                + QUrl::fromPercentEncoding(QByteArray::fromStdString(req.path)).toStdString() + buf);
    });
}

void sendJson(httplib::Response &res, int status, std::string body)
{
    res.status = status;
    if (body.size() <= kStreamAbove) {
        res.set_content(std::move(body), "application/json; charset=utf-8");
        return;
    }
    // Large answers go out in pieces straight from the encoded text.
    auto shared = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(shared->size(), "application/json; charset=utf-8",
                             [shared](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                 // Each write is capped both at the length asked for and at 256
                                 // KiB.
                                 return sink.write(shared->data() + offset, std::min<std::size_t>(length, 256u << 10));
                             });
}

std::unique_ptr<httplib::Server> makeServer(const FrontSettings &front)
{
    if (front.tlsCert.empty())
        return std::make_unique<httplib::Server>();
    // Each server opens its own SSLServer from the same two files.
    auto s = std::make_unique<httplib::SSLServer>(front.tlsCert.c_str(), front.tlsKey.c_str());
    if (!s->is_valid())
        throw std::runtime_error("the TLS certificate " + front.tlsCert + " or its key " + front.tlsKey
                                 + " cannot be read");
    return s;
}

}  // namespace

Front::Front(ServerSettings settings, FrontSettings front) : d(std::make_unique<Impl>())
{
    d->settings = std::move(settings);
    d->front = std::move(front);
    d->rpc = makeServer(d->front);
    d->web = makeServer(d->front);
    configure(*d->rpc, d->front.threads);
    // The web server gets half the threads, at least 2.
    configure(*d->web, std::max(2, d->front.threads / 2));
    setLogger(*d->rpc, "rpc", d->front.log);
    setLogger(*d->web, "web", d->front.log);

    auto call = [this](const httplib::Request &req, httplib::Response &res) {
        const HttpAnswer a = dispatch(d->settings, req.method, req.target, req.body,
                                      QString::fromStdString(req.remote_addr));
        sendJson(res, a.status, a.body);
    };
    // ".*" matches every path; dispatch() gives the 404 for unknown ones.
    d->rpc->Get(".*", call);
    d->rpc->Post(".*", call);
    d->rpc->Put(".*", call);
    d->rpc->Delete(".*", call);
    // Fills a JSON body only when none is set, for instance the 413 given past the 8 MiB payload
    // limit.
    d->rpc->set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return;
        const QString text = res.status == 413 ? QStringLiteral("İstek çok büyük (en fazla 8 MiB)")
                                               : QStringLiteral("HTTP %1").arg(res.status);
        res.set_content(errorJson(text), "application/json; charset=utf-8");
    });
    // An exception escaping a handler becomes a 500 carrying its message when it is a
    // std::exception.
    d->rpc->set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
        QString text = QStringLiteral("Sunucu hatası");
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
        }
        res.status = 500;
        res.set_content(errorJson(text), "application/json; charset=utf-8");
    });
    addWebRoutes(*d->web, d->settings, d->front.installer);
}

Front::~Front() = default;

bool Front::bind(std::string &error)
{
    const std::string &host = d->front.bind;
    // Port 0 lets the system choose and reports that choice; otherwise the port is recorded before
    // the bind, even when the bind fails.
    auto bindOne = [&](httplib::Server &s, int port, int &chosen) {
        if (port == 0) {
            chosen = s.bind_to_any_port(host);
            return chosen > 0;
        }
        chosen = port;
        return s.bind_to_port(host, port);
    };
    if (!bindOne(*d->rpc, d->front.rpcPort, d->rpcPort)) {
        error = "port " + std::to_string(d->front.rpcPort) + " on " + host + " is not free";
        return false;
    }
    if (!bindOne(*d->web, d->front.webPort, d->webPort)) {
        error = "web port " + std::to_string(d->front.webPort) + " on " + host + " is not free";
        return false;
    }
    return true;
}

int Front::rpcPort() const
{
    return d->rpcPort;
}
int Front::webPort() const
{
    return d->webPort;
}

void Front::run()
{
    // The web server runs on a second thread; when the remote-call server returns, the web one is
    // stopped and joined, so run() ends with both.
    std::thread webThread([this] { d->web->listen_after_bind(); });
    d->rpc->listen_after_bind();
    d->web->stop();
    webThread.join();
}

void Front::stop()
{
    d->rpc->stop();
    d->web->stop();
}

}  // namespace orvel::server
