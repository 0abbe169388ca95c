/*
 * Provides the shared helpers for wire values: names and kind tests for the Value variant, and
 * JSON writers for strings, doubles and integers that append to a caller's std::string. It also
 * converts between calendar dates and day numbers counted from 1899-12-30, with the time of day as
 * the fraction. Doubles try a hundredths shortcut before the general shortest form. Date texts in
 * the "yyyy-mm-dd hh:nn:ss.zzz" layout are parsed and produced through a proleptic Gregorian day
 * count.
 */
#include "value.h"

#include <charconv>
#include <cmath>

namespace orvel::wire {

// Returns "?" for a value outside the listed kinds.
const char *kindName(Kind k)
{
    switch (k) {
    case Kind::None: return "none";
    case Kind::Text: return "text";
    case Kind::Int32: return "Int32";
    case Kind::Int64: return "Int64";
    case Kind::Double: return "Double";
    case Kind::Date: return "date";
    case Kind::Boolean: return "Boolean";
    case Kind::Object: return "object";
    case Kind::Reader: return "reader";
    case Kind::DataPacket: return "data packet";
    case Kind::Stream: return "stream";
    }
    return "?";
}

bool fitsKind(const Value &v, Kind kind)
{
    switch (kind) {
    case Kind::None: return std::holds_alternative<std::monostate>(v);
    case Kind::Text: return std::holds_alternative<QString>(v);
    case Kind::Int32: return std::holds_alternative<std::int32_t>(v);
    case Kind::Int64: return std::holds_alternative<std::int64_t>(v);
    case Kind::Double: return std::holds_alternative<double>(v);
    case Kind::Date: return std::holds_alternative<Date>(v);
    case Kind::Boolean: return std::holds_alternative<bool>(v);
    // An Object also accepts the empty monostate, so a null object fits.
    case Kind::Object: return std::holds_alternative<ObjectText>(v) || std::holds_alternative<std::monostate>(v);
    // Readers and data packets share the Table representation.
    case Kind::Reader:
    case Kind::DataPacket: return std::holds_alternative<Table>(v);
    case Kind::Stream: return std::holds_alternative<QByteArray>(v);
    }
    return false;
}

void appendJsonString(std::string &out, std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out.push_back('"');
}

void appendJsonString(std::string &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    appendJsonString(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

namespace {

// Amounts are mostly whole or in hundredths. Such a value is written from its
// count of hundredths: that decimal is the only one of at most two decimals that
// reads back as v, so it is also the shortest text, and below 100000 (or with a
// fraction) the plain form is never longer than the exponent form. Gives exactly
// what the general path gives, without its digit search.
bool appendHundredths(std::string &out, double v)
{
    // The negated test also rejects NaN. The 1e9 bound keeps v * 100 below 1e11, an integer held
    // exactly by both double and int64.
    if (!(std::fabs(v) < 1e9))
        return false;
    // For 12.5, k is 1250 and the text is 12.5; for 3, k is 300 and the text is 3.0. For 0.125, k
    // rounds to 12 and 0.12 differs from v, so the general path takes it.
    const double k = std::nearbyint(v * 100.0);
    if (k / 100.0 != v)
        return false;
    const std::int64_t n = static_cast<std::int64_t>(k);
    const std::uint64_t mag = static_cast<std::uint64_t>(n < 0 ? -n : n);
    const std::uint64_t whole = mag / 100, cents = mag % 100;
    // Whole numbers from 100000 up go to the general path, which may choose the exponent form.
    if (cents == 0 && whole >= 100000)
        return false;
    char buf[24];
    char *p = buf;
    // signbit rather than n < 0, so -0.0 is written as -0.0, as the general path also gives.
    if (std::signbit(v))
        *p++ = '-';
    p = std::to_chars(p, buf + sizeof buf, whole).ptr;
    *p++ = '.';
    *p++ = char('0' + cents / 10);
    // The second cents digit is written only when nonzero: 50 cents gives .5, and 5 cents gives
    // .05.
    if (cents % 10)
        *p++ = char('0' + cents % 10);
    out.append(buf, p);
    return true;
}

}  // namespace

void appendJsonDouble(std::string &out, double v)
{
    if (!std::isfinite(v))
        throw WireError("a number that is not finite cannot travel as JSON");
    if (appendHundredths(out, v))
        return;
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    out.append(text);
    // The shortest text of an integral double may have no point. For example, 123456.0 prints as
    // 123456, while 1e15 prints as 1e+15. The ".0" keeps such a value a real when it is read back.
    if (text.find_first_of(".eE") == std::string_view::npos)
        out += ".0";
}

void appendJsonInt(std::string &out, std::int64_t v)
{
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

namespace {

constexpr std::int64_t msPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March so the leap day falls last. As a check, 1970-01-01 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    // The era rounds down for negative day counts as well.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Day zero of dayNumber, equal to -25569 days from 1970-01-01.
const std::int64_t epoch1899 = daysFromCivil(1899, 12, 30);

bool leap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : n[m - 1];
}

// Reads exactly `width` digits at `pos`.
bool digits(std::string_view s, std::size_t pos, std::size_t width, int &value)
{
    // Fails when the digits would run past the end; no sign or space is accepted.
    if (pos + width > s.size())
        return false;
    value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

double dayNumber(int year, int month, int day, int hour, int minute, int second, int msec)
{
    // For 1970-01-01 12:00 this gives 25569.5.
    const std::int64_t date = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - epoch1899;
    const double time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / msPerDay;
    // Before the epoch the time of day still counts forward from the day's start.
    return date >= 0 ? static_cast<double>(date) + time : static_cast<double>(date) - time;
}

std::string dateTimeText(double days)
{
    // The bounds are the day numbers of 0001-01-01 and 10000-01-01, so years stay within four
    // digits.
    if (!std::isfinite(days) || days < -693593.0 || days >= 2958466.0)
        throw WireError("date value out of range");
    std::int64_t date = static_cast<std::int64_t>(std::trunc(days));
    std::int64_t ms = std::llround(std::fabs(days - static_cast<double>(date)) * msPerDay);
    // Rounding can reach a full day: a fraction just under 1 gives 86400000 ms, which is carried
    // into the next day as midnight.
    if (ms >= msPerDay) {
        ms -= msPerDay;
        date += 1;
    }
    int y, m, d;
    civilFromDays(date + epoch1899, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return buf;
}

double parseDateTime(std::string_view s)
{
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    bool ok = s.size() >= 10 && digits(s, 0, 4, y) && s[4] == '-' && digits(s, 5, 2, mo) && s[7] == '-'
              && digits(s, 8, 2, d);
    if (ok && s.size() > 10) {
        // A time part needs all of hh:nn:ss after a space or a T; anything between 11 and 18
        // characters long fails.
        ok = s.size() >= 19 && (s[10] == ' ' || s[10] == 'T') && digits(s, 11, 2, h) && s[13] == ':'
             && digits(s, 14, 2, mi) && s[16] == ':' && digits(s, 17, 2, sec);
        if (ok && s.size() > 19) {
            // One to three fraction digits are scaled to milliseconds, so ".5" gives 500 and ".05"
            // gives 50.
            const std::size_t frac = s.size() - 20;
            ok = s[19] == '.' && frac >= 1 && frac <= 3 && digits(s, 20, frac, ms);
            for (std::size_t i = frac; ok && i < 3; ++i)
                ms *= 10;
        }
    }
    // The month range is tested before daysInMonth, which indexes its table by month.
    ok = ok && y >= 1 && mo >= 1 && mo <= 12 && d >= 1 && d <= daysInMonth(y, mo) && h < 24 && mi < 60 && sec < 60;
    // The message quotes at most 40 bytes of the input.
    if (!ok)
        throw WireError("not a date: \"" + std::string(s.substr(0, 40)) + "\"");
    return dayNumber(y, mo, d, h, mi, sec, ms);
}

}  // namespace orvel::wire
