/*
 * Stores table data column by column. Each Column keeps its values in one vector chosen by its
 * storage kind: int32 or int64 for integers and booleans, double for reals, and length-prefixed
 * bytes in text_ with row offsets in start_ for text and blobs. Nulls are tracked in a byte vector
 * that exists only once a null has appeared. Append methods add a row; set methods overwrite an
 * existing row and assume row is below the row count. Table owns the columns and finds them by
 * name.
 */
#include "table.h"

#include <stdexcept>

namespace orvel::wire {

// Int16 and Int32 start as 32-bit storage, and Int64 goes straight to 64-bit. Any type not listed
// here is held as text.
Storage storageOf(FieldType t)
{
    switch (t) {
    case FieldType::Boolean: return Storage::Boolean;
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64: return Storage::Integer;
    case FieldType::Double:
    case FieldType::BCD:
    case FieldType::Currency:
    case FieldType::Single: return Storage::Real;
    case FieldType::Blob:
    case FieldType::BinaryBlob: return Storage::Bytes;
    default: return Storage::Text;
    }
}

// Only the listed codes count as known; any other code is unknown.
bool isKnownFieldType(int code)
{
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 18:
    case 24:
    case 25:
    case 26:
    case 27:
    case 33: return true;
    default: return false;
    }
}

namespace {

// These types start in 32-bit integer storage and are widened only when a value outside int32
// arrives.
bool narrowType(FieldType t)
{
    return t == FieldType::Boolean || t == FieldType::Int16 || t == FieldType::Int32;
}

}  // namespace

Column::Column(ColumnInfo info)
    : info_(std::move(info)), storage_(storageOf(info_.type)), narrow_(narrowType(info_.type))
{
}

void Column::reserve(std::size_t rows)
{
    switch (storage_) {
    case Storage::Integer:
    case Storage::Boolean:
        if (narrow_)
            narrowInts_.reserve(rows);
        else
            ints_.reserve(rows);
        break;
    case Storage::Real: reals_.reserve(rows); break;
    case Storage::Text:
    case Storage::Bytes: start_.reserve(rows); break;
    }
}

void Column::reserveText(std::size_t bytes)
{
    if (storage_ == Storage::Text || storage_ == Storage::Bytes)
        text_.reserve(bytes);
}

void Column::pushNullFlag(bool null)
{
    // No null vector exists until the first null. Then it is backfilled with zeros for the earlier
    // rows: three values and then a null give nulls_ = [0,0,0,1].
    if (null && nulls_.empty())
        nulls_.assign(count_, 0);
    if (!nulls_.empty())
        nulls_.push_back(null ? 1 : 0);
    ++count_;
}

void Column::pushInt(std::int64_t v)
{
    // A value that does not fit int32 moves the whole column to 64-bit storage first. For example,
    // 3000000000 on an Int32 column widens it, and later values go to ints_.
    if (narrow_ && (v < INT32_MIN || v > INT32_MAX))
        widen();
    if (narrow_)
        narrowInts_.push_back(static_cast<std::int32_t>(v));
    else
        ints_.push_back(v);
}

void Column::storeInt(std::size_t row, std::int64_t v)
{
    if (narrow_ && (v < INT32_MIN || v > INT32_MAX))
        widen();
    if (narrow_)
        narrowInts_[row] = static_cast<std::int32_t>(v);
    else
        ints_[row] = v;
}

// Copies every 32-bit value into ints_ and frees narrowInts_; after this the column stays 64-bit
// until clear().
void Column::widen()
{
    ints_.assign(narrowInts_.begin(), narrowInts_.end());
    narrowInts_ = {};
    narrow_ = false;
}

std::uint32_t Column::putText(std::string_view bytes)
{
    // Five bytes is the longest length prefix, so this keeps every offset stored in start_ within
    // 32 bits.
    if (text_.size() + bytes.size() + 5 > UINT32_MAX)
        throw std::length_error("column text exceeds 4 GiB: " + info_.name);
    const auto start = static_cast<std::uint32_t>(text_.size());
    char length[5];
    std::size_t k = 0;
    // The length is written seven bits per byte, low bits first, with the high bit set on every
    // byte but the last. For example, 300 becomes 0xAC 0x02, and lengths below 128 take one byte.
    for (std::size_t n = bytes.size();; n >>= 7) {
        length[k++] = static_cast<char>(n < 0x80 ? n : 0x80 | (n & 0x7f));
        if (n < 0x80)
            break;
    }
    text_.append(length, k).append(bytes);
    return start;
}

void Column::appendNull()
{
    switch (storage_) {
    case Storage::Integer:
    case Storage::Boolean: pushInt(0); break;
    case Storage::Real: reals_.push_back(0.0); break;
    case Storage::Text:
    case Storage::Bytes: start_.push_back(putText({})); break;
    }
    // A null row still holds a zero or empty placeholder, so the value vectors stay aligned with
    // the row count.
    pushNullFlag(true);
}

void Column::appendInt(std::int64_t v)
{
    if (storage_ == Storage::Real) {
        reals_.push_back(static_cast<double>(v));
    } else if (storage_ == Storage::Integer || storage_ == Storage::Boolean) {
        pushInt(v);
    } else {
        // A number in a text column is stored as its decimal text. Returning here matters because
        // appendText has already pushed the null flag; pushing it again would count the row twice.
        appendText(std::to_string(v));
        return;
    }
    pushNullFlag(false);
}

void Column::appendReal(double v)
{
    if (storage_ == Storage::Real)
        reals_.push_back(v);
    else if (storage_ == Storage::Integer || storage_ == Storage::Boolean)
        pushInt(static_cast<std::int64_t>(v));
    else
        throw std::invalid_argument("number for text column " + info_.name);
    pushNullFlag(false);
}

void Column::appendBool(bool v)
{
    appendInt(v ? 1 : 0);
}

void Column::appendText(std::string_view utf8)
{
    if (storage_ != Storage::Text && storage_ != Storage::Bytes)
        throw std::invalid_argument("text for non-text column " + info_.name);
    start_.push_back(putText(utf8));
    pushNullFlag(false);
}

std::int64_t Column::intAt(std::size_t row) const
{
    switch (storage_) {
    case Storage::Integer:
    case Storage::Boolean: return narrow_ ? narrowInts_[row] : ints_[row];
    case Storage::Real: return static_cast<std::int64_t>(reals_[row]);
    default: return 0;
    }
}

double Column::realAt(std::size_t row) const
{
    switch (storage_) {
    case Storage::Real: return reals_[row];
    case Storage::Integer:
    case Storage::Boolean: return static_cast<double>(narrow_ ? narrowInts_[row] : ints_[row]);
    default: return 0.0;
    }
}

bool Column::boolAt(std::size_t row) const
{
    return intAt(row) != 0;
}

std::string_view Column::textAt(std::size_t row) const
{
    if (storage_ != Storage::Text && storage_ != Storage::Bytes)
        return {};
    const char *p = text_.data() + start_[row];
    // Reverses putText: the first byte holds the low seven bits, and each further byte adds seven
    // higher bits until a byte below 0x80 ends the length.
    std::size_t n = static_cast<unsigned char>(*p++);
    if (n >= 0x80) {  // a value of 128 bytes or more
        n &= 0x7f;
        for (int shift = 7;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*p++);
            n |= std::size_t(byte & 0x7f) << shift;
            if (byte < 0x80)
                break;
        }
    }
    return std::string_view(p, n);
}

void Column::markNull(std::size_t row, bool null)
{
    if (null && nulls_.empty())
        nulls_.assign(count_, 0);
    if (!nulls_.empty())
        nulls_[row] = null ? 1 : 0;
}

void Column::setNull(std::size_t row)
{
    switch (storage_) {
    case Storage::Integer:
    case Storage::Boolean: storeInt(row, 0); break;
    case Storage::Real: reals_[row] = 0.0; break;
    // Text rows are repointed to a new empty entry; the bytes the row held before stay in text_
    // until clear().
    default: start_[row] = putText({}); break;
    }
    markNull(row, true);
}

void Column::setInt(std::size_t row, std::int64_t v)
{
    if (storage_ == Storage::Real)
        reals_[row] = static_cast<double>(v);
    else if (storage_ == Storage::Integer || storage_ == Storage::Boolean)
        storeInt(row, v);
    else {
        setText(row, std::to_string(v));
        return;
    }
    markNull(row, false);
}

void Column::setReal(std::size_t row, double v)
{
    if (storage_ == Storage::Real)
        reals_[row] = v;
    else if (storage_ == Storage::Integer || storage_ == Storage::Boolean)
        storeInt(row, static_cast<std::int64_t>(v));
    else
        throw std::invalid_argument("number for text column " + info_.name);
    markNull(row, false);
}

void Column::setBool(std::size_t row, bool v)
{
    setInt(row, v ? 1 : 0);
}

void Column::setText(std::size_t row, std::string_view utf8)
{
    if (storage_ != Storage::Text && storage_ != Storage::Bytes)
        throw std::invalid_argument("text for non-text column " + info_.name);
    start_[row] = putText(utf8);
    markNull(row, false);
}

void Column::clear()
{
    count_ = 0;
    // Restores the type's starting width, so a column widened earlier goes back to 32-bit storage.
    narrow_ = narrowType(info_.type);
    narrowInts_.clear();
    ints_.clear();
    reals_.clear();
    text_.clear();
    start_.clear();
    nulls_.clear();
}

std::size_t Column::memoryBytes() const
{
    // Counts reserved capacity rather than the bytes in use, at 4 bytes per int32 or offset and 8
    // per int64 or double.
    return narrowInts_.capacity() * 4 + ints_.capacity() * 8 + reals_.capacity() * 8 + text_.capacity()
           + start_.capacity() * 4 + nulls_.capacity();
}

int Table::indexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].info().name == name)
            return static_cast<int>(i);
    return -1;
}

Column *Table::find(std::string_view name)
{
    int i = indexOf(name);
    return i < 0 ? nullptr : &columns[i];
}

const Column *Table::find(std::string_view name) const
{
    int i = indexOf(name);
    return i < 0 ? nullptr : &columns[i];
}

Column &Table::addColumn(ColumnInfo info)
{
    // A duplicate name gets the first free numeric suffix: adding "Id" twice gives "Id" and then
    // "Id_1", and a third time "Id_2".
    if (indexOf(info.name) >= 0) {
        std::string base = info.name;
        for (int n = 1;; ++n) {
            std::string candidate = base + "_" + std::to_string(n);
            if (indexOf(candidate) < 0) {
                info.name = candidate;
                break;
            }
        }
    }
    columns.emplace_back(std::move(info));
    return columns.back();
}

void Table::clearRows()
{
    for (auto &c : columns)
        c.clear();
}

std::size_t Table::memoryBytes() const
{
    std::size_t n = 0;
    for (const auto &c : columns)
        n += c.memoryBytes();
    return n;
}

}  // namespace orvel::wire
