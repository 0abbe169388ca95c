#pragma once
// Compact JSON writer for answers. Appends to one string; commas are placed
// automatically; strings, numbers and tables use the wire library's encoders.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wire/table.h"

namespace orvel::server {

class JsonOut {
public:
    JsonOut &beginArray();
    JsonOut &endArray();
    JsonOut &beginObject();
    JsonOut &endObject();
    JsonOut &key(std::string_view k);
    JsonOut &str(std::string_view utf8);
    JsonOut &str(const char *utf8) { return str(std::string_view(utf8)); }
    JsonOut &str(const QString &s)
    {
        const QByteArray u = s.toUtf8();
        return str(std::string_view(u.constData(), std::size_t(u.size())));
    }
    JsonOut &num(std::int64_t v);
    JsonOut &num(double v);
    JsonOut &boolean(bool v);
    JsonOut &null();
    JsonOut &bytes(const QByteArray &b);   // array of integers 0..255
    JsonOut &table(const wire::Table &t);  // the table form
    JsonOut &raw(std::string_view json);   // an already encoded value

    const std::string &text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void sep();
    std::string out_;
    std::vector<bool> first_{true};
    bool afterKey_ = false;
};

}  // namespace orvel::server
