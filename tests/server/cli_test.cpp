// The command line: help, demo, user and workstation administration, and what
// a served database then answers.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <vector>

#include "server/store/schema.h"
#include "server_fixture.h"

using namespace orvel::test;

TEST(Cli, AdministrationCommands)
{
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
    ASSERT_EQ(orvelServer({"demo", "--database", db, "--items", "60", "--workstation", "PC-1"}).code, 0);
    EXPECT_TRUE(orvelServer({"migrate", "--database", db})
                    .out.contains(QStringLiteral("schema version %1").arg(orvel::server::kSchemaVersion)));

    const struct {
        QStringList args;
        bool ok;
    } cases[] = {
        {{"user-add", "--name", "yeni", "--password", "abc", "--kind", "5"}, false},  // a dealer needs an account
        {{"user-add", "--name", "yeni", "--password", "abc", "--kind", "5", "--account", "2"}, true},
        {{"user-add", "--name", "YENI", "--password", "x", "--kind", "5", "--account", "2"},
         false},  // names are unique
        {{"user-add", "--name", "pasif2", "--password", "x", "--kind", "2", "--inactive"}, true},
        {{"user-add", "--name", "z", "--password", "x", "--kind", "abc"}, false},
        {{"bind", "--workstation", "PC-NEW", "--user", "yeni"}, true},
        {{"bind", "--workstation", "PC-OLD", "--user", "yeni"}, true},
        {{"bind", "--workstation", "PC-X", "--user", "kimse"}, false},
        {{"unbind", "--workstation", "PC-OLD"}, true},
        {{"unbind", "--workstation", "PC-OLD"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        EXPECT_EQ(orvelServer(c.args + QStringList{"--database", db}).code == 0, c.ok);
    }
    const QString list = orvelServer({"user-list", "--database", db}).out;
    EXPECT_TRUE(list.contains(QStringLiteral("YENI\t5\t1\t120.01.002\tPC-NEW")));
    EXPECT_TRUE(list.contains(QStringLiteral("PASIF2\t2\t0")));

    // The served database knows the new binding, with the password upper-cased.
    QProcess serve;
    serve.start(QString::fromLocal8Bit(qgetenv("ORVEL_SERVER_BIN")),
                {"serve", "--database", db, "--port", "0", "--web-port", "0", "--client-version", "4"});
    ASSERT_TRUE(serve.waitForReadyRead(20000));
    const QStringList parts = QString::fromUtf8(serve.readLine()).trimmed().split(u' ');
    ASSERT_EQ(parts.size(), 3);
    ServerProcess client;
    client.rpcPort = parts[1].mid(4).toInt();
    const QJsonObject f = client.session(QStringLiteral("PC-NEW")).value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(f.value(QStringLiteral("FADI")).toString(), QStringLiteral("YENI"));
    EXPECT_EQ(f.value(QStringLiteral("FSIFRE")).toString(), QStringLiteral("ABC"));
    EXPECT_EQ(f.value(QStringLiteral("FCARINO")).toInt(), 2);
    EXPECT_EQ(f.value(QStringLiteral("FVersion")).toInt(), 4);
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
    serve.terminate();
    EXPECT_TRUE(serve.waitForFinished(10000));
    EXPECT_EQ(serve.exitCode(), 0);
}

// The SMTP options are checked before anything is served: no login in clear
// text, the password from a file that only its owner can read, never both ways.
TEST(Cli, SmtpOptions)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("smtp.db"));
    ASSERT_EQ(orvelServer({"migrate", "--database", db}).code, 0);
    auto yaz = [&](const char *ad, const QByteArray &veri, QFile::Permissions izin) {
        QFile f(dir.filePath(QLatin1String(ad)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(veri);
        f.close();
        EXPECT_TRUE(f.setPermissions(izin));
        return f.fileName();
    };
    const QString gizli = yaz("gizli", "Parola 1\r\nikinci satir\n", QFile::ReadOwner | QFile::WriteOwner);
    const QString acik = yaz("acik", "Parola 1\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QString bos = yaz("bos", "\n", QFile::ReadOwner | QFile::WriteOwner);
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
        EXPECT_TRUE(serve.readLine().startsWith("listening"));
        serve.terminate();
        EXPECT_TRUE(serve.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(serve.readAllStandardError()).contains(QLatin1String("--smtp-password-file")),
                  ok.contains(QLatin1String("--smtp-password")));
    }
}

// keyword-add on a database being served, for both stores: the word, folded as the
// items' own words are, finds exactly the items of the range at once.
class KeywordCli : public ServerTest {
protected:
    std::vector<int> found(const QString &text)
    {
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
    const Ran r = keywordAdd({"--word", "Kırkyedi", "--from", "11", "--to", "57"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("47 items"));
    std::vector<int> range(47);
    std::iota(range.begin(), range.end(), 11);
    EXPECT_EQ(found(QStringLiteral("KIRKYEDI")), range);
    EXPECT_EQ(found(QStringLiteral("kırkyedi")), range);

    // One item; its own words still find it.
    ASSERT_EQ(keywordAdd({"--word", "TEKKALEM", "--from", "5"}).out.trimmed(), QStringLiteral("1 items"));
    EXPECT_EQ(found(QStringLiteral("TEKKALEM")), std::vector<int>{5});
    EXPECT_EQ(found(QStringLiteral("TEKKALEM KIRKYEDI")), std::vector<int>{});

    for (const QStringList &bad :
         {QStringList{"--word", "  ", "--from", "1"}, QStringList{"--word", "X", "--from", "0"},
          QStringList{"--word", "X", "--from", "9", "--to", "8"}, QStringList{"--from", "1"}}) {
        SCOPED_TRACE(bad.join(u' ').toStdString());
        EXPECT_NE(keywordAdd(bad).code, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, KeywordCli, ::testing::Values("sqlite", "postgresql"), backendName);
