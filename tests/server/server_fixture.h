#pragma once
// A real orvel-server child process on ephemeral ports, over a fresh demo
// database: an SQLite file in a temporary folder, or a new PostgreSQL database
// on the cluster named by ORVEL_PG_URL. With ORVEL_SERVER_TLS=1 in the
// environment the server speaks HTTPS with a throwaway certificate, and every
// call of the suite goes through a client that trusts its authority.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Client;
}

namespace orvel::test {

struct Sertifikalar;

struct Answer {
    int status = 0;
    QJsonObject body;
    QJsonArray result() const { return body.value(QStringLiteral("result")).toArray(); }
    QString error() const { return body.value(QStringLiteral("error")).toString(); }
};

// Columns of a table-form value by name: type code and values.
struct TableView {
    QJsonObject json;
    int rows() const;
    bool has(const QString &column) const;
    int type(const QString &column) const;
    QJsonArray values(const QString &column) const;
    QJsonValue at(const QString &column, int row) const { return values(column).at(row); }
    int rowWhere(const QString &column, const QJsonValue &v) const;  // -1 when absent
};

inline constexpr const char *kWorkstation = "TEST-WS-1";  // bound to DEMO

// One run of the orvel-server command line (ORVEL_SERVER_BIN), `input` its
// whole standard input.
struct Ran {
    int code;
    QString out, err;
};
Ran orvelServer(const QStringList &args, const QByteArray &input = {});

class ServerProcess {
public:
    // backend: "sqlite" or "postgresql"; returns false with the reason in `why`.
    ServerProcess();
    bool start(const std::string &backend, int items, std::string &why);
    // Starts `serve` (again, after a stop or kill) on the same store and reads
    // its ports; waits as long as the server waits for its database.
    bool serve(std::string &why);
    void kill();  // SIGKILL, as a crash would
    void stop();  // SIGTERM; true when the process ended cleanly
    bool stopCleanly();
    // Waits up to `msecs` for the process to end by itself; true when it ended cleanly.
    bool endsCleanly(int msecs);
    bool running() const;
    qint64 pid() const;
    ~ServerProcess();

    // A remote call in the session of the user its record names (FADI), or of
    // `user` when no record does; every demo password is "1234".
    Answer call(const QString &method, const QJsonArray &params) const;
    Answer callAs(const QString &user, const QString &method, const QJsonArray &params) const;
    // A request as given, in the session of `user`.
    Answer raw(const std::string &httpMethod, const std::string &path, const std::string &body) const;
    // A request with exactly these headers (credentials, a session) and no other.
    using Headers = std::vector<std::pair<std::string, std::string>>;
    Answer bare(const std::string &path, const std::string &body, const Headers &headers,
                Headers *answerHeaders = nullptr) const;
    // "Pragma: dssession=…" of a session of `name` (opened once, with its password).
    std::string sessionHeader(const QString &name, const QString &password = QStringLiteral("1234")) const;
    // A client of `port` on loopback, over HTTPS when the server speaks it.
    std::unique_ptr<httplib::Client> client(int port) const;
    // GET on the web port.
    int web(const std::string &path, std::string *body = nullptr, std::string *contentType = nullptr,
            const std::string &postBody = {}) const;
    // The record the login of a demo workstation answers (its demo user, password "1234").
    QJsonObject session(const QString &workstation = QString::fromLatin1(kWorkstation)) const;
    // The answer of a login with these credentials.
    Answer login(const QString &workstation, const QString &name, const QString &password) const;
    TableView table(const QString &method, const QJsonArray &params) const;
    // The server's standard output since the last call (its log lines).
    QString output();

    QString user = QStringLiteral("DEMO");  // who calls when no record says
    QStringList serveOptions;  // beside the ports, threads and installer, before start()
    QString sqliteFolder;      // where the SQLite store goes (a temporary folder when empty)
    int rpcPort = 0, webPort = 0;
    int adminPort = 0;    // with --admin-port among the serve options
    QString databaseUrl;  // file name or postgresql:// URL
    bool postgres = false;

private:
    bool runTool(const QStringList &args, std::string &why);
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Sertifikalar> certificates_;
    std::unique_ptr<QProcess> proc_;
    QString pgAdminUrl_, pgDatabase_, installer_;
    mutable std::mutex sessionsMutex_;
    mutable std::map<QString, std::string> sessions_;  // user name → Pragma value
};

// Calls made meanwhile act as `user` when no record names one.
class ActingAs {
public:
    ActingAs(ServerProcess &s, const QString &user) : s_(s), old_(s.user) { s_.user = user; }
    ~ActingAs() { s_.user = old_; }
    ActingAs(const ActingAs &) = delete;
    ActingAs &operator=(const ActingAs &) = delete;

private:
    ServerProcess &s_;
    QString old_;
};

// Every server suite runs once per backend.
class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    static void startShared(const std::string &backend);
    void SetUp() override;
    ServerProcess &server();
    static int items() { return 300; }
};

std::string backendName(const ::testing::TestParamInfo<std::string> &info);

}  // namespace orvel::test
