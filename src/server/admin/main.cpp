// orvel-server: command line (serve, demo, user and workstation administration).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "server/admin/backup.h"
#include "server/admin/check.h"
#include "server/demo/demo.h"
#include "server/exchange/csv_import.h"
#include "server/exchange/exchange_folder.h"
#include "server/exchange/order_export.h"
#include "server/front/front.h"
#include "server/log/server_log.h"
#include "server/mail/mail_sender.h"
#include "server/office/office.h"
#include "server/store/availability.h"
#include "server/store/schema.h"
#include "server/store/users.h"
#include "server/web/web.h"

#include "identity/workstation_identity.h"

using namespace orvel::server;

namespace {

const char *const kHelp = R"(orvel-server: the Orvel B2B application server

Usage:
  orvel-server serve --database FILE|postgresql://user@host:port/db
                     [--port 9090] [--web-port 8080] [--bind 127.0.0.1]
                     [--installer FILE] [--client-version 3] [--threads 8]
                     [--max-search-rows 1000] [--tls-cert FILE --tls-key FILE] [--quiet]
                     [--header-timeout-ms 5000] [--body-rate 65536] [--max-waiting 256]
                     [--max-per-address 5000] [--admin-port P [--admin-bind 127.0.0.1]] [--store-wait 10]
                     [--smtp smtp://host:587 [--smtp-user U] [--smtp-password-file FILE]
                      [--smtp-ca PEM] [--smtp-insecure] [--smtp-from ADDRESS]
                      [--smtp-retry SECONDS]]
                     [--exchange-dir DIR [--exchange-format csv|json]
                      [--exchange-encoding utf-8|windows-1254]]
      Serves the remote methods on --port and the web endpoints on --web-port.
      With --tls-cert and --tls-key (PEM) both speak HTTPS; without them plain
      HTTP, with a warning when bound to an address other than loopback.
      Port 0 picks a free port. The first line of standard output is always
      "listening rpc=<port> web=<port>"; with --admin-port the second is
      "listening admin=<port>"; then one line per request.
      --admin-port serves the back office (staff login, orders, requests,
      users, notices, outbox, audit log) in a browser, on loopback unless
      --admin-bind names another address; over HTTPS with the same
      certificate when --tls-cert and --tls-key are given.
      The installer defaults to OrvelSetup.exe next to an SQLite database.
      SIGTERM or SIGINT stops the server cleanly.
      A call that finds PostgreSQL gone waits up to --store-wait seconds from
      the outage's start; serve waits six times that for it to come up.
      A request's header must arrive whole within --header-timeout-ms of its
      first byte, its body at --body-rate bytes a second at least (beyond that
      time); a late one gets 408 and the connection closes. Past --max-waiting
      requests waiting for a worker the answer is 503 with Retry-After. One
      client address holds at most --max-per-address connections at once.
      With --smtp the outbox (mails and requests) is delivered through that
      SMTP server over TLS: smtp:// must offer STARTTLS, smtps:// is TLS from
      the start; the server's certificate is checked against the system's
      authorities or those of --smtp-ca. --smtp-insecure sends plain SMTP to
      a local relay, without a login. The password is the first line of
      --smtp-password-file, a file readable by its owner only (mode 0600),
      the user the server runs as (--smtp-password P also works, but every
      local user sees it in the process list). Mail goes from --smtp-from
      (default: the setting firma_mail). A failed message is tried again after
      --smtp-retry seconds (60), doubling up to an hour; one the SMTP server
      refuses for good (5xx) is given up after 3 attempts. Without --smtp the
      outbox only fills.
      With --exchange-dir the server bridges to the ERP every second: files in
      DIR/in/ are imported in name order (the kind is the start of the name,
      e.g. movements-2026-12.csv; *.part names and files still growing are
      left alone) and moved to DIR/done/, or to DIR/failed/ with NAME.err
      giving the reason; new orders are written to DIR/out/orders-*.csv.

  orvel-server demo --database FILE|postgresql://... [--items 5000] [--workstation ID]
      Creates the schema and a deterministic demo data set (an SQLite file is
      replaced). Binds this machine's computer id (or ID) to the dealer DEMO.
      Users: DEMO / 1234 (dealer), TEMSILCI / 1234 (representative, bound to
      the id DEMO-TEMSILCI, administrator of the back office), PASIF / 1234
      (inactive, DEMO-PASIF).

  orvel-server migrate --database ...
      Creates or updates the schema only.

  orvel-server user-add --database ... --name NAME --password PASS --kind K
                        [--account CARINO] [--salesperson SATICINO] [--inactive] [--admin]
      Adds a user. Kinds: 1 and 2 staff (choose an account after login),
      3 and 4 restricted dealer views, 5 plain dealer. Dealers need --account.
      --admin lets a staff user administer users, requests and notices in the
      back office.

  orvel-server user-list --database ...
  orvel-server bind --database ... --workstation ID --user NAME
      Binds a computer id to a user (replaces an earlier binding of that id).
  orvel-server unbind --database ... --workstation ID

  orvel-server outbox --database ... [--password N]
      Lists the outbox: number, time, kind, recipient, subject, state, attempts,
      the next attempt and the last error. --password N prints the password that
      request N asks for (its mail leaves it out).

  orvel-server keyword-add --database ... --word WORD --from STOKNO [--to STOKNO]
      Adds a search word to the items numbered FROM to TO (default: FROM only),
      so that a search for it finds them.

  orvel-server import KIND FILE --database ... [--dry-run]
      Imports a CSV file of an ERP: KIND is items, stock (levels of known
      items), customers, salespeople, order-states, deliveries, movements,
      invoice-lines or collection-lines. UTF-8 or Windows-1254, ';' or ','
      between fields, decimal commas or points, dates 2026-12-01 or
      01.12.2026, a header row naming the columns (see src/server/README.md).
      One transaction per file; a bad line is reported with its number and
      field and nothing is applied. --dry-run lists what would change.

  orvel-server export orders --database ... --to FILE [--format csv|json]
                      [--encoding utf-8|windows-1254] [--again IDNO...]
      Writes every order not yet exported to FILE for the ERP (CSV: one line
      per order line, ';' and decimal commas; JSON: one object per order a
      line) and marks them exported once FILE is written whole. FILE must not
      exist. No new orders: no file. --again writes the named orders again.

  orvel-server check --database ...
      Checks the store after a crash, a restore or an upgrade: the file's
      integrity and foreign keys (SQLite), orders without lines, basket lines
      both ordered and still in the basket, order lines without quantities.
      Prints each fault; exit status 1 when there is any.
  orvel-server backup --database ... --to FILE
      Writes a consistent copy while the server runs: SQLite a database file,
      PostgreSQL a pg_dump archive (custom format, for pg_restore).
)";

using Options = std::map<std::string, std::string>;

bool parse(int argc, char **argv, int from, Options &o, std::string &error)
{
    for (int i = from; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            error = "unexpected argument: " + a;
            return false;
        }
        a = a.substr(2);
        if (a == "inactive" || a == "admin" || a == "quiet" || a == "help" || a == "dry-run" || a == "once"
            || a == "smtp-insecure") {
            o[a] = "1";
        } else if (a == "again") {  // --again IDNO... : every value up to the next option
            o[a];
            while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0)
                o[a] += (o[a].empty() ? "" : ",") + std::string(argv[++i]);
        } else if (i + 1 < argc) {
            o[a] = argv[++i];
        } else {
            error = "missing value for --" + a;
            return false;
        }
    }
    return true;
}

int number(const Options &o, const char *key, int def)
{
    auto it = o.find(key);
    if (it == o.end())
        return def;
    try {
        std::size_t used = 0;
        const int v = std::stoi(it->second, &used);
        if (used == it->second.size())
            return v;
    } catch (...) {
    }
    throw std::runtime_error(std::string("--") + key + " needs a whole number");
}

QString text(const Options &o, const char *key)
{
    auto it = o.find(key);
    return it == o.end() ? QString() : QString::fromStdString(it->second);
}

DbLocation database(const Options &o)
{
    const QString db = text(o, "database");
    if (db.isEmpty())
        throw std::runtime_error("--database is required");
    return DbLocation{db};
}

// Idle and slow connections cost a descriptor each: take as many as allowed.
void raiseOpenFileLimit()
{
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

bool isLoopback(const std::string &address)
{
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// --format csv|json and --encoding utf-8|windows-1254 of order files (under the given option names).
void orderFileForm(const Options &o, const char *formatKey, const char *encodingKey, bool &json, bool &windows1254)
{
    const QString format = o.count(formatKey) ? text(o, formatKey) : QStringLiteral("csv");
    const QString encoding = o.count(encodingKey) ? text(o, encodingKey) : QStringLiteral("utf-8");
    if (format != QLatin1String("csv") && format != QLatin1String("json"))
        throw std::runtime_error(std::string("--") + formatKey + " is csv or json");
    if (encoding != QLatin1String("utf-8") && encoding != QLatin1String("windows-1254"))
        throw std::runtime_error(std::string("--") + encodingKey + " is utf-8 or windows-1254");
    json = format == QLatin1String("json");
    windows1254 = encoding == QLatin1String("windows-1254");
}

// The SMTP options, checked before anything is served.
SmtpSettings smtpSettings(const Options &o)
{
    SmtpSettings smtp;
    smtp.url = text(o, "smtp");
    if (!smtp.url.startsWith(QLatin1String("smtp://")) && !smtp.url.startsWith(QLatin1String("smtps://")))
        throw std::runtime_error("--smtp needs smtp://host:port or smtps://host:port");
    smtp.user = text(o, "smtp-user");
    smtp.insecure = o.count("smtp-insecure");
    if (smtp.insecure && !smtp.user.isEmpty())
        throw std::runtime_error("--smtp-insecure would send the --smtp-user login in clear text");
    if (o.count("smtp-password") && o.count("smtp-password-file"))
        throw std::runtime_error("give either --smtp-password or --smtp-password-file");
    if (o.count("smtp-password-file")) {
        smtp.password = readPasswordFile(text(o, "smtp-password-file"));
    } else if (o.count("smtp-password")) {
        smtp.password = text(o, "smtp-password");
        std::fprintf(stderr, "orvel-server: warning: --smtp-password is visible to every local user; "
                             "use --smtp-password-file\n");
    }
    smtp.caFile = text(o, "smtp-ca");
    if (!smtp.caFile.isEmpty() && !QFileInfo(smtp.caFile).isReadable())
        throw std::runtime_error("cannot read --smtp-ca " + smtp.caFile.toStdString());
    smtp.from = text(o, "smtp-from");
    smtp.retry = std::chrono::seconds(std::max(1, number(o, "smtp-retry", 60)));
    return smtp;
}

int serve(const Options &o)
{
    ServerSettings s;
    s.database = database(o);
    s.clientVersion = number(o, "client-version", 3);
    s.maxSearchRows = number(o, "max-search-rows", 1000);
    s.storeWait = std::chrono::seconds(std::max(1, number(o, "store-wait", 10)));
    FrontSettings f;
    f.rpcPort = number(o, "port", 9090);
    f.webPort = number(o, "web-port", 8080);
    f.bind = o.count("bind") ? o.at("bind") : "127.0.0.1";
    f.threads = std::max(1, number(o, "threads", 8));
    f.log = !o.count("quiet");
    f.tlsCert = o.count("tls-cert") ? o.at("tls-cert") : "";
    f.tlsKey = o.count("tls-key") ? o.at("tls-key") : "";
    if (f.tlsCert.empty() != f.tlsKey.empty())
        throw std::runtime_error("--tls-cert and --tls-key go together");
    f.limits.headerTimeout = std::chrono::milliseconds(std::max(1, number(o, "header-timeout-ms", 5000)));
    f.limits.bodyBytesPerSecond = std::size_t(std::max(1, number(o, "body-rate", 64 << 10)));
    f.limits.maxWaiting = std::size_t(std::max(0, number(o, "max-waiting", 256)));
    f.limits.maxPerAddress = std::size_t(std::max(1, number(o, "max-per-address", 5000)));
    f.limits.maxBuffered = std::size_t(std::max(1, number(o, "max-buffered-mb", 256))) << 20;
    f.adminPort = o.count("admin-port") ? number(o, "admin-port", 0) : -1;
    f.adminBind = o.count("admin-bind") ? o.at("admin-bind") : "127.0.0.1";
    std::unique_ptr<MailSender> posta;
    if (o.count("smtp"))
        posta = std::make_unique<MailSender>(s.database, smtpSettings(o));
    QString installer = text(o, "installer");
    if (installer.isEmpty() && !s.database.isPostgres())
        installer = QFileInfo(s.database.url).absoluteDir().filePath(QStringLiteral("OrvelSetup.exe"));
    f.web = webHandler(s, installer);
    if (f.adminPort >= 0)
        f.admin = officeHandler(s, !f.tlsCert.empty());
    // Schema ready before the first call; a service started before its
    // PostgreSQL waits for it.
    migrate(*openWhenReady(s.database, std::chrono::seconds(number(o, "store-wait", 10) * 6)));
    // Signals go to one waiting thread only.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    if (f.tlsCert.empty() && !isLoopback(f.bind))
        std::fprintf(stderr,
                     "orvel-server: warning: serving plain HTTP on %s; passwords travel readable "
                     "(give --tls-cert and --tls-key)\n",
                     f.bind.c_str());
    if (f.adminPort >= 0 && f.tlsCert.empty() && !isLoopback(f.adminBind))
        std::fprintf(stderr,
                     "orvel-server: warning: serving the back office over plain HTTP on %s; staff passwords "
                     "and sessions travel readable (give --tls-cert and --tls-key)\n",
                     f.adminBind.c_str());
    raiseOpenFileLimit();
    Front front(s, f);
    std::string error;
    if (!front.bind(error)) {
        std::fprintf(stderr, "orvel-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening rpc=%d web=%d\n", front.rpcPort(), front.webPort());
    if (front.adminPort())
        std::printf("listening admin=%d\n", front.adminPort());
    std::fflush(stdout);
    logToNonBlockingPipe();
    if (posta)
        posta->start();
    std::unique_ptr<ExchangeFolder> exchange;
    if (o.count("exchange-dir")) {
        ExchangeSettings x;
        x.dir = text(o, "exchange-dir");
        orderFileForm(o, "exchange-format", "exchange-encoding", x.json, x.windows1254);
        exchange = std::make_unique<ExchangeFolder>(s.database, x);
        exchange->start();
    }
    std::thread waiter([&front, set] {
        int sig = 0;
        sigwait(&set, &sig);
        front.stop();
    });
    front.run();
    if (posta)
        posta->stop();
    if (exchange)
        exchange->stop();
    pthread_kill(waiter.native_handle(), SIGTERM);  // wake the waiter when stopped otherwise
    waiter.join();
    logLine("stopped");
    return 0;
}

int demo(const Options &o)
{
    const DbLocation where = database(o);
    DemoOptions d;
    d.items = number(o, "items", 5000);
    d.workstation = text(o, "workstation");
    if (d.workstation.isEmpty())
        d.workstation = orvel::BilgisayarIdAl();
    if (!where.isPostgres()) {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(where.url + QLatin1String(suffix));
    }
    int items = 0;
    {
        Db db(where);
        if (db.postgres())
            dropAll(db);
        items = createDemo(db, d);
    }
    if (!where.isPostgres()) {
        const QString installer = QFileInfo(where.url).absoluteDir().filePath(QStringLiteral("OrvelSetup.exe"));
        QFile f(installer);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("MZ Orvel installer placeholder\n");
    }
    std::printf("demo database ready: %d items; workstation %s bound to DEMO (password 1234)\n", items,
                d.workstation.isEmpty() ? "(none)" : d.workstation.toUtf8().constData());
    return 0;
}

int exportCommand(Db &db, const Options &o)
{
    if (text(o, "kind") != QLatin1String("orders") || o.count("file"))
        throw std::runtime_error("export exports orders: export orders --to FILE (see --help)");
    ExportOptions e;
    e.to = text(o, "to");
    orderFileForm(o, "format", "encoding", e.json, e.windows1254);
    if (o.count("again")) {
        for (const QString &n : text(o, "again").split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            e.again << n.trimmed().toLongLong(&ok);
            if (!ok || e.again.last() <= 0)
                throw std::runtime_error("--again takes order numbers (IDNO)");
        }
        if (e.again.isEmpty())
            throw std::runtime_error("--again takes order numbers (IDNO)");
    }
    std::printf("%s", exportOrders(db, e).text(e.to).toUtf8().constData());
    return 0;
}

int run(const std::string &cmd, const Options &o)
{
    if (cmd == "serve")
        return serve(o);
    if (cmd == "demo")
        return demo(o);
    if (cmd == "check")
        return checkCommand(database(o));
    if (cmd == "backup") {
        backup(database(o), text(o, "to"));
        std::printf("backup written to %s\n", o.at("to").c_str());
        return 0;
    }
    Db db(database(o));
    migrate(db);
    if (cmd == "migrate") {
        std::printf("schema version %d\n", schemaVersion(db));
    } else if (cmd == "user-add") {
        YeniKullanici k;
        k.adi = text(o, "name");
        k.sifre = text(o, "password");
        k.tip = number(o, "kind", 5);
        k.carino = number(o, "account", 0);
        k.saticino = number(o, "salesperson", 0);
        k.aktif = !o.count("inactive");
        k.yonetici = o.count("admin") > 0;
        std::printf("user %d added\n", kullaniciEkle(db, k));
    } else if (cmd == "user-list") {
        std::printf("%s", kullaniciListesi(db).toUtf8().constData());
    } else if (cmd == "bind") {
        istasyonBagla(db, text(o, "workstation"), text(o, "user"));
        std::printf("bound\n");
    } else if (cmd == "unbind") {
        if (!istasyonCoz(db, text(o, "workstation"))) {
            std::fprintf(stderr, "orvel-server: no such workstation\n");
            return 1;
        }
        std::printf("unbound\n");
    } else if (cmd == "outbox") {
        if (o.count("password"))
            std::printf("%s\n", outboxRequestedPassword(db, number(o, "password", 0)).toUtf8().constData());
        else
            std::printf("%s", outboxListing(db).toUtf8().constData());
    } else if (cmd == "import") {
        if (!o.count("file"))
            throw std::runtime_error("import needs KIND and FILE (see --help)");
        QFile f(text(o, "file"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + o.at("file") + ": " + f.errorString().toStdString());
        const bool dry = o.count("dry-run");
        const ImportReport report = importCsv(db, text(o, "kind"), f.readAll(), dry);
        for (const QString &w : report.warnings)
            std::fprintf(stderr, "warning: %s\n", w.toUtf8().constData());
        std::printf("%s", report.text(text(o, "kind"), dry).toUtf8().constData());
    } else if (cmd == "export") {
        return exportCommand(db, o);
    } else if (cmd == "keyword-add") {
        const int from = number(o, "from", 0);
        std::printf("%d items\n", aramaKelimesiEkle(db, text(o, "word"), from, number(o, "to", from)));
    } else {
        std::fprintf(stderr, "orvel-server: unknown command %s (see --help)\n", cmd.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"
        || std::string(argv[1]) == "help") {
        std::printf("%s", kHelp);
        return argc < 2 ? 2 : 0;
    }
    // Documents and demo pictures need fonts and painting, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {  // a private one, so that Qt does not warn
        const QString dir = QDir::temp().filePath(QStringLiteral("orvel-runtime-%1").arg(getuid()));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    Options o;
    std::string error;
    int from = 2;
    if (std::string(argv[1]) == "import" || std::string(argv[1]) == "export")  // import KIND FILE, export orders
        for (const char *positional : {"kind", "file"})
            if (from < argc && argv[from][0] != '-')
                o[positional] = argv[from++];
    if (!parse(argc, argv, from, o, error)) {
        std::fprintf(stderr, "orvel-server: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (o.count("help")) {
        std::printf("%s", kHelp);
        return 0;
    }
    try {
        return run(argv[1], o);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvel-server: %s\n", e.what());
        return 1;
    }
}
