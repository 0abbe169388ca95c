// Plain web GETs against a scripted server on a real socket.
#include "client/remote/web_get.h"
#include "support/scripted_server.h"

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
