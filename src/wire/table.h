#pragma once
// Columnar table: the decoded form of the wire's table value (readers and data
// packets) and the storage of the client's in-memory dataset. Texts live as UTF-8
// in one buffer per column; numbers in plain arrays. No heap object per cell.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::wire {

// DataType codes of the table form.
enum class FieldType : int {
    AnsiString = 1,
    Date = 2,
    Blob = 3,
    Boolean = 4,
    Int16 = 5,
    Int32 = 6,
    Double = 7,
    BCD = 8,
    Time = 10,
    DateTime = 11,
    Int64 = 18,
    TimeStamp = 24,
    Currency = 25,
    WideString = 26,
    Single = 27,
    BinaryBlob = 33
};

// How a column keeps its values. Dates and times keep their wire text
// ("yyyy-mm-dd", "hh:nn:ss", "yyyy-mm-dd hh:nn:ss.zzz"), which sorts correctly.
enum class Storage { Text, Integer, Real, Boolean, Bytes };

Storage storageOf(FieldType t);
bool isKnownFieldType(int code);

struct ColumnInfo {
    std::string name;
    FieldType type = FieldType::WideString;
    int size = 0;       // characters of a string column, 0 when unknown
    int scale = 0;      // BCD only
    int precision = 0;  // BCD only
    bool nullable = true;
};

class Column {
public:
    Column() = default;
    explicit Column(ColumnInfo info);

    const ColumnInfo &info() const { return info_; }
    ColumnInfo &info() { return info_; }
    Storage storage() const { return storage_; }
    std::size_t size() const { return count_; }
    void reserve(std::size_t rows);
    void reserveText(std::size_t bytes);  // Text and Bytes: room for all values

    void appendNull();
    void appendInt(std::int64_t v);
    void appendReal(double v);
    void appendBool(bool v);
    void appendText(std::string_view utf8);  // Text and Bytes storage

    bool isNull(std::size_t row) const { return !nulls_.empty() && nulls_[row]; }
    std::int64_t intAt(std::size_t row) const;  // Integer/Boolean; Real truncated
    double realAt(std::size_t row) const;       // Real; Integer/Boolean widened
    bool boolAt(std::size_t row) const;
    std::string_view textAt(std::size_t row) const;  // Text/Bytes; empty for null

    // Editing one cell (the dataset's edit-and-post). A text edit appends the new
    // value to the buffer, so other rows are not moved.
    void setNull(std::size_t row);
    void setInt(std::size_t row, std::int64_t v);
    void setReal(std::size_t row, double v);
    void setBool(std::size_t row, bool v);
    void setText(std::size_t row, std::string_view utf8);

    void clear();  // drop all rows, keep the column
    std::size_t memoryBytes() const;

private:
    void markNull(std::size_t row, bool null);
    void pushNullFlag(bool null);
    void pushInt(std::int64_t v);
    void storeInt(std::size_t row, std::int64_t v);
    void widen();
    std::uint32_t putText(std::string_view bytes);

    ColumnInfo info_;
    Storage storage_ = Storage::Text;
    std::size_t count_ = 0;
    // Boolean, Int16 and Int32 columns keep 32-bit values until one does not fit.
    bool narrow_ = false;
    std::vector<std::int32_t> narrowInts_;
    std::vector<std::int64_t> ints_;    // Integer and Boolean when not narrow
    std::vector<double> reals_;         // Real
    std::string text_;                  // Text and Bytes: each value's length (LEB128), then its bytes
    std::vector<std::uint32_t> start_;  // Text and Bytes: offset of each value's length
    std::vector<std::uint8_t> nulls_;   // empty until the first null
};

struct Table {
    std::vector<Column> columns;

    std::size_t rowCount() const { return columns.empty() ? 0 : columns.front().size(); }
    std::size_t columnCount() const { return columns.size(); }
    int indexOf(std::string_view name) const;  // exact, -1 when absent
    Column *find(std::string_view name);
    const Column *find(std::string_view name) const;
    // Adds a column; a repeated name gets the suffix "_1" (then "_2", ...).
    Column &addColumn(ColumnInfo info);
    void clearRows();
    std::size_t memoryBytes() const;
};

}  // namespace orvel::wire
