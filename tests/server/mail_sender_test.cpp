// Outbox delivery against a local SMTP sink (smtp_sink.py, aiosmtpd): a request
// and a mail arrive as proper MIME with their headers, UTF-8 subject and no
// password; a refusing sink keeps the message queued with its error, and a later
// run delivers it once.
#include "support/test_server.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

using namespace orvel::test;

namespace {

// The sink as a child process; it stops when its standard input closes.
class SmtpSink {
public:
    SmtpSink(const QString &folder, bool accept)
    {
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        p_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORVEL_SMTP_SINK), folder,
                                                      accept ? QStringLiteral("accept") : QStringLiteral("refuse")});
        if (!p_.waitForStarted(10000))
            throw std::runtime_error("python3 did not start");
        QByteArray line;
        while (!line.contains('\n') && p_.waitForReadyRead(20000))
            line += p_.readAllStandardOutput();
        if (!line.startsWith("port "))
            throw std::runtime_error(
                ("SMTP sink (python3-aiosmtpd) did not start: " + line + p_.readAllStandardError()).toStdString());
        port_ = line.mid(5).trimmed().toInt();
    }
    ~SmtpSink()
    {
        p_.closeWriteChannel();
        if (!p_.waitForFinished(10000))
            p_.kill();
    }
    QString url() const { return QStringLiteral("smtp://127.0.0.1:%1").arg(port_); }

private:
    QProcess p_;
    int port_ = 0;
};

class MailSenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char ad[] = "mail_sender_test";
        static char *argv[] = {ad, nullptr};
        static auto *uygulama = new QCoreApplication(argc, argv);  // for the event loop of the waits
        (void)uygulama;
    }

    void SetUp() override { ASSERT_TRUE(kutu.isValid()); }

    void sunucuBaslat(const SmtpSink &sink)
    {
        const QStringList smtp{"--smtp", sink.url(), "--smtp-retry", "1", "--quiet"};
        if (!sunucu) {
            TestSunucu::Secenekler s;
            s.kalemSayisi = 20;
            s.ekServeArgumanlari = smtp;
            sunucu = std::make_unique<TestSunucu>(s);
        } else {
            sunucu->durdur();
            sunucu->ekArgumanlar(smtp);
            sunucu->baslat();
        }
    }

    void cagir(const char *metod, const QJsonArray &parametreler)
    {
        httplib::Client c("127.0.0.1", sunucu->rpcPort());
        const auto r = c.Post(std::string("/datasnap/rest/TServerMethods1/%22") + metod + "%22/",
                              QJsonDocument(QJsonObject{{"_parameters", parametreler}}).toJson().toStdString(),
                              "application/json");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
    }

    QJsonArray istek(const QString &sifre, const QString &mail)
    {
        return {sunucu->istasyon(),
                "Şifre Değiştirme İsteği",
                "Öncü Oto",
                "Sanayi 4",
                "",
                "Osmangazi",
                "Bursa",
                "0224 111",
                "",
                "",
                "",
                "Ayşe Işık",
                "DEMO",
                sifre,
                mail,
                ""};
    }

    QString outbox(const QStringList &ek = {})
    {
        QProcess p;
        p.start(TestSunucu::ikili(), QStringList{"outbox", "--database", sunucu->veritabani()} + ek);
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    std::vector<QJsonObject> gelenler()
    {
        std::vector<QJsonObject> v;
        for (int i = 1;; ++i) {
            QFile f(kutu.filePath(QStringLiteral("%1.json").arg(i)));
            if (!f.open(QIODevice::ReadOnly))
                return v;
            v.push_back(QJsonDocument::fromJson(f.readAll()).object());
        }
    }

    QTemporaryDir kutu;
    std::unique_ptr<TestSunucu> sunucu;
};

TEST_F(MailSenderTest, RequestAndMailArriveAsProperMime)
{
    SmtpSink sink(kutu.path(), true);
    sunucuBaslat(sink);
    cagir("MailGonserCari", istek("GizliSifre99", "ayse@example.com"));
    QJsonArray mail = istek("1234", "a@b.example\r\nBcc: kotu@example.com");
    mail[1] = "Fiyat sorusu";
    mail.append(R"(kelime,"","iki kelime")");
    cagir("MailGonserCariNormal", mail);
    ASSERT_TRUE(bekle([&] { return gelenler().size() == 2; }, 30000));

    const auto g = gelenler();
    const QJsonObject h0 = g[0]["headers"].toObject(), h1 = g[1]["headers"].toObject();
    EXPECT_EQ(g[0]["mail_from"].toString(), "siparis@orvel.com.tr");  // the distributor's address setting
    ASSERT_EQ(g[0]["rcpt_tos"].toArray().size(), 1);
    const QString alici = g[0]["rcpt_tos"].toArray()[0].toString();
    EXPECT_TRUE(outbox().contains("\tISTEK\t" + alici + "\t")) << alici.toStdString();
    EXPECT_EQ(h0["To"].toString(), alici);
    EXPECT_EQ(h0["Subject"].toString(), "Şifre Değiştirme İsteği");
    EXPECT_TRUE(g[0]["raw_headers"].toString().contains("Subject: =?UTF-8?B?"));
    EXPECT_EQ(h0["Reply-To"].toString(), "ayse@example.com");
    EXPECT_EQ(g[0]["content_type"].toString(), "text/plain");
    EXPECT_EQ(g[0]["charset"].toString(), "utf-8");
    const QString govde = g[0]["body"].toString();
    EXPECT_TRUE(govde.contains("Öncü Oto")) << govde.toStdString();
    EXPECT_TRUE(govde.contains("Ayşe Işık"));
    EXPECT_FALSE(govde.contains("GizliSifre99"));  // read on the server instead
    EXPECT_EQ(outbox({"--password", "1"}).trimmed(), "GizliSifre99");

    // The mail: its lines back out of the comma form, no password, and a
    // mail field that tries to add a header gives no Reply-To at all.
    EXPECT_EQ(h1["Subject"].toString(), "Bayiden mesaj: Fiyat sorusu");
    EXPECT_FALSE(h1.contains("Reply-To"));
    EXPECT_FALSE(h1.contains("Bcc"));
    EXPECT_EQ(g[1]["rcpt_tos"].toArray().size(), 1);
    EXPECT_TRUE(g[1]["body"].toString().contains("Mesaj:\r\nkelime\r\n\r\niki kelime"));
    EXPECT_FALSE(g[1]["body"].toString().contains("1234"));
    ASSERT_TRUE(bekle([&] { return outbox().count("\tsent ") == 2; }, 10000)) << outbox().toStdString();
}

TEST_F(MailSenderTest, RefusedStaysQueuedThenIsDeliveredOnce)
{
    {
        SmtpSink ret(kutu.path(), false);
        sunucuBaslat(ret);
        cagir("MailGonserCari", istek("1", "ayse@example.com"));
        ASSERT_TRUE(bekle([&] { return outbox().contains("error="); }, 30000));
        const QString liste = outbox();
        EXPECT_TRUE(liste.contains("\tqueued\t")) << liste.toStdString();
        EXPECT_TRUE(liste.contains("451")) << liste.toStdString();  // the sink's own answer
        sunucu->durdur();
    }
    EXPECT_TRUE(gelenler().empty());

    SmtpSink kabul(kutu.path(), true);
    sunucuBaslat(kabul);
    ASSERT_TRUE(bekle([&] { return outbox().contains("\tsent "); }, 30000)) << outbox().toStdString();
    EXPECT_EQ(gelenler().size(), 1u);
    EXPECT_FALSE(outbox().contains("error="));
    sunucu->durdur();  // a restart after the delivery finds nothing to send
    sunucuBaslat(kabul);
    cagir("MailGonserCari", istek("2", "ayse@example.com"));
    ASSERT_TRUE(bekle([&] { return gelenler().size() >= 2; }, 30000));
    const auto g = gelenler();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_NE(g[0]["headers"].toObject()["Message-ID"], g[1]["headers"].toObject()["Message-ID"]);
}

}  // namespace
