// Plain web GETs against a scripted server on a real socket.
#include "client/common/endpoints.h"
#include "client/remote/web_get.h"
#include "support/scripted_server.h"
#include "support/test_certificates.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace orvel;

// Compression is asked for through libcurl, which then decodes the answer: the
// body arrives as sent, not as the compressed bytes.
TEST(WebGetTest, SikistirilmisCevapCozulur)
{
    const QByteArray icerik = QByteArray("MZ kurulum ").repeated(2000);
    const QByteArray zlib = qCompress(icerik).mid(4);  // deflate in its zlib wrapping, without Qt's length prefix
    DenemeSunucusu sunucu([&](const AlinanIstek &) {
        return DenemeSunucusu::Cevap{200, zlib.toStdString(), "application/octet-stream", "deflate"};
    });
    const QString adres = QStringLiteral("http://127.0.0.1:%1/exe/OrvelSetup.exe").arg(sunucu.port());

    WebIstekAyari ayar;
    ayar.sikistirmaKabul = true;
    const WebYanit yanit = WebGet(adres, ayar);
    EXPECT_EQ(yanit.durum, 200);
    EXPECT_EQ(yanit.govde, icerik);
    ASSERT_EQ(sunucu.istekler().size(), 1u);
    EXPECT_NE(sunucu.istekler()[0].kabulKodlama.find("gzip"), std::string::npos);

    // Without it nothing is asked for.
    WebGet(adres);
    ASSERT_EQ(sunucu.istekler().size(), 2u);
    EXPECT_EQ(sunucu.istekler()[1].kabulKodlama, "");
}

// A site served over HTTPS never hands a download over to plain HTTP: its
// redirect to an http:// address is not followed.
TEST(WebGetTest, HttpsIsNotLeftForPlainHttp)
{
    DenemeSunucusu duz([](const AlinanIstek &) {
        return DenemeSunucusu::Cevap{200, "MZ sahte kurulum", "application/octet-stream"};
    });
    const test::Sertifikalar s(QStringLiteral("IP:127.0.0.1"));
    // One HTTPS answer: a redirect to the plain server.
    QProcess site;
    site.start(QStringLiteral("/usr/bin/python3"),
               {"-c", R"(
import http.server, ssl, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(302)
        self.send_header("Location", sys.argv[3])
        self.send_header("Content-Length", "0")
        self.end_headers()
    def log_message(self, *a):
        pass
srv = http.server.HTTPServer(("127.0.0.1", 0), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[1], sys.argv[2])
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
print(srv.server_address[1], flush=True)
srv.serve_forever()
)",
                s.sertifika, s.anahtar, QStringLiteral("http://127.0.0.1:%1/exe/OrvelSetup.exe").arg(duz.port())});
    ASSERT_TRUE(site.waitForReadyRead(10000)) << site.readAllStandardError().toStdString();
    const int port = site.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    Endpoints uclar;
    uclar.caFile = s.ca;
    UcNoktalariAyarla(uclar);
    struct GeriAl {
        ~GeriAl() { UcNoktalariAyarla(Endpoints{}); }
    } geriAl;

    EXPECT_THROW(WebGet(QStringLiteral("https://127.0.0.1:%1/exe/OrvelSetup.exe").arg(port)), std::runtime_error);
    EXPECT_TRUE(duz.istekler().empty());
    site.kill();
    site.waitForFinished(5000);
}
