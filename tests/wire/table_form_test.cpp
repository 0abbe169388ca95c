// Table form: metadata, values by column, nulls, dates, blobs, names, errors.
#include "wire/table_form.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace orvel::wire;

namespace {

const char *ornek = R"({"table":[["CARINO",6,0,0,0,4,10,0,true,false,0,false,false],)"
                    R"(["TARIH",2,1,0,0,4,0,0,true,false,0,false,false],)"
                    R"(["BORC",7,2,0,0,8,15,0,true,false,0,false,false]],)"
                    R"("CARINO":[12,12],"TARIH":["2026-01-05","2026-01-09"],"BORC":[100.0,0.0]})";

Table herTurdenTablo()
{
    Table t;
    t.columns.reserve(20);  // the references below must stay valid
    auto add = [&](const char *name, FieldType type, int size = 0) -> Column & {
        ColumnInfo info;
        info.name = name;
        info.type = type;
        info.size = size;
        return t.addColumn(info);
    };
    Column &ad = add("STOKADI", FieldType::WideString, 60);
    Column &ansi = add("KOD", FieldType::AnsiString, 20);
    Column &tarih = add("TARIH", FieldType::Date);
    Column &saat = add("SAAT", FieldType::Time);
    Column &zaman = add("KAYITZAMANI", FieldType::DateTime);
    Column &damga = add("DAMGA", FieldType::TimeStamp);
    Column &i16 = add("DURUM", FieldType::Int16);
    Column &i32 = add("IDNO", FieldType::Int32);
    Column &i32b = add("IDNO", FieldType::Int32);  // becomes IDNO_1
    Column &i64 = add("BUYUK", FieldType::Int64);
    Column &dbl = add("FIYAT", FieldType::Double);
    Column &bcd = add("TUTAR", FieldType::BCD);
    Column &cur = add("KUR", FieldType::Currency);
    Column &sgl = add("ORAN", FieldType::Single);
    Column &bit = add("SECIM", FieldType::Boolean);
    Column &blob = add("RESIM", FieldType::Blob);
    Column &bin = add("EK", FieldType::BinaryBlob);

    ad.appendText(QString::fromUtf8("Fren \"balata\" ön\n").toStdString());
    ad.appendNull();
    ansi.appendText("A-1");
    ansi.appendText("");
    tarih.appendText("2026-01-05");
    tarih.appendNull();
    saat.appendText("13:45:00");
    saat.appendNull();
    zaman.appendText("2026-01-05 13:45:00.123");
    zaman.appendNull();
    damga.appendNull();
    damga.appendText("2026-12-31 23:59:59.999");
    i16.appendInt(-3);
    i16.appendNull();
    i32.appendInt(2147483647);
    i32.appendInt(-2147483647 - 1);
    i32b.appendInt(7);
    i32b.appendNull();
    i64.appendInt(9007199254740993LL);
    i64.appendInt(-1);
    dbl.appendReal(0.1 + 0.2);
    dbl.appendNull();
    bcd.appendReal(1234.5);
    bcd.appendReal(-0.01);
    cur.appendNull();
    cur.appendReal(99.99);
    sgl.appendReal(0.5);
    sgl.appendReal(18.0);
    bit.appendBool(true);
    bit.appendNull();
    blob.appendText(std::string("\xff\xd8\x00\x01", 4));
    blob.appendNull();
    bin.appendText("");
    bin.appendText("z");
    return t;
}

void expectSameTable(const Table &a, const Table &b)
{
    ASSERT_EQ(a.columnCount(), b.columnCount());
    ASSERT_EQ(a.rowCount(), b.rowCount());
    for (std::size_t c = 0; c < a.columnCount(); ++c) {
        const Column &x = a.columns[c], &y = b.columns[c];
        EXPECT_EQ(x.info().name, y.info().name);
        EXPECT_EQ(x.info().type, y.info().type);
        EXPECT_EQ(x.info().size, y.info().size);
        for (std::size_t r = 0; r < a.rowCount(); ++r) {
            EXPECT_EQ(x.isNull(r), y.isNull(r)) << x.info().name << " " << r;
            EXPECT_EQ(x.textAt(r), y.textAt(r)) << x.info().name << " " << r;
            EXPECT_EQ(x.realAt(r), y.realAt(r)) << x.info().name << " " << r;
            EXPECT_EQ(x.intAt(r), y.intAt(r)) << x.info().name << " " << r;
        }
    }
}

}  // namespace

TEST(Tablo, ExampleDecodesAndEncodesExactly)
{
    const Table t = tableFromJson(ornek);
    ASSERT_EQ(t.columnCount(), 3u);
    ASSERT_EQ(t.rowCount(), 2u);
    EXPECT_EQ(t.columns[0].info().type, FieldType::Int32);
    EXPECT_EQ(t.columns[0].info().size, 4);
    EXPECT_EQ(t.columns[0].intAt(1), 12);
    EXPECT_EQ(t.columns[1].textAt(1), "2026-01-09");
    EXPECT_EQ(t.columns[2].info().size, 8);
    EXPECT_EQ(t.columns[2].info().precision, 15);
    EXPECT_EQ(t.columns[2].realAt(0), 100.0);
    EXPECT_EQ(tableToJson(t), ornek);
}

TEST(Tablo, EveryTypeWithNullsRoundTrips)
{
    const Table t = herTurdenTablo();
    EXPECT_EQ(t.columns[8].info().name, "IDNO_1");
    const std::string json = tableToJson(t);
    EXPECT_NE(json.find(R"("IDNO_1":[7,null])"), std::string::npos);
    EXPECT_NE(json.find(R"("RESIM":[[255,216,0,1],null])"), std::string::npos);
    EXPECT_NE(json.find(R"("FIYAT":[0.30000000000000004,null])"), std::string::npos);
    EXPECT_NE(json.find(R"(["DAMGA",24,5,0,0,0,0,0,true,false,0,false,false])"), std::string::npos);
    EXPECT_NE(json.find(R"("SECIM":[true,null])"), std::string::npos);
    const Table back = tableFromJson(json);
    expectSameTable(t, back);
    EXPECT_EQ(tableToJson(back), json);
}

TEST(Tablo, EmptyForms)
{
    const Table bos = tableFromJson(R"({"table":[]})");
    EXPECT_EQ(bos.columnCount(), 0u);
    EXPECT_EQ(bos.rowCount(), 0u);
    EXPECT_EQ(tableToJson(bos), R"({"table":[]})");

    // Our own empty result: the columns with empty value arrays.
    Table kolonlu = herTurdenTablo();
    kolonlu.clearRows();
    const Table back = tableFromJson(tableToJson(kolonlu));
    EXPECT_EQ(back.columnCount(), kolonlu.columnCount());
    EXPECT_EQ(back.rowCount(), 0u);
}

TEST(Tablo, MembersMayComeInAnyOrderAndUnknownOnesAreSkipped)
{
    const Table t = tableFromJson(
        R"({"B":["x","y"],"extra":{"a":[1]},"table":[["A",6,0,0,0,4,0,0,true,false,0,false,false],["B",26,1,0,0,0,0,0,true,false,0,false,false]],"A":[1,2]})");
    ASSERT_EQ(t.rowCount(), 2u);
    EXPECT_EQ(t.columns[0].intAt(1), 2);
    EXPECT_EQ(t.columns[1].textAt(0), "x");
}

TEST(Tablo, RepeatedColumnNamesGetTheSuffix)
{
    const Table t = tableFromJson(
        R"({"table":[["IDNO",6,0,0,0,4,0,0,true,false,0,false,false],["IDNO",6,1,0,0,4,0,0,true,false,0,false,false]],"IDNO":[1],"IDNO_1":[2]})");
    ASSERT_EQ(t.columnCount(), 2u);
    EXPECT_EQ(t.columns[1].info().name, "IDNO_1");
    EXPECT_EQ(t.columns[1].intAt(0), 2);
}

TEST(Tablo, MalformedTablesAreClearErrors)
{
    struct Case {
        const char *json;
        const char *mentions;
    };
    const Case cases[] = {
        {R"({"table":[["A",6,0,0,0,4,0,0,true,false,0,false,false]],"A":[1,"x"]})", "column A, row 2"},
        {R"({"table":[["A",6,0,0,0,4,0,0,true,false,0,false,false],["B",6,1,0,0,4,0,0,true,false,0,false,false]],"A":[1,2],"B":[1]})",
         "B has 1 values"},
        {R"({"table":[["A",6,0,0,0,4,0,0,true,false,0,false,false]]})", "A has no values"},
        {R"({"table":[["A",99,0,0,0,4,0,0,true,false,0,false,false]],"A":[]})", "unknown data type 99"},
        {R"({"table":[["A"]],"A":[]})", "name and a data type"},
        {R"({"table":[[6,"A"]],"A":[]})", "column name"},
        {R"({"table":{}})", "not an array"},
        {R"({"tablo":[]})", "no \"table\""},
        {R"({"table":[["A",7,0,0,0,8,0,0,true,false,0,false,false]],"A":["1.5"]})", "expected a number"},
        {R"({"table":[["A",26,0,0,0,8,0,0,true,false,0,false,false]],"A":[1]})", "expected a text"},
        {R"({"table":[["A",3,0,0,0,0,0,0,true,false,0,false,false]],"A":[[300]]})", "0 to 255"},
        {R"({"table":[["A",6,0,0,0,4,0,0,true,false,0,false,false]],"A":[1],"A":[2]})", "twice"},
        {R"({"table":[["A",6,0,0,0,4,0,0,true,false,0,false,false]],"A":[1,2)", ""},
        {R"([1,2])", "not a JSON object"},
        {"<html>", ""},
        {R"({"table":[]} trailing)", ""},
    };
    for (const Case &c : cases) {
        try {
            tableFromJson(c.json);
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const WireError &e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(Tablo, TextsWithBlanksEscapesAndUnicodeAreExact)
{
    const Table t = tableFromJson(
        "{ \"table\" : [ [ \"A\" , 26 , 0 , 0 , 0 , 0 , 0 , 0 , true , false , 0 , false , false ] ] ,\n"
        "  \"A\" : [ \"düz\" , \"t\\u0131rnak \\\"x\\\"\" ,\t\"\" , \"son\\\\\" , \"\\ud83d\\ude00\" ] }");
    ASSERT_EQ(t.rowCount(), 5u);
    const Column &a = t.columns[0];
    EXPECT_EQ(a.textAt(0), "düz");
    EXPECT_EQ(a.textAt(1), "tırnak \"x\"");
    EXPECT_EQ(a.textAt(2), "");
    EXPECT_EQ(a.textAt(3), "son\\");
    EXPECT_EQ(a.textAt(4), "\xF0\x9F\x98\x80");
}

TEST(Tablo, TextsOfEveryLengthSurviveEditsOfTheirNeighbours)
{
    // Lengths on both sides of each step of the stored length's width.
    const std::size_t lengths[] = {0, 1, 127, 128, 16383, 16384, 300000};
    Column c(ColumnInfo{"A", FieldType::WideString});
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        expected.emplace_back(lengths[i], static_cast<char>('a' + i));
        c.appendText(expected.back());
    }
    c.appendNull();
    expected.emplace_back();
    const std::size_t rows = expected.size();

    const struct {
        std::size_t row;
        std::size_t length;  // SIZE_MAX: set to null
    } edits[] = {{0, 200}, {3, 0}, {6, 5}, {rows - 1, 130}, {2, SIZE_MAX}, {2, 128}};
    for (const auto &e : edits) {
        if (e.length == SIZE_MAX) {
            c.setNull(e.row);
            expected[e.row].clear();
        } else {
            expected[e.row] = std::string(e.length, 'z');
            c.setText(e.row, expected[e.row]);
        }
        for (std::size_t r = 0; r < rows; ++r)
            ASSERT_EQ(c.textAt(r), expected[r]) << "row " << r << " after editing row " << e.row;
        EXPECT_EQ(c.isNull(e.row), e.length == SIZE_MAX);
    }
    EXPECT_EQ(c.size(), rows);
}

TEST(Tablo, NarrowIntegerColumnsHoldEveryValue)
{
    const std::int64_t big = std::int64_t(1) << 40;
    const struct {
        FieldType type;
        std::vector<std::int64_t> appended;
        std::size_t editedRow;
        std::int64_t edit;
    } cases[] = {
        {FieldType::Int32, {INT32_MIN, -1, INT32_MAX}, 1, 7},
        {FieldType::Int32, {1, big, -big}, 0, 2},  // a value wider than its type, appended
        {FieldType::Int16, {1, 2, 3}, 2, -big},    // ... and written by an edit
        {FieldType::Boolean, {0, 1, 0}, 0, 1},
        {FieldType::Int64, {big, INT64_MIN, INT64_MAX}, 1, 0},
    };
    for (const auto &k : cases) {
        Column c(ColumnInfo{"N", k.type});
        std::vector<std::int64_t> expected = k.appended;
        for (std::int64_t v : k.appended)
            c.appendInt(v);
        c.appendNull();
        expected.push_back(0);
        c.setInt(k.editedRow, k.edit);
        expected[k.editedRow] = k.edit;
        for (std::size_t r = 0; r < expected.size(); ++r) {
            EXPECT_EQ(c.intAt(r), expected[r]) << "type " << int(k.type) << ", row " << r;
            EXPECT_EQ(c.realAt(r), double(expected[r])) << "type " << int(k.type) << ", row " << r;
        }
        EXPECT_TRUE(c.isNull(expected.size() - 1));
        EXPECT_FALSE(c.isNull(k.editedRow));
    }
}
