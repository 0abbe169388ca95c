#include "server_fixture.h"

#include <QDir>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <atomic>
#include <csignal>
#include <httplib.h>
#include <map>
#include <strings.h>
#include <sys/types.h>
#include <unistd.h>

#include "support/test_certificates.h"

namespace orvel::test {

namespace {

void ensureApp()
{
    // These are static because QCoreApplication keeps references to argc and argv for its whole
    // life; an application that already exists is reused.
    static int argc = 1;
    static char name[] = "server-test";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

QString pgWithDatabase(const QString &url, const QString &db)
{
    QUrl u(url);
    u.setPath(QLatin1Char('/') + db);
    return u.toString();
}

// Runs one statement on the cluster's maintenance database.
bool pgAdmin(const QString &url, const QString &sql, std::string &why)
{
    ensureApp();
    // The counter gives every call its own connection name, so a repeated or overlapping call
    // never reuses a registered connection.
    static std::atomic<int> n{0};
    const QString name = QStringLiteral("pgadmin-%1").arg(++n);
    bool ok = false;
    {
        QUrl u(url);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(u.host());
        db.setPort(u.port(5432));
        db.setUserName(u.userName());
        db.setPassword(u.password());
        // Without a path in the URL this connects to the maintenance database "postgres"; the port
        // defaults to 5432.
        db.setDatabaseName(u.path().mid(1).isEmpty() ? QStringLiteral("postgres") : u.path().mid(1));
        if (!db.open()) {
            why = db.lastError().text().toStdString();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                why = q.lastError().text().toStdString();
        }
        db.close();
    }
    // This runs after the block closes, so no QSqlDatabase or QSqlQuery still refers to the
    // connection when it is removed.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

}  // namespace

Ran orvelServer(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(QString::fromLocal8Bit(qgetenv("ORVEL_SERVER_BIN")), args);
    p.write(input);
    // Closing the write channel gives the child end of input after `input`; the wait below is
    // capped at five minutes.
    p.closeWriteChannel();
    p.waitForFinished(300000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

int TableView::rows() const
{
    const QJsonArray meta = json.value(QStringLiteral("table")).toArray();
    // The "table" entry lists [name, type] pairs, and the row count is the length of the first
    // column's array: {"table":[["KOD",1]],"KOD":["a","b"]} gives 2, and no columns gives 0.
    return meta.isEmpty() ? 0 : int(json.value(meta.at(0).toArray().at(0).toString()).toArray().size());
}

bool TableView::has(const QString &c) const
{
    return type(c) != 0;
}

int TableView::type(const QString &c) const
{
    // Linear search by column name; the 0 returned when nothing matches is what has() reads as
    // absent.
    for (const QJsonValue &m : json.value(QStringLiteral("table")).toArray())
        if (m.toArray().at(0).toString() == c)
            return m.toArray().at(1).toInt();
    return 0;
}

QJsonArray TableView::values(const QString &c) const
{
    return json.value(c).toArray();
}

int TableView::rowWhere(const QString &c, const QJsonValue &v) const
{
    const QJsonArray a = values(c);
    // Compares with QJsonValue equality, so 1 and "1" differ; returns the first match.
    for (int i = 0; i < a.size(); ++i)
        if (a.at(i) == v)
            return i;
    return -1;
}

ServerProcess::ServerProcess() = default;

bool ServerProcess::runTool(const QStringList &args, std::string &why)
{
    QProcess p;
    p.setProgram(QString::fromLocal8Bit(qgetenv("ORVEL_SERVER_BIN")));
    p.setArguments(args);
    p.start();
    // A timeout counts as failure too; the reason carries the command line and the child's
    // standard error.
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        why = "orvel-server " + args.join(u' ').toStdString() + " failed: " + p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

bool ServerProcess::start(const std::string &backend, int items, std::string &why)
{
    ensureApp();
    if (qEnvironmentVariableIsEmpty("ORVEL_SERVER_BIN")) {
        why = "ORVEL_SERVER_BIN is not set";
        return false;
    }
    // The folder lives as long as this object and holds the installer placeholder and, unless
    // sqliteFolder is set, the SQLite file.
    dir_ = std::make_unique<QTemporaryDir>();
    postgres = backend == "postgresql";
    if (postgres) {
        pgAdminUrl_ = QString::fromLocal8Bit(qgetenv("ORVEL_PG_URL"));
        if (pgAdminUrl_.isEmpty()) {
            why = "ORVEL_PG_URL is not set";
            return false;
        }
        static std::atomic<int> n{0};
        // The process id and the counter keep names apart across parallel test processes and
        // across servers in one process, e.g. orvel_test_4121_1.
        pgDatabase_ = QStringLiteral("orvel_test_%1_%2").arg(getpid()).arg(++n);
        if (!pgAdmin(pgAdminUrl_, QStringLiteral("CREATE DATABASE %1").arg(pgDatabase_), why))
            return false;
        databaseUrl = pgWithDatabase(pgAdminUrl_, pgDatabase_);
    } else {
        databaseUrl = QDir(sqliteFolder.isEmpty() ? dir_->path() : sqliteFolder).filePath(QStringLiteral("demo.db"));
    }
    // Seeds the store with `items` items and binds kWorkstation, which the login helpers below
    // rely on.
    if (!runTool({QStringLiteral("demo"), QStringLiteral("--database"), databaseUrl, QStringLiteral("--items"),
                  QString::number(items), QStringLiteral("--workstation"), QString::fromLatin1(kWorkstation)},
                 why))
        return false;
    installer_ = dir_->filePath(QStringLiteral("OrvelSetup.exe"));
    {
        QFile f(installer_);
        // 70000 bytes of 'x'; a short write fails the start.
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(70000, 'x')) != 70000) {
            why = "cannot write the installer placeholder";
            return false;
        }
    }
    if (qEnvironmentVariableIntValue("ORVEL_SERVER_TLS") == 1) {
        try {
            certificates_ = std::make_unique<Sertifikalar>(QStringLiteral("IP:127.0.0.1"));
        } catch (const std::exception &e) {
            why = e.what();
            return false;
        }
        serveOptions << QStringLiteral("--tls-cert") << certificates_->sertifika << QStringLiteral("--tls-key")
                     << certificates_->anahtar;
    }
    return serve(why);
}

bool ServerProcess::serve(std::string &why)
{
    // Replaces any earlier QProcess, so serve() can restart on the same databaseUrl and installer
    // after stop() or kill().
    proc_ = std::make_unique<QProcess>();
    proc_->setProgram(QString::fromLocal8Bit(qgetenv("ORVEL_SERVER_BIN")));
    proc_->setArguments(QStringList{QStringLiteral("serve"), QStringLiteral("--database"), databaseUrl,
                                    QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--web-port"),
                                    QStringLiteral("0"), QStringLiteral("--threads"), QStringLiteral("4"),
                                    QStringLiteral("--installer"), installer_,
                                    // stop() ends at once: no balancer waits for /health here
                                    QStringLiteral("--drain-grace"), QStringLiteral("0")}
                        + serveOptions);
    proc_->setProcessChannelMode(QProcess::SeparateChannels);
    proc_->start();
    if (!proc_->waitForStarted(10000)) {
        why = "orvel-server did not start";
        return false;
    }
    // Waits in 20-second steps until a whole line is buffered; if a wait times out or fails, it
    // reads what is there, which may be empty.
    const auto nextLine = [this] {
        while (!proc_->canReadLine() && proc_->waitForReadyRead(20000)) {
        }
        return QString::fromUtf8(proc_->readLine()).trimmed();
    };
    const QString line = nextLine();
    const QStringList parts = line.split(u' ');
    // The first line must be "listening" and two words, each a four-character prefix before its
    // port, which mid(4) drops.
    if (parts.size() != 3 || parts[0] != QLatin1String("listening")) {
        why = "unexpected first line: " + line.toStdString() + " " + proc_->readAllStandardError().toStdString();
        return false;
    }
    rpcPort = parts[1].mid(4).toInt();
    webPort = parts[2].mid(4).toInt();
    adminPort = 0;
    if (serveOptions.contains(QStringLiteral("--admin-port"))) {
        const QString admin = nextLine();
        if (!admin.startsWith(QLatin1String("listening admin="))) {
            why = "unexpected second line: " + admin.toStdString();
            return false;
        }
        // "listening admin=" is 16 characters, so mid(16) leaves the port.
        adminPort = admin.mid(16).toInt();
    }
    // True only when every port it was told to expect parsed as positive.
    return rpcPort > 0 && webPort > 0 && (adminPort > 0 || !serveOptions.contains(QStringLiteral("--admin-port")));
}

bool ServerProcess::running() const
{
    return proc_ && proc_->state() == QProcess::Running;
}

qint64 ServerProcess::pid() const
{
    return proc_ ? proc_->processId() : 0;
}

void ServerProcess::kill()
{
    if (running()) {
        ::kill(pid_t(proc_->processId()), SIGKILL);
        proc_->waitForFinished(10000);
    }
}

bool ServerProcess::stopCleanly()
{
    if (!running())
        return false;
    ::kill(pid_t(proc_->processId()), SIGTERM);
    // True only for a normal exit with code 0 within 10 seconds; false at once when no child runs.
    return proc_->waitForFinished(10000) && proc_->exitStatus() == QProcess::NormalExit && proc_->exitCode() == 0;
}

bool ServerProcess::endsCleanly(int msecs)
{
    // When the child already ended, this judges its last exit; without any process it is false.
    return proc_ && (!running() || proc_->waitForFinished(msecs)) && proc_->exitStatus() == QProcess::NormalExit
           && proc_->exitCode() == 0;
}

void ServerProcess::stop()
{
    // The result is dropped; callers that need it use stopCleanly().
    stopCleanly();
}

ServerProcess::~ServerProcess()
{
    // The child is killed first so the database can be dropped; FORCE ends any sessions still
    // open, and a failed drop is ignored.
    kill();
    if (postgres && !pgDatabase_.isEmpty()) {
        std::string why;
        pgAdmin(pgAdminUrl_, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgDatabase_), why);
    }
}

std::unique_ptr<httplib::Client> ServerProcess::client(int port) const
{
    // A new client on every call; with certificates it uses HTTPS and checks the server against
    // their CA, else plain HTTP.
    const std::string scheme = certificates_ ? "https" : "http";
    auto cli = std::make_unique<httplib::Client>(scheme + "://127.0.0.1:" + std::to_string(port));
    if (certificates_) {
        cli->set_ca_cert_path(certificates_->ca.toStdString());
        cli->enable_server_certificate_verification(true);
    }
    cli->set_read_timeout(60, 0);
    cli->set_tcp_nodelay(true);
    return cli;
}

namespace {
Answer answerOf(const httplib::Result &r, ServerProcess::Headers *answerHeaders)
{
    Answer a;
    // A transport failure leaves status 0 and an empty body; a body that is not a JSON object also
    // gives an empty object.
    if (!r)
        return a;
    a.status = r->status;
    a.body = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
    if (answerHeaders)
        for (const auto &[k, v] : r->headers)
            answerHeaders->emplace_back(k, v);
    return a;
}

// %22 is a URL-encoded quote; callers append the method name and "%22/", e.g. kMethods +
// "KargoVer%22/".
const std::string kMethods = "/datasnap/rest/TServerMethods1/%22";

std::string basic(const QString &name, const QString &password)
{
    // HTTP Basic credentials: the base64 of the UTF-8 "name:password".
    return "Basic " + (name.toUtf8() + ':' + password.toUtf8()).toBase64().toStdString();
}
}  // namespace

Answer ServerProcess::bare(const std::string &path, const std::string &body, const Headers &headers,
                           Headers *answerHeaders) const
{
    // Always POSTs to the RPC port with a text/plain body, sending only the headers given.
    const auto cli = client(rpcPort);
    httplib::Headers h;
    for (const auto &[k, v] : headers)
        h.emplace(k, v);
    return answerOf(cli->Post(path.c_str(), h, body, "text/plain;charset=UTF-8"), answerHeaders);
}

std::string ServerProcess::sessionHeader(const QString &name, const QString &password) const
{
    std::lock_guard lock(sessionsMutex_);
    // The key joins name and password with a newline, so each pair gets its own session.
    std::string &pragma = sessions_[name + u'\n' + password];
    if (pragma.empty()) {
        Headers answer;
        bare(kMethods + "KargoVer%22/", "", {{"Authorization", basic(name, password)}}, &answer);
        for (const auto &[k, v] : answer)
            if (strcasecmp(k.c_str(), "Pragma") == 0)  // a balancer may pass it on in lower case
                pragma = v.substr(0, v.find(','));
    }
    return pragma;
}

// The user a call's session record names (FADI), or `fallback`.
QString callerOf(const QJsonArray &params, const QString &fallback)
{
    // The first parameter of type baglantiu.TSonucBilgisi with a non-empty FADI decides; any other
    // parameter is skipped.
    for (const QJsonValue &p : params) {
        const QJsonObject f = p.toObject().value(QStringLiteral("fields")).toObject();
        if (p.toObject().value(QStringLiteral("type")) == QStringLiteral("baglantiu.TSonucBilgisi")
            && !f.value(QStringLiteral("FADI")).toString().isEmpty())
            return f.value(QStringLiteral("FADI")).toString();
    }
    return fallback;
}

Answer ServerProcess::raw(const std::string &httpMethod, const std::string &path, const std::string &body) const
{
    const auto cli = client(rpcPort);
    // The body is parsed only to find the caller; a body that is not JSON yields no parameters and
    // so the session of `user`.
    const QJsonArray params = QJsonDocument::fromJson(QByteArray::fromStdString(body))
                                  .object()
                                  .value(QStringLiteral("_parameters"))
                                  .toArray();
    const httplib::Headers h{{"Pragma", sessionHeader(callerOf(params, user))}};
    // GET sends no body at all; any other method string is sent as POST.
    return answerOf(httpMethod == "GET" ? cli->Get(path.c_str(), h)
                                        : cli->Post(path.c_str(), h, body, "text/plain;charset=UTF-8"),
                    nullptr);
}

Answer ServerProcess::callAs(const QString &name, const QString &method, const QJsonArray &params) const
{
    // The parameters are wrapped as {"_parameters": [...]} in compact JSON, and the session uses
    // the default password.
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("_parameters"), params}}).toJson(QJsonDocument::Compact);
    return bare(kMethods + method.toStdString() + "%22/", body.toStdString(), {{"Pragma", sessionHeader(name)}});
}

Answer ServerProcess::call(const QString &method, const QJsonArray &params) const
{
    return callAs(callerOf(params, user), method, params);
}

int ServerProcess::web(const std::string &path, std::string *body, std::string *contentType,
                       const std::string &postBody) const
{
    const auto cli = client(webPort);
    // POSTs form-encoded when postBody is given, else GETs; 0 means no HTTP answer at all.
    httplib::Result r = postBody.empty() ? cli->Get(path.c_str())
                                         : cli->Post(path.c_str(), postBody, "application/x-www-form-urlencoded");
    if (!r)
        return 0;
    if (body)
        *body = r->body;
    if (contentType)
        *contentType = r->get_header_value("Content-Type");
    return r->status;
}

QJsonObject ServerProcess::session(const QString &workstation) const
{
    // These workstations log in as their own demo users; any other logs in as DEMO.
    static const std::map<QString, QString> users{{QStringLiteral("DEMO-TEMSILCI"), QStringLiteral("TEMSILCI")},
                                                  {QStringLiteral("DEMO-SATICI2"), QStringLiteral("SATICI2")},
                                                  {QStringLiteral("DEMO-BAYI2"), QStringLiteral("BAYI2")},
                                                  {QStringLiteral("DEMO-PASIF"), QStringLiteral("PASIF")}};
    const auto it = users.find(workstation);
    // A failed login with no result array gives an empty object, because at(0) of an empty array
    // is undefined.
    return login(workstation, it == users.end() ? QStringLiteral("DEMO") : it->second, QStringLiteral("1234"))
        .result()
        .at(0)
        .toObject();
}

Answer ServerProcess::login(const QString &workstation, const QString &name, const QString &password) const
{
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("_parameters"), QJsonArray{workstation}}})
                                .toJson(QJsonDocument::Compact);
    // BuyukGetir takes the workstation as its only parameter and is sent with Basic credentials
    // and no session.
    return bare(kMethods + "BuyukGetir%22/", body.toStdString(), {{"Authorization", basic(name, password)}});
}

TableView ServerProcess::table(const QString &method, const QJsonArray &params) const
{
    const Answer a = call(method, params);
    // A failed status is recorded but does not stop the test; the view is still built from the
    // result's last element.
    EXPECT_EQ(a.status, 200) << method.toStdString() << ": " << a.error().toStdString();
    return TableView{a.result().last().toObject()};
}

QString ServerProcess::output()
{
    if (!proc_)
        return {};
    // A zero wait only polls for data already sent, so this never blocks.
    proc_->waitForReadyRead(0);
    return QString::fromUtf8(proc_->readAllStandardOutput());
}

namespace {
// One server per backend for the whole test program.
std::map<std::string, std::unique_ptr<ServerProcess>> &shared()
{
    static std::map<std::string, std::unique_ptr<ServerProcess>> m;
    return m;
}
// A failed start is remembered so later tests report its reason instead of starting the server
// again.
std::map<std::string, std::string> &failures()
{
    static std::map<std::string, std::string> m;
    return m;
}
}  // namespace

// Stops the shared servers (and drops their databases) before static
// destruction, while Qt's SQL and process machinery is still alive.
class SharedServers : public ::testing::Environment {
public:
    // Clearing runs each ServerProcess destructor, which kills the child and drops its database.
    void TearDown() override { shared().clear(); }
};

void ServerTest::startShared(const std::string &backend)
{
    // The environment is registered once, on the first shared start.
    static const bool registered = [] {
        ::testing::AddGlobalTestEnvironment(new SharedServers);
        return true;
    }();
    (void)registered;
    if (shared().count(backend) || failures().count(backend))
        return;
    auto s = std::make_unique<ServerProcess>();
    std::string why;
    if (s->start(backend, items(), why))
        shared()[backend] = std::move(s);
    else
        failures()[backend] = why;
}

void ServerTest::SetUp()
{
    if (GetParam() == "postgresql" && qEnvironmentVariableIsEmpty("ORVEL_PG_URL"))
        GTEST_SKIP() << "ORVEL_PG_URL is not set: the PostgreSQL run is skipped (./test starts a local cluster)";
    startShared(GetParam());
    // When the start failed, the stored reason becomes the failure message.
    ASSERT_TRUE(shared().count(GetParam())) << failures()[GetParam()];
}

ServerProcess &ServerTest::server()
{
    // This assumes SetUp found the server; unchecked otherwise.
    return *shared()[GetParam()];
}

std::string backendName(const ::testing::TestParamInfo<std::string> &info)
{
    // The backend string, e.g. "sqlite", names each parameterized instance.
    return info.param;
}

}  // namespace orvel::test
