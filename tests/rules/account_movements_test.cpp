/*
 * Checks two rules about account movements. EvrakTuruBul maps a movement's kind name to a
 * collection document, an invoice or no document, and BakiyeYonu turns the sign of a balance into
 * a letter.
 */
#include "rules/account_movements.h"

#include <gtest/gtest.h>

using namespace orvel::rules;

namespace {

// One kind name paired with the document kind it should map to.
struct Tur {
    const char16_t *ad;
    EvrakTuru beklenen;
};

class EvrakTuruTest : public ::testing::TestWithParam<Tur> {};

TEST_P(EvrakTuruTest, KindNameDecidesTheDocument)
{
    EXPECT_EQ(EvrakTuruBul(GetParam().ad), GetParam().beklenen) << QString::fromUtf16(GetParam().ad).toStdString();
}

// "Tahsilat" and "Tediye" count only as exact, case-sensitive names. "Fatura" counts as a
// substring in that exact case, so "Tahsilat Faturası" is an invoice.
INSTANTIATE_TEST_SUITE_P(Adlar, EvrakTuruTest,
                         ::testing::Values(Tur{u"Tahsilat", TahsilatEvraki}, Tur{u"Tediye", TahsilatEvraki},
                                           // Only the exact names open a collection.
                                           Tur{u"tahsilat", EvrakYok}, Tur{u"TAHSİLAT", EvrakYok},
                                           Tur{u"Tahsilat ", EvrakYok}, Tur{u"Kredi Kartı Tahsilatı", EvrakYok},
                                           Tur{u"tediye", EvrakYok},
                                           // "Fatura" anywhere, in this letter case.
                                           Tur{u"Satış Faturası", FaturaEvraki}, Tur{u"İade Faturası", FaturaEvraki},
                                           Tur{u"Fatura", FaturaEvraki}, Tur{u"Tahsilat Faturası", FaturaEvraki},
                                           Tur{u"SATIŞ FATURASI", EvrakYok}, Tur{u"satış faturası", EvrakYok},
                                           Tur{u"Devir", EvrakYok}, Tur{u"Virman", EvrakYok}, Tur{u"", EvrakYok}));

TEST(BakiyeYonu, DebitCreditOrBlank)
{
    EXPECT_EQ(BakiyeYonu(0.01), "B");
    EXPECT_EQ(BakiyeYonu(-0.01), "A");
    // -0.0 compares equal to zero, so it gets the blank like 0.0 does. 0.01 gives "B" and -0.01
    // gives "A".
    EXPECT_EQ(BakiyeYonu(0.0), " ");
    EXPECT_EQ(BakiyeYonu(-0.0), " ");
}

}  // namespace
