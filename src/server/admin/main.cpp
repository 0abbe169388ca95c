// orvel-server: the command line (serve, demo, store administration, the ERP exchange).
// Every command is one declaration in declareCommands() (its options bound to the fields
// of its own options struct) plus a handler that runs once the whole line has parsed.
#include <CLI/CLI.hpp>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "server/admin/backup.h"
#include "server/admin/check.h"
#include "server/admin/secret.h"
#include "server/demo/demo.h"
#include "server/exchange/csv_import.h"
#include "server/exchange/exchange_folder.h"
#include "server/exchange/order_export.h"
#include "server/front/front.h"
#include "server/log/server_log.h"
#include "server/mail/mail_sender.h"
#include "server/methods/messages.h"
#include "server/office/office.h"
#include "server/store/availability.h"
#include "server/store/schema.h"
#include "server/store/users.h"
#include "server/web/web.h"

#include "identity/workstation_identity.h"

using namespace orvel::server;

namespace {

// Option values are taken as UTF-8.
QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}

// The store a command works on: --database, or the first line of --database-file,
// else $ORVEL_DATABASE (how the packaged service passes it). A PostgreSQL URL may
// carry a password, which a command line would show to every local user.
struct Store {
    // Set by --database and --database-file. When both are empty, the environment decides.
    std::string url, file;
    bool fromEnvironment = true;  // false: only an option names it

    // Read anew on each call. It is empty when the command may not use the environment, so check()
    // and location() then ignore ORVEL_DATABASE.
    std::string environment() const { return fromEnvironment ? qgetenv("ORVEL_DATABASE").toStdString() : ""; }
    // While parsing: something names the store.
    void check() const
    {
        // Refuses the command line while parsing when nothing names the store. The message lists
        // only the sources this command accepts.
        if (url.empty() && file.empty() && environment().empty())
            throw CLI::RequiredError(fromEnvironment ? "--database, --database-file or ORVEL_DATABASE"
                                                     : "--database or --database-file");
    }
    DbLocation location() const
    {
        // --database-file wins over the others. CLI11 refuses it when given together with
        // --database.
        if (!file.empty())
            return DbLocation{readSecretFile(qs(file))};
        // Without either option, this is the environment value, which check() has already found
        // non-empty.
        return DbLocation{qs(url.empty() ? environment() : url)};
    }
};

// ---- what the commands do ------------------------------------------------------------

struct ServeOptions {
    // serve leaves fromEnvironment true, so it accepts ORVEL_DATABASE.
    Store database;
    int port = 9090, webPort = 8080;
    std::string bind = "127.0.0.1", installer;
    int clientVersion = 3, threads = 8, maxSearchRows = 1000;
    std::string tlsCert, tlsKey;
    bool quiet = false;
    // bodyRate is 64 << 10, which is 65536 bytes a second. maxBufferedMb is in megabytes and is
    // shifted to bytes in serve().
    int headerTimeoutMs = 5000, bodyRate = 64 << 10, maxWaiting = 256, maxPerAddress = 5000, maxBufferedMb = 256;
    int storeWait = 10;  // seconds
    int sessionIdle = 60;  // minutes
    int adminPort = -1;  // none
    std::string adminBind = "127.0.0.1";
    std::string smtp, smtpUser, smtpCa, smtpFrom;
    // std::optional tells an option never given apart from one given empty, which smtpSettings
    // relies on to refuse both password forms together.
    std::optional<std::string> smtpPassword, smtpPasswordFile;
    bool smtpInsecure = false;
    int smtpRetry = 60;
    // Used only when exchangeDir is set. CLI11 checks the format and the encoding against fixed
    // lists.
    std::string exchangeDir, exchangeFormat = "csv", exchangeEncoding = "utf-8";
    int exchangeMaxMb = 64;
    int drainGrace = 5;  // seconds /health answers 503 before new connections are refused
};

// Idle and slow connections cost a descriptor each: take as many as allowed.
void raiseOpenFileLimit()
{
    rlimit lim{};
    // Only the soft limit moves, up to the hard one, which an unprivileged process may do. If
    // reading or setting the limit fails, it stays as it was.
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

// glibc raises its mmap threshold to the largest block freed so far, so the
// buffers of big answers move into the arenas, where freed space is kept: held
// memory then follows the largest answer ever built and grows with the order
// tables. A fixed threshold maps blocks of 256 KB and more and returns them on free.
void keepLargeBlocksMapped()
{
#ifdef __GLIBC__
    // Setting the threshold explicitly also stops glibc from moving it, which is the purpose of
    // the call.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

bool isLoopback(const std::string &address)
{
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// The SMTP options, checked before anything is served.
SmtpSettings smtpSettings(const ServeOptions &o)
{
    SmtpSettings smtp;
    smtp.url = qs(o.smtp);
    // Only these two schemes pass here.
    if (!smtp.url.startsWith(QLatin1String("smtp://")) && !smtp.url.startsWith(QLatin1String("smtps://")))
        throw std::runtime_error("--smtp needs smtp://host:port or smtps://host:port");
    smtp.user = qs(o.smtpUser);
    smtp.insecure = o.smtpInsecure;
    // Plain SMTP with a login would carry the password readable, so the two options are refused
    // together.
    if (smtp.insecure && !smtp.user.isEmpty())
        throw std::runtime_error("--smtp-insecure would send the --smtp-user login in clear text");
    if (o.smtpPassword && o.smtpPasswordFile)
        throw std::runtime_error("give either --smtp-password or --smtp-password-file");
    // The file form is preferred. The command-line form also works, but it warns because the
    // process list shows it.
    if (o.smtpPasswordFile) {
        smtp.password = readSecretFile(qs(*o.smtpPasswordFile));
    } else if (o.smtpPassword) {
        smtp.password = qs(*o.smtpPassword);
        std::fprintf(stderr, "orvel-server: warning: --smtp-password is visible to every local user; "
                             "use --smtp-password-file\n");
    }
    smtp.caFile = qs(o.smtpCa);
    // A given CA file must be readable now, not only at the first delivery.
    if (!smtp.caFile.isEmpty() && !QFileInfo(smtp.caFile).isReadable())
        throw std::runtime_error("cannot read --smtp-ca " + o.smtpCa);
    smtp.from = qs(o.smtpFrom);
    // Whatever is given, the retry interval is at least one second.
    smtp.retry = std::chrono::seconds(std::max(1, o.smtpRetry));
    return smtp;
}

// How long a drain waits for the answers under way before it ends them.
constexpr std::chrono::seconds kDrainLimit{30};

// Runs the server. It builds the settings from the options, readies the schema, blocks the
// signals, binds the ports, and starts the background senders and a waiter thread that turns
// SIGTERM or SIGINT into a drain and a stop. In the code shown, it returns 1 only when the ports
// cannot be bound.
int serve(const ServeOptions &o)
{
    ServerSettings s;
    s.database = o.database.location();
    s.clientVersion = o.clientVersion;
    s.maxSearchRows = o.maxSearchRows;
    // Values that make no sense at zero or below are raised to 1. --max-waiting alone may be 0.
    s.storeWait = std::chrono::seconds(std::max(1, o.storeWait));
    s.sessionIdle = std::chrono::minutes(std::max(1, o.sessionIdle));
    FrontSettings f;
    f.rpcPort = o.port;
    f.webPort = o.webPort;
    f.bind = o.bind;
    // threads counts workers per port, and 0 or less still gets one worker.
    f.threads = std::max(1, o.threads);
    f.log = !o.quiet;
    f.tlsCert = o.tlsCert;
    f.tlsKey = o.tlsKey;
    f.limits.headerTimeout = std::chrono::milliseconds(std::max(1, o.headerTimeoutMs));
    f.limits.bodyBytesPerSecond = std::size_t(std::max(1, o.bodyRate));
    f.limits.maxWaiting = std::size_t(std::max(0, o.maxWaiting));
    f.limits.maxPerAddress = std::size_t(std::max(1, o.maxPerAddress));
    // Megabytes to bytes: 256 gives 268435456.
    f.limits.maxBuffered = std::size_t(std::max(1, o.maxBufferedMb)) << 20;
    f.adminPort = o.adminPort;
    f.adminBind = o.adminBind;
    std::unique_ptr<MailSender> posta;
    // The mail sender is built and its settings checked now, but it starts only after the ports
    // are bound.
    if (!o.smtp.empty())
        posta = std::make_unique<MailSender>(s.database, smtpSettings(o));
    QString installer = qs(o.installer);
    // With no --installer, an SQLite store looks for OrvelSetup.exe in its own folder. A
    // PostgreSQL store has no such default.
    if (installer.isEmpty() && !s.database.isPostgres())
        installer = QFileInfo(s.database.url).absoluteDir().filePath(QStringLiteral("OrvelSetup.exe"));
    f.web = webHandler(s, installer);
    if (f.adminPort >= 0)
        f.admin = officeHandler(s, !f.tlsCert.empty());
    // Schema ready before the first call; a service started before its
    // PostgreSQL waits for it.
    {
        // Waits up to six --store-wait periods for the store and migrates it, all before any port
        // listens. The connection closes at the end of the block.
        const std::unique_ptr<Db> db = openWhenReady(s.database, s.storeWait * 6);
        migrate(*db);
        if (firmaMail(*db).isEmpty())
            std::fprintf(stderr, "orvel-server: warning: the setting firma_mail is empty: requests with no "
                                 "salesperson's address (the web's access form among them) are refused; set it "
                                 "with: orvel-server firma-mail ADDRESS\n");
    }
    // Signals go to one waiting thread only.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // Blocked here, before the Front and the helper threads exist. Every thread created later
    // inherits the mask, so the signals reach only the waiter's sigwait.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A write to a closed connection then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    if (f.tlsCert.empty() && !isLoopback(f.bind))
        std::fprintf(stderr,
                     "orvel-server: warning: serving plain HTTP on %s; passwords travel readable "
                     "(give --tls-cert and --tls-key)\n",
                     f.bind.c_str());
    // The back office gets its own warning because it can bind to a different address than the RPC
    // and web ports.
    if (f.adminPort >= 0 && f.tlsCert.empty() && !isLoopback(f.adminBind))
        std::fprintf(stderr,
                     "orvel-server: warning: serving the back office over plain HTTP on %s; staff passwords "
                     "and sessions travel readable (give --tls-cert and --tls-key)\n",
                     f.adminBind.c_str());
    raiseOpenFileLimit();
    keepLargeBlocksMapped();
    Front front(s, f);
    std::string error;
    // A failed bind ends the command with status 1 and its reason, before anything is printed on
    // stdout.
    if (!front.bind(error)) {
        std::fprintf(stderr, "orvel-server: %s\n", error.c_str());
        return 1;
    }
    // This is the first line on stdout. The ports are read back from the Front, so port 0 shows
    // the port the system chose.
    std::printf("listening rpc=%d web=%d\n", front.rpcPort(), front.webPort());
    if (front.adminPort())
        std::printf("listening admin=%d\n", front.adminPort());
    // Flushed at once, so a process reading stdout through a pipe gets the ports before any
    // request line.
    std::fflush(stdout);
    logToNonBlockingPipe();
    // The mail sender starts only after the ports are bound and announced, so a failed bind sends
    // no mail.
    if (posta)
        posta->start();
    std::unique_ptr<ExchangeFolder> exchange;
    if (!o.exchangeDir.empty()) {
        ExchangeSettings x;
        x.dir = qs(o.exchangeDir);
        // Anything but json means csv, and anything but windows-1254 means UTF-8. The options
        // accept only these values.
        x.json = o.exchangeFormat == "json";
        x.windows1254 = o.exchangeEncoding == "windows-1254";
        // Shifted as qint64, because in int a value of 2048 MB or more would overflow.
        x.maxFileBytes = qint64(o.exchangeMaxMb) << 20;
        exchange = std::make_unique<ExchangeFolder>(s.database, x);
        // The exchange folder also starts only after binding. Both helpers are stopped after run()
        // returns and before the waiter is woken.
        exchange->start();
    }
    // Set once run() returns, so a signal or wake-up after that point does not start a drain.
    std::atomic<bool> served{false};
    // The waiter handles the signals for the whole run. The locals it captures outlive it because
    // it is joined below.
    std::thread waiter([&front, &served, set, grace = o.drainGrace] {
        int sig = 0;
        sigwait(&set, &sig);
        // The SIGTERM that main sends after run() arrives here, and served tells it apart from a
        // real signal.
        if (served)
            return;
        // A balancer sees /health fail and sends the next calls elsewhere; the
        // calls under way then finish. A second signal ends at once.
        logLine("draining: /health answers 503, new connections are refused in " + std::to_string(grace) + " s");
        // beginDrain makes /health fail while connections are still accepted, for the grace period
        // below.
        front.beginDrain();
        const timespec wait{grace, 0};
        // sigtimedwait returns the signal number when a second signal arrives within the grace
        // period, and that stops the server at once. On timeout it returns -1 and the drain goes
        // on. A grace of 0 skips the wait.
        if (grace > 0 && sigtimedwait(&set, nullptr, &wait) > 0)
            return front.stop();
        // Waits at most 30 seconds for the calls under way. The waiter then blocks until either a
        // second signal or main's wake-up after run() returns, and then stops the front.
        front.drain(kDrainLimit);
        sigwait(&set, &sig);
        front.stop();
    });
    // Blocks until the front stops, whether through the waiter or otherwise.
    front.run();
    if (posta)
        posta->stop();
    if (exchange)
        exchange->stop();
    // Set before the wake-up signal, so the waiter, if it is still in its first sigwait, returns
    // without draining.
    served = true;
    pthread_kill(waiter.native_handle(), SIGTERM);  // wake the waiter when stopped otherwise
    // Joined before returning, because the waiter holds references to front and served.
    waiter.join();
    logLine("stopped");
    return 0;
}

struct DemoCommandOptions {
    Store database;
    std::string workstation;
    int items = 5000;
};

// Builds a fresh demo store. An SQLite file is deleted together with its -wal and -shm files, a
// PostgreSQL store goes through dropAll, and then createDemo fills it.
int demo(const DemoCommandOptions &o)
{
    const DbLocation where = o.database.location();
    DemoOptions d;
    d.items = o.items;
    d.workstation = qs(o.workstation);
    // With no --workstation, this machine's computer id is the one bound.
    if (d.workstation.isEmpty())
        d.workstation = orvel::BilgisayarIdAl();
    if (!where.isPostgres()) {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(where.url + QLatin1String(suffix));
    }
    int items = 0;
    {
        // The Db lives only inside this block, so the store is closed before the installer file is
        // written and the summary printed.
        Db db(where);
        if (db.postgres())
            dropAll(db);
        items = createDemo(db, d);
    }
    if (!where.isPostgres()) {
        const QString installer = QFileInfo(where.url).absoluteDir().filePath(QStringLiteral("OrvelSetup.exe"));
        QFile f(installer);
        // A small file named like the installer is written only when none exists, so the path that
        // serve defaults to exists. An existing installer is kept.
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("MZ Orvel installer placeholder\n");
    }
    std::printf("demo database ready: %d items; workstation %s bound to DEMO (password 1234)\n", items,
                d.workstation.isEmpty() ? "(none)" : d.workstation.toUtf8().constData());
    return 0;
}

struct BackupOptions {
    Store database;
    std::string to;
};

// One line per demo user for `demo --help`: name, kind, workstation, role.
std::string demoUsers()
{
    std::string out;
    // kDemoKullanicilari is read when the commands are declared, so the help lists the users the
    // demo data defines. A user without a fixed workstation is shown as bound to this machine's id
    // or to --workstation.
    for (const DemoKullanici &k : kDemoKullanicilari)
        out += "\n  " + std::string(k.adi) + " (kind " + std::to_string(k.tip) + ", "
               + (k.istasyon ? std::string(k.istasyon) : std::string("this machine's id or --workstation")) + "): " + k.rol;
    return out;
}

// Looks at the store as it is: no migration, and a missing file is not created.
struct CheckOptions {
    Store database;
};

int checkStore(const CheckOptions &o)
{
    return checkCommand(o.database.location());
}

int backupCommand(const BackupOptions &o)
{
    // The success line prints only after backup returns, since any failure leaves as an exception.
    backup(o.database.location(), qs(o.to));
    std::printf("backup written to %s\n", o.to.c_str());
    return 0;
}

// The commands below work on a store whose schema is brought up to date first.
struct StoreOptions {
    Store database;
};

// addOnStore has already migrated the store before this runs, so only the resulting version is
// printed.
int migrateCommand(Db &db, const StoreOptions &)
{
    std::printf("schema version %d\n", schemaVersion(db));
    return 0;
}

struct UserAddOptions : StoreOptions {
    std::string name, passwordFile;
    int kind = 5, account = 0, salesperson = 0;
    bool inactive = false, admin = false;
};

// The password is read before the store is opened, so that a refused one changes nothing.
int userAdd(const UserAddOptions &o)
{
    YeniKullanici k;
    // Declared with add rather than addOnStore, so this function opens and migrates the store
    // itself, after the password has been read.
    k.sifre = o.passwordFile.empty() ? readSecretInput("Password for " + o.name + ": ")
                                     : readSecretFile(qs(o.passwordFile));
    Db db(o.database.location());
    migrate(db);
    k.adi = qs(o.name);
    k.tip = o.kind;
    k.carino = o.account;
    k.saticino = o.salesperson;
    k.aktif = !o.inactive;
    k.yonetici = o.admin;
    // The number printed is what kullaniciEkle returns.
    std::printf("user %d added\n", kullaniciEkle(db, k));
    return 0;
}

int userList(Db &db, const StoreOptions &)
{
    std::printf("%s", kullaniciListesi(db).toUtf8().constData());
    return 0;
}

struct FirmaMailOptions : StoreOptions {
    std::optional<std::string> address;
};

// Shows or sets the distributor's address, where requests without a salesperson's go.
int firmaMailCommand(Db &db, const FirmaMailOptions &o)
{
    // Without ADDRESS, the command only shows the setting.
    if (o.address) {
        // Trimmed before the check, so surrounding spaces neither fail it nor get stored.
        const QString adres = qs(*o.address).trimmed();
        if (!isMailAddress(adres))
            throw std::runtime_error("not a mail address: " + *o.address);
        firmaMailYaz(db, adres);
    }
    // Read back from the store after any write, so the printed value is what is stored.
    const QString adres = firmaMail(db);
    std::printf("firma_mail: %s\n", adres.isEmpty() ? "(not set)" : adres.toUtf8().constData());
    return 0;
}

struct BindOptions : StoreOptions {
    std::string workstation, user;
};

int bindCommand(Db &db, const BindOptions &o)
{
    istasyonBagla(db, qs(o.workstation), qs(o.user));
    std::printf("bound\n");
    return 0;
}

int unbindCommand(Db &db, const BindOptions &o)
{
    // The result of istasyonCoz alone decides between "unbound" and status 1.
    if (!istasyonCoz(db, qs(o.workstation))) {
        std::fprintf(stderr, "orvel-server: no such workstation\n");
        return 1;
    }
    std::printf("unbound\n");
    return 0;
}

int outboxCommand(Db &db, const StoreOptions &)
{
    std::printf("%s", outboxListing(db).toUtf8().constData());
    return 0;
}

struct KeywordOptions : StoreOptions {
    std::string word;
    int from = 0;
    std::optional<int> to;
};

int keywordAdd(Db &db, const KeywordOptions &o)
{
    // Without --to, the range is the single item FROM. The printed count is what aramaKelimesiEkle
    // returns.
    std::printf("%d items\n", aramaKelimesiEkle(db, qs(o.word), o.from, o.to.value_or(o.from)));
    return 0;
}

struct ImportOptions : StoreOptions {
    std::string kind, file;
    bool dryRun = false;
    void check() const
    {
        // KIND and FILE may each come as a positional or as an option, so their presence is
        // checked here rather than with required().
        if (kind.empty() || file.empty())
            throw CLI::ValidationError("import needs KIND and FILE");
    }
};

int importCommand(Db &db, const ImportOptions &o)
{
    QFile f(qs(o.file));
    // The whole file is read into memory and handed over with its name and modification time.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + o.file + ": " + f.errorString().toStdString());
    // In a dry run, importCsv is told to apply nothing, and the report says what would change.
    const ImportReport report = importCsv(db, qs(o.kind), f.readAll(), o.dryRun,
                                          {QStringLiteral("import command: ") + qs(o.file), QFileInfo(f).lastModified()});
    // Warnings go to stderr and the report to stdout, so the report can be redirected on its own.
    for (const QString &w : report.warnings)
        std::fprintf(stderr, "warning: %s\n", w.toUtf8().constData());
    std::printf("%s", report.text(qs(o.kind), o.dryRun).toUtf8().constData());
    return 0;
}

struct ExportCommandOptions : StoreOptions {
    std::string what, to, format = "csv", encoding = "utf-8", markSentBefore;
    std::vector<std::string> again;
    void check() const
    {
        if (what != "orders")
            throw CLI::ValidationError("export exports orders: export orders --to FILE");
        // Exactly one of the two must be given. Equal emptiness means both were given or neither
        // was.
        if (to.empty() == markSentBefore.empty())
            throw CLI::ValidationError("give --to FILE, or --mark-sent-before DATE");
    }
};

int exportCommand(Db &db, const ExportCommandOptions &o)
{
    if (!o.markSentBefore.empty()) {
        // Only yyyy-MM-dd is accepted. Any other form, or an impossible date, is refused.
        const QDate before = QDate::fromString(qs(o.markSentBefore), QStringLiteral("yyyy-MM-dd"));
        if (!before.isValid())
            throw std::runtime_error("--mark-sent-before takes a date: 2027-01-31");
        // Marking writes no file. The count printed is what markExportedBefore returns.
        std::printf("%d orders dated before %s marked as exported; no file written\n", markExportedBefore(db, before),
                    o.markSentBefore.c_str());
        return 0;
    }
    ExportOptions e;
    e.to = qs(o.to);
    e.json = o.format == "json";
    e.windows1254 = o.encoding == "windows-1254";
    // --again splits on commas. Blank items, as in "5,,7", are skipped, and every other item must
    // be a positive whole number, read as 64 bits after trimming.
    for (const std::string &n : o.again) {
        if (qs(n).trimmed().isEmpty())
            continue;
        bool ok = false;
        e.again << qs(n).trimmed().toLongLong(&ok);
        if (!ok || e.again.last() <= 0)
            throw std::runtime_error("--again takes order numbers (IDNO)");
    }
    // A --again made only of blanks names no order, so it is refused rather than treated as no
    // --again at all.
    if (!o.again.empty() && e.again.isEmpty())
        throw std::runtime_error("--again takes order numbers (IDNO)");
    std::printf("%s", exportOrders(db, e).text(e.to).toUtf8().constData());
    return 0;
}

// ---- the command line ----------------------------------------------------------------

// Help names a command by its synopsis, built from its declarations:
// "orvel-server import KIND FILE --database D [--dry-run]".
class Help : public CLI::Formatter {
public:
    // The root keeps CLI11's usual help. A command's help is its synopsis, description,
    // positionals, option groups and footer.
    std::string make_help(const CLI::App *app, std::string name, CLI::AppFormatMode mode) const override
    {
        if (!app->get_parent())
            return CLI::Formatter::make_help(app, name, mode);
        return make_usage(app, name) + "\n" + indented(app->get_description(), "  ") + make_positionals(app)
               + make_groups(app, mode) + "\n" + make_footer(app);
    }
    std::string make_usage(const CLI::App *app, std::string) const override
    {
        // The root's usage is one fixed line, and a command's usage is its synopsis.
        if (!app->get_parent())
            return "Usage: orvel-server COMMAND [OPTIONS]; orvel-server COMMAND --help describes a command\n";
        return "Usage:\n" + synopsis(app) + "\n";
    }
    std::string make_subcommand(const CLI::App *command) const override
    {
        // Each command in the root's list shows as its synopsis, with its description indented
        // below.
        return "\n" + synopsis(command) + "\n" + indented(command->get_description(), "      ");
    }

private:
    static std::string indented(const std::string &text, const std::string &indent)
    {
        // The indent goes at the start and after every newline, so a description spread over
        // several lines stays aligned.
        std::string out = indent;
        for (char c : text)
            out += c == '\n' ? "\n" + indent : std::string(1, c);
        return out + "\n";
    }
    // The command's words (positionals) first, then its options; optional ones in brackets
    // with their default value, when they have one.
    static std::string synopsis(const CLI::App *command)
    {
        std::vector<std::string> words{"orvel-server", command->get_name()};
        // Positionals come first, named as declared, such as KIND and FILE of import.
        for (const CLI::Option *opt : command->get_options([](const CLI::Option *o) { return o->get_positional(); }))
            words.push_back(opt->get_name(true, false));
        // Then come the named options in declaration order, leaving out --help.
        for (const CLI::Option *opt : command->get_options()) {
            if (opt == command->get_help_ptr() || opt->get_positional())
                continue;
            std::string value = opt->get_type_name();
            // An optional option shows its default instead of its type name, as in [--port 9090].
            // Required options always show their type, as in --name NAME.
            if (!opt->get_required() && !opt->get_default_str().empty())
                value = opt->get_default_str();
            // "..." marks an option that takes several values, such as --again.
            if (opt->get_expected_max() > 1)
                value += "...";
            // A flag takes no value, so it shows as its name alone, as in [--dry-run].
            std::string word = opt->get_name(false, true) + (opt->get_expected_max() == 0 ? "" : " " + value);
            words.push_back(opt->get_required() ? word : "[" + word + "]");
        }
        std::string out, line = "  ";
        for (const std::string &w : words) {
            // Lines wrap before they pass 98 characters, and continuation lines start 8 spaces in.
            if (line.size() + w.size() > 98) {
                out += line + "\n";
                line = std::string(8, ' ');
            }
            // No space is added after an indent, which already ends in one.
            line += (line.back() == ' ' ? "" : " ") + w;
        }
        return out + line;
    }
};

// Whole numbers are read as decimals, as they always were ("010" is ten, never octal).
const CLI::Validator kWholeNumber(
    [](std::string &value) {
        // Base 10 is forced, so "010" gives 10 and is written back as "10" before CLI11 converts
        // it.
        try {
            std::size_t used = 0;
            const long long n = std::stoll(value, &used, 10);
            // Trailing text, as in "12x", leaves used short of the length, so the value is
            // refused.
            if (used == value.size()) {
                value = std::to_string(n);
                return std::string();
            }
        } catch (const std::logic_error &) {
        }
        // stoll's invalid_argument and out_of_range both derive from logic_error, so they also end
        // here.
        return "needs a whole number, not " + value;
    },
    "", "whole number");

// An int or std::optional<int> option.
template <class Number>
CLI::Option *number(CLI::App *command, const char *name, Number &value, const char *about)
{
    // Every number option is checked by kWholeNumber and shows as N in help, unless a later
    // type_name renames it.
    return command->add_option(name, value, about)->transform(kWholeNumber)->type_name("N");
}

void databaseOption(CLI::App *command, Store &store)
{
    std::string about = "the store: an SQLite file or postgresql://user@host:port/db";
    if (store.fromEnvironment)
        about += " (default: $ORVEL_DATABASE)";
    CLI::Option *url =
        command->add_option("--database", store.url, about)->type_name("D")->check([](const std::string &v) {
            return v.empty() ? std::string("names no store") : std::string();
        });
    command->add_option("--database-file", store.file, "a file (mode 0600) whose first line is the store")
        ->type_name("FILE")
        ->excludes(url);
}

// The commands, each with its options; the chosen one runs once the whole line parsed.
// An options struct may have check(): rules across its options, tried while parsing.
class Commands {
public:
    explicit Commands(CLI::App &app) : app_(app) {}

    template <class Options>
    std::pair<CLI::App *, Options *> add(const char *name, const char *about, int (*handler)(const Options &))
    {
        // Each command owns its options through a shared_ptr held by the closures. The raw pointer
        // returned is for binding the options and stays valid as long as the App keeps the
        // callback.
        auto options = std::make_shared<Options>();
        CLI::App *command = declare(name, about, options, [options, handler] { return handler(*options); });
        return {command, options.get()};
    }

    // A command on the store of --database, migrated before the handler runs.
    template <class Options>
    std::pair<CLI::App *, Options *> addOnStore(const char *name, const char *about,
                                                int (*handler)(Db &, const Options &))
    {
        auto options = std::make_shared<Options>();
        CLI::App *command = declare(name, about, options, [options, handler] {
            // The store is opened and migrated only when the chosen command runs after parsing, so
            // a command line that fails to parse never touches the store.
            Db db(options->database.location());
            migrate(db);
            return handler(db, *options);
        });
        databaseOption(command, options->database);
        return {command, options.get()};
    }

    const std::function<int()> &chosen() const { return chosen_; }

private:
    template <class Options>
    CLI::App *declare(const char *name, const char *about, std::shared_ptr<Options> options, std::function<int()> run)
    {
        CLI::App *command = app_.add_subcommand(name, about)->group("Commands");
        // CLI11 runs this callback once this command's part of the line has parsed. The rule
        // checks throw CLI11 parse errors, which main reports like any other parse error.
        command->callback([this, options, run] {
            // The requires-expressions pick, at compile time, the checks an options type has:
            // Store::check for a database member, and the type's own check() if it declares one.
            if constexpr (requires { options->database.check(); })
                options->database.check();
            if constexpr (requires { options->check(); })
                options->check();
            // Only the command that parsed sets chosen_, and main calls it after parse returns.
            chosen_ = run;
        });
        return command;
    }

    CLI::App &app_;
    std::function<int()> chosen_;
};

// The description of serve. Its first paragraph gives the format of the first stdout lines that
// serve() prints.
const char *const kServe = R"(Serves the remote methods on --port and the web endpoints on --web-port.
With --tls-cert and --tls-key (PEM) both speak HTTPS; without them plain
HTTP, with a warning when bound to an address other than loopback.
Port 0 picks a free port. The first line of standard output is always
"listening rpc=<port> web=<port>"; with --admin-port the second is
"listening admin=<port>"; then one line per request.)";

const char *const kServeDetails = R"(--admin-port serves the back office (staff login, orders, requests, users, notices,
outbox, audit log) in a browser, on loopback unless --admin-bind names another
address; over HTTPS with the same certificate when --tls-cert and --tls-key are given.
The installer defaults to OrvelSetup.exe next to an SQLite database.
SIGTERM or SIGINT stops the server cleanly: GET /health (on --port and --admin-port,
no login) answers 503 at once, new connections are refused after --drain-grace
seconds, the calls under way finish and idle connections close, then it exits; a
second signal ends it at once. /health answers 200 while the store is reachable.
A request's header must arrive whole within --header-timeout-ms of its first byte,
its body at --body-rate bytes a second at least (beyond that time); a late one gets
408 and the connection closes. Past --max-waiting requests waiting for a worker the
answer is 503 with Retry-After. One client address holds at most --max-per-address
connections at once; requests together hold at most --max-buffered-mb of memory.
With --smtp the outbox (mails and requests) is delivered through that SMTP server
over TLS: smtp:// must offer STARTTLS, smtps:// is TLS from the start; the server's
certificate is checked against the system's authorities or those of --smtp-ca.
--smtp-insecure sends plain SMTP to a local relay, without a login. The password is
the first line of --smtp-password-file, a file readable by its owner only (mode
0600), the user the server runs as (--smtp-password P also works, but every local
user sees it in the process list). Mail goes from --smtp-from (default: the setting
firma_mail). A failed message is tried again after --smtp-retry seconds, doubling up
to an hour; one the SMTP server refuses for good (5xx) is given up after 3 attempts.
Without --smtp the outbox only fills.
With --exchange-dir the server bridges to the ERP every second: files in DIR/in/ are
imported in name order (the kind is the start of the name, e.g. movements-2026-12.csv;
*.part names and files still growing are left alone) and moved to DIR/done/, or to
DIR/failed/ with NAME.err giving the reason; new orders are written to
DIR/out/orders-*.csv.)";

void declareServe(Commands &commands)
{
    auto [c, o] = commands.add("serve", kServe, serve);
    c->footer(kServeDetails);
    databaseOption(c, o->database);
    number(c, "--port", o->port, "the port of the remote methods (0: a free one)");
    number(c, "--web-port", o->webPort, "the port of the web endpoints (0: a free one)");
    c->add_option("--bind", o->bind, "the address both ports listen on")->type_name("ADDRESS");
    c->add_option("--installer", o->installer, "the installer the web port hands out")->type_name("FILE");
    number(c, "--client-version", o->clientVersion, "the client version the server expects");
    number(c, "--threads", o->threads, "worker threads per port");
    number(c, "--max-search-rows", o->maxSearchRows, "rows a search answers at most");
    CLI::Option *cert = c->add_option("--tls-cert", o->tlsCert, "the certificate (PEM) for HTTPS")->type_name("FILE");
    CLI::Option *key = c->add_option("--tls-key", o->tlsKey, "its private key (PEM)")->type_name("FILE");
    // Each option of the pair needs the other, so HTTPS is either fully configured or absent.
    cert->needs(key);
    key->needs(cert);
    c->add_flag("--quiet", o->quiet, "no line per request");
    number(c, "--header-timeout-ms", o->headerTimeoutMs, "time for a request's header to arrive whole");
    number(c, "--body-rate", o->bodyRate, "bytes a second a request body must arrive at, at least");
    number(c, "--max-waiting", o->maxWaiting, "requests waiting for a worker before 503");
    number(c, "--max-per-address", o->maxPerAddress, "connections of one client address at once");
    number(c, "--max-buffered-mb", o->maxBufferedMb, "memory all requests together hold at most");
    number(c, "--store-wait", o->storeWait,
           "seconds a call waits for a restarting PostgreSQL (serve waits six times that to start)");
    number(c, "--session-idle", o->sessionIdle, "minutes a remote-call session lives unused");
    // An empty default text keeps the -1 that means none out of help, which shows [--admin-port
    // N].
    number(c, "--admin-port", o->adminPort, "also serve the back office on this port (0: a free one)")->default_str("");
    c->add_option("--admin-bind", o->adminBind, "the address of the back office")->type_name("ADDRESS");
    c->add_option("--smtp", o->smtp, "deliver the outbox through smtp://host:587 or smtps://host:465")
        ->type_name("URL");
    c->add_option("--smtp-user", o->smtpUser, "the SMTP login")->type_name("USER");
    c->add_option("--smtp-password-file", o->smtpPasswordFile, "a file (mode 0600) holding the SMTP password")
        ->type_name("FILE");
    c->add_option("--smtp-password", o->smtpPassword, "the SMTP password (visible to every local user)")
        ->type_name("PASSWORD");
    c->add_option("--smtp-ca", o->smtpCa, "authorities (PEM) to check the SMTP server against")->type_name("PEM");
    c->add_flag("--smtp-insecure", o->smtpInsecure, "plain SMTP to a local relay, without a login");
    c->add_option("--smtp-from", o->smtpFrom, "the sender (default: the setting firma_mail)")->type_name("ADDRESS");
    number(c, "--smtp-retry", o->smtpRetry, "seconds before a failed message is tried again");
    c->add_option("--exchange-dir", o->exchangeDir, "bridge to the ERP through this folder")->type_name("DIR");
    c->add_option("--exchange-format", o->exchangeFormat, "the order files: csv or json")
        ->check(CLI::IsMember({"csv", "json"}));
    c->add_option("--exchange-encoding", o->exchangeEncoding, "the order files: utf-8 or windows-1254")
        ->check(CLI::IsMember({"utf-8", "windows-1254"}));
    number(c, "--exchange-max-mb", o->exchangeMaxMb, "a larger file in DIR/in/ is refused, not read")
        ->check(CLI::PositiveNumber);
    // Must not be negative. 0 skips the grace wait, so the drain proper starts at once.
    number(c, "--drain-grace", o->drainGrace, "seconds /health answers 503 on SIGTERM before connections are refused")
        ->check(CLI::NonNegativeNumber);
}

void declareCommands(Commands &commands)
{
    declareServe(commands);
    {
        static const std::string about = "Creates the schema and a deterministic demo data set (an SQLite file is\n"
                                         "replaced). Binds this machine's computer id (or ID) to the dealer DEMO.\n"
                                         "Users, each with the password 1234:"
                                         + demoUsers();
        auto [c, o] = commands.add("demo", about.c_str(), demo);
        o->database.fromEnvironment = false;  // it replaces its store: only an option names that
        // fromEnvironment is set before databaseOption, which reads it for the help text.
        databaseOption(c, o->database);
        number(c, "--items", o->items, "items in the demo catalogue");
        c->add_option("--workstation", o->workstation, "the computer id bound to DEMO (default: this machine's)")
            ->type_name("ID");
    }
    commands.addOnStore("migrate", "Creates or updates the schema only.", migrateCommand);
    {
        auto [c, o] = commands.add("user-add",
                                   "Adds a user. Kinds: 1 and 2 staff (choose an account after login),\n"
                                   "3 and 4 restricted dealer views, 5 plain dealer. Dealers need --account.\n"
                                   "--admin lets a staff user administer users, requests and notices in the\n"
                                   "back office. The password is the first line of standard input (asked\n"
                                   "for twice, without echo, on a terminal) or of --password-file.",
                                   userAdd);
        databaseOption(c, o->database);
        c->add_option("--name", o->name, "the user's name (stored upper case)")->required()->type_name("NAME");
        c->add_option("--password-file", o->passwordFile, "a file (mode 0600) whose first line is the password")
            ->type_name("FILE");
        number(c, "--kind", o->kind, "the user kind, 1 to 5");
        number(c, "--account", o->account, "the dealer's account (CARINO)")->type_name("CARINO");
        number(c, "--salesperson", o->salesperson, "the salesperson (SATICINO)")->type_name("SATICINO");
        c->add_flag("--inactive", o->inactive, "cannot log in");
        c->add_flag("--admin", o->admin, "administers the back office (staff only)");
    }
    commands.addOnStore("user-list", "Lists the users and their workstations.", userList);
    {
        auto [c, o] = commands.addOnStore(
            "bind", "Binds a computer id to a user (replaces an earlier binding of that id).", bindCommand);
        c->add_option("--workstation", o->workstation, "the computer id")->required()->type_name("ID");
        c->add_option("--user", o->user, "the user's name")->required()->type_name("NAME");
    }
    {
        auto [c, o] = commands.addOnStore(
            "firma-mail",
            "Shows the distributor's mail address (the setting firma_mail) or sets it to\n"
            "ADDRESS. Access requests, and dealers' mails and requests whose account has no\n"
            "salesperson with an address, go there; while it is empty they are refused.",
            firmaMailCommand);
        // ADDRESS may be given bare or as --address. With neither, the setting is only shown.
        c->add_option("ADDRESS,--address", o->address, "the new address")->type_name("ADDRESS");
    }
    {
        auto [c, o] = commands.addOnStore("unbind", "Removes the binding of a computer id.", unbindCommand);
        c->add_option("--workstation", o->workstation, "the computer id")->required()->type_name("ID");
    }
    commands.addOnStore("outbox",
                        "Lists the outbox: number, time, kind, recipient, subject, state, attempts,\n"
                        "the next attempt and the last error.",
                        outboxCommand);
    {
        auto [c, o] = commands.addOnStore("keyword-add",
                                          "Adds a search word to the items numbered FROM to TO (default: FROM only),\n"
                                          "so that a search for it finds them.",
                                          keywordAdd);
        c->add_option("--word", o->word, "the search word")->required()->type_name("WORD");
        number(c, "--from", o->from, "the first item (STOKNO)")->required()->type_name("STOKNO");
        number(c, "--to", o->to, "the last item (STOKNO)")->type_name("STOKNO");
    }
    {
        static const std::string about =
            "Imports a CSV file of an ERP: KIND is one of\n" + importKinds().join(QStringLiteral(", ")).toStdString()
            + ".\nUTF-8 or Windows-1254, ';' or ',' between fields, decimal commas or points, dates\n"
              "2026-12-01 or 01.12.2026, a header row naming the columns (see src/server/README.md).\n"
              "One transaction per file; a bad line is reported with its number and field and\n"
              "nothing is applied. --dry-run lists what would change.";
        auto [c, o] = commands.addOnStore("import", about.c_str(), importCommand);
        // The kind is checked against importKinds while parsing, and a failure lists the known
        // kinds.
        c->add_option("KIND,--kind", o->kind, "what the file holds")->check([](const std::string &kind) {
            const QStringList kinds = importKinds();
            return kinds.contains(qs(kind)) ? std::string()
                                            : "unknown kind " + kind + " (" + kinds.join(u", ").toStdString() + ")";
        });
        c->add_option("FILE,--file", o->file, "the CSV file");
        c->add_flag("--dry-run", o->dryRun, "list what would change, apply nothing");
    }
    {
        auto [c, o] = commands.addOnStore("export",
                                          "Writes every order not yet exported to FILE for the ERP (CSV: one line\n"
                                          "per order line, ';' and decimal commas; JSON: one object per order a\n"
                                          "line) and marks them exported once FILE is written whole. FILE must not\n"
                                          "exist. No new orders: no file. --again writes the named orders again.\n"
                                          "--mark-sent-before marks the orders an ERP already has (a store's\n"
                                          "history, before the first export) without writing them.",
                                          exportCommand);
        // The positional is named orders, so "export orders" fills what, which check() then
        // requires to be orders.
        c->add_option("orders,--kind", o->what, "what is exported: orders");
        c->add_option("--to", o->to, "the file to write")->type_name("FILE");
        c->add_option("--mark-sent-before", o->markSentBefore,
                      "mark the orders dated before DATE as exported, write no file")
            ->type_name("DATE");
        c->add_option("--format", o->format, "csv or json")->check(CLI::IsMember({"csv", "json"}));
        c->add_option("--encoding", o->encoding, "utf-8 or windows-1254")
            ->check(CLI::IsMember({"utf-8", "windows-1254"}));
        // Values are comma-separated, as in --again 5,7. An empty default text keeps help from
        // showing a value.
        c->add_option("--again", o->again, "write these orders again, exported or not")
            ->delimiter(',')
            ->type_name("IDNO")
            ->default_str("");
    }
    {
        auto [c, o] = commands.add("check",
                                   "Checks the store after a crash, a restore or an upgrade: the file's\n"
                                   "integrity and foreign keys (SQLite), orders without lines, basket lines\n"
                                   "both ordered and still in the basket, order lines without quantities.\n"
                                   "Prints each fault; exit status 1 when there is any.",
                                   checkStore);
        databaseOption(c, o->database);
    }
    {
        auto [c, o] = commands.add("backup",
                                   "Writes a consistent copy while the server runs: SQLite a database file,\n"
                                   "PostgreSQL a pg_dump archive (custom format, for pg_restore).",
                                   backupCommand);
        databaseOption(c, o->database);
        c->add_option("--to", o->to, "the copy")->required()->type_name("FILE");
    }
}

// Qt paints documents and demo pictures offscreen, with a private runtime folder.
void prepareQt()
{
    // Offscreen unless the environment names a platform, so the server needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {  // a private one, so that Qt does not warn
        // One folder per user id in the temporary directory, restricted to its owner.
        const QString dir = QDir::temp().filePath(QStringLiteral("orvel-runtime-%1").arg(getuid()));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
}

}  // namespace

int main(int argc, char **argv)
{
    CLI::App app("orvel-server: the Orvel B2B application server", "orvel-server");
    app.formatter(std::make_shared<Help>());
    // A repeated option keeps its last value, and every option records its default so that help
    // can show it.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->always_capture_default();
    // Exactly one command per command line.
    app.require_subcommand(1);
    Commands commands(app);
    declareCommands(commands);
    // With no command, the full help is printed and the status is 2.
    if (argc < 2) {
        std::printf("%s", app.help().c_str());
        return 2;
    }
    const std::string first = argv[1];
    const auto named = [&app](const std::string &name) {
        const auto found = app.get_subcommands([&name](const CLI::App *c) { return c->check_name(name); });
        return found.empty() ? nullptr : found.front();
    };
    // An unknown first word is caught before parsing, giving a one-line message that points to
    // --help.
    if (first[0] != '-' && first != "help" && !named(first)) {
        std::fprintf(stderr, "orvel-server: unknown command %s (see orvel-server --help)\n", first.c_str());
        return 2;
    }
    if (first == "help") {  // help [COMMAND]
        // help with an unknown command prints the full help and returns 2. help alone prints the
        // root's help and returns 0.
        const CLI::App *command = argc > 2 ? named(argv[2]) : &app;
        std::printf("%s", command ? command->help().c_str() : app.help().c_str());
        return command ? 0 : 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        // The message names the command that was reached, so the hint points at that command's
        // help.
        const auto chosen = app.get_subcommands();
        std::fprintf(stderr, "orvel-server: %s (see orvel-server %s--help)\n", e.what(),
                     chosen.empty() ? "" : (chosen[0]->get_name() + " ").c_str());
        return 2;
    }
    // The environment is set before QGuiApplication exists, because it reads these variables to
    // choose its platform.
    prepareQt();
    // Qt gets only the program name, so the command's options never reach it.
    int qtArgc = 1;
    QGuiApplication qt(qtArgc, argv);
    try {
        // chosen_ is set here because require_subcommand(1) makes parsing fail without a command.
        // Any exception from the handler is printed and gives status 1.
        return commands.chosen()();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvel-server: %s\n", e.what());
        return 1;
    }
}
