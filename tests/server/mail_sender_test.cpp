// Outbox delivery against a local SMTP sink (smtp_sink.py, aiosmtpd): a request
// and a mail arrive as proper MIME with their headers, UTF-8 subject and no
// password; a refusing sink keeps the message queued with its error, and a later
// run delivers it once; TLS is required unless a plain relay is asked for; a
// message accepted but not recorded is never sent again; a permanent refusal
// ends after three attempts; requests are limited per hour.
#include "server/mail/mail_sender.h"
#include "server/auth/passwords.h"
#include "server/store/schema.h"
#include "support/test_certificates.h"
#include "support/test_server.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>

using namespace orvel::test;

namespace {

// The sink as a child process; it stops when its standard input closes.
class SmtpSink {
public:
    // mode: accept, refuse (451) or reject (550); with a certificate and key it
    // requires STARTTLS, without them it offers none.
    SmtpSink(const QString &folder, const QString &mode, const QStringList &certificateAndKey = {})
    {
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        p_.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(ORVEL_SMTP_SINK), folder, mode} + certificateAndKey);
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
        qputenv("TZ", "Europe/Istanbul");  // the servers started here run three hours ahead of UTC
    }

    void SetUp() override { ASSERT_TRUE(kutu.isValid()); }

    // A plain local sink unless other SMTP options are given.
    void sunucuBaslat(const SmtpSink &sink, const QStringList &secenekler = {"--smtp-insecure"})
    {
        const QStringList smtp = QStringList{"--smtp", sink.url(), "--smtp-retry", "1", "--quiet"} + secenekler;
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

    // The HTTP status of a call.
    int durum(const char *metod, const QJsonArray &parametreler)
    {
        httplib::Client c("127.0.0.1", sunucu->rpcPort());
        c.set_basic_auth("DEMO", "1234");  // the workstation's user
        const auto r = c.Post(std::string("/datasnap/rest/TServerMethods1/%22") + metod + "%22/",
                              QJsonDocument(QJsonObject{{"_parameters", parametreler}}).toJson().toStdString(),
                              "application/json");
        return r ? r->status : 0;
    }

    void cagir(const char *metod, const QJsonArray &parametreler) { ASSERT_EQ(durum(metod, parametreler), 200); }

    // A statement on the served SQLite file, beside the server; the first value it gives.
    QVariant sql(const QString &komut)
    {
        QVariant v;
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test"));
            d.setDatabaseName(sunucu->veritabani());
            EXPECT_TRUE(d.open());
            QSqlQuery q(d);
            EXPECT_TRUE(q.exec(komut)) << q.lastError().text().toStdString();
            if (q.next())
                v = q.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test"));
        return v;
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

    QString outbox()
    {
        QProcess p;
        p.start(TestSunucu::ikili(), QStringList{"outbox", "--database", sunucu->veritabani()});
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
    SmtpSink sink(kutu.path(), "accept");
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
    // RFC 5322: a numeric zone, here the server's +03:00.
    static const QRegularExpression tarih(R"((^|\r\n)Date: \w{3}, \d{2} \w{3} \d{4} \d{2}:\d{2}:\d{2} \+0300\r\n)");
    EXPECT_TRUE(tarih.match(g[0]["raw_headers"].toString()).hasMatch()) << g[0]["raw_headers"].toString().toStdString();
    EXPECT_EQ(g[0]["content_type"].toString(), "text/plain");
    EXPECT_EQ(g[0]["charset"].toString(), "utf-8");
    const QString govde = g[0]["body"].toString();
    EXPECT_TRUE(govde.contains("Öncü Oto")) << govde.toStdString();
    EXPECT_TRUE(govde.contains("Ayşe Işık"));
    EXPECT_FALSE(govde.contains("GizliSifre99"));  // approved in the back office instead

    // The mail: its lines back out of the comma form, no password, and a
    // mail field that tries to add a header gives no Reply-To at all.
    EXPECT_EQ(h1["Subject"].toString(), "Bayiden mesaj: Fiyat sorusu");
    EXPECT_FALSE(h1.contains("Reply-To"));
    EXPECT_FALSE(h1.contains("Bcc"));
    EXPECT_EQ(g[1]["rcpt_tos"].toArray().size(), 1);
    EXPECT_TRUE(g[1]["body"].toString().contains("Mesaj:\r\nkelime\r\n\r\niki kelime"));
    EXPECT_FALSE(g[1]["body"].toString().contains("1234"));
    EXPECT_EQ(sql("SELECT sifre FROM giden_posta WHERE sirano = 2").toString(), "");  // not even stored
    ASSERT_TRUE(bekle([&] { return outbox().count("\tsent ") == 2; }, 10000)) << outbox().toStdString();
}

// An order's new state reaches the customer as text and HTML, from the sender
// the settings name, both read while the server runs.
TEST_F(MailSenderTest, ADealersStateMailArrivesAsTextAndHtmlFromTheSenderSetting)
{
    SmtpSink sink(kutu.path(), "accept");
    sunucuBaslat(sink);
    const int no = sql("SELECT MIN(idno) FROM siparis WHERE durum = 1").toInt();
    ASSERT_GT(no, 0);
    sql(QStringLiteral("UPDATE cari SET email = 'bayi@example.com', cariadi = 'Öncü <Oto>' WHERE carino = "
                       "(SELECT carino FROM siparis WHERE idno = %1)")
            .arg(no));
    sql("INSERT INTO ayar (anahtar, deger) VALUES ('bayi_posta', '1'), ('posta_gonderen', 'bildirim@orvel.com.tr')");
    QTemporaryDir d;
    const QString dosya = d.filePath(QStringLiteral("order-states.csv"));
    {
        QFile f(dosya);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("IDNO;DURUM;SATICINOTU\n%1;2;Yarın & sonra\n").arg(no).toUtf8());
    }
    QProcess p;
    p.start(TestSunucu::ikili(), QStringList{"import", "order-states", dosya, "--database", sunucu->veritabani()});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Held a minute for a change back; the minute passes here.
    EXPECT_TRUE(outbox().contains(QStringLiteral("\tDURUM\tbayi@example.com\tSipariş %1: Onaylandı\tqueued").arg(no)))
        << outbox().toStdString();
    EXPECT_FALSE(bekle([&] { return !gelenler().empty(); }, 1500)) << "held";
    sql("UPDATE giden_posta SET sonraki_deneme = '' WHERE tur = 'DURUM'");
    ASSERT_TRUE(bekle([&] { return gelenler().size() == 1; }, 30000));

    const QJsonObject g = gelenler()[0];
    EXPECT_EQ(g["mail_from"].toString(), "bildirim@orvel.com.tr");
    EXPECT_EQ(g["headers"].toObject()["Subject"].toString(), QStringLiteral("Sipariş %1: Onaylandı").arg(no));
    EXPECT_EQ(g["content_type"].toString(), "multipart/alternative");
    const QJsonArray parcalar = g["parts"].toArray();
    ASSERT_EQ(parcalar.size(), 2);
    EXPECT_EQ(parcalar[0].toObject()["content_type"].toString(), "text/plain");
    EXPECT_EQ(parcalar[1].toObject()["content_type"].toString(), "text/html");
    const QString duz = g["body"].toString(), html = parcalar[1].toObject()["body"].toString();
    EXPECT_TRUE(duz.contains(QStringLiteral("Sayın Öncü <Oto>,"))) << duz.toStdString();
    EXPECT_TRUE(duz.contains(QStringLiteral("siparişinizin durumu: Onaylandı.")));
    EXPECT_TRUE(duz.contains(QStringLiteral("Satıcı notu: Yarın & sonra")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p>Sayın Öncü &lt;Oto&gt;,</p>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Satıcı notu: Yarın &amp; sonra")));
}

TEST_F(MailSenderTest, RefusedStaysQueuedThenIsDeliveredOnce)
{
    {
        SmtpSink ret(kutu.path(), "refuse");
        sunucuBaslat(ret);
        cagir("MailGonserCari", istek("1", "ayse@example.com"));
        ASSERT_TRUE(bekle([&] { return outbox().contains("error="); }, 30000));
        const QString liste = outbox();
        EXPECT_TRUE(liste.contains("\tqueued\t")) << liste.toStdString();
        EXPECT_TRUE(liste.contains("451")) << liste.toStdString();  // the sink's own answer
        sunucu->durdur();
    }
    EXPECT_TRUE(gelenler().empty());

    SmtpSink kabul(kutu.path(), "accept");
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

TEST(MailAddress, OnlyPlainAsciiAddressesGoIntoHeaders)
{
    const struct {
        const char *adres;
        bool iyi;
    } durumlar[] = {
        {"ayse@example.com", true},   {"ayse.k+siparis@oncu-oto.com.tr", true},
        {"ayşe@örnek.com.tr", false}, {"ayse@ornek", false},
        {"ayse@@ornek.com", false},   {"ayse ornek@ornek.com", false},
        {"<ayse@ornek.com>", false},  {"ayse@ornek.com\r\nBcc: x@y.com", false},
        {"ayse@-ornek.com", false},   {"ayse@ornek..com", false},
        {".ayse@ornek.com", false},   {"", false},
    };
    for (const auto &d : durumlar)
        EXPECT_EQ(orvel::server::isMailAddress(QString::fromUtf8(d.adres)), d.iyi) << d.adres;
}

// A Turkish address typed into a request keeps the request deliverable: no
// Reply-To, the address in the body.
TEST_F(MailSenderTest, AMalformedAddressStaysInTheBodyOnly)
{
    SmtpSink sink(kutu.path(), "accept");
    sunucuBaslat(sink);
    cagir("MailGonserCari", istek("1", "ayşe@örnek.com.tr"));
    ASSERT_TRUE(bekle([&] { return gelenler().size() == 1; }, 30000)) << outbox().toStdString();
    const QJsonObject g = gelenler()[0];
    EXPECT_FALSE(g["headers"].toObject().contains("Reply-To"));
    EXPECT_TRUE(g["body"].toString().contains("ayşe@örnek.com.tr"));
    ASSERT_TRUE(bekle([&] { return outbox().contains("\tsent "); }, 10000)) << outbox().toStdString();
}

// Credentials and messages never travel in clear: a sink that offers no
// STARTTLS gets nothing, one that does gets the message over TLS, its
// certificate checked against the given authority.
TEST_F(MailSenderTest, TlsIsRequiredUnlessAPlainRelayIsAskedFor)
{
    QTemporaryDir gizli;
    QFile sifre(gizli.filePath("smtp-sifre"));
    ASSERT_TRUE(sifre.open(QIODevice::WriteOnly));
    sifre.write("Gizli99\n");
    sifre.close();
    ASSERT_TRUE(sifre.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    {
        SmtpSink duz(kutu.path(), "accept");
        sunucuBaslat(duz, {"--smtp-user", "siparis", "--smtp-password-file", sifre.fileName()});
        cagir("MailGonserCari", istek("1", "ayse@example.com"));
        ASSERT_TRUE(bekle([&] { return outbox().contains("error="); }, 30000)) << outbox().toStdString();
        EXPECT_TRUE(outbox().contains("\tqueued\t"));
        sunucu->durdur();
    }
    EXPECT_TRUE(gelenler().empty());

    const Sertifikalar s(QStringLiteral("IP:127.0.0.1"));
    SmtpSink tls(kutu.path(), "accept", {s.sertifika, s.anahtar});
    sunucuBaslat(tls, {"--smtp-ca", s.ca});
    ASSERT_TRUE(bekle([&] { return gelenler().size() == 1; }, 30000)) << outbox().toStdString();
    EXPECT_TRUE(gelenler()[0]["tls"].toBool());
    ASSERT_TRUE(bekle([&] { return outbox().contains("\tsent "); }, 10000)) << outbox().toStdString();

    // Without the authority the certificate is not trusted: nothing more is sent.
    sunucuBaslat(tls, {});
    cagir("MailGonserCari", istek("2", "ayse@example.com"));
    ASSERT_TRUE(bekle([&] { return outbox().contains("error="); }, 30000)) << outbox().toStdString();
    EXPECT_EQ(gelenler().size(), 1u);
}

// The store refuses to record the delivery: both rows are delivered in the same
// pass, neither again on the following passes, and both are marked sent once
// the store takes writes again.
TEST_F(MailSenderTest, AnAcceptedMessageIsNeverSentAgain)
{
    SmtpSink sink(kutu.path(), "accept");
    sunucuBaslat(sink);
    sql("CREATE TRIGGER kayit_yok BEFORE UPDATE ON giden_posta WHEN NEW.gonderildi IS NOT NULL "
        "BEGIN SELECT RAISE(ABORT, 'disk dolu'); END");
    cagir("MailGonserCari", istek("1", "ayse@example.com"));
    cagir("MailGonserCari", istek("2", "ayse@example.com"));
    ASSERT_TRUE(bekle([&] { return gelenler().size() == 2; }, 30000)) << outbox().toStdString();
    QThread::sleep(3);  // three more passes
    EXPECT_EQ(gelenler().size(), 2u);
    EXPECT_EQ(outbox().count("\tqueued\t"), 2) << outbox().toStdString();

    sql("DROP TRIGGER kayit_yok");
    ASSERT_TRUE(bekle([&] { return outbox().count("\tsent ") == 2; }, 10000)) << outbox().toStdString();
    EXPECT_EQ(gelenler().size(), 2u);
}

// A 5xx answer is permanent: three attempts, then "failed" and no more.
TEST_F(MailSenderTest, APermanentRefusalEndsAfterThreeAttempts)
{
    SmtpSink sink(kutu.path(), "reject");
    sunucuBaslat(sink);
    cagir("MailGonserCari", istek("1", "ayse@example.com"));
    ASSERT_TRUE(bekle([&] { return outbox().contains("\tfailed "); }, 30000)) << outbox().toStdString();
    QThread::sleep(5);  // past the next attempt's time, had there been one
    const QString liste = outbox();
    EXPECT_TRUE(liste.contains("attempts=3\terror=")) << liste.toStdString();
    EXPECT_TRUE(liste.contains("550")) << liste.toStdString();
    EXPECT_FALSE(liste.contains("next=")) << liste.toStdString();
}

// Requests and mails are limited per workstation and
// per caller address each hour; beyond it the call is refused with an error.
TEST_F(MailSenderTest, RequestsAreLimitedPerWorkstationAndAddress)
{
    SmtpSink sink(kutu.path(), "refuse");
    sunucuBaslat(sink);
    auto gonder = [&](const QString &istasyon, bool mailMi) {
        QJsonArray a = istek("1", "ayse@example.com");
        a[0] = istasyon;
        if (mailMi)
            a.append("merhaba");
        return durum(mailMi ? "MailGonserCariNormal" : "MailGonserCari", a);
    };
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(gonder("PC-A", i % 2), 200) << i;
    EXPECT_EQ(gonder("PC-A", false), 500);
    EXPECT_EQ(gonder("PC-A", true), 500);
    for (int i = 0; i < 20; ++i)  // other workstations from the same address
        ASSERT_EQ(gonder(QStringLiteral("PC-%1").arg(i / 5), i % 2), 200) << i;
    EXPECT_EQ(gonder("PC-YENI", false), 500);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM giden_posta").toInt(), 30);
}

// The step that stops storing a dealer's password blanks it in the mail rows
// already stored, and keeps the one a change request asks for.
TEST(OutboxMigration, MailRowsLoseTheirPassword)
{
    using namespace orvel::server;
    QTemporaryDir dizin;
    {
        Db db(DbLocation{dizin.filePath("eski.sqlite")});
        migrate(db, 3);  // a store of the version before
        for (const char *tur : {"MAIL", "ISTEK", "MAIL"})
            db.run("INSERT INTO giden_posta (tarih, tur, sifre) VALUES ('2026-01-01', ?, 'S3')", {QString(tur)});
        migrate(db);
        EXPECT_EQ(schemaVersion(db), kSchemaVersion);
        QSqlQuery &q = db.run("SELECT tur, sifre FROM giden_posta ORDER BY sirano");
        QStringList satirlar;
        while (q.next())
            satirlar << q.value(0).toString() + u'=' + q.value(1).toString();
        q.finish();
        ASSERT_EQ(satirlar.size(), 3);
        EXPECT_EQ(satirlar[0], QStringLiteral("MAIL="));
        EXPECT_EQ(satirlar[2], QStringLiteral("MAIL="));
        // The wanted password of a change request is kept as its hash only.
        EXPECT_TRUE(satirlar[1].startsWith(QLatin1String("ISTEK=$argon2id$"))) << satirlar[1].toStdString();
        EXPECT_TRUE(passwordMatches(satirlar[1].mid(6), QStringLiteral("S3")));
    }
}

}  // namespace
