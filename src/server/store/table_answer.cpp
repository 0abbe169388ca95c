/*
 * Converts store values into wire columns: columnInfo fills one declared column's info, and
 * appendValue appends a query value in the form the column's storage kind takes.
 */
#include "server/store/table_answer.h"

namespace orvel::server {

wire::ColumnInfo columnInfo(const char *name, wire::FieldType type, int size)
{
    wire::ColumnInfo info;
    info.name = name;
    info.type = type;
    // A Date or DateTime column of size 0 stays 0; only other text types get 100.
    info.size = size ? size
                     : (wire::storageOf(type) == wire::Storage::Text && type != wire::FieldType::Date
                                && type != wire::FieldType::DateTime
                            ? 100
                            : 0);
    return info;
}

void appendValue(wire::Column &c, const QVariant &v)
{
    if (v.isNull()) {
        c.appendNull();
        return;
    }
    switch (c.storage()) {
    case wire::Storage::Integer: c.appendInt(v.toLongLong()); break;
    case wire::Storage::Real: c.appendReal(v.toDouble()); break;
    // Any nonzero integer is true.
    case wire::Storage::Boolean: c.appendBool(v.toLongLong() != 0); break;
    case wire::Storage::Bytes: {
        const QByteArray b = v.toByteArray();
        c.appendText(std::string_view(b.constData(), std::size_t(b.size())));
        break;
    }
    case wire::Storage::Text: {
        QByteArray u = v.toString().toUtf8();
        // Stamps are brought to the 23-character "yyyy-MM-dd hh:mm:ss.zzz" form: a 10-character
        // day gains " 00:00:00.000", a 19-character time gains ".000", and a Date column keeps
        // only the first 10 characters.
        if (c.info().type == wire::FieldType::Date) {
            u = u.left(10);
        } else if (c.info().type == wire::FieldType::DateTime || c.info().type == wire::FieldType::TimeStamp) {
            if (u.size() == 10)
                u += " 00:00:00.000";
            else if (u.size() == 19)
                u += ".000";
        }
        c.appendText(std::string_view(u.constData(), std::size_t(u.size())));
        break;
    }
    }
}

}  // namespace orvel::server
