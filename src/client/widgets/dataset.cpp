/*
 * Implements the dataset over a columnar wire::Table, together with the number formatting its
 * display text uses. Field forwards every read and write to the dataset at the current record, and
 * Dataset reads each cell by its column's storage kind, turning it into a number, plain text,
 * display text or a variant only when asked. load and empty reset the current record to the first
 * row and announce the change through notifyReloaded. That call holds the reloaded signal back
 * while controls are disabled, and enableControls sends it once the last disable is undone.
 * formatNumber and spreadsheetFormat read the same pattern through parsePattern.
 */
#include "dataset.h"

#include "rules/rounding.h"

#include <QDate>
#include <QDateTime>
#include <charconv>
#include <cmath>
#include <stdexcept>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace orvel {

namespace {

// The parsed pattern: maxDec counts both the '0's and the '#'s after the point, minDec only the
// '0's.
struct NumberPattern {
    bool grouping = false;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
};

// "#,###,##0.00" gives grouping on, minInt 1, minDec 2 and maxDec 2; "0.0##" gives no grouping,
// minInt 1, minDec 1 and maxDec 3. A ',' after the point does not turn grouping on.
NumberPattern parsePattern(QStringView pattern)
{
    NumberPattern p;
    const qsizetype point = pattern.indexOf(u'.');
    const QStringView whole = point < 0 ? pattern : pattern.left(point);
    const QStringView fraction = point < 0 ? QStringView() : pattern.mid(point + 1);
    p.grouping = whole.contains(u',');
    p.minInt = static_cast<int>(whole.count(u'0'));
    p.minDec = static_cast<int>(fraction.count(u'0'));
    p.maxDec = p.minDec + static_cast<int>(fraction.count(u'#'));
    return p;
}

QString localDigits(std::string_view digits, const QLocale &locale)
{
    // Each ASCII digit is moved by its offset from '0' onto the locale's own zero digit. A zero
    // digit longer than one UTF-16 unit falls back to ASCII. Only '0' to '9' are expected in
    // digits.
    const QString zero = locale.zeroDigit();
    const char16_t base = zero.size() == 1 ? zero[0].unicode() : u'0';
    QString out;
    out.reserve(static_cast<qsizetype>(digits.size()));
    for (char c : digits)
        out += QChar(static_cast<char16_t>(base + (c - '0')));
    return out;
}

QString plainNumber(double v, const QLocale &locale)
{
    // Up to 15 significant digits with the locale's decimal point and no grouping, so under a
    // Turkish locale 1234.5 reads "1234,5".
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(v, 'g', 15);
}

QString dateDisplay(QStringView text, wire::FieldType type, const QLocale &locale)
{
    if (type == wire::FieldType::Date) {
        // Only the first 10 characters are read, as an ISO date, and they are shown as dd.MM.yyyy.
        // Text that does not parse comes back unchanged.
        const QDate d = QDate::fromString(text.left(10).toString(), Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : text.toString();
    }
    if (type == wire::FieldType::DateTime || type == wire::FieldType::TimeStamp) {
        // A date-time needs the full 19-character "yyyy-MM-dd HH:mm:ss" text; anything shorter
        // falls back to the date-only reading of its first 10 characters.
        const QDateTime dt = QDateTime::fromString(text.left(19).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            return dateDisplay(text, wire::FieldType::Date, locale);
        // A time of exactly midnight is taken as a bare date and shown without its clock part.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    return text.toString();
}

}  // namespace

QString formatNumber(double value, QStringView pattern, const QLocale &locale)
{
    // NaN and the infinities have no digits for the pattern to shape, so the locale writes them.
    if (!std::isfinite(value))
        return locale.toString(value);
    const NumberPattern p = parsePattern(pattern);
    int intDigits = 0;
    // The magnitude's digits, rounded to at most maxDec decimals, come back as one string whose
    // first intDigits characters form the integer part. The sign is added separately further down.
    const std::string digits = rules::OndalikRakamlar(std::fabs(value), p.maxDec, intDigits);
    std::string_view whole(digits.data(), static_cast<size_t>(intDigits));
    std::string_view fraction(digits.data() + intDigits, digits.size() - intDigits);
    // Leading zeros are dropped so that minInt alone decides how many integer zeros show; 0.5
    // under minInt 1 gets its single '0' back just below.
    while (!whole.empty() && whole.front() == '0')
        whole.remove_prefix(1);
    // Trailing zeros beyond the fixed decimals go: with minDec 1, a fraction of "500" trims to "5"
    // and one of "000" trims to "0".
    while (static_cast<int>(fraction.size()) > p.minDec && fraction.back() == '0')
        fraction.remove_suffix(1);
    std::string intText(whole);
    if (static_cast<int>(intText.size()) < p.minInt)
        intText.insert(0, static_cast<size_t>(p.minInt) - intText.size(), '0');

    QString out;
    // A value that rounds to all zeros, such as -0.001 with two decimals, gets no minus sign.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero)
        out += locale.negativeSign();
    const QString intLocal = localDigits(intText, locale);
    if (p.grouping) {
        const QString sep = locale.groupSeparator();
        // A separator goes before each digit whose count of remaining digits is a multiple of
        // three, so "1234567" becomes 1,234,567 in the locale's separator.
        for (qsizetype i = 0; i < intLocal.size(); ++i) {
            if (i > 0 && (intLocal.size() - i) % 3 == 0)
                out += sep;
            out += intLocal[i];
        }
    } else {
        out += intLocal;
    }
    // With no fraction digits left, no decimal point is written either.
    if (!fraction.empty()) {
        out += locale.decimalPoint();
        out += localDigits(fraction, locale);
    }
    return out;
}

QString spreadsheetFormat(QStringView pattern)
{
    // Rebuilds the pattern in a fixed spreadsheet shape. With grouping, the integer part is padded
    // with '#' to four characters and a ',' is put before its last three, so minInt 1 gives
    // "#,##0". Without grouping and without integer zeros, the integer part is "#". Fixed '0'
    // decimals are followed by the optional '#' ones.
    const NumberPattern p = parsePattern(pattern);
    QString whole = QString(p.minInt, u'0');
    if (p.grouping) {
        whole = QString(std::max(0, 4 - p.minInt), u'#') + whole;
        whole.insert(whole.size() - 3, u',');
    } else if (whole.isEmpty()) {
        whole = QStringLiteral("#");
    }
    if (p.maxDec == 0)
        return whole;
    return whole + u'.' + QString(p.minDec, u'0') + QString(p.maxDec - p.minDec, u'#');
}

// ---- Field ----

QString Field::name() const
{
    return dataset_->fieldName(index_);
}
wire::FieldType Field::type() const
{
    return dataset_->fieldType(index_);
}
bool Field::isNull() const
{
    // Without a current record, every read gives an empty value (null, 0, 0.0 or an empty string)
    // and no row is touched.
    return dataset_->recNo() < 0 || dataset_->isNull(dataset_->recNo(), index_);
}
qint64 Field::asInteger() const
{
    return dataset_->recNo() < 0 ? 0 : dataset_->asInteger(dataset_->recNo(), index_);
}
double Field::asDouble() const
{
    return dataset_->recNo() < 0 ? 0.0 : dataset_->asDouble(dataset_->recNo(), index_);
}
QString Field::asText() const
{
    return dataset_->recNo() < 0 ? QString() : dataset_->asText(dataset_->recNo(), index_);
}
QString Field::displayText() const
{
    return dataset_->recNo() < 0 ? QString() : dataset_->displayText(dataset_->recNo(), index_);
}
void Field::setValue(const QVariant &value)
{
    // Writing has no such fallback: a dataset with no current record throws.
    if (dataset_->recNo() < 0)
        throw std::logic_error("no current record to edit");
    dataset_->setValue(dataset_->recNo(), index_, value);
}

// ---- Dataset ----

Dataset::Dataset(QObject *parent) : QObject(parent) {}

void Dataset::load(wire::Table &&table)
{
    table_ = std::move(table);
    // The formats are resized to the new column count and all cleared, so formats set for an
    // earlier table do not carry over.
    formats_.assign(table_.columnCount(), QString());
    // first() runs before the notification, so receivers already see the first record as current.
    first();
    notifyReloaded();
}

void Dataset::empty()
{
    // A fresh table of the same columns gives the rows' memory back.
    wire::Table fresh;
    // Each column is rebuilt from its info alone, without rows.
    for (const wire::Column &c : table_.columns)
        fresh.columns.emplace_back(c.info());
    table_ = std::move(fresh);
#ifdef __GLIBC__
    malloc_trim(0);  // also the pages of the smaller blocks, which the allocator would keep
#endif
    first();
    notifyReloaded();
}

void Dataset::notifyReloaded()
{
    // While controls are disabled the reload is only remembered; however many reloads happen
    // meanwhile, enableControls emits reloaded once when the count returns to zero.
    if (controlsDisabled())
        pendingReload_ = true;
    else
        emit reloaded();
}

void Dataset::enableControls()
{
    // Calls made while the count is already zero are ignored, so the count never goes negative.
    if (disabled_ > 0 && --disabled_ == 0 && pendingReload_) {
        pendingReload_ = false;
        emit reloaded();
    }
}

int Dataset::fieldIndex(QStringView name) const
{
    // The table is searched by the name's UTF-8 bytes.
    const QByteArray utf8 = name.toUtf8();
    return table_.indexOf(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString Dataset::fieldName(int field) const
{
    return QString::fromStdString(table_.columns[field].info().name);
}
wire::FieldType Dataset::fieldType(int field) const
{
    return table_.columns[field].info().type;
}
int Dataset::fieldSize(int field) const
{
    return table_.columns[field].info().size;
}

bool Dataset::isNumeric(int field) const
{
    // Decided by the column's storage, not by its field type.
    const auto s = table_.columns[field].storage();
    return s == wire::Storage::Integer || s == wire::Storage::Real;
}

QString Dataset::displayFormat(int field) const
{
    return formats_[field];
}
void Dataset::setDisplayFormat(int field, const QString &pattern)
{
    formats_[field] = pattern;
}

bool Dataset::isNull(int row, int field) const
{
    return table_.columns[field].isNull(row);
}

qint64 Dataset::asInteger(int row, int field) const
{
    const wire::Column &c = table_.columns[field];
    // Text cells are parsed as a leading decimal integer: "12abc" gives 12, while text that starts
    // with a blank or a non-digit, or that overflows qint64, leaves 0.
    if (c.storage() == wire::Storage::Text) {
        const auto t = c.textAt(row);
        qint64 v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
    return c.intAt(row);
}

double Dataset::asDouble(int row, int field) const
{
    const wire::Column &c = table_.columns[field];
    if (c.storage() == wire::Storage::Text) {
        bool ok = false;
        const double v = QString::fromUtf8(c.textAt(row)).trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    }
    return c.realAt(row);
}

QString Dataset::asText(int row, int field) const
{
    const wire::Column &c = table_.columns[field];
    if (c.isNull(row))
        return QString();
    switch (c.storage()) {
    case wire::Storage::Integer: return QString::number(c.intAt(row));
    // Reals use the dataset's locale without grouping; integers are written by QString::number
    // with no locale at all.
    case wire::Storage::Real: return plainNumber(c.realAt(row), locale_);
    // Booleans read as these fixed words in every locale.
    case wire::Storage::Boolean: return c.boolAt(row) ? QStringLiteral("True") : QStringLiteral("False");
    default: return QString::fromUtf8(c.textAt(row).data(), static_cast<qsizetype>(c.textAt(row).size()));
    }
}

QString Dataset::displayText(int row, int field) const
{
    const wire::Column &c = table_.columns[field];
    if (c.isNull(row))
        return QString();
    // A format applies only to numeric storage, and both integer and real columns are then read
    // through realAt.
    if (!formats_[field].isEmpty() && isNumeric(field))
        return formatNumber(c.realAt(row), formats_[field], locale_);
    // Text storage of a date type is shown day first; other text comes back unchanged.
    if (c.storage() == wire::Storage::Text)
        return dateDisplay(asText(row, field), c.info().type, locale_);
    return asText(row, field);
}

QVariant Dataset::value(int row, int field) const
{
    const wire::Column &c = table_.columns[field];
    if (c.isNull(row))
        return QVariant();
    switch (c.storage()) {
    // Integers come back as qint64, bytes as QByteArray, and all other storage as the text from
    // asText.
    case wire::Storage::Integer: return QVariant::fromValue(c.intAt(row));
    case wire::Storage::Real: return c.realAt(row);
    case wire::Storage::Boolean: return c.boolAt(row);
    case wire::Storage::Bytes: return QByteArray(c.textAt(row).data(), static_cast<qsizetype>(c.textAt(row).size()));
    default: return asText(row, field);
    }
}

void Dataset::setValue(int row, int field, const QVariant &value)
{
    wire::Column &c = table_.columns[field];
    // An invalid or null variant nulls the cell, whatever its storage.
    if (!value.isValid() || value.isNull()) {
        c.setNull(row);
    } else {
        switch (c.storage()) {
        case wire::Storage::Integer:
        // A boolean column takes the value through toLongLong, so true is written as 1 by setInt.
        case wire::Storage::Boolean: {
            bool ok = false;
            const qint64 v = value.toLongLong(&ok);
            if (!ok)
                throw std::invalid_argument("not an integer for field " + c.info().name);
            c.setInt(row, v);
            break;
        }
        case wire::Storage::Real: {
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (!ok)
                throw std::invalid_argument("not a number for field " + c.info().name);
            c.setReal(row, v);
            break;
        }
        // Text and any other storage take the variant's string form, stored as UTF-8.
        default: c.setText(row, value.toString().toStdString()); break;
        }
    }
    // No recordChanged is sent while controls are disabled, and unlike reloaded none is queued for
    // later.
    if (!controlsDisabled())
        emit recordChanged(row);
}

void Dataset::first()
{
    // On an empty table there is no current record, and eof is already true.
    current_ = isEmpty() ? -1 : 0;
    eof_ = isEmpty();
}

void Dataset::next()
{
    // At the last record, current_ stays where it is and only eof is set, so a walking loop never
    // sees a row past the end.
    if (current_ + 1 < recordCount())
        ++current_;
    else
        eof_ = true;
}

bool Dataset::moveTo(int row)
{
    if (row < 0 || row >= recordCount())
        return false;
    // A successful move clears eof even after a walk had ended.
    current_ = row;
    eof_ = false;
    return true;
}

bool Dataset::locate(QStringView name, const QVariant &value)
{
    const int f = fieldIndex(name);
    if (f < 0)
        throw std::out_of_range("Field '" + name.toString().toStdString() + "' not found");
    const wire::Column &c = table_.columns[f];
    const int n = recordCount();
    // Text and byte columns compare raw UTF-8 bytes, so case and trailing blanks matter.
    if (c.storage() == wire::Storage::Text || c.storage() == wire::Storage::Bytes) {
        const QByteArray wanted = value.toString().toUtf8();
        const std::string_view w(wanted.constData(), static_cast<size_t>(wanted.size()));
        for (int r = 0; r < n; ++r)
            if (!c.isNull(r) && c.textAt(r) == w)
                return moveTo(r);
        return false;
    }
    bool ok = false;
    // Other columns compare as doubles; a value that does not convert to a number finds nothing.
    const double wanted = value.toDouble(&ok);
    if (!ok)
        return false;
    for (int r = 0; r < n; ++r)
        if (!c.isNull(r) && c.realAt(r) == wanted)
            return moveTo(r);
    return false;
}

Field Dataset::field(QStringView name)
{
    const int f = fieldIndex(name);
    if (f < 0)
        throw std::out_of_range("Field '" + name.toString().toStdString() + "' not found");
    return Field(this, f);
}

void SayiFormatiAyarla(Dataset &dataset)
{
    // Only FieldType::Double fields get kSayiFormati; a format already set on any other field is
    // left as it is.
    for (int f = 0; f < dataset.fieldCount(); ++f)
        if (dataset.fieldType(f) == wire::FieldType::Double)
            dataset.setDisplayFormat(f, QString::fromLatin1(kSayiFormati));
}

}  // namespace orvel
