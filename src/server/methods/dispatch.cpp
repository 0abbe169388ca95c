/*
 * Turns an HTTP request into one method call and its JSON answer. dispatch checks the
 * /datasnap/rest/TServerMethods1/<method>/... path, derives the method name from the verb, and
 * looks up its spec and handler. It gathers inputs from URL segments and then the body, and checks
 * their count and kinds. runCall admits the caller and checks scope in one store pass, then runs
 * the handler in a second. Each pass uses its own connection. Every failure leaves as {"error":
 * ...} with a status; a completed call answers 200 with the admission's headers.
 */
#include "server/methods/dispatch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <cmath>
#include <memory>

#include "server/auth/scope.h"
#include "server/store/availability.h"
#include "wire/method_catalogue.h"

namespace orvel::server {

namespace {

const HandlerMap &handlers()
{
    // Built on first use, once per process. C++ makes the initialisation of this static safe
    // against concurrent first calls.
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

const Handler *findHandler(std::string_view name)
{
    // A linear scan; if a name were registered twice, the first registration wins.
    for (const auto &[n, h] : handlers())
        if (name == n)
            return &h;
    return nullptr;
}

QString percentDecode(const std::string &s)
{
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(s));
}

using wire::Kind;

// Kind names as they appear in the error messages. Unlisted kinds read as a generic value.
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

bool isDateText(const QString &s)
{
    // A text date must match one of these forms exactly, so a bare time or a T separator is
    // refused. Call::date later reads only the first ten characters.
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
        // Integers must be whole and within [-2^31, 2^31) for Int32, or [-2^53, 2^53) for Int64,
        // the range a double holds exactly. 3.5 and 2147483648 fail as Int32; -2147483648 passes.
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
        if (!(v.isDouble() || (v.isString() && isDateText(v.toString()))))
            throw bad();
        break;
    case Kind::Boolean:
        if (!v.isBool())
            throw bad();
        break;
    case Kind::Object: {
        // A null object is accepted, matching objectInput's null result.
        if (v.isNull())
            break;
        const QJsonObject o = v.toObject();
        // toObject on a non-object gives an empty object, so the isObject test is what rejects it.
        // The type member must name the declared class, and fields must be an object.
        if (!v.isObject() || o.value(QLatin1String("type")).toString() != QLatin1String(p.className)
            || !o.value(QLatin1String("fields")).isObject())
            throw RpcError(
                400, QStringLiteral("%1. parametre %2 nesnesi olmalı").arg(index + 1).arg(QLatin1String(p.className)));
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
    case Kind::Text: return s;
    case Kind::Int32:
    // Integers are read as 64-bit and then stored as double, so checkKind applies the same range
    // rule as for body values. "12.0" or an empty segment fails here.
    case Kind::Int64: v = double(s.toLongLong(&ok)); break;
    case Kind::Double: v = s.toDouble(&ok); break;
    case Kind::Boolean:
        ok = s == QLatin1String("true") || s == QLatin1String("false");
        v = s == QLatin1String("true");
        break;
    case Kind::Date: {
        // A numeric segment becomes a day number, and anything else stays text. ok is forced true
        // so that checkKind alone judges the date text.
        const double d = s.toDouble(&ok);
        v = ok ? QJsonValue(d) : QJsonValue(s);
        ok = true;
        break;
    }
    default: ok = false;
    }
    if (!ok)
        throw RpcError(400,
                       QStringLiteral("%1. parametre %2 olmalı").arg(index + 1).arg(QLatin1String(turAdi(p.kind))));
    return v;
}

std::vector<std::string> splitPath(const std::string &target)
{
    // The query string is dropped and every slash splits, so "/a/b/" gives "", "a", "b", "".
    std::string path = target.substr(0, target.find('?'));
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// Runs the handler; a call that met the database gone before changing
// anything waits for it and runs again on a fresh connection. One that may
// have changed something is never repeated: its outcome is unknown, and said so.
HttpAnswer runCall(const wire::Method &spec, const Handler &handler, const std::vector<QJsonValue> &args,
                   const ServerSettings &settings, const RpcRequest &request)
{
    std::string json;
    Admission admission;
    try {
        // The door first, apart: what it writes (a session, a failed login)
        // must not make the call itself look half done after an outage.
        withStore(settings.storeWait, [&] {
            Db &db = Db::forThread(settings.database);
            // The connection is released when this pass ends, including by an exception from admit
            // or checkScope.
            const std::unique_ptr<Db, void (*)(Db *)> released(&db, [](Db *d) { d->release(); });
            admission = admit(db, settings.sessionIdle, spec, args, request.credentials, request.peer);
            if (admission.caller)
                checkScope(db, *admission.caller, spec, args);
        });
        withStore(settings.storeWait, [&] {
            // A new Call is made per pass, so an answer half written before a lost connection is
            // discarded with it. Its destructor releases the connection db() took.
            Call call(spec, args, settings, request.peer);
            call.setCaller(admission.caller ? &*admission.caller : nullptr);
            handler(call);
            json = call.resultJson();
        });
    } catch (const DbCutMidChange &e) {
        // Reached when the store went away after the handler may have changed something. The
        // message asks the user to check whether the change was saved.
        throw RpcError(500, QStringLiteral("Veritabanı bağlantısı işlem sırasında koptu; işlemin kaydedilip "
                                           "kaydedilmediğini kontrol edin (%1)")
                                .arg(QString::fromUtf8(e.what())));
    } catch (const DbUnavailable &e) {
        throw RpcError(500, QStringLiteral("Veritabanına ulaşılamıyor (%1)").arg(QString::fromUtf8(e.what())));
    }
    return {200, std::move(json), std::move(admission.headers)};
}

}  // namespace

std::string errorJson(const QString &message)
{
    JsonOut out;
    out.beginObject().key("error").str(message).endObject();
    return out.take();
}

HttpAnswer dispatch(const ServerSettings &settings, const RpcRequest &request)
{
    const std::string &httpMethod = request.httpMethod, &target = request.target, &body = request.body;
    try {
        // "", "datasnap", "rest", class, method, inputs..., "" (the closing slash)
        std::vector<std::string> parts = splitPath(target);
        // Only a trailing empty segment after the method name is dropped.
        // "/datasnap/rest/TServerMethods1/X/" and ".../X" therefore name the same call with no
        // inputs.
        if (parts.size() > 5 && parts.back().empty())
            parts.pop_back();
        if (parts.size() < 5 || !parts[0].empty() || parts[1] != "datasnap" || parts[2] != "rest")
            throw RpcError(404, QStringLiteral("Adres bulunamadı: %1").arg(QString::fromStdString(target)));
        if (parts[3] != "TServerMethods1")
            throw RpcError(404, QStringLiteral("Sınıf bulunamadı: %1").arg(percentDecode(parts[3])));
        QString name = percentDecode(parts[4]);
        // A name in double quotes is taken as written. Otherwise POST, PUT and DELETE prefix
        // update, accept and cancel, so POST .../Sepet calls updateSepet. GET and other verbs use
        // the name as it is.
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
        // A method in the list but without a registered handler is answered 404, like an unknown
        // one.
        const Handler *handler = spec ? findHandler(spec->name) : nullptr;
        if (!handler)
            throw RpcError(404, QStringLiteral("Yöntem bulunamadı: %1").arg(name));

        const std::size_t expected = spec->inputs.size();
        std::vector<QJsonValue> args;
        for (std::size_t i = 5; i < parts.size(); ++i) {
            // URL inputs fill the declared inputs from the first, each converted by that input's
            // kind.
            if (args.size() >= expected)
                throw RpcError(400, QStringLiteral("Fazla parametre"));
            args.push_back(fromSegment(spec->inputs[args.size()], percentDecode(parts[i]), int(args.size())));
        }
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
            const QJsonValue params = value.isObject() ? value.toObject().value(QLatin1String("_parameters"))
                                                       : QJsonValue();
            // A body that is exactly {"_parameters":[...]} appends its elements after the URL
            // inputs. Any other body is one value that must fill the single remaining input.
            if (value.isObject() && value.toObject().size() == 1 && params.isArray()) {
                for (const QJsonValue &v : params.toArray())
                    args.push_back(v);
            } else {
                // min keeps the unsigned subtraction from wrapping. With 3 inputs and 2 from the
                // URL, exactly one remains and the body is accepted.
                if (expected - std::min(expected, args.size()) != 1)
                    throw RpcError(400, QStringLiteral("Gövde tek bir değer ancak %1 parametre bekleniyor")
                                            .arg(expected - args.size()));
                args.push_back(value);
            }
        }
        if (args.size() != expected)
            throw RpcError(
                400,
                QStringLiteral("%1 için %2 parametre bekleniyor, %3 geldi").arg(name).arg(expected).arg(args.size()));
        // Kinds are checked only after the count is right, so each value is matched against its
        // own declared input.
        for (std::size_t i = 0; i < expected; ++i)
            checkKind(spec->inputs[i], args[i], int(i));

        return runCall(*spec, *handler, args, settings, request);
    } catch (const Refusal &e) {
        return {e.status(), errorJson(QString::fromStdString(e.what())), e.headers()};
    } catch (const RpcError &e) {
        return {e.status(), errorJson(QString::fromStdString(e.what())), {}};
    } catch (const std::exception &e) {
        return {500, errorJson(QString::fromUtf8(e.what())), {}};
    } catch (...) {
        return {500, errorJson(QStringLiteral("Bilinmeyen sunucu hatası")), {}};
    }
}

}  // namespace orvel::server
