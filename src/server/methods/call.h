#pragma once
// What a handler sees of a call: the decoded inputs (already checked against
// the method list), the store, the settings, and the writer of its answer.
#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/auth/caller.h"
#include "server/methods/json_out.h"
#include "server/store/db.h"
#include "server/store/table_answer.h"
#include "wire/method_catalogue.h"
#include "wire/object_form.h"
#include "wire/session_objects.h"

namespace orvel::server {

// Answered as {"error": message} with the given HTTP status.
class RpcError : public std::runtime_error {
public:
    RpcError(int status, const QString &message) : std::runtime_error(message.toStdString()), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// A rule of the server refused the call (answered 500 with the text).
inline RpcError refused(const QString &why)
{
    return RpcError(500, why);
}

// The session record a call carries.
using Oturum = TSonucBilgisi;

// A transfer object input of the given class, read through the wire's object form;
// a wrong class or a field of the wrong kind is RpcError(400).
template <class T>
std::optional<T> objectInput(const QJsonValue &v, int index)
{
    try {
        return wire::fromObjectValueOrNull<T>(v);
    } catch (const wire::WireError &e) {
        throw RpcError(400, QStringLiteral("%1. parametre: %2").arg(index + 1).arg(QString::fromUtf8(e.what())));
    }
}

struct ServerSettings {
    DbLocation database;
    int clientVersion = 3;
    int maxSearchRows = 1000;
    // How long calls wait for a database server that went away.
    std::chrono::milliseconds storeWait{10000};
    // A remote-call session ends when unused this long.
    std::chrono::minutes sessionIdle{60};
};

class Call {
public:
    Call(const wire::Method &spec, std::vector<QJsonValue> args, const ServerSettings &settings, QString peer);
    ~Call();

    const wire::Method &spec;
    const ServerSettings &settings;
    const QString peer;  // caller's address
    Db &db();
    // The user the call acts as (admitted and scope-checked before the handler runs).
    const Kullanici &kim() const { return *kim_; }
    void setCaller(const Kullanici *k) { kim_ = k; }

    QString text(int i) const;
    int int32(int i) const;
    double dbl(int i) const;
    QDate date(int i) const;
    std::optional<Oturum> oturum(int i) const;

    // The answer: out parameters then the result, as the method list says.
    void answerInt(int v);
    void answerText(const QString &v);
    void answerBool(bool v);
    void answerTable(const wire::Table &t);
    void answerStream(const QByteArray &bytes);  // out size, then the bytes
    template <class T>
    void answerObject(const T &obj)
    {  // one transfer object in its object form
        mark();
        out_.raw(wire::toObjectJson(obj));
    }
    void answerNull();
    std::string resultJson();  // {"result":[...]}

private:
    std::vector<QJsonValue> args_;
    JsonOut out_;
    bool answered_ = false;
    Db *db_ = nullptr;
    const Kullanici *kim_ = nullptr;
    void mark();
};

using Handler = std::function<void(Call &)>;
using HandlerMap = std::vector<std::pair<const char *, Handler>>;

// One function per subsystem adds its handlers.
void addSessionHandlers(HandlerMap &m);
void addCatalogueHandlers(HandlerMap &m);
void addBasketHandlers(HandlerMap &m);
void addBalanceHandlers(HandlerMap &m);
void addAccountHandlers(HandlerMap &m);
void addRepresentativeHandlers(HandlerMap &m);
void addMessageHandlers(HandlerMap &m);

}  // namespace orvel::server
