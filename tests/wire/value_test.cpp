// Scalar values of the wire: JSON text, numbers that read back exactly, dates.
#include "wire/method_catalogue.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

using namespace orvel::wire;

namespace {

std::string encoded(Kind k, const Value &v)
{
    std::string out;
    appendValue(out, Param{"p", k}, v);
    return out;
}

// The general form of a Double: the shortest text that reads back, with ".0"
// when it would otherwise read as an integer.
std::string shortestForm(double d)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return s;
}

}  // namespace

TEST(Degerler, TextEscapesWhatJsonNeedsAndKeepsTurkishLetters)
{
    EXPECT_EQ(encoded(Kind::Text, QString::fromUtf8("İğüşöç ÇĞÜŞÖ ı")), "\"İğüşöç ÇĞÜŞÖ ı\"");
    EXPECT_EQ(encoded(Kind::Text, QString::fromUtf8("a\"b\\c\r\n\t\x01")), R"("a\"b\\c\r\n\t\u0001")");
    const QString tricky = QString::fromUtf8("\"quoted\"\\ \x1f end \xF0\x9F\x98\x80");
    EXPECT_EQ(std::get<QString>(decodeValue({"p", Kind::Text}, encoded(Kind::Text, tricky))), tricky);
}

// Whole amounts and hundredths take a quicker path; it must write exactly the
// shortest form, including where that switches to an exponent.
TEST(Degerler, HundredthsAreWrittenInTheShortestForm)
{
    for (double d : {0.0, -0.0, 0.01, -0.01, 0.05, 0.1, 0.5, 1.5, 12.34, -12.3, 99999.0, 99999.99, 100000.0, -100000.0,
                     100000.01, 1e6, 1234567.0, 123456789.12, 999999999.99, 1e9, 1e9 + 0.5, 0.1 + 0.2, 1.0 / 3.0,
                     0.005, 1e-7, 4503599627370496.0})
        EXPECT_EQ(encoded(Kind::Double, d), shortestForm(d)) << d;
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> cents(-200000000, 200000000), exponent(-3, 12);
    for (int i = 0; i < 200000; ++i) {
        const double d = double(cents(rng)) / std::pow(10.0, double(exponent(rng)));
        ASSERT_EQ(encoded(Kind::Double, d), shortestForm(d)) << d;
    }
}

TEST(Degerler, DoublesReadBackToTheSameBits)
{
    for (double d : {0.0, 1.0, -1.0, 0.1, 1.0 / 3.0, 123456.789, 1e300, -2.5e-300, 5e-324,
                     std::numeric_limits<double>::max(), 9007199254740993.0, 100.0}) {
        const std::string text = encoded(Kind::Double, d);
        const double back = std::get<double>(decodeValue({"p", Kind::Double}, text));
        EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << text;
    }
    EXPECT_EQ(encoded(Kind::Double, 100.0), "100.0");
    EXPECT_EQ(encoded(Kind::Double, 0.1), "0.1");
    EXPECT_THROW(encoded(Kind::Double, std::nan("")), WireError);
    EXPECT_THROW(encoded(Kind::Double, HUGE_VAL), WireError);
    // An integer token is a valid Double.
    EXPECT_EQ(std::get<double>(decodeValue({"p", Kind::Double}, "7")), 7.0);
}

TEST(Degerler, IntegersAreRangeChecked)
{
    struct Case {
        Kind kind;
        const char *json;
        bool ok;
    };
    const Case cases[] = {
        {Kind::Int32, "2147483647", true},
        {Kind::Int32, "-2147483648", true},
        {Kind::Int32, "2147483648", false},
        {Kind::Int32, "-2147483649", false},
        {Kind::Int32, "1.5", false},
        {Kind::Int32, "\"12\"", false},
        {Kind::Int32, "true", false},
        {Kind::Int32, "null", false},
        {Kind::Int64, "9007199254740993", true},
        {Kind::Int64, "-9223372036854775808", true},
        {Kind::Int64, "18446744073709551615", false},
        {Kind::Boolean, "true", true},
        {Kind::Boolean, "1", false},
        {Kind::Text, "12", false},
        {Kind::Text, "null", false},
    };
    for (const Case &c : cases) {
        if (c.ok)
            EXPECT_NO_THROW(decodeValue({"p", c.kind}, c.json)) << c.json;
        else
            EXPECT_THROW(decodeValue({"p", c.kind}, c.json), WireError) << c.json;
    }
    EXPECT_EQ(std::get<std::int32_t>(decodeValue({"p", Kind::Int32}, "-2147483648")), INT32_MIN);
    EXPECT_EQ(std::get<std::int64_t>(decodeValue({"p", Kind::Int64}, "9007199254740993")), 9007199254740993LL);
}

TEST(Degerler, DatesTravelAsTextAndAcceptDayNumbers)
{
    // 2026-01-05 is day 46027 counted from 1899-12-30.
    EXPECT_EQ(dayNumber(2026, 1, 5), 46027.0);
    EXPECT_EQ(dayNumber(1899, 12, 30), 0.0);
    EXPECT_EQ(dayNumber(1900, 3, 1), 61.0);
    EXPECT_EQ(dateTimeText(46027.75), "2026-01-05 18:00:00.000");
    EXPECT_EQ(dateTimeText(dayNumber(2024, 2, 29, 23, 59, 59, 999)), "2024-02-29 23:59:59.999");
    EXPECT_EQ(dateTimeText(-1.25), "1899-12-29 06:00:00.000");
    EXPECT_EQ(encoded(Kind::Date, Date{46027.5}), "\"2026-01-05 12:00:00.000\"");

    const Param p{"tarih1", Kind::Date};
    EXPECT_EQ(std::get<Date>(decodeValue(p, "\"2026-01-05 12:00:00.000\"")).days, 46027.5);
    EXPECT_EQ(std::get<Date>(decodeValue(p, "\"2026-01-05\"")).days, 46027.0);
    EXPECT_EQ(std::get<Date>(decodeValue(p, "\"2026-01-05T06:00:00\"")).days, 46027.25);
    EXPECT_EQ(std::get<Date>(decodeValue(p, "46027.5")).days, 46027.5);
    for (const char *bad : {"\"2026-02-30\"", "\"2026-13-01\"", "\"2026-01-05 24:00:00\"", "\"05.01.2026\"",
                            "\"2026-01-05 12:00:00.1234\"", "\"\"", "true", "1e300"})
        EXPECT_THROW(decodeValue(p, bad), WireError) << bad;
    // Every millisecond of a day survives text and back.
    for (int ms : {0, 1, 999, 43200000, 86399999}) {
        const double days = dayNumber(2026, 12, 11) + ms / 86400000.0;
        const std::string text = dateTimeText(days);
        EXPECT_EQ(dateTimeText(parseDateTime(text)), text);
    }
}

TEST(Degerler, StreamsAreByteArrays)
{
    const Param p{"s", Kind::Stream};
    EXPECT_EQ(encoded(Kind::Stream, QByteArray("\xff\xd8\x00\x7f", 4)), "[255,216,0,127]");
    EXPECT_EQ(std::get<QByteArray>(decodeValue(p, "[255,216,0,127]")), QByteArray("\xff\xd8\x00\x7f", 4));
    EXPECT_EQ(std::get<QByteArray>(decodeValue(p, "[]")), QByteArray());
    for (const char *bad : {"[256]", "[-1]", "[1.5]", "[\"a\"]", "\"AQID\"", "null"})
        EXPECT_THROW(decodeValue(p, bad), WireError) << bad;
}
