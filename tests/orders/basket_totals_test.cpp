// Totals of basket-like datasets in both modes: which lines count, rounding of
// every running sum, the derived VAT of the detail mode, and the label texts.
#include "client/orders/basket_totals.h"
#include "client/widgets/dataset.h"
#include "support/test_application.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>
#include <optional>

using namespace orvel;

namespace {

// One basket line as the test writes it: each field left as nullopt becomes a null cell in the
// dataset, not a zero.
struct Satir {
    std::optional<int> sec;  // nullopt: empty
    std::optional<double> tutar, indirim, vergi;
};

// Writes a missing value as a null cell, so the BosDegerSifirSayilir case really gives the totals
// nulls to treat as zero.
void ekle(wire::Column &c, std::optional<double> v)
{
    if (v)
        c.appendReal(*v);
    else
        c.appendNull();
}

// A dataset with the columns the totals read, in the server's types.
void doldur(Dataset &d, const std::vector<Satir> &satirlar)
{
    // The append calls below reach the columns by position, so this order (SEC, SIRANO, TUTAR,
    // INDIRIMTUTAR, VERGITUTARI) fixes indexes 0 to 4.
    wire::Table t;
    t.addColumn({"SEC", wire::FieldType::Int32});
    t.addColumn({"SIRANO", wire::FieldType::Int32});
    t.addColumn({"TUTAR", wire::FieldType::Double});
    t.addColumn({"INDIRIMTUTAR", wire::FieldType::Double});
    t.addColumn({"VERGITUTARI", wire::FieldType::Double});
    // SIRANO numbers the lines from 1 in input order; the totals only need the column to be
    // present.
    int no = 1;
    for (const Satir &s : satirlar) {
        if (s.sec)
            t.columns[0].appendInt(*s.sec);
        else
            t.columns[0].appendNull();
        t.columns[1].appendInt(no++);
        ekle(t.columns[2], s.tutar);
        ekle(t.columns[3], s.indirim);
        ekle(t.columns[4], s.vergi);
    }
    d.load(std::move(t));
    // The C locale groups with ',' and uses '.' as the decimal point, which is what the expected
    // label texts such as "1,236.00" are written in.
    d.setLocale(QLocale::c());
}

// One parameter case: the name becomes the test's suffix, then the mode, the lines, and the five
// expected totals in the order Toplam, IndirimToplam, AraToplam, Vergi, GenelToplam.
struct Durum {
    const char *ad;
    ToplamTuru tur;
    std::vector<Satir> satirlar;
    double toplam, indirim, ara, vergi, genel;
};

class SepetHesaplaTest : public ::testing::TestWithParam<Durum> {};

// The 1e-9 tolerance absorbs floating error in values that are already rounded to two places, e.g.
// the expected VAT written as 39.33 - 33.33.
TEST_P(SepetHesaplaTest, Toplamlar)
{
    const Durum &d = GetParam();
    Dataset veri;
    doldur(veri, d.satirlar);
    const BasketTotals t = SepetHesapla(veri, d.tur);
    EXPECT_NEAR(t.Toplam, d.toplam, 1e-9);
    EXPECT_NEAR(t.IndirimToplam, d.indirim, 1e-9);
    EXPECT_NEAR(t.AraToplam, d.ara, 1e-9);
    EXPECT_NEAR(t.Vergi, d.vergi, 1e-9);
    EXPECT_NEAR(t.GenelToplam, d.genel, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Durumlar, SepetHesaplaTest,
    ::testing::Values(
        Durum{"BosSepet", ToplamTuru::Sepet, {}, 0, 0, 0, 0, 0},
        Durum{"SeciliSatirYok", ToplamTuru::Sepet, {{0, 10, 1, 2}, {0, 20, 2, 4}}, 0, 0, 0, 0, 0},
        // 1.004 three times: 1.00, 2.00, 3.00; summed first it would be 3.01.
        Durum{"HerToplamadaYuvarlanir",
              ToplamTuru::Sepet,
              {{1, 1.004, 0, 0.004}, {1, 1.004, 0, 0.004}, {1, 1.004, 0, 0.004}},
              3.00,
              0,
              3.00,
              0,
              3.00},
        // Only SEC = 1 counts: 0, empty and 2 are skipped.
        Durum{"YalnizSeciliSatirlar",
              ToplamTuru::Sepet,
              {{1, 100, 10, 16.2}, {0, 50, 5, 8}, {std::nullopt, 70, 7, 9}, {2, 30, 3, 4}, {1, 40, 0, 7.2}},
              140,
              10,
              130,
              23.4,
              153.4},
        Durum{"BosDegerSifirSayilir",
              ToplamTuru::Sepet,
              {{1, std::nullopt, std::nullopt, std::nullopt}, {1, 12.5, 2.5, std::nullopt}},
              12.5,
              2.5,
              10,
              0,
              10},
        // Every line counts; VAT is derived from Ara Toplam at 18 %, the lines' VAT is ignored.
        Durum{"AyrintiKdvYuzde18",
              ToplamTuru::Ayrinti,
              {{0, 100, 10, 99}, {std::nullopt, 0, 0, 99}},
              100,
              10,
              90,
              16.2,
              106.2},
        // 33.33 x 1.18 = 39.3294 -> 39.33; VAT is the difference, not rounded again.
        Durum{"AyrintiKdvFarki", ToplamTuru::Ayrinti, {{1, 33.33, 0, 0}}, 33.33, 0, 33.33, 39.33 - 33.33, 39.33},
        Durum{"AyrintiHerToplamadaYuvarlanir",
              ToplamTuru::Ayrinti,
              {{0, 1.004, 0.001, 0}, {0, 1.004, 0.001, 0}, {0, 1.004, 0.001, 0}},
              3.00,
              0,
              3.00,
              0.54,
              3.54}),
    [](const auto &info) { return std::string(info.param.ad); });

// The labels need a QApplication, so each label test calls this before creating any widget.
QApplication &uygulama()
{
    return test::TestUygulamasi("sepethesapla_test");
}

struct Etiketler {
    QLabel toplam, indirim, ara, vergi, genel;
    // The label addresses are passed in the order toplam, indirim, ara, vergi, genel, which is the
    // order the expectations below check.
    ToplamEtiketleri hepsi() { return {&toplam, &indirim, &ara, &vergi, &genel}; }
};

// 1234.5 + 1.5 = 1236 and 1236 - 0.5 = 1235.5; VAT 3.9 + 0 = 3.9 and Genel 1235.5 + 3.9 = 1239.4,
// each shown with thousands grouping and two decimals.
TEST(SepetHesaplaYazilari, SepetBicimi)
{
    uygulama();
    Dataset veri;
    doldur(veri, {{1, 1234.5, 0.5, 3.9}, {1, 1.5, 0, 0}});
    Etiketler e;
    SepetHesapla(veri, ToplamTuru::Sepet, e.hepsi());
    EXPECT_EQ(e.toplam.text(), "1,236.00");
    EXPECT_EQ(e.indirim.text(), "0.50");
    EXPECT_EQ(e.ara.text(), "1,235.50");
    EXPECT_EQ(e.vergi.text(), "3.90");
    EXPECT_EQ(e.genel.text(), "1,239.40");
}

// 5 x 1.18 = 5.90 gives VAT 0.90; the Genel Toplam label uses a pattern with two integer digits,
// so 5.90 reads "05.90".
TEST(SepetHesaplaYazilari, AyrintiGenelToplamIkiTamBasamakli)
{
    uygulama();
    Dataset veri;
    doldur(veri, {{0, 5, 0, 0}});
    Etiketler e;
    SepetHesapla(veri, ToplamTuru::Ayrinti, e.hepsi());
    EXPECT_EQ(e.ara.text(), "5.00");
    EXPECT_EQ(e.vergi.text(), "0.90");
    EXPECT_EQ(e.genel.text(), "05.90");

    // Loading again into the same dataset replaces its rows; with nothing to count, every label
    // must be overwritten to 0.00 rather than keep the previous text.
    doldur(veri, {});
    SepetHesapla(veri, ToplamTuru::Sepet, e.hepsi());
    for (QLabel *l : {&e.toplam, &e.indirim, &e.ara, &e.vergi, &e.genel})
        EXPECT_EQ(l->text(), "0.00");
}

// Computing the totals must leave the current record and the control state as they were; this test
// builds no widgets, so it needs no application.
TEST(SepetHesaplaYazilari, GecerliKayitYerindeKalir)
{
    Dataset veri;
    doldur(veri, {{1, 1, 0, 0}, {1, 2, 0, 0}, {1, 3, 0, 0}});
    // A record other than the first is chosen, so a reset to record 0 would show.
    veri.moveTo(1);
    SepetHesapla(veri, ToplamTuru::Sepet);
    EXPECT_EQ(veri.recNo(), 1);
    EXPECT_FALSE(veri.controlsDisabled());
}

}  // namespace
