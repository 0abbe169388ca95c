// Money and line arithmetic: the server's money text and the client's number
// format must agree with the two-decimal rounding on every edge value.
#include "client/widgets/dataset.h"
#include "rules/line_amounts.h"
#include "rules/rounding.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace orvel::rules;

namespace {

struct ParaMetni {
    double deger;
    const char *metin;  // as the documents print it
};

const ParaMetni kParaMetinleri[] = {
    {0.0, "0,00"},
    {1234.5, "1.234,50"},
    {1234567.891, "1.234.567,89"},
    {1.005, "1,01"},  // binary 1.00499999...
    {2.675, "2,68"},
    {-1.005, "-1,01"},  // half away from zero
    {-2.675, "-2,68"},
    {0.005, "0,01"},
    {-0.004, "0,00"},  // no negative zero
    {999.995, "1.000,00"},
    {999999999.995, "1.000.000.000,00"},
    {-1234.565, "-1.234,57"},
    {100.0, "100,00"},
    {1.15 * 3, "3,45"},
};

class ParaMetniTest : public ::testing::TestWithParam<ParaMetni> {};

TEST_P(ParaMetniTest, SunucuVeIstemciAyniYuvarlar)
{
    const ParaMetni &p = GetParam();
    const QString beklenen = QString::fromUtf8(p.metin);
    EXPECT_EQ(ParaYazi(p.deger), beklenen);
    EXPECT_EQ(orvel::formatNumber(p.deger, u"#,##0.00", QLocale(QLocale::Turkish, QLocale::Turkey)), beklenen);
    // The text is the rounded value, whatever is shown or stored.
    EXPECT_EQ(ParaYazi(IkiHaneYuvarla(p.deger)), beklenen);
}
INSTANTIATE_TEST_SUITE_P(Tablo, ParaMetniTest, ::testing::ValuesIn(kParaMetinleri));

TEST(ParaYazi, NotANumberIsZero)
{
    EXPECT_EQ(ParaYazi(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0,00"));
}

struct Kdv {
    double net, oran, tutar, dahil;
};

TEST(Kdv, TutarVeDahilFiyatYuvarlanir)
{
    const Kdv tablo[] = {
        {100, 18, 18, 118},
        {0.05, 10, 0.01, 0.06},  // 0.005 and 0.055 round up
        {-0.05, 10, -0.01, -0.06},
        {33.33, 18, 6, 39.33},     // 5.9994, 39.3294
        {12.345, 8, 0.99, 13.33},  // 0.9876, 13.3326
        {50, 0, 0, 50},
    };
    for (const Kdv &k : tablo) {
        EXPECT_EQ(KdvTutari(k.net, k.oran), k.tutar) << k.net << " at " << k.oran;
        EXPECT_EQ(KdvDahil(k.net, k.oran), k.dahil) << k.net << " at " << k.oran;
    }
}

TEST(SatirHesapla, IndirimZinciriVeMasraf)
{
    // 3 x 33.35 = 100.05; -10 % then -5 % leaves 85.54275, rounded once.
    const SatirTutari s = SatirHesapla(3, 33.35, 18, {10, 5, 0, 0});
    EXPECT_EQ(s.tutar, 100.05);
    EXPECT_EQ(s.net, 85.54);
    EXPECT_EQ(s.indirimTutar, 14.51);
    EXPECT_EQ(s.netBirim, 28.51);  // 28.5133...
    EXPECT_EQ(s.vergi, 15.4);      // 15.3972

    // An invoice line's expense joins the net before the VAT, not the discount.
    const SatirTutari f = SatirHesapla(3, 33.35, 18, {10, 5, 0, 0}, 4.46);
    EXPECT_EQ(f.indirimTutar, 14.51);
    EXPECT_EQ(f.net, 90.0);
    EXPECT_EQ(f.netBirim, 30.0);
    EXPECT_EQ(f.vergi, 16.2);
}

TEST(SatirHesapla, MiktarsizVeIadeSatiri)
{
    const SatirTutari bos = SatirHesapla(0, 12.5, 18, {});
    EXPECT_EQ(bos.tutar, 0.0);
    EXPECT_EQ(bos.netBirim, 0.0);

    const SatirTutari iade = SatirHesapla(-2, 10.005, 18, {});
    EXPECT_EQ(iade.tutar, -20.01);
    EXPECT_EQ(iade.netBirim, 10.01);  // -20.01 / -2 = 10.005
    EXPECT_EQ(iade.vergi, -3.6);      // -3.6018
}

}  // namespace
