// The wire over HTTPS against a real orvel-server with a throwaway certificate
// authority: it works with the site's CA file and fails closed otherwise.
#include "client/remote/server_proxy.h"
#include "client/remote/web_get.h"
#include "support/test_application.h"
#include "support/test_certificates.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace orvel;

namespace {

class TlsTest : public ::testing::Test {
protected:
    void SetUp() override { test::TestUygulamasi<QCoreApplication>("tls_test"); }

    // A server serving the demo over HTTPS with a certificate for `altAd`.
    void sunucuBaslat(const QString &altAd)
    {
        sertifikalar = std::make_unique<test::Sertifikalar>(altAd);
        test::TestSunucu::Secenekler s;
        s.ekServeArgumanlari = {"--tls-cert", sertifikalar->sertifika, "--tls-key", sertifikalar->anahtar, "--quiet"};
        sunucu = std::make_unique<test::TestSunucu>(s);
    }

    Connection baglanti(const QString &sema, const QString &caDosyasi)
    {
        Connection b;
        b.setHostName("127.0.0.1");
        b.setPort(QString::number(sunucu->rpcPort()));
        b.setScheme(sema, caDosyasi);
        b.kimlik().set(QStringLiteral("DEMO"), QStringLiteral("1234"));
        return b;
    }

    std::unique_ptr<test::Sertifikalar> sertifikalar;
    std::unique_ptr<test::TestSunucu> sunucu;
};

TEST_F(TlsTest, SiteninKokSertifikasiylaGirisVeAramaCalisir)
{
    sunucuBaslat("IP:127.0.0.1");
    Connection b = baglanti("https", sertifikalar->ca);
    ASSERT_NO_THROW(b.Open());
    TServerMethods1Client p(b);
    const std::optional<TSonucBilgisi> kayit = p.BuyukGetir(sunucu->istasyon());
    ASSERT_TRUE(kayit.has_value());
    EXPECT_TRUE(kayit->Varmi());
    EXPECT_GT(p.StokAraGetirOrvelOto("FREN", *kayit).rowCount(), 0u);

    // Plain HTTP to the TLS port fails as a call, and the server goes on serving.
    Connection duz = baglanti("http", QString());
    duz.Open();  // the TCP connection itself is taken
    TServerMethods1Client dp(duz);
    EXPECT_THROW(dp.BuyukGetir(sunucu->istasyon()), ConnectionError);
    EXPECT_TRUE(p.BuyukGetir(sunucu->istasyon()).has_value());

    // The web endpoints follow the same scheme and trust the same CA file.
    Endpoints uclar;
    uclar.caFile = sertifikalar->ca;
    UcNoktalariAyarla(uclar);
    const QString ip = QStringLiteral("https://127.0.0.1:%1/ip").arg(sunucu->webPort());
    EXPECT_EQ(WebGet(ip).durum, 200);
    UcNoktalariAyarla(Endpoints{});
    EXPECT_THROW(WebGet(ip), std::runtime_error);  // without the site's CA the certificate is not trusted
}

// A certificate the client cannot trust, or one for another host, fails at the
// open with the transport's reason, never falling back to plain HTTP.
TEST_F(TlsTest, GuvenilmeyenVeyaBaskaAdinSertifikasiReddedilir)
{
    const struct {
        const char *durum, *altAd;
        bool caVer;
    } tablo[] = {
        {"another host's certificate", "DNS:baska.example.test", true},
        {"a CA the client does not know", "IP:127.0.0.1", false},
    };
    for (const auto &t : tablo) {
        SCOPED_TRACE(t.durum);
        sunucuBaslat(QString::fromLatin1(t.altAd));
        Connection b = baglanti("https", t.caVer ? sertifikalar->ca : QString());
        try {
            b.Open();
            ADD_FAILURE() << "the connection opened";
        } catch (const ConnectionError &e) {
            EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + std::to_string(sunucu->rpcPort())), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(b.Connected());
    }
}

}  // namespace
