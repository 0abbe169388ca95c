/*
 * Builds compact JSON text in one string through chained calls. Every key and value first calls
 * sep, which places commas. sep uses a stack of "nothing written yet" flags, one for the top level
 * and one for each open array or object. Calls to begin and end must pair up, because end only
 * pops the flag that the matching begin pushed.
 */
#include "server/methods/json_out.h"

#include <charconv>

#include "wire/table_form.h"
#include "wire/value.h"

namespace orvel::server {

void JsonOut::sep()
{
    // A value right after a key takes no comma, and the flag is cleared so the next element
    // separates normally.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // first_ starts with one entry for the top level, so back() has an element even before any
    // begin call.
    if (!first_.back())
        out_.push_back(',');
    first_.back() = false;
}

JsonOut &JsonOut::beginArray()
{
    sep();
    out_.push_back('[');
    first_.push_back(true);
    return *this;
}
JsonOut &JsonOut::endArray()
{
    out_.push_back(']');
    first_.pop_back();
    return *this;
}
JsonOut &JsonOut::beginObject()
{
    sep();
    out_.push_back('{');
    first_.push_back(true);
    return *this;
}
JsonOut &JsonOut::endObject()
{
    out_.push_back('}');
    first_.pop_back();
    return *this;
}

JsonOut &JsonOut::key(std::string_view k)
{
    sep();
    wire::appendJsonString(out_, k);
    out_.push_back(':');
    afterKey_ = true;
    return *this;
}

JsonOut &JsonOut::str(std::string_view s)
{
    sep();
    wire::appendJsonString(out_, s);
    return *this;
}

JsonOut &JsonOut::num(std::int64_t v)
{
    sep();
    // 24 characters hold any int64: at most 19 digits plus a sign.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    return *this;
}

JsonOut &JsonOut::num(double v)
{
    sep();
    wire::appendJsonDouble(out_, v);
    return *this;
}
JsonOut &JsonOut::boolean(bool v)
{
    sep();
    out_ += v ? "true" : "false";
    return *this;
}
JsonOut &JsonOut::null()
{
    sep();
    out_ += "null";
    return *this;
}
JsonOut &JsonOut::raw(std::string_view json)
{
    sep();
    out_ += json;
    return *this;
}

JsonOut &JsonOut::bytes(const QByteArray &b)
{
    sep();
    // Each byte takes at most three digits and a comma, plus the two brackets. For example, bytes
    // 0 and 255 give [0,255].
    out_.reserve(out_.size() + std::size_t(b.size()) * 4 + 2);
    out_.push_back('[');
    char buf[4];
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (i)
            out_.push_back(',');
        auto r = std::to_chars(buf, buf + sizeof buf, int(static_cast<unsigned char>(b[i])));
        out_.append(buf, r.ptr);
    }
    out_.push_back(']');
    return *this;
}

JsonOut &JsonOut::table(const wire::Table &t)
{
    sep();
    // The form takes about as many bytes as the table holds: room for it at
    // once instead of copying a large answer at every doubling.
    out_.reserve(out_.size() + t.memoryBytes() + 64 * t.columnCount());
    wire::appendTableJson(out_, t);
    return *this;
}

}  // namespace orvel::server
