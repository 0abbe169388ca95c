#include "client/common/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>

using namespace orvel;

namespace {

struct Yuvarlama {
    double deger, beklenen;
};

class IkiHaneTest : public ::testing::TestWithParam<Yuvarlama> {};

TEST_P(IkiHaneTest, OndalikMetinGibiYuvarlar)
{
    const auto &d = GetParam();
    double sonuc = IkiHaneYuvarla(d.deger);
    EXPECT_EQ(sonuc, d.beklenen) << "deger " << d.deger;
    EXPECT_FALSE(std::signbit(sonuc) && sonuc == 0) << "negative zero for " << d.deger;
}

INSTANTIATE_TEST_SUITE_P(Tablo, IkiHaneTest,
                         ::testing::Values(Yuvarlama{1.005, 1.01},       // binary 1.00499999...
                                           Yuvarlama{2.675, 2.68},       // binary 2.67499999...
                                           Yuvarlama{-1.005, -1.01},     // half away from zero
                                           Yuvarlama{-2.675, -2.68},
                                           Yuvarlama{1.004, 1.00},
                                           Yuvarlama{1.0049999, 1.00},
                                           Yuvarlama{0.005, 0.01},
                                           Yuvarlama{-0.004, 0.0},       // no negative zero
                                           Yuvarlama{0.0001, 0.0},
                                           Yuvarlama{1234567.125, 1234567.13},
                                           Yuvarlama{8.345, 8.35},
                                           Yuvarlama{1.15 * 3, 3.45},    // 3.4499999999999997
                                           Yuvarlama{123456789012.345, 123456789012.35},
                                           Yuvarlama{0.0, 0.0}));

TEST(IkiHane, HerAdimdaYuvarlananToplam)
{
    double toplam = 0;
    for (int i = 0; i < 3; ++i)
        toplam = IkiHaneYuvarla(toplam + IkiHaneYuvarla(1.004));
    EXPECT_EQ(toplam, 3.00);
}

TEST(IkiHane, SonluOlmayanlarDokunulmaz)
{
    EXPECT_TRUE(std::isnan(IkiHaneYuvarla(NAN)));
    EXPECT_EQ(IkiHaneYuvarla(INFINITY), INFINITY);
}

TEST(Klasorler, AyarKlasoruOlusturulurVeAyiracsizBiter)
{
    QStandardPaths::setTestModeEnabled(true);
    QString kok = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir(kok + "/orveloto").removeRecursively();

    QString ayar = AyarKlasoru();
    EXPECT_EQ(ayar, QDir::toNativeSeparators(QDir::cleanPath(kok + "/orveloto")));
    EXPECT_TRUE(QFileInfo(ayar).isDir());
    for (const QString &klasor : {ayar, BelgelerKlasoru(), YerelUygulamaKlasoru()}) {
        EXPECT_FALSE(klasor.isEmpty());
        EXPECT_FALSE(klasor.endsWith(QDir::separator())) << klasor.toStdString();
    }
    QDir(kok + "/orveloto").removeRecursively();
}

}  // namespace
