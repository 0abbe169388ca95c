#pragma once
// What a handler sees of a call: the decoded inputs (already checked against
// the method list), the store, the settings, and the writer of its answer.
#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "db.h"
#include "jsonout.h"
#include "methods.h"

namespace orvel::server {

// Answered as {"error": message} with the given HTTP status.
class RpcError : public std::runtime_error {
public:
    RpcError(int status, const QString &message)
        : std::runtime_error(message.toStdString()), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// A rule of the server refused the call (answered 500 with the text).
inline RpcError refused(const QString &why) { return RpcError(500, why); }

// baglantiu.TSonucBilgisi, fields in wire order.
struct Oturum {
    QString BILGISAYARID, SaticiMail;
    int Sirano = 0;
    QString CariAdi, SIFRE;
    int SaticiNo = 0, CARINO = 0, AKTIF = 0;
    QString Kullanicimail, ADI, SaticiTelefon, carikod;
    bool Varmi = false;
    QString SaticiAdi, BilgiSayarAdi, Disip, Icip, BilgisayarKullanici;
    int MusteriTipi = 1, Version = 1;
};
Oturum oturumFromFields(const QJsonObject &fields);  // throws RpcError(400) on a wrong kind
void writeOturum(JsonOut &out, const Oturum &o, int id = 1);

// Starts a transfer object: {"type":..., "id":..., "fields":{ ... then endObject twice.
void beginObjectForm(JsonOut &out, const char *type, int id);
void endObjectForm(JsonOut &out);

struct ServerSettings {
    DbLocation database;
    int clientVersion = 3;
    int maxSearchRows = 1000;
};

class Call {
public:
    Call(const MethodSignature &spec, std::vector<QJsonValue> args, const ServerSettings &settings, QString peer);
    ~Call();

    const MethodSignature &spec;
    const ServerSettings &settings;
    const QString peer;  // caller's address
    Db &db();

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
    void answerStream(const QByteArray &bytes);       // out size, then the bytes
    void answerObject(const std::function<void(JsonOut &)> &write);  // writes one object form
    void answerNull();
    std::string resultJson();  // {"result":[...]}

private:
    std::vector<QJsonValue> args_;
    JsonOut out_;
    bool answered_ = false;
    Db *db_ = nullptr;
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
