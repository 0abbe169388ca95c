// The rules the client and the server share: two-decimal rounding, the
// discount chain, Turkish letter folding and the stock status codes.
#include "rules/discount_chain.h"
#include "rules/rounding.h"
#include "rules/stock_status.h"
#include "rules/turkish_folding.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvel::rules;

namespace {

// ---- rounding ----

struct Yuvarlama {
    double deger, beklenen;
};

class IkiHaneTest : public ::testing::TestWithParam<Yuvarlama> {};

TEST_P(IkiHaneTest, OndalikMetinGibiYuvarlar)
{
    const auto &d = GetParam();
    const double sonuc = IkiHaneYuvarla(d.deger);
    EXPECT_EQ(sonuc, d.beklenen) << "deger " << d.deger;
    EXPECT_FALSE(std::signbit(sonuc) && sonuc == 0) << "negative zero for " << d.deger;
}

const Yuvarlama kYuvarlamalar[] = {
    {1.005, 1.01},    // binary 1.00499999...
    {2.675, 2.68},    // binary 2.67499999...
    {-1.005, -1.01},  // half away from zero
    {-2.675, -2.68},
    {1.004, 1.00},
    {1.0049999, 1.00},
    {0.005, 0.01},
    {0.015, 0.02},
    {-0.004, 0.0},  // no negative zero
    {-0.0049999999999996, 0.0},
    {0.0001, 0.0},
    {0.0, 0.0},
    {256.5, 256.5},
    {85.499999999999, 85.5},
    {1234567.125, 1234567.13},
    {8.345, 8.35},
    {1.15 * 3, 3.45},  // 3.4499999999999997
    // Fifteen significant digits below 0.1 too: 0.00499999999999900 is under the tie.
    {0.004999999999999, 0.0},
    {0.0149999999999999, 0.01},
    {999999999.995, 1e9},
    {123456789012.345, 123456789012.35},
    // From 14 integer digits on, the text has one decimal or none.
    {12345678901234.56, 12345678901234.6},
    {-12345678901234.56, -12345678901234.6},
};
INSTANTIATE_TEST_SUITE_P(Tablo, IkiHaneTest, ::testing::ValuesIn(kYuvarlamalar));

TEST(IkiHane, AgreesWithDecimalHalfUpOverEveryThousandth)
{
    // k/1000 is written exactly at fifteen digits, so half-up on its decimal
    // text is known in integers: ties (k % 10 == 5) and every other case.
    for (long long k = 0; k <= 2'000'000; ++k) {
        const double expected = double((k + 5) / 10) / 100.0;
        ASSERT_EQ(IkiHaneYuvarla(double(k) / 1000.0), expected) << k;
        ASSERT_EQ(IkiHaneYuvarla(-double(k) / 1000.0), -expected) << k;
    }
    for (long long k : {123'456'789'005LL, 999'999'999'995LL, 5'000'000'000'004LL})
        ASSERT_EQ(IkiHaneYuvarla(double(k) / 1000.0), double((k + 5) / 10) / 100.0) << k;
}

TEST(IkiHane, HerAdimdaYuvarlananToplam)
{
    // 1.004 added with rounding after every step stays on whole numbers;
    // rounded only at the end, three of them would give 3.01.
    double toplam = 0;
    for (int i = 1; i <= 10; ++i) {
        toplam = IkiHaneYuvarla(toplam + IkiHaneYuvarla(1.004));
        EXPECT_EQ(toplam, double(i)) << i;
    }
    EXPECT_EQ(IkiHaneYuvarla(1.004 + 1.004 + 1.004), 3.01);
}

TEST(IkiHane, SonluOlmayanlarDokunulmaz)
{
    EXPECT_TRUE(std::isnan(IkiHaneYuvarla(NAN)));
    EXPECT_EQ(IkiHaneYuvarla(INFINITY), INFINITY);
    EXPECT_EQ(IkiHaneYuvarla(-INFINITY), -INFINITY);
}

// ---- discount chain ----

struct Zincir {
    const char *ad;
    double brut;
    IndirimOranlari oranlar;
    double adet;
    double indirim, net, birim;
};

class NetHesaplaTest : public ::testing::TestWithParam<Zincir> {};

TEST_P(NetHesaplaTest, OranlarSirayla)
{
    const Zincir &z = GetParam();
    const TNetSonuc r = NetHesapla(z.brut, z.oranlar, z.adet);
    EXPECT_DOUBLE_EQ(r.IndirimTutari, z.indirim);
    EXPECT_EQ(r.NetTutar, z.net);
    EXPECT_EQ(r.NetBirimFiyat, z.birim);
}

INSTANTIATE_TEST_SUITE_P(
    Tablo, NetHesaplaTest,
    ::testing::Values(
        // 300 after 10 % is 270, after 5 % 256.5; 85.50 a piece.
        Zincir{"IkiOran", 300, {10, 5, 0, 0}, 3, 43.5, 256.5, 85.5},
        Zincir{"AdetSifir", 300, {10, 5, 0, 0}, 0, 43.5, 256.5, 0},
        Zincir{"OransizAdetsiz", 100, {0, 0, 0, 0}, 0, 0, 100, 0},
        // A rate of 0 or less is skipped wherever it stands.
        Zincir{"NegatifVeSifirAtlanir", 100, {-5, 0, 50, 0}, 0, 50, 50, 0},
        Zincir{"NegatifIlkOran", 200, {-10, 10, 0, 0}, 2, 20, 180, 90},
        Zincir{"YalnizSonOran", 80, {0, 0, 0, 25}, 4, 20, 60, 15},
        // 200 -> 180 -> 162 -> 145.8 -> 131.22; the discount is not rounded.
        Zincir{"DortOran", 200, {10, 10, 10, 10}, 4, 200 - 200 * 0.9 * 0.9 * 0.9 * 0.9, 131.22, 32.81},
        // The net and the unit price are rounded as decimal texts.
        Zincir{"NetYuvarlanir", 1.005, {0, 0, 0, 0}, 1, 0, 1.01, 1.01},
        Zincir{"BirimYuvarlanir", 10, {0, 0, 0, 0}, 3, 0, 10, 3.33},
        Zincir{"TamIndirim", 50, {100, 0, 0, 0}, 2, 50, 0, 0}),
    [](const auto &info) { return std::string(info.param.ad); });

TEST(IndirimYazi, PositiveRatesJoinedWithPlus)
{
    const struct {
        IndirimOranlari oranlar;
        const char *yazi;
    } durumlar[] = {
        {{10, 5, 0, 0}, "10+5"}, {{0, -1, 0, 0}, "0"},         {{2.5, 0, 0, 0}, "2.5"},
        {{0, 0, 0, 0}, "0"},     {{0, 7.25, -3, 4}, "7.25+4"}, {{10, 10, 10, 10}, "10+10+10+10"},
    };
    for (const auto &d : durumlar)
        EXPECT_EQ(IndirimYazi(d.oranlar), QString::fromLatin1(d.yazi)) << d.yazi;
}

// ---- Turkish letter folding ----

TEST(HarfCevir, TurkishLettersBecomePlainOthersStay)
{
    const std::pair<char16_t, char16_t> tablo[] = {
        {u'ğ', u'g'}, {u'ü', u'u'}, {u'ş', u's'}, {u'ö', u'o'}, {u'ç', u'c'}, {u'Ğ', u'G'},
        {u'Ü', u'U'}, {u'Ş', u'S'}, {u'İ', u'I'}, {u'Ö', u'O'}, {u'Ç', u'C'}, {u'ı', u'I'},
        {u'a', u'a'}, {u'I', u'I'}, {u'i', u'i'}, {u'-', u'-'}, {u'7', u'7'}, {u'é', u'é'},
    };
    for (auto [yazilan, beklenen] : tablo)
        EXPECT_EQ(HarfCevir(QChar(yazilan)), QChar(beklenen)) << QString(QChar(yazilan)).toStdString();
}

TEST(AramaMetni, FoldedCapitalsOneCharacterForOne)
{
    const struct {
        QString yazilan, beklenen;
    } durumlar[] = {
        {QStringLiteral("çağ"), QStringLiteral("CAG")},
        {QStringLiteral("ışık iğne"), QStringLiteral("ISIK IGNE")},
        {QStringLiteral("Şanzıman Takozu"), QStringLiteral("SANZIMAN TAKOZU")},
        {QStringLiteral("çğıİöşüÇĞÖŞÜ i"), QStringLiteral("CGIIOSUCGOSU I")},
        {QStringLiteral("abc-12"), QStringLiteral("ABC-12")},
        {QStringLiteral("Fren balatası ön, 04E/115"), QStringLiteral("FREN BALATASI ON, 04E/115")},
        {QString(), QString()},
        // A letter whose capital is two letters stays as it is: stored index
        // texts and typed texts must fold alike.
        {QStringLiteral("straße"), QStringLiteral("STRAßE")},
    };
    for (const auto &d : durumlar) {
        const QString katli = AramaMetni(d.yazilan);
        EXPECT_EQ(katli, d.beklenen) << d.yazilan.toStdString();
        // The box folds what is typed and the server folds it again.
        EXPECT_EQ(AramaMetni(katli), katli) << d.yazilan.toStdString();
    }
}

TEST(AramaKelimeleri, WordsAndJoinedCodes)
{
    EXPECT_EQ(AramaKelimeleri(QStringLiteral("Fren Balatası Ön"), false),
              (QStringList{QStringLiteral("FREN"), QStringLiteral("BALATASI"), QStringLiteral("ON")}));
    EXPECT_EQ(AramaKelimeleri(QStringLiteral("04E 115-561"), true),
              (QStringList{QStringLiteral("04E"), QStringLiteral("115"), QStringLiteral("561"),
                           QStringLiteral("04E115561")}));
    EXPECT_TRUE(AramaKelimeleri(QStringLiteral(" -- "), true).isEmpty());
    // Repeats collapse after folding; a code of one run is not added twice.
    EXPECT_EQ(AramaKelimeleri(QStringLiteral("şaft ŞAFT Saft"), false), QStringList{QStringLiteral("SAFT")});
    EXPECT_EQ(AramaKelimeleri(QStringLiteral("-04e-"), true), QStringList{QStringLiteral("04E")});
}

// ---- stock status codes ----

const DurumTanimi *bul(std::span<const DurumTanimi> tablo, const QString &kod)
{
    for (const DurumTanimi &d : tablo)
        if (d.kod == kod)
            return &d;
    return nullptr;
}

TEST(StokDurumu, CodesFollowStockFactsAndMeanWhatTheTablesSay)
{
    using R = DurumResmiNo;
    const struct {
        StokDurumu d;
        int kod;
        const char *liste;
        R sepetResmi;
        const char *sepetAciklama;
        R listeResmi;
        const char *listeAciklama;
    } durumlar[] = {
        {{10, 4, 0, false, false, false}, 1, "1", R::Var, "Var", R::Var, "Var"},
        // At or below the critical level the stock list tells it apart.
        {{3, 4, 0, false, false, false}, 1, "6", R::Var, "Var", R::Kritik, "Kritik"},
        {{4, 4, 0, false, false, false}, 1, "6", R::Var, "Var", R::Kritik, "Kritik"},
        {{0, 4, 20, false, false, false}, 3, "3", R::Yolda, "Yolda", R::Yolda, "Yolda"},
        {{0, 4, 0, true, false, false},
         5,
         "10",
         R::TedarikSurecinde,
         "Tedarik Sürecinde",
         R::TedarikSurecinde,
         "Tedarik Sürecinde"},
        {{0, 4, 0, false, true, false}, 4, "4", R::OzelSiparis, "Özel Sipariş", R::OzelSiparis, "Özel Sipariş"},
        {{0, 4, 0, false, false, true}, 2, "2", R::TelefonAciniz, "Telefon Açınız", R::TelefonAciniz, "Ara"},
        {{0, 4, 0, false, false, false}, 0, "0", R::Yok, "Yok", R::Yok, "Yok"},
        {{-2, 4, 0, false, false, false}, 0, "0", R::Yok, "Yok", R::Yok, "Yok"},
        // Precedence: in stock, on the way, being procured, special order, telephone.
        {{5, 0, 20, true, true, true}, 1, "1", R::Var, "Var", R::Var, "Var"},
        {{0, 0, 20, true, true, true}, 3, "3", R::Yolda, "Yolda", R::Yolda, "Yolda"},
        {{0, 0, 0, true, true, true},
         5,
         "10",
         R::TedarikSurecinde,
         "Tedarik Sürecinde",
         R::TedarikSurecinde,
         "Tedarik Sürecinde"},
        {{0, 0, 0, false, true, true}, 4, "4", R::OzelSiparis, "Özel Sipariş", R::OzelSiparis, "Özel Sipariş"},
    };
    for (const auto &c : durumlar) {
        SCOPED_TRACE(testing::Message() << "miktar " << c.d.miktar << " kod " << c.kod << " liste " << c.liste);
        EXPECT_EQ(DurumKodu(c.d), c.kod);
        EXPECT_STREQ(StokListesiDurumu(c.d), c.liste);

        const DurumTanimi *sepet = bul(SepetDurumKodlari(), QString::number(DurumKodu(c.d)));
        ASSERT_NE(sepet, nullptr);
        EXPECT_EQ(sepet->resim, c.sepetResmi);
        EXPECT_EQ(sepet->aciklama.toString(), QString::fromUtf8(c.sepetAciklama));
        const DurumTanimi *liste = bul(StokListesiKodlari(), QString::fromLatin1(StokListesiDurumu(c.d)));
        ASSERT_NE(liste, nullptr);
        EXPECT_EQ(liste->resim, c.listeResmi);
        EXPECT_EQ(liste->aciklama.toString(), QString::fromUtf8(c.listeAciklama));
    }
}

TEST(StokDurumu, TablesHoldEachCodeOnceInOrderWithAPicture)
{
    const struct {
        std::span<const DurumTanimi> tablo;
        QStringList kodlar;
    } tablolar[] = {
        {SepetDurumKodlari(), {"0", "1", "2", "3", "4", "5"}},
        {StokListesiKodlari(), {"0", "1", "2", "3", "4", "6", "10"}},
    };
    for (const auto &t : tablolar) {
        QStringList kodlar;
        for (const DurumTanimi &d : t.tablo) {
            kodlar << d.kod.toString();
            EXPECT_GE(int(d.resim), 0);
            EXPECT_LT(int(d.resim), DurumResmiSayisi);
        }
        EXPECT_EQ(kodlar, t.kodlar);
    }
}

}  // namespace
