#pragma once
// Values of the remote-call wire: one variant for every kind a method can pass or
// return, and the JSON text helpers shared by the object, table and call codecs.
#include "wire/table.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace orvel::wire {

// A malformed or unexpected value on the wire. The text says what was wrong.
class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Kinds of parameters and results.
enum class Kind : std::uint8_t { None, Text, Int32, Int64, Double, Date, Boolean, Object, Reader, DataPacket, Stream };
const char *kindName(Kind k);

// A date as a day number counted from 1899-12-30, time of day as the fraction.
struct Date {
    double days = 0;
    bool operator==(const Date &) const = default;
};

// An object in its wire form: the JSON text of {"type":...,"id":...,"fields":{...}}.
struct ObjectText {
    std::string json;
    bool operator==(const ObjectText &) const = default;
};

// monostate stands for "no value": an absent object (null) or a method without result.
using Value = std::variant<std::monostate, QString, std::int32_t, std::int64_t, double, Date, bool, ObjectText, Table,
                           QByteArray>;

// Does the value hold the alternative that `kind` travels as? (Objects may be absent.)
bool fitsKind(const Value &v, Kind kind);

// --- JSON text -------------------------------------------------------------
void appendJsonString(std::string &out, std::string_view utf8);
void appendJsonString(std::string &out, const QString &text);
// Shortest text that reads back to the same double; integral values keep a ".0".
// Throws WireError for NaN and infinities, which JSON cannot carry.
void appendJsonDouble(std::string &out, double v);
void appendJsonInt(std::string &out, std::int64_t v);

// --- dates -----------------------------------------------------------------
// "yyyy-mm-dd hh:nn:ss.zzz" of a day number (milliseconds rounded).
std::string dateTimeText(double days);
// Parses "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss" or "yyyy-mm-dd hh:nn:ss.zzz"
// (also with "T" between date and time); throws WireError otherwise.
double parseDateTime(std::string_view text);
// The day number of a calendar date (1899-12-30 is 0).
double dayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);

}  // namespace orvel::wire
