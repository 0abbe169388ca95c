// Rules of the server that need no process: rounding, discounts, status codes,
// Turkish folding, search tokens and the GIF writer.
#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <gtest/gtest.h>

#include "server/fold.h"
#include "server/gif.h"
#include "server/rules.h"

using namespace orvel::server;

TEST(Round2, HalvesAwayFromZeroAtFifteenDigits) {
    const struct {
        double in, out;
    } cases[] = {{1.005, 1.01}, {-1.005, -1.01}, {2.675, 2.68}, {1.004, 1.0}, {0.0, 0.0},
                 {256.5, 256.5}, {85.499999999999, 85.5}, {1234567.125, 1234567.13}, {0.015, 0.02}};
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(round2(c.in), c.out) << c.in;
}

TEST(Round2, AgreesWithDecimalHalfUpOverEveryThousandth) {
    // k/1000 is written exactly at fifteen digits, so half-up on its decimal
    // text is known in integers: ties (k % 10 == 5) and every other case.
    for (long long k = 0; k <= 2'000'000; ++k) {
        const double expected = double((k + 5) / 10) / 100.0;
        ASSERT_EQ(round2(double(k) / 1000.0), expected) << k;
        ASSERT_EQ(round2(-double(k) / 1000.0), -expected) << k;
    }
    for (long long k : {123'456'789'005LL, 999'999'999'995LL, 5'000'000'000'004LL})
        ASSERT_EQ(round2(double(k) / 1000.0), double((k + 5) / 10) / 100.0) << k;
}

TEST(NetHesapla, SuccessiveRatesSkipNonPositive) {
    // 300 after 10 % is 270, after 5 % 256.5.
    NetSonuc r = netHesapla(300, {10, 5, 0, 0});
    EXPECT_DOUBLE_EQ(r.net, 256.5);
    EXPECT_DOUBLE_EQ(r.indirim, 43.5);
    r = netHesapla(100, {-5, 0, 50, 0});
    EXPECT_DOUBLE_EQ(r.net, 50);
    EXPECT_EQ(indirimYazi({10, 5, 0, 0}), QStringLiteral("10+5"));
    EXPECT_EQ(indirimYazi({0, -1, 0, 0}), QStringLiteral("0"));
    EXPECT_EQ(indirimYazi({2.5, 0, 0, 0}), QStringLiteral("2.5"));
}

TEST(StokDurumu, CodesFollowStockFacts) {
    const struct {
        StokDurumu d;
        int kod;
        const char *liste;
    } cases[] = {
        {{10, 4, 0, false, false, false}, 1, "1"},  {{3, 4, 0, false, false, false}, 1, "6"},
        {{0, 4, 20, false, false, false}, 3, "3"},  {{0, 4, 0, true, false, false}, 5, "10"},
        {{0, 4, 0, false, true, false}, 4, "4"},    {{0, 4, 0, false, false, true}, 2, "2"},
        {{0, 4, 0, false, false, false}, 0, "0"},   {{-2, 4, 0, false, false, false}, 0, "0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(durumKodu(c.d), c.kod);
        EXPECT_STREQ(stokListesiDurumu(c.d), c.liste);
    }
}

TEST(Katla, TurkishLettersFoldToPlainCapitals) {
    EXPECT_EQ(katla(QStringLiteral("Şanzıman Takozu")), QStringLiteral("SANZIMAN TAKOZU"));
    EXPECT_EQ(katla(QStringLiteral("çğıİöşüÇĞÖŞÜ i")), QStringLiteral("CGIIOSUCGOSU I"));
    EXPECT_EQ(katla(QStringLiteral("abc-12")), QStringLiteral("ABC-12"));
}

TEST(Kelimeler, WordsAndJoinedCodes) {
    EXPECT_EQ(kelimeler(QStringLiteral("Fren Balatası Ön"), false),
              (QStringList{QStringLiteral("FREN"), QStringLiteral("BALATASI"), QStringLiteral("ON")}));
    EXPECT_EQ(kelimeler(QStringLiteral("04E 115-561"), true),
              (QStringList{QStringLiteral("04E"), QStringLiteral("115"), QStringLiteral("561"), QStringLiteral("04E115561")}));
    EXPECT_TRUE(kelimeler(QStringLiteral(" -- "), true).isEmpty());
}

TEST(ParaYazi, TurkishMoneyText) {
    EXPECT_EQ(paraYazi(1234.5), QStringLiteral("1.234,50"));
    EXPECT_EQ(paraYazi(-0.004), QStringLiteral("0,00"));
    EXPECT_EQ(paraYazi(1234567.891), QStringLiteral("1.234.567,89"));
}

TEST(AnimatedGif, ReadsBackWithAllFramesAndColours) {
    std::vector<QImage> frames;
    const QColor colours[] = {Qt::red, Qt::blue, Qt::white};
    for (const QColor &c : colours) {
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(c);
        // Noise makes the dictionary fill up and restart.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; x += 7) img.setPixel(x, y, qRgb((x * 31 + y) % 256, (y * 17) % 256, (x ^ y) % 256));
        frames.push_back(img);
    }
    QByteArray gif = animatedGif(frames, 50);
    QBuffer buf(&gif);
    QImageReader r(&buf, "gif");
    ASSERT_TRUE(r.canRead());
    EXPECT_EQ(r.imageCount(), 3);
    const QImage first = r.read();
    ASSERT_FALSE(first.isNull()) << r.errorString().toStdString();
    EXPECT_EQ(first.size(), QSize(300, 200));
    EXPECT_EQ(QColor(first.pixel(1, 1)), QColor(Qt::red));
    // Every pixel lies within half a step of the 6x7x6 colour cube (LZW is lossless).
    int worst = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const QRgb a = frames[0].pixel(x, y), b = first.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 26);
    r.read();
    const QImage third = r.read();
    EXPECT_EQ(QColor(third.pixel(299, 199)), QColor(Qt::white));
}
