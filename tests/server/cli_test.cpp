// The command line: help, demo, user and workstation administration, and what
// a served database then answers.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "server/store/schema.h"
#include "server/auth/passwords.h"
#include "server_fixture.h"
#include "support/server_database.h"

using namespace orvel::test;

namespace {

// A file of `dir` with `content` and `permissions`.
QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &content, QFile::Permissions permissions)
{
    // Failures to open the file or set its mode are recorded as test failures without stopping the
    // caller, which gets the path either way.
    QFile f(dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    EXPECT_TRUE(f.setPermissions(permissions));
    return f.fileName();
}

// The owner-only mode (0600) that password and database files must have. Any extra group or other
// bit makes the program refuse the file, as the cases below expect.
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// The stored password of a user: the hash of it upper-cased, as the client types it.
QString storedPassword(const QString &db, const char *user)
{
    // Reads kullanici.sifre of the user named adi. Callers pass it to passwordMatches rather than
    // comparing text, since the column holds a hash.
    return SunucuVeritabani(db)
        .deger(QStringLiteral("SELECT sifre FROM kullanici WHERE adi = ?"), {QString::fromLatin1(user)})
        .toString();
}

// Sets an environment variable for as long as it lives.
class Environment {
public:
    // Sets the variable on construction and unsets it on destruction, so it is gone when the block
    // ends, even after an early return from a failed assertion.
    Environment(const char *name, const QString &value) : name_(name) { qputenv(name_, value.toLocal8Bit()); }
    ~Environment() { qunsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char *name_;
};

}  // namespace

TEST(Cli, AdministrationCommands)
{
    // The QProcess starts below run the binary named by ORVEL_SERVER_BIN.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("ORVEL_SERVER_BIN"));
    const Ran help = orvelServer({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    for (const char *word :
         {"serve", "demo", "user-add", "bind", "unbind", "keyword-add", "import", "--dry-run", "backup", "--web-port",
          "--installer", "export orders", "--again", "--exchange-dir", "invoice-lines"})
        EXPECT_TRUE(help.out.contains(QLatin1String(word))) << word;
    EXPECT_NE(orvelServer({QStringLiteral("yok-boyle")}).code, 0);
    EXPECT_NE(orvelServer({QStringLiteral("serve")}).code, 0);  // --database is required

    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("cli.db"));
    // demo builds the store with 60 items and binds workstation PC-1, which the session check near
    // the end relies on.
    ASSERT_EQ(orvelServer({"demo", "--database", db, "--items", "60", "--workstation", "PC-1"}).code, 0);
    EXPECT_TRUE(orvelServer({"migrate", "--database", db})
                    .out.contains(QStringLiteral("schema version %1").arg(orvel::server::kSchemaVersion)));

    const struct {
        QStringList args;
        bool ok;
        // Standard input for the command. user-add reads its password from it; bind and unbind get
        // nothing.
        QByteArray input = {};  // the password of user-add
    } cases[] = {
        {{"user-add", "--name", "yeni", "--kind", "5"}, false, "abc\n"},  // a dealer needs an account
        {{"user-add", "--name", "yeni", "--kind", "5", "--account", "2"}, true, "abc\n"},
        {{"user-add", "--name", "YENI", "--kind", "5", "--account", "2"}, false, "x\n"},  // names are unique
        {{"user-add", "--name", "pasif2", "--kind", "2", "--inactive"}, true, "x\n"},
        {{"user-add", "--name", "z", "--kind", "abc"}, false, "x\n"},
        {{"bind", "--workstation", "PC-NEW", "--user", "yeni"}, true},
        {{"bind", "--workstation", "PC-OLD", "--user", "yeni"}, true},
        {{"bind", "--workstation", "PC-X", "--user", "kimse"}, false},
        {{"unbind", "--workstation", "PC-OLD"}, true},
        {{"unbind", "--workstation", "PC-OLD"}, false},
    };
    // The cases run in order on one store, so later cases depend on earlier ones. The third fails
    // because YENI already exists, and the second unbind fails because the first one already
    // removed PC-OLD.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        EXPECT_EQ(orvelServer(c.args + QStringList{"--database", db}, c.input).code == 0, c.ok);
    }
    const QString list = orvelServer({"user-list", "--database", db}).out;
    // YENI is listed upper-cased, with kind 5, active, account 2's code, and only PC-NEW, because
    // PC-OLD was unbound.
    EXPECT_TRUE(list.contains(QStringLiteral("YENI\t5\t1\t120.01.002\tPC-NEW")));
    // The user added with --inactive shows 0 in the active column.
    EXPECT_TRUE(list.contains(QStringLiteral("PASIF2\t2\t0")));

    // The served database knows the new binding, with the password upper-cased
    // as the client's login field types it.
    QProcess serve;
    // With port 0 for both ports the server picks free ones. Its first line of output has three
    // words, and the second word, minus its first four characters, is the RPC port.
    serve.start(QString::fromLocal8Bit(qgetenv("ORVEL_SERVER_BIN")),
                {"serve", "--database", db, "--port", "0", "--web-port", "0", "--client-version", "4"});
    ASSERT_TRUE(serve.waitForReadyRead(20000));
    const QStringList parts = QString::fromUtf8(serve.readLine()).trimmed().split(u' ');
    ASSERT_EQ(parts.size(), 3);
    ServerProcess client;
    client.rpcPort = parts[1].mid(4).toInt();
    // user-add stored "abc" upper-cased, so logging in with "abc" gets 401 while "ABC" succeeds.
    EXPECT_EQ(client.login(QStringLiteral("PC-NEW"), QStringLiteral("YENI"), QStringLiteral("abc")).status, 401);
    const QJsonObject f = client.login(QStringLiteral("PC-NEW"), QStringLiteral("YENI"), QStringLiteral("ABC"))
                              .result()
                              .at(0)
                              .toObject()
                              .value(QStringLiteral("fields"))
                              .toObject();
    EXPECT_EQ(f.value(QStringLiteral("FADI")).toString(), QStringLiteral("YENI"));
    // The login answer carries an empty FSIFRE. FCARINO comes from --account 2 and FVersion from
    // --client-version 4.
    EXPECT_EQ(f.value(QStringLiteral("FSIFRE")).toString(), QString());
    EXPECT_EQ(f.value(QStringLiteral("FCARINO")).toInt(), 2);
    EXPECT_EQ(f.value(QStringLiteral("FVersion")).toInt(), 4);
    // PC-OLD was unbound, so FVarmi is false; PC-1 was bound by demo, so it is true.
    EXPECT_FALSE(client.session(QStringLiteral("PC-OLD"))
                     .value(QStringLiteral("fields"))
                     .toObject()
                     .value(QStringLiteral("FVarmi"))
                     .toBool());
    EXPECT_TRUE(client.session(QStringLiteral("PC-1"))
                    .value(QStringLiteral("fields"))
                    .toObject()
                    .value(QStringLiteral("FVarmi"))
                    .toBool());
    // terminate sends SIGTERM, and exit code 0 shows that the server stops cleanly on it.
    serve.terminate();
    EXPECT_TRUE(serve.waitForFinished(10000));
    EXPECT_EQ(serve.exitCode(), 0);
}

// `demo --help` names every user the demo makes, and `user-list` shows who
// administers the back office.
TEST(Cli, DemoHelpNamesEveryDemoUserAndTheListShowsAdministrators)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.db"));
    ASSERT_EQ(orvelServer({"demo", "--database", db, "--items", "20", "--workstation", "PC-YARDIM"}).code, 0);
    const Ran help = orvelServer({"demo", "--help"});
    EXPECT_EQ(help.code, 0);
    // user-list prints a header, then one line per user with seven tab-separated fields.
    QStringList lines = orvelServer({"user-list", "--database", db}).out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("NO\tADI\tTUR\tAKTIF\tCARI\tISTASYONLAR\tYONETICI"));
    QStringList admins;
    for (const QString &line : lines) {
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 7) << line.toStdString();
        // Each user's name and kind must appear in demo's help as "NAME (kind N". The workstation
        // passed on the command line is instead covered by the help's --workstation entry.
        EXPECT_TRUE(help.out.contains(f[1] + QStringLiteral(" (kind ") + f[2])) << f[1].toStdString();
        EXPECT_TRUE(help.out.contains(f[5] == u"PC-YARDIM" ? QStringLiteral("--workstation") : f[5]))
            << f[5].toStdString();
        if (f[6] == u"1")
            admins << f[1];
    }
    // demo makes five users, and TEMSILCI is the only one marked as administrator.
    EXPECT_EQ(lines.size(), 5);
    EXPECT_EQ(admins, QStringList{QStringLiteral("TEMSILCI")});
}

// A mistyped, unknown or malformed option, a missing value or a missing required
// option is refused before anything runs, with an error that names it.
TEST(Cli, RefusesAFaultyCommandLine)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("refuse.db"));
    ASSERT_EQ(orvelServer({"migrate", "--database", db}).code, 0);
    const QString csv = dir.filePath(QStringLiteral("items.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BARKOD;ADI;LISTEFIYAT\nX-1;Deneme;10\n");
    }
    // Every serve case appends its fault to these options, which on their own would let serve
    // start on free ports.
    const QStringList serve{"serve", "--database", db, "--port", "0", "--web-port", "0", "--quiet"};
    const struct {
        QStringList args;
        const char *named;
    } cases[] = {
        {serve + QStringList{"--no-such-option", "7"}, "--no-such-option"},
        {serve + QStringList{"--smtp", "smtp://127.0.0.1:1", "--smtp-pasword-file", csv}, "--smtp-pasword-file"},
        {serve + QStringList{"--max-waitng", "10"}, "--max-waitng"},
        {serve + QStringList{"--port", "abc"}, "--port"},
        {serve + QStringList{"--threads", "4x"}, "--threads"},
        {serve + QStringList{"--max-waiting", "99999999999"}, "--max-waiting"},
        {serve + QStringList{"--header-timeout-ms"}, "--header-timeout-ms"},  // no value
        {serve + QStringList{"--tls-cert", csv}, "--tls-key"},
        {serve + QStringList{"--exchange-dir", dir.path(), "--exchange-format", "xml"}, "--exchange-format"},
        {serve + QStringList{"stray"}, "stray"},
        {{"serve", "--port", "0"}, "--database"},
        {{"serve", "--database", "", "--port", "0"}, "--database"},
        {{"import", "--kind", "nonsense", csv, "--database", db}, "nonsense"},
        {{"import", "nonsense", csv, "--database", db}, "nonsense"},
        {{"import", "items", "--database", db}, "KIND and FILE"},
        {{"export", "orders", "--database", db, "--to", dir.filePath("o.csv"), "--encoding", "latin1"}, "--encoding"},
        {{"export", "orders", "--database", db, "--to", dir.filePath("o.csv"), "--quiet"}, "--quiet"},  // serve's
        {{"bind", "--database", db, "--workstation", "PC-1"}, "--user"},
        {{"backup", "--database", db}, "--to"},
        {{"user-add", "--database", db, "--name", "x", "--account", "1.5"}, "--account"},
        {{"user-add", "--database", db, "--name", "x", "--password", "y"}, "--password"},  // never on a command line
        {{"migrate", "--database", db, "--database-file", csv}, "--database"},
        {{"keyword-add", "--database", db, "--word", "X"}, "--from"},
        {{"outbox", "--database", db, "--password", "1"}, "--password"},
        {{"yok-boyle", "--database", db}, "yok-boyle"},
    };
    // Exit code 2 with empty standard output shows that the command line was refused before the
    // command ran. The error must name the option, for example --tls-key when --tls-cert comes
    // alone, or --database when its value is empty.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Ran r = orvelServer(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.named))) << r.err.toStdString();
    }
    // The refused export, with an unknown --encoding, wrote no file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("o.csv"))));
    // What was refused touched nothing; both forms of KIND and FILE still work.
    for (const QStringList &args :
         {QStringList{"import", "items", csv, "--database", db, "--dry-run"},
          QStringList{"import", "--kind", "items", "--file", csv, "--database=" + db, "--dry-run"}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        // Both the positional and the --kind/--file forms, including --database=db, give the same
        // dry-run report: one new item X-1. This shows the refused imports left the store
        // unchanged.
        EXPECT_EQ(orvelServer(args).out,
                  QStringLiteral("new X-1\nitems: 1 new, 0 changed, 0 unchanged (dry run: nothing applied)\n"));
    }
}

// Every option of a command is in its own help; the program's help names every command.
TEST(Cli, HelpOfEachCommandListsItsOptions)
{
    const struct {
        const char *command;
        QStringList options;
    } commands[] = {
        {"serve", {"--database",        "--port",
                   "--web-port",        "--bind",
                   "--installer",       "--client-version",
                   "--threads",         "--max-search-rows",
                   "--tls-cert",        "--tls-key",
                   "--quiet",           "--header-timeout-ms",
                   "--body-rate",       "--max-waiting",
                   "--max-per-address", "--max-buffered-mb",
                   "--store-wait",      "--session-idle",    "--admin-port",
                   "--admin-bind",      "--smtp",
                   "--smtp-user",       "--smtp-password-file",
                   "--smtp-password",   "--smtp-ca",
                   "--smtp-insecure",   "--smtp-from",
                   "--smtp-retry",      "--exchange-dir",
                   "--exchange-format", "--exchange-encoding"}},
        {"demo", {"--database", "--items", "--workstation"}},
        {"migrate", {"--database"}},
        {"user-add",
         {"--database", "--database-file", "--name", "--password-file", "--kind", "--account", "--salesperson",
          "--inactive", "--admin"}},
        {"user-list", {"--database"}},
        {"bind", {"--database", "--workstation", "--user"}},
        {"unbind", {"--database", "--workstation"}},
        {"outbox", {"--database"}},
        {"keyword-add", {"--database", "--word", "--from", "--to"}},
        {"import", {"orvel-server import KIND FILE", "--database", "--dry-run", "invoice-lines"}},
        {"export", {"orvel-server export orders", "--database", "--to", "--format", "--encoding", "--again"}},
        {"check", {"--database"}},
        {"backup", {"--database", "--to"}},
    };
    // Each command must appear in the program's help as "orvel-server COMMAND ".
    const Ran program = orvelServer({"--help"});
    EXPECT_EQ(program.code, 0);
    for (const auto &c : commands) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(program.out.contains(QStringLiteral("orvel-server %1 ").arg(QLatin1String(c.command))));
        const Ran help = orvelServer({c.command, "--help"});
        EXPECT_EQ(help.code, 0);
        for (const QString &option : c.options)
            EXPECT_TRUE(help.out.contains(option)) << option.toStdString();
        // "help COMMAND" must print exactly the text of "COMMAND --help".
        EXPECT_EQ(orvelServer({"help", c.command}).out, help.out);
    }
    // serve's help must not show import's --dry-run, so each command's help lists only its own
    // options.
    EXPECT_FALSE(orvelServer({"serve", "--help"}).out.contains(QLatin1String("--dry-run")));
}

// The SMTP options are checked before anything is served: no login in clear
// text, the password from a file that only its owner can read, never both ways.
TEST(Cli, SmtpOptions)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("smtp.db"));
    ASSERT_EQ(orvelServer({"migrate", "--database", db}).code, 0);
    // gizli holds a CRLF-ended first line plus a second line, acik is readable by others, and bos
    // holds only an empty line.
    const QString gizli = writeFile(dir, "gizli", "Parola 1\r\nikinci satir\n", kOwnerOnly);
    const QString acik = writeFile(dir, "acik", "Parola 1\n", kOwnerOnly | QFile::ReadOther);
    const QString bos = writeFile(dir, "bos", "\n", kOwnerOnly);
    const QStringList smtp{"--smtp", "smtp://127.0.0.1:1", "--smtp-user", "siparis"};
    const struct {
        QStringList args;
        const char *why;
    } refused[] = {
        {{"--smtp", "http://127.0.0.1:1"}, "smtp://"},
        {{"--smtp", "smtp://127.0.0.1:1", "--smtp-insecure", "--smtp-user", "u"}, "clear text"},
        {smtp + QStringList{"--smtp-password", "p", "--smtp-password-file", gizli}, "either"},
        {smtp + QStringList{"--smtp-password-file", acik}, "0600"},
        {smtp + QStringList{"--smtp-password-file", bos}, "empty"},
        {smtp + QStringList{"--smtp-password-file", dir.filePath("yok")}, "cannot read"},
        {smtp + QStringList{"--smtp-ca", dir.filePath("yok.pem")}, "--smtp-ca"},
    };
    // A refused SMTP setup exits nonzero, never prints "listening", and names its reason on
    // standard error.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Ran r = orvelServer(QStringList{"serve", "--database", db, "--port", "0", "--web-port", "0"} + c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_FALSE(r.out.contains(QLatin1String("listening")));
        EXPECT_TRUE(r.err.contains(QLatin1String(c.why))) << r.err.toStdString();
    }
    // Accepted: the file's first line; a password on the command line only warns.
    for (const QStringList &ok :
         {smtp + QStringList{"--smtp-password-file", gizli}, smtp + QStringList{"--smtp-password", "p"},
          QStringList{"--smtp", "smtp://127.0.0.1:1", "--smtp-insecure"}}) {
        SCOPED_TRACE(ok.join(u' ').toStdString());
        QProcess serve;
        serve.start(QString::fromLocal8Bit(qgetenv("ORVEL_SERVER_BIN")),
                    QStringList{"serve", "--database", db, "--port", "0", "--web-port", "0", "--quiet"} + ok);
        ASSERT_TRUE(serve.waitForReadyRead(20000));
        // "listening" as the first line shows that the SMTP options were accepted before serving
        // began.
        EXPECT_TRUE(serve.readLine().startsWith("listening"));
        serve.terminate();
        EXPECT_TRUE(serve.waitForFinished(10000));
        // QStringList::contains matches whole elements, so only the case with a bare
        // --smtp-password expects the warning that points to --smtp-password-file.
        EXPECT_EQ(QString::fromUtf8(serve.readAllStandardError()).contains(QLatin1String("--smtp-password-file")),
                  ok.contains(QLatin1String("--smtp-password")));
    }
}

// user-add takes the password from the first line of standard input or of a file
// only its owner may read, never from the command line; a refused one touches no
// store, not even by creating it.
TEST(Cli, UserAddReadsThePasswordFromStandardInputOrAnOwnerOnlyFile)
{
    QTemporaryDir dir;
    // Every refused case points at untouched, so the final existence check shows that no refusal
    // created a store.
    const QString db = dir.filePath(QStringLiteral("users.db")), untouched = dir.filePath(QStringLiteral("none.db"));
    ASSERT_EQ(orvelServer({"migrate", "--database", db}).code, 0);
    const QString good = writeFile(dir, "good", "Dosya Sifre\nikinci\n", kOwnerOnly);
    const struct {
        const char *name;
        QStringList args;
        QByteArray input;
        const char *refused;  // what the error names; nullptr: added
    } cases[] = {
        {"GIRDI", {}, "Girdi 1\r\nikinci satir\n", nullptr},
        {"SONSATIRSIZ", {}, "son satirsiz", nullptr},
        {"DOSYA", {"--password-file", good}, "yok sayilir\n", nullptr},
        {"BOS", {}, "", "standard input"},
        {"BOSSATIR", {}, "\nikinci\n", "standard input"},
        {"GRUP", {"--password-file", writeFile(dir, "group", "p\n", kOwnerOnly | QFile::ReadGroup)}, "", "0600"},
        {"HERKES", {"--password-file", writeFile(dir, "world", "p\n", kOwnerOnly | QFile::ReadOther)}, "", "0600"},
        {"YAZAN", {"--password-file", writeFile(dir, "writer", "p\n", kOwnerOnly | QFile::WriteOther)}, "", "0600"},
        {"BOSDOSYA", {"--password-file", writeFile(dir, "empty", "", kOwnerOnly)}, "", "empty"},
        {"YOKDOSYA", {"--password-file", dir.filePath("missing")}, "", "cannot read"},
        {"KLASOR", {"--password-file", dir.path()}, "", "regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList args =
            QStringList{"user-add", "--name", c.name, "--kind", "2", "--database", c.refused ? untouched : db} + c.args;
        // Refusals of the password exit with 1, while faults in the command line itself exit with
        // 2 in RefusesAFaultyCommandLine.
        const Ran r = orvelServer(args, c.input);
        if (c.refused) {
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.err.contains(QLatin1String(c.refused))) << r.err.toStdString();
        } else {
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(untouched));
    // "Girdi 1\r\n" matches "GIRDI 1", so the carriage return is dropped and the case upper-cased.
    // DOSYA matches the file's first line, not the ignored standard input.
    EXPECT_TRUE(orvel::server::passwordMatches(storedPassword(db, "GIRDI"), QStringLiteral("GIRDI 1"))) << "GIRDI";
    EXPECT_TRUE(orvel::server::passwordMatches(storedPassword(db, "SONSATIRSIZ"), QStringLiteral("SON SATIRSIZ"))) << "SONSATIRSIZ";
    EXPECT_TRUE(orvel::server::passwordMatches(storedPassword(db, "DOSYA"), QStringLiteral("DOSYA SIFRE"))) << "DOSYA";

    // A file of another user is refused even with mode 0600 (root can give one away).
    if (geteuid() == 0) {
        const QString foreign = writeFile(dir, "foreign", "p\n", kOwnerOnly);
        // The file keeps mode 0600, so the expected refusal can come only from who owns it.
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        const Ran r = orvelServer({"user-add", "--name", "YABANCI", "--database", db, "--password-file", foreign});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String("must belong"))) << r.err.toStdString();
    }
}

// On a terminal the password is asked for twice and never echoed; two that
// differ add no user.
TEST(Cli, UserAddAsksForThePasswordOnATerminalWithoutEcho)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("tty.db"));
    ASSERT_EQ(orvelServer({"migrate", "--database", db}).code, 0);
    const QByteArray bin = qgetenv("ORVEL_SERVER_BIN");
    // Runs user-add on a new terminal, answering each prompt; what the terminal showed.
    auto onTerminal = [&](const char *name, const QList<QByteArray> &answers, int &code) {
        int terminal = -1;
        const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (child == 0) {
            const QByteArray d = QFile::encodeName(db);
            execl(bin.constData(), bin.constData(), "user-add", "--database", d.constData(), "--name", name, "--kind",
                  "2", static_cast<char *>(nullptr));
            // Reached only if execl fails. _exit keeps the child from running on into the test's
            // own code.
            _exit(127);
        }
        QByteArray shown;
        qsizetype answered = 0;
        // Output ending in ": " is taken as a prompt and answered with the next answer. Each
        // answer is sent once, and reading goes on until the program closes the terminal.
        for (char buf[256];;) {
            pollfd p{terminal, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0)
                break;  // stuck: the checks below fail
            const ssize_t n = ::read(terminal, buf, sizeof buf);
            if (n <= 0)
                break;  // the program ended
            shown.append(buf, n);
            if (answered < answers.size() && shown.endsWith(": ")) {
                const QByteArray line = answers[answered++] + "\n";
                EXPECT_EQ(::write(terminal, line.constData(), size_t(line.size())), line.size());
            }
        }
        ::close(terminal);
        int status = 0;
        waitpid(child, &status, 0);
        // The exit status of the child, or -1 if a signal ended it.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return QString::fromUtf8(shown);
    };
    int code = -1;
    QString shown = onTerminal("UCBIRIM", {"Terminal 1", "Terminal 1"}, code);
    EXPECT_EQ(code, 0) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1String("Password for UCBIRIM: "))) << shown.toStdString();
    // A terminal echoes what it is sent unless echo is off, so the answer's absence from the
    // transcript shows that echo was off.
    EXPECT_FALSE(shown.contains(QLatin1String("Terminal 1"))) << shown.toStdString();
    // The stored hash is of the upper-cased answer "TERMINAL 1".
    EXPECT_TRUE(orvel::server::passwordMatches(storedPassword(db, "UCBIRIM"), QStringLiteral("TERMINAL 1"))) << "UCBIRIM";

    shown = onTerminal("FARKLI", {"Terminal 1", "Terminal 2"}, code);
    // Answers that differ exit with 1 and add no user.
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(shown.contains(QLatin1String("differ"))) << shown.toStdString();
    EXPECT_FALSE(orvelServer({"user-list", "--database", db}).out.contains(QLatin1String("FARKLI")));
}

// Every command but demo finds its store in --database, in the first line of an
// owner-only --database-file (a PostgreSQL URL may carry a password), or else in
// ORVEL_DATABASE, as the packaged service passes it; demo, which replaces its
// store, only in an option.
TEST(Cli, StoreFromAnOwnerOnlyFileOrTheEnvironment)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("store.db")), other = dir.filePath(QStringLiteral("other.db"));
    ASSERT_EQ(orvelServer({"demo", "--database", db, "--items", "20", "--workstation", "PC-DOSYA"}).code, 0);
    // The first line of the file is the store's path; the second line must be ignored.
    const QByteArray line = QFile::encodeName(db) + "\nikinci\n";
    const QString file = writeFile(dir, "database", line, kOwnerOnly);
    // Group read permission alone makes this file unusable.
    const QString readable = writeFile(dir, "database-readable", line, kOwnerOnly | QFile::ReadGroup);
    // The workstation demo bound appears in user-list only for this store.
    const QString demoUsers = QStringLiteral("PC-DOSYA");
    {
        const Ran r = orvelServer({"user-list", "--database-file", file});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(demoUsers)) << r.out.toStdString();
    }
    {
        const Ran r = orvelServer({"user-list", "--database-file", readable});
        // A refused database file exits with 1 and prints nothing on standard output.
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String("0600"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    {
        const Environment environment("ORVEL_DATABASE", db);
        EXPECT_TRUE(orvelServer({"user-list"}).out.contains(demoUsers));
        // An option names another store than the environment's.
        ASSERT_EQ(orvelServer({"migrate", "--database", other}).code, 0);
        // --database takes precedence over ORVEL_DATABASE.
        EXPECT_FALSE(orvelServer({"user-list", "--database", other}).out.contains(demoUsers));
        const Ran demo = orvelServer({"demo", "--items", "20"});
        // demo refuses the environment's store with exit code 2 and asks for --database.
        EXPECT_EQ(demo.code, 2);
        EXPECT_TRUE(demo.err.contains(QLatin1String("--database"))) << demo.err.toStdString();
        EXPECT_TRUE(orvelServer({"user-list"}).out.contains(demoUsers));  // demo replaced nothing

        // The packaged service: serve with the store of its environment only.
        QProcess serve;
        // With no store option, serve takes the store from ORVEL_DATABASE.
        serve.start(QString::fromLocal8Bit(qgetenv("ORVEL_SERVER_BIN")),
                    {"serve", "--port", "0", "--web-port", "0", "--quiet"});
        ASSERT_TRUE(serve.waitForReadyRead(20000)) << serve.readAllStandardError().toStdString();
        EXPECT_TRUE(serve.readLine().startsWith("listening"));
        serve.terminate();
        EXPECT_TRUE(serve.waitForFinished(10000));
    }
    // Once environment is destroyed, the variable is unset, so with no store given anywhere the
    // error names ORVEL_DATABASE.
    const Ran none = orvelServer({"user-list"});
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(none.err.contains(QLatin1String("ORVEL_DATABASE"))) << none.err.toStdString();
}

// keyword-add on a database being served, for both stores: the word, folded as the
// items' own words are, finds exactly the items of the range at once.
class KeywordCli : public ServerTest {
protected:
    std::vector<int> found(const QString &text)
    {
        // Runs the StokAraGetirOrvelOto search for text and returns the STOK_STOKNO values sorted,
        // so the comparisons do not depend on result order.
        const TableView v = server().table(QStringLiteral("StokAraGetirOrvelOto"), {text, server().session()});
        std::vector<int> no;
        for (int r = 0; r < v.rows(); ++r)
            no.push_back(v.at(QStringLiteral("STOK_STOKNO"), r).toInt());
        std::sort(no.begin(), no.end());
        return no;
    }
    Ran keywordAdd(const QStringList &args)
    {
        return orvelServer(QStringList{"keyword-add", "--database", server().databaseUrl} + args);
    }
};

TEST_P(KeywordCli, AddsASearchWordToARangeOfItems)
{
    EXPECT_TRUE(found(QStringLiteral("KIRKYEDI")).empty());
    // The range 11..57 holds 57 - 11 + 1 = 47 items. The word's dotless ı is folded, so both
    // KIRKYEDI and kırkyedi find them.
    const Ran r = keywordAdd({"--word", "Kırkyedi", "--from", "11", "--to", "57"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("47 items"));
    // iota from 11 fills 11, 12, ..., 57, the 47 numbers expected.
    std::vector<int> range(47);
    std::iota(range.begin(), range.end(), 11);
    EXPECT_EQ(found(QStringLiteral("KIRKYEDI")), range);
    EXPECT_EQ(found(QStringLiteral("kırkyedi")), range);

    // One item; its own words still find it.
    ASSERT_EQ(keywordAdd({"--word", "TEKKALEM", "--from", "5"}).out.trimmed(), QStringLiteral("1 items"));
    EXPECT_EQ(found(QStringLiteral("TEKKALEM")), std::vector<int>{5});
    // Item 5 lies outside 11..57, so a search for both words finds nothing: every word of a search
    // must match.
    EXPECT_EQ(found(QStringLiteral("TEKKALEM KIRKYEDI")), std::vector<int>{});

    // Numbers are decimal, leading zeros and all.
    ASSERT_EQ(keywordAdd({"--word", "ONLU", "--from", "08", "--to", "010"}).out.trimmed(), QStringLiteral("3 items"));
    // "08" and "010" are read as 8 and 10, not as octal, giving 8, 9 and 10.
    EXPECT_EQ(found(QStringLiteral("ONLU")), (std::vector<int>{8, 9, 10}));

    // A blank word, a start of 0, an end below the start, and a missing --word are each refused.
    for (const QStringList &bad :
         {QStringList{"--word", "  ", "--from", "1"}, QStringList{"--word", "X", "--from", "0"},
          QStringList{"--word", "X", "--from", "9", "--to", "8"}, QStringList{"--from", "1"}}) {
        SCOPED_TRACE(bad.join(u' ').toStdString());
        EXPECT_NE(keywordAdd(bad).code, 0);
    }
}

// KeywordCli runs on both stores, SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, KeywordCli, ::testing::Values("sqlite", "postgresql"), backendName);
