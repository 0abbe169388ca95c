/*
 * Checks Dataset and the number formatting helpers. formatNumber is tested over patterns and two
 * locales, and spreadsheetFormat on its conversion of patterns. The Dataset tests each load the
 * same three-row basket() table, then cover the formats SayiFormatiAyarla assigns, cursor walking
 * and locate, field conversions, change signals with controls disabled, and what load and empty do
 * to columns and position.
 */
#include "client/widgets/dataset.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using orvel::Dataset;
using orvel::wire::ColumnInfo;
using orvel::wire::FieldType;
using orvel::wire::Table;

namespace {

// Turkish groups with '.' and separates decimals with ',', English the other way round, so most
// expected strings depend on which locale is passed.
const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
const QLocale english(QLocale::English, QLocale::UnitedStates);

// A basket-like answer: text, integer, double, currency, BCD and date columns.
Table basket()
{
    // Columns are added in this order and then picked up by index below, so the list and the
    // references must keep the same order.
    Table t;
    for (ColumnInfo info : {ColumnInfo{"SIRANO", FieldType::Int32}, ColumnInfo{"BARKOD", FieldType::WideString, 50},
                            ColumnInfo{"TUTAR", FieldType::Double}, ColumnInfo{"KURTL", FieldType::Currency},
                            ColumnInfo{"ORAN", FieldType::BCD}, ColumnInfo{"TARIH", FieldType::Date},
                            ColumnInfo{"SEC", FieldType::Int16}})
        t.addColumn(info);
    auto &sirano = t.columns[0], &barkod = t.columns[1], &tutar = t.columns[2], &kur = t.columns[3],
         &bcd = t.columns[4], &tarih = t.columns[5], &sec = t.columns[6];
    // The same tutar goes into the Double, Currency and BCD columns, so the three field types can
    // be compared on equal numbers.
    const struct {
        int sirano;
        const char *barkod;
        double tutar;
    } rows[] = {{7, "ABC-1", 1234.5}, {9, "ÇİĞ-2", -0.005}, {12, "XYZ", 1000000}};
    for (const auto &r : rows) {
        sirano.appendInt(r.sirano);
        barkod.appendText(r.barkod);
        tutar.appendReal(r.tutar);
        kur.appendReal(r.tutar);
        bcd.appendReal(r.tutar);
        // Dates go in as ISO text; in the Turkish locale they show as "05.01.2026".
        tarih.appendText("2026-01-05");
        sec.appendInt(0);
    }
    // The third row's 1000000 is replaced by null, so that cell shows empty and reads as 0.0.
    tutar.setNull(2);
    return t;
}

}  // namespace

// Each case is value, pattern, locale and expected text. For 999.995 rounding gives 1000.00, which
// adds a thousands group: "1.000,00". A '0' forces a digit ("05,00"), a '#' does not (",50"), and
// a trailing '#' adds a decimal only when one is nonzero.
TEST(FormatNumber, PatternsAndLocales)
{
    const struct {
        double v;
        const char *pattern;
        const QLocale &loc;
        const char *expected;
    } cases[] = {
        {1234.5, "#,###,##0.00", turkish, "1.234,50"},
        {1234.5, "#,###,##0.00", english, "1,234.50"},
        {1234567.891, "#,###,##0.00", turkish, "1.234.567,89"},
        {0.0, "#,###,##0.00", turkish, "0,00"},
        {0.5, "#,###,##0.00", turkish, "0,50"},
        {5.0, "#,###,##00.00", turkish, "05,00"},
        {0.5, "#,###,##.00", turkish, ",50"},
        {1.005, "#,###,##0.00", turkish, "1,01"},  // decimal, not binary, rounding
        {2.675, "#,###,##0.00", english, "2.68"},
        {-1.005, "#,###,##0.00", turkish, "-1,01"},      // half away from zero
        {-0.004, "#,###,##0.00", turkish, "0,00"},       // no negative zero
        {999.995, "#,###,##0.00", turkish, "1.000,00"},  // carry into a new group
        {123456789012.0, "#,###,##0.00", turkish, "123.456.789.012,00"},
        {0.0001234, "0.00##", english, "0.0001"},
        {1.5, "0.0#", english, "1.5"},
        {1.25, "0.0#", english, "1.25"},
        {1234.0, "0", english, "1234"},
    };
    // The value and pattern are streamed so a failing case can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(orvel::formatNumber(c.v, QString::fromLatin1(c.pattern), c.loc), QString::fromUtf8(c.expected))
            << c.v << " " << c.pattern;
}

// The repeated "#,###,##" grouping collapses to one "#,##" group with the forced zeros kept;
// "#,###,##00.00" becomes "#,#00.00", and patterns already short stay as they are.
TEST(FormatNumber, SpreadsheetForm)
{
    EXPECT_EQ(orvel::spreadsheetFormat(u"#,###,##0.00"), "#,##0.00");
    EXPECT_EQ(orvel::spreadsheetFormat(u"#,###,##00.00"), "#,#00.00");
    EXPECT_EQ(orvel::spreadsheetFormat(u"0.0#"), "0.0#");
    EXPECT_EQ(orvel::spreadsheetFormat(u"#,##0"), "#,##0");
}

// SayiFormatiAyarla gives "#,###,##0.00" to the Double field only. A Currency field keeps the
// format set on it before the call, and BCD and integer fields keep an empty format. Unformatted
// numbers show in the locale's plain form, so 1234.5 reads "1234,5".
TEST(Dataset, SayiFormatiAyarlaTouchesDoubleOnly)
{
    Dataset ds;
    ds.setLocale(turkish);
    ds.load(basket());
    ds.setDisplayFormat(ds.fieldIndex(u"KURTL"), QStringLiteral("0.000"));
    orvel::SayiFormatiAyarla(ds);
    EXPECT_EQ(ds.displayFormat(ds.fieldIndex(u"TUTAR")), "#,###,##0.00");
    EXPECT_EQ(ds.displayFormat(ds.fieldIndex(u"KURTL")), "0.000");  // currency keeps its own
    EXPECT_EQ(ds.displayFormat(ds.fieldIndex(u"ORAN")), "");        // BCD untouched
    EXPECT_EQ(ds.displayFormat(ds.fieldIndex(u"SIRANO")), "");
    EXPECT_EQ(ds.displayText(0, ds.fieldIndex(u"TUTAR")), "1.234,50");
    EXPECT_EQ(ds.displayText(1, ds.fieldIndex(u"TUTAR")), "-0,01");
    EXPECT_EQ(ds.displayText(2, ds.fieldIndex(u"TUTAR")), "");  // null shows empty
    // The explicit "0.000" has no grouping, so 1234.5 shows as "1234,500".
    EXPECT_EQ(ds.displayText(0, ds.fieldIndex(u"KURTL")), "1234,500");
    EXPECT_EQ(ds.displayText(0, ds.fieldIndex(u"ORAN")), "1234,5");
    EXPECT_EQ(ds.displayText(0, ds.fieldIndex(u"TARIH")), "05.01.2026");
}

// first(), next() and eof() move one cursor, and field() reads the record under it.
TEST(Dataset, WalkLocateAndConversions)
{
    Dataset ds;
    ds.setLocale(turkish);
    ds.load(basket());
    EXPECT_EQ(ds.recordCount(), 3);
    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.field(u"BARKOD").asText();
    EXPECT_EQ(seen, QStringList({"ABC-1", "ÇİĞ-2", "XYZ"}));

    ASSERT_TRUE(ds.locate(u"BARKOD", QStringLiteral("ÇİĞ-2")));
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.field(u"SIRANO").asInteger(), 9);
    // locate takes an integer as well as text and moves the cursor to the first match.
    ASSERT_TRUE(ds.locate(u"SIRANO", 12));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_FALSE(ds.locate(u"SIRANO", 13));
    EXPECT_EQ(ds.recNo(), 2);  // a failed locate keeps the current record
    EXPECT_TRUE(ds.field(u"TUTAR").isNull());
    // A null field reads as 0.0, and asText on an integer gives its digits.
    EXPECT_EQ(ds.field(u"TUTAR").asDouble(), 0.0);
    EXPECT_EQ(ds.field(u"SIRANO").asText(), "12");
    // asText(row, column) gives the unformatted locale text, unlike displayText.
    EXPECT_EQ(ds.asText(0, ds.fieldIndex(u"TUTAR")), "1234,5");
    // Unknown names throw std::out_of_range in field() and locate(), while fieldIndex() returns -1
    // for them.
    EXPECT_THROW(ds.field(u"IND1"), std::out_of_range);
    EXPECT_THROW(ds.locate(u"IND1", 1), std::out_of_range);
}

TEST(Dataset, EditNotifiesUnlessControlsDisabled)
{
    Dataset ds;
    ds.load(basket());
    QSignalSpy changed(&ds, &Dataset::recordChanged);
    QSignalSpy reloaded(&ds, &Dataset::reloaded);
    ASSERT_TRUE(ds.locate(u"SIRANO", 9));
    ds.field(u"SEC").setValue(1);
    EXPECT_EQ(ds.field(u"SEC").asInteger(), 1);
    ASSERT_EQ(changed.count(), 1);
    // recordChanged carries the number of the edited record, here 1 for the second row.
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    ds.field(u"BARKOD").setValue(QStringLiteral("YENİ"));
    EXPECT_EQ(ds.asText(1, ds.fieldIndex(u"BARKOD")), "YENİ");
    EXPECT_EQ(ds.asText(2, ds.fieldIndex(u"BARKOD")), "XYZ");  // neighbours untouched
    // Text that is not a number is refused for the Int16 field with std::invalid_argument.
    EXPECT_THROW(ds.field(u"SEC").setValue(QStringLiteral("x")), std::invalid_argument);

    // While controls are disabled, load emits no reloaded but setValue still emits recordChanged
    // (1 becomes 2); enableControls then emits a single reloaded.
    ds.disableControls();
    ds.load(basket());
    ds.field(u"SEC").setValue(1);
    EXPECT_EQ(reloaded.count(), 0);
    EXPECT_EQ(changed.count(), 2);
    ds.enableControls();
    EXPECT_EQ(reloaded.count(), 1);  // one refresh for everything done while disabled
}

// A load with different columns replaces them and drops their display formats, leaving the cursor
// at 0. empty() keeps the columns but removes every record, so recNo is -1 and first() stays at
// eof.
TEST(Dataset, LoadReplacesColumnsAndEmptyKeepsThem)
{
    Dataset ds;
    ds.load(basket());
    orvel::SayiFormatiAyarla(ds);
    Table other;
    other.addColumn({"IDNO", FieldType::Int32}).appendInt(5);
    ds.load(std::move(other));
    EXPECT_EQ(ds.fieldCount(), 1);
    EXPECT_EQ(ds.fieldIndex(u"TUTAR"), -1);
    EXPECT_EQ(ds.displayFormat(0), "");  // formats belong to the previous columns
    EXPECT_EQ(ds.recNo(), 0);
    ds.empty();
    EXPECT_EQ(ds.fieldCount(), 1);
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_EQ(ds.recNo(), -1);
    EXPECT_TRUE(ds.eof());
    ds.first();
    EXPECT_TRUE(ds.eof());
    ds.load(Table{});  // an answer without columns is an empty dataset
    EXPECT_EQ(ds.fieldCount(), 0);
    EXPECT_TRUE(ds.isEmpty());
}
