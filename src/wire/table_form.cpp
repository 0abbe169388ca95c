/*
 * Converts between a Table and its JSON table form in both directions. Writing emits the column
 * descriptions under "table", then one array per column keyed by its name, filled cell by cell
 * through appendCell. Reading uses simdjson On-Demand in two steps. readTable first finds the
 * "table" member wherever it stands and builds the columns. It then rewinds and walks the other
 * members, decoding each matching array with readCell straight into its column. Every failure
 * surfaces as a WireError, with simdjson codes translated by check.
 */
#include "table_form.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace orvel::wire {

namespace sj = simdjson;
namespace od = simdjson::ondemand;

// A well-formed value of the wrong shape (wrong type, missing member, number out of range) reads
// "what (message)". Every other code is reported as invalid JSON. SUCCESS simply returns, so any
// simdjson get can be wrapped in a call.
void check(sj::error_code error, const char *what)
{
    switch (error) {
    case sj::SUCCESS: return;
    case sj::INCORRECT_TYPE:
    case sj::NO_SUCH_FIELD:
    case sj::NUMBER_OUT_OF_RANGE: throw WireError(std::string(what) + " (" + sj::error_message(error) + ")");
    default: throw WireError(std::string(what) + ": not valid JSON (" + sj::error_message(error) + ")");
    }
}

namespace {

// Gives the whole pages strictly between the first and the last byte of `span`
// back to the system; they read as zeros afterwards.
void releasePages([[maybe_unused]] std::string_view span)
{
#if __has_include(<sys/mman.h>)
    // The mask arithmetic below relies on the page size being a power of two.
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(span.data()) + 1;
    const auto last = reinterpret_cast<std::uintptr_t>(span.data()) + span.size() - 1;
    // begin rounds the second byte up to a page boundary and end rounds the last byte down, so the
    // pages holding the first and last bytes are kept. With 4096-byte pages and a span of 0x3000
    // bytes at 0x1000, begin is 0x2000, end is 0x3000, and one page is released.
    const std::uintptr_t begin = (first + page - 1) & ~(page - 1), end = last & ~(page - 1);
    // Spans of two bytes or fewer, or with no whole page between their ends, release nothing.
    if (span.size() > 2 && end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
#endif
}

// Far beyond any real answer; bounds the work of matching names to columns.
constexpr std::size_t maxColumns = 4096;

void appendCell(std::string &out, const Column &c, std::size_t row)
{
    // A null is written as null whatever the storage, so the text, number and byte branches never
    // see a null row.
    if (c.isNull(row)) {
        out += "null";
        return;
    }
    switch (c.storage()) {
    case Storage::Text: appendJsonString(out, c.textAt(row)); break;
    case Storage::Integer: appendJsonInt(out, c.intAt(row)); break;
    case Storage::Boolean: out += c.boolAt(row) ? "true" : "false"; break;
    // appendJsonDouble throws on infinities and NaN, so such a cell goes out as null and reads
    // back as a null.
    case Storage::Real: {
        const double v = c.realAt(row);
        if (std::isfinite(v))
            appendJsonDouble(out, v);
        else
            out += "null";
        break;
    }
    // Bytes travel as a JSON array of numbers 0 to 255, the form readBytes accepts; an empty value
    // gives [].
    case Storage::Bytes: {
        out += '[';
        const std::string_view bytes = c.textAt(row);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i)
                out += ',';
            appendJsonInt(out, static_cast<unsigned char>(bytes[i]));
        }
        out += ']';
        break;
    }
    }
}

// Writes the thirteen entries in the header's layout, filling the entries that ColumnInfo has no
// field for with 0 or false. readColumnInfo reads back positions 0, 1, 4, 5, 6 and 8.
void appendColumnInfo(std::string &out, const ColumnInfo &info, std::size_t ordinal)
{
    out += '[';
    appendJsonString(out, info.name);
    out += ',';
    appendJsonInt(out, static_cast<int>(info.type));
    out += ',';
    appendJsonInt(out, static_cast<std::int64_t>(ordinal));
    out += ",0,";
    appendJsonInt(out, info.scale);
    out += ',';
    appendJsonInt(out, info.size);
    out += ',';
    appendJsonInt(out, info.precision);
    out += ",0,";
    out += info.nullable ? "true" : "false";
    out += ",false,0,false,false]";
}

// The row in the message counts from 1.
[[noreturn]] void cellError(const Column &c, std::size_t row, const char *expected)
{
    throw WireError("column " + c.info().name + ", row " + std::to_string(row + 1) + ": expected " + expected);
}

// An integer cell; an integral number written with a fraction is accepted too.
std::int64_t readInteger(od::value &v, const Column &c, std::size_t row)
{
    std::int64_t i;
    if (v.get_int64().get(i) == sj::SUCCESS)
        return i;
    double d;
    // A value such as 3.0 is taken as 3, while 3.5 or a text fails. The 9.2e18 bound keeps the
    // cast inside the int64 range, whose limit is about 9.22e18.
    if (v.get_double().get(d) == sj::SUCCESS && d == std::floor(d) && std::fabs(d) < 9.2e18)
        return static_cast<std::int64_t>(d);
    cellError(c, row, "an integer");
}

void readCell(od::value v, Column &c, std::size_t row, std::string &scratch)
{
    sj::ondemand::json_type type{};
    check(v.type().get(type), "table value");
    // A null is accepted in every column, whatever its type.
    if (type == od::json_type::null) {
        c.appendNull();
        return;
    }
    switch (c.storage()) {
    case Storage::Text: {
        if (type != od::json_type::string)
            cellError(c, row, "a text");
        // A text without escapes is copied straight from the body into the column.
        const std::string_view raw = v.raw_json_token();
        // The raw token includes the opening quote and may carry trailing whitespace, so the
        // closing quote is the last one found. For the token "abc" followed by a space, close is 4
        // and inner is abc.
        const std::size_t close = raw.find_last_of('"');
        if (close > 0 && close != std::string_view::npos) {
            const std::string_view inner = raw.substr(1, close - 1);
            // Without a backslash, the bytes between the quotes already are the value. With one,
            // get_string unescapes them below.
            if (inner.find('\\') == std::string_view::npos) {
                c.appendText(inner);
                break;
            }
        }
        std::string_view s;
        if (v.get_string().get(s) != sj::SUCCESS)
            cellError(c, row, "a text with valid escapes");
        c.appendText(s);
        break;
    }
    case Storage::Integer: c.appendInt(readInteger(v, c, row)); break;
    case Storage::Real: {
        double d;
        if (v.get_double().get(d) != sj::SUCCESS)
            cellError(c, row, "a number");
        c.appendReal(d);
        break;
    }
    // A Boolean cell may be true, false or an integer, and any nonzero integer means true. For
    // example, 2.0 passes readInteger and gives true.
    case Storage::Boolean: {
        bool b;
        if (v.get_bool().get(b) == sj::SUCCESS)
            c.appendBool(b);
        else
            c.appendBool(readInteger(v, c, row) != 0);
        break;
    }
    case Storage::Bytes:
        // scratch is shared by all cells of the read so its allocation is reused. It is cleared
        // first because readBytes appends.
        scratch.clear();
        if (type != od::json_type::array)
            cellError(c, row, "an array of bytes");
        readBytes(v, scratch, "blob value");
        c.appendText(scratch);
        break;
    }
}

// Entries are positional, and positions this switch does not name are skipped. nullable keeps its
// default true when position 8 is absent.
ColumnInfo readColumnInfo(od::value entry)
{
    od::array items;
    check(entry.get_array().get(items), "column description is not an array");
    ColumnInfo info;
    std::size_t index = 0;
    bool named = false, typed = false;
    for (auto item : items) {
        od::value v;
        check(item.get(v), "column description");
        std::int64_t number = 0;
        const std::size_t position = index++;
        switch (position) {
        case 0: {
            std::string_view name;
            check(v.get_string().get(name), "column name is not a text");
            info.name = std::string(name);
            named = true;
            break;
        }
        case 1:
            check(v.get_int64().get(number), "column data type is not an integer");
            // The range test comes before the cast, so a huge code cannot wrap into a known one
            // when narrowed to int.
            if (number < 0 || number > 1000 || !isKnownFieldType(static_cast<int>(number)))
                throw WireError("column " + info.name + " has the unknown data type " + std::to_string(number));
            info.type = static_cast<FieldType>(number);
            typed = true;
            break;
        case 4:
        case 5:
        case 6:
            check(v.get_int64().get(number), "column scale, size or precision is not an integer");
            // Negative values and those beyond int are rejected, so the narrowing cast below is
            // exact.
            if (number < 0 || number > std::numeric_limits<int>::max())
                throw WireError("column " + info.name + " has a size out of range");
            (position == 4 ? info.scale : position == 5 ? info.size : info.precision) = static_cast<int>(number);
            break;
        case 8: check(v.get_bool().get(info.nullable), "column nullable flag is not a Boolean"); break;
        default: break;
        }
    }
    if (!named || !typed)
        throw WireError("column description needs at least a name and a data type");
    return info;
}

}  // namespace

// Appends without clearing, so a caller that wants a single value must empty bytes first.
void readBytes(od::value v, std::string &bytes, const char *what)
{
    od::array items;
    check(v.get_array().get(items), what);
    for (auto item : items) {
        std::int64_t b;
        if (item.get_int64().get(b) != sj::SUCCESS || b < 0 || b > 255)
            throw WireError(std::string(what) + ": byte values must be integers 0 to 255");
        bytes.push_back(static_cast<char>(b));
    }
}

// Column names become member keys, which readTable matches back with indexOf. On a row-count
// mismatch the WireError leaves out holding the partial text.
void appendTableJson(std::string &out, const Table &table)
{
    out += "{\"table\":[";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i)
            out += ',';
        appendColumnInfo(out, table.columns[i].info(), i);
    }
    out += ']';
    const std::size_t rows = table.rowCount();
    for (const Column &c : table.columns) {
        if (c.size() != rows)
            throw WireError("column " + c.info().name + " has a different number of rows");
        out += ',';
        appendJsonString(out, c.info().name);
        out += ":[";
        for (std::size_t r = 0; r < rows; ++r) {
            if (r)
                out += ',';
            appendCell(out, c, r);
        }
        out += ']';
    }
    out += '}';
}

std::string tableToJson(const Table &table)
{
    std::string out;
    appendTableJson(out, table);
    return out;
}

// "table" may stand anywhere in the object, so it is found by unordered lookup before any values
// are read. The object is then rewound and its members are walked in document order.
Table readTable(od::value value, AfterRead after)
{
    od::object obj;
    check(value.get_object().get(obj), "table value is not a JSON object");
    Table table;
    {
        od::value meta;
        check(obj.find_field_unordered("table").get(meta), "table value has no \"table\" member");
        od::array entries;
        check(meta.get_array().get(entries), "\"table\" member is not an array");
        for (auto entry : entries) {
            od::value e;
            check(entry.get(e), "column description");
            // The limit is checked before adding, so at most maxColumns columns are built and each
            // member's name lookup stays bounded.
            if (table.columns.size() == maxColumns)
                throw WireError("table has more than " + std::to_string(maxColumns) + " columns");
            table.addColumn(readColumnInfo(e));
        }
    }
    bool rewound;
    check(obj.reset().get(rewound), "table value");

    std::vector<bool> seen(table.columns.size(), false);
    std::size_t rows = 0;
    bool first = true;
    std::string scratch;
    // The header member and members whose name matches no column are both passed over.
    for (auto field : obj) {
        std::string_view key;
        check(field.unescaped_key().get(key), "table member name");
        if (key == "table")
            continue;
        const int index = table.indexOf(key);
        if (index < 0)
            continue;  // a member that is not a column: ignored
        if (seen[index])
            throw WireError("column " + std::string(key) + " appears twice");
        seen[index] = true;
        Column &c = table.columns[index];
        od::array values;
        check(field.value().get_array().get(values), "column values are not an array");
        // One look at the column's JSON sizes its storage: rows as counted in the
        // first column (never more than the JSON can hold: a value and a comma
        // take two bytes), texts never longer than their JSON. No regrowth.
        std::string_view raw;
        bool rewoundValues;
        check(values.raw_json().get(raw), "column values");
        check(values.reset().get(rewoundValues), "column values");
        // The row count comes from whichever column member appears first in the document, not the
        // first in the header; every later member must match it.
        if (first)
            check(values.count_elements().get(rows), "column values");
        // For "[1,2,3]" raw is 7 bytes, so at most 4 rows and 7 bytes of text are reserved.
        c.reserve(std::min(rows, raw.size() / 2 + 1));
        c.reserveText(raw.size());
        std::size_t row = 0;
        for (auto item : values) {
            od::value v;
            check(item.get(v), "column values");
            readCell(v, c, row++, scratch);
        }
        // A large answer does not stay whole beside its decoded table.
        if (after == AfterRead::Release)
            releasePages(raw);
        // The first column set rows itself, so only later columns are compared.
        if (first) {
            first = false;
        } else if (row != rows) {
            throw WireError("column " + c.info().name + " has " + std::to_string(row) + " values, expected "
                            + std::to_string(rows));
        }
    }
    // A column named in the header but given no values member fails the whole read, so every
    // returned column holds rows values.
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            throw WireError("column " + table.columns[i].info().name + " has no values");
    return table;
}

Table tableFromJson(std::string_view json)
{
    // simdjson reads from a padded buffer, hence the copy. The default Keep applies, since the
    // copy is freed on return anyway.
    sj::padded_string padded(json);
    od::parser parser;
    od::document doc;
    check(parser.iterate(padded).get(doc), "table is not valid JSON");
    od::value root;
    check(doc.get_value().get(root), "table is not valid JSON");
    Table t = readTable(root);
    // Text after the root value is rejected rather than ignored.
    if (!atEnd(doc))
        throw WireError("unexpected text after the table");
    return t;
}

}  // namespace orvel::wire
