#pragma once
// The object form of transfer objects:
//   {"type":"prefix.Class","id":1,"fields":{"FName":value,...}}
// A class takes part by declaring `static constexpr const char *tipAdi` and a static
// template `alanlar(self, visitor)` that hands each field to the visitor in
// declaration order, with its wire name. Writing and reading are then generic.
#include "wire/value.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::wire {

class ObjectWriter {
public:
    template <class T>
    static void write(std::string &out, int &nextId, const T &obj)
    {
        begin(out, T::tipAdi, nextId++);
        ObjectWriter w(out, nextId);
        T::alanlar(obj, w);
        out += "}}";
    }

    void operator()(const char *name, const QString &v);
    void operator()(const char *name, std::int32_t v);
    void operator()(const char *name, double v);
    void operator()(const char *name, bool v);
    template <class T>
    void operator()(const char *name, const std::vector<T> &list)
    {
        member(name);
        out_ += '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i)
                out_ += ',';
            write(out_, nextId_, list[i]);
        }
        out_ += ']';
    }

private:
    ObjectWriter(std::string &out, int &nextId) : out_(out), nextId_(nextId) {}
    static void begin(std::string &out, const char *type, int id);
    void member(const char *name);

    std::string &out_;
    int &nextId_;
    bool first_ = true;
};

// Objects of one value by their "id", so that {"type":...,"ref":N} can be resolved.
using ObjectIds = QHash<qint64, QJsonObject>;

class ObjectReader {
public:
    template <class T>
    static T read(const QJsonValue &v, const ObjectIds &ids, int depth)
    {
        T obj;
        ObjectReader r(fieldsOf(v, T::tipAdi, ids, depth), T::tipAdi, ids, depth);
        T::alanlar(obj, r);
        return obj;
    }

    void operator()(const char *name, QString &v);
    void operator()(const char *name, std::int32_t &v);
    void operator()(const char *name, double &v);
    void operator()(const char *name, bool &v);
    template <class T>
    void operator()(const char *name, std::vector<T> &list)
    {
        QJsonArray items;
        if (!arrayMember(name, items))
            return;
        std::vector<T> result;
        result.reserve(static_cast<std::size_t>(items.size()));
        for (const QJsonValue &item : items)
            result.push_back(read<T>(item, ids_, depth_ + 1));
        list = std::move(result);
    }

private:
    ObjectReader(QJsonObject fields, const char *type, const ObjectIds &ids, int depth)
        : fields_(std::move(fields)), type_(type), ids_(ids), depth_(depth)
    {}
    // The "fields" of an object (or of the object a "ref" names), after checking its type.
    static QJsonObject fieldsOf(const QJsonValue &v, const char *expectedType, const ObjectIds &ids, int depth);
    bool member(const char *name, QJsonValue &v) const;  // false when absent
    bool arrayMember(const char *name, QJsonArray &items) const;
    [[noreturn]] void wrongKind(const char *name, const char *expected) const;

    QJsonObject fields_;
    const char *type_;
    const ObjectIds &ids_;
    int depth_;
};

// Parses object-form text; nullopt for JSON null. Collects the ids for `ref`.
std::optional<QJsonValue> parseObjectJson(std::string_view json, ObjectIds &ids);
// The ids of every object inside an already parsed value.
void collectObjectIds(const QJsonValue &v, ObjectIds &ids);

// An object from an already parsed value (its refs resolved within it); nullopt for null.
template <class T>
std::optional<T> fromObjectValueOrNull(const QJsonValue &v)
{
    if (v.isNull())
        return std::nullopt;
    ObjectIds ids;
    collectObjectIds(v, ids);
    return ObjectReader::read<T>(v, ids, 0);
}

template <class T>
std::string toObjectJson(const T &obj)
{
    std::string out;
    int nextId = 1;
    ObjectWriter::write(out, nextId, obj);
    return out;
}

template <class T>
std::optional<T> fromObjectJsonOrNull(std::string_view json)
{
    ObjectIds ids;
    auto v = parseObjectJson(json, ids);
    if (!v)
        return std::nullopt;
    return ObjectReader::read<T>(*v, ids, 0);
}

// As above, but an absent object (null) is an error.
template <class T>
T fromObjectJson(std::string_view json)
{
    auto obj = fromObjectJsonOrNull<T>(json);
    if (!obj)
        throw WireError(std::string("expected an object of type ") + T::tipAdi + ", got null");
    return std::move(*obj);
}

// Values of the call codecs: an object parameter or result as wire text, or none.
template <class T>
Value objectValue(const std::optional<T> &obj)
{
    if (!obj)
        return std::monostate{};
    return ObjectText{toObjectJson(*obj)};
}

template <class T>
Value objectValue(const T &obj)
{
    return ObjectText{toObjectJson(obj)};
}

template <class T>
std::optional<T> objectFrom(const Value &v)
{
    if (std::holds_alternative<std::monostate>(v))
        return std::nullopt;
    if (auto *text = std::get_if<ObjectText>(&v))
        return fromObjectJsonOrNull<T>(text->json);
    throw WireError(std::string("expected an object of type ") + T::tipAdi);
}

}  // namespace orvel::wire

// Read access and setter of a transfer-object field `F<Name>`: Name() and setName(v).
#define ORVEL_OZELLIK(Type, Name) \
    const Type &Name() const      \
    {                             \
        return F##Name;           \
    }                             \
    void set##Name(const Type &v) \
    {                             \
        F##Name = v;              \
    }

// A transfer object's fields are declared once, as a list macro of
// X(Type, Name, Default) entries in wire order:
//   #define TORNEK_ALANLARI(X) X(QString, ADI, {}) X(std::int32_t, Sayi, 1)
// ORVEL_ALANLAR(TORNEK_ALANLARI) then declares, for every entry, Name() and
// setName(v), the private member F<Name> initialised to Default, and alanlar(),
// which hands each member with its wire name "F<Name>" to the visitor of the
// object form. Copies and == follow the members.
#define ORVEL_ALAN_ERISIMI(Type, Name, Default) ORVEL_OZELLIK(Type, Name)
#define ORVEL_ALAN_ZIYARETI(Type, Name, Default) v("F" #Name, s.F##Name);
#define ORVEL_ALAN_UYESI(Type, Name, Default) Type F##Name = Default;
#define ORVEL_ALANLAR(LIST)            \
public:                                \
    LIST(ORVEL_ALAN_ERISIMI)           \
    template <class Self, class V>     \
    static void alanlar(Self &s, V &v) \
    {                                  \
        LIST(ORVEL_ALAN_ZIYARETI)      \
    }                                  \
                                       \
private:                               \
    LIST(ORVEL_ALAN_UYESI)             \
public:
