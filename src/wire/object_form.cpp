/*
 * Writes transfer objects as {"type","id","fields":{...}} text and reads them back into C++ values
 * with every member's kind checked. ObjectWriter builds the text into a caller's string: each
 * object gets the next number of a shared counter as its id, and each nested object gets its own
 * writer, so commas are tracked per object. Reading has two steps. First, collectIds gathers every
 * object in the parsed value that has an id. Then ObjectReader resolves {"ref":N} against those
 * ids, checks the type name and converts each member a class hands it. A member that is absent
 * keeps the value it already had.
 */
#include "object_form.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace orvel::wire {

namespace {

// Nesting of transfer objects is shallow; a deeper value is hostile or broken.
constexpr int maxDepth = 16;

// An object id: a whole number that fits; anything else names no object.
std::optional<qint64> idOf(const QJsonValue &v)
{
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d > 9007199254740992.0 || d != std::floor(d))
        return std::nullopt;
    return static_cast<qint64>(d);
}

// Walks arrays and every member of objects, including "fields", so objects nested at any level are
// registered. Values other than arrays and objects add nothing.
void collectIds(const QJsonValue &v, ObjectIds &ids, int depth)
{
    if (depth > 64)
        throw WireError("object value nested too deeply");
    if (v.isArray()) {
        for (const QJsonValue &item : v.toArray())
            collectIds(item, ids, depth + 1);
        return;
    }
    if (!v.isObject())
        return;
    const QJsonObject o = v.toObject();
    const auto id = idOf(o.value(QLatin1String("id")));
    // Only an object with a valid id and a "fields" member is registered, so a {"ref":N} stub is
    // never an entry. A later object with the same id replaces the earlier one in the hash.
    if (id && o.contains(QLatin1String("fields")))
        ids.insert(*id, o);
    for (auto it = o.begin(); it != o.end(); ++it)
        collectIds(it.value(), ids, depth + 1);
}

}  // namespace

void collectObjectIds(const QJsonValue &v, ObjectIds &ids)
{
    collectIds(v, ids, 0);
}

// Leaves the fields object and the outer object open; write() closes both with "}}" after the
// members.
void ObjectWriter::begin(std::string &out, const char *type, int id)
{
    out += "{\"type\":";
    appendJsonString(out, std::string_view(type));
    out += ",\"id\":";
    appendJsonInt(out, id);
    out += ",\"fields\":{";
}

void ObjectWriter::member(const char *name)
{
    // Every member after the first is preceded by a comma; first_ belongs to one writer, so each
    // nested object starts afresh.
    if (!first_)
        out_ += ',';
    first_ = false;
    appendJsonString(out_, std::string_view(name));
    out_ += ':';
}

void ObjectWriter::operator()(const char *name, const QString &v)
{
    member(name);
    appendJsonString(out_, v);
}

void ObjectWriter::operator()(const char *name, std::int32_t v)
{
    member(name);
    appendJsonInt(out_, v);
}

void ObjectWriter::operator()(const char *name, double v)
{
    member(name);
    appendJsonDouble(out_, v);
}

void ObjectWriter::operator()(const char *name, bool v)
{
    member(name);
    out_ += v ? "true" : "false";
}

std::optional<QJsonValue> parseObjectJson(std::string_view json, ObjectIds &ids)
{
    std::string_view trimmed = json;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front())))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
        trimmed.remove_suffix(1);
    // Surrounding whitespace is ignored, so " null " also means no object.
    if (trimmed == "null")
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(trimmed.data(), static_cast<qsizetype>(trimmed.size())), &error);
    if (error.error != QJsonParseError::NoError)
        throw WireError("object is not valid JSON: " + error.errorString().toStdString());
    if (!doc.isObject())
        throw WireError("expected an object, got another JSON value");
    const QJsonValue root(doc.object());
    // Ids are gathered over the whole value before anything is read, so a ref may name an object
    // that appears later in the text.
    collectIds(root, ids, 0);
    return root;
}

QJsonObject ObjectReader::fieldsOf(const QJsonValue &v, const char *expectedType, const ObjectIds &ids, int depth)
{
    const std::string expected(expectedType);
    if (depth > maxDepth)
        throw WireError("object value nested too deeply");
    if (!v.isObject())
        throw WireError("expected an object of type " + expected);
    QJsonObject o = v.toObject();
    const QJsonValue ref = o.value(QLatin1String("ref"));
    // A ref replaces the stub with the registered object, and that object's own type and fields
    // are then checked. An id that is not whole or was never registered is an error.
    if (!ref.isUndefined()) {
        const auto id = idOf(ref);
        if (!id || !ids.contains(*id))
            throw WireError("object of type " + expected + " refers to an unknown id");
        o = ids.value(*id);
    }
    const QString type = o.value(QLatin1String("type")).toString();
    // The type must match exactly; a missing "type" member reads as an empty text and fails here.
    if (type != QLatin1String(expectedType))
        throw WireError("expected an object of type " + expected + ", got \"" + type.toStdString() + "\"");
    const QJsonValue fields = o.value(QLatin1String("fields"));
    if (!fields.isObject())
        throw WireError("object of type " + expected + " has no fields");
    return fields.toObject();
}

bool ObjectReader::member(const char *name, QJsonValue &v) const
{
    v = fields_.value(QLatin1String(name));
    return !v.isUndefined();
}

void ObjectReader::wrongKind(const char *name, const char *expected) const
{
    throw WireError(std::string("member ") + name + " of " + type_ + ": expected " + expected);
}

void ObjectReader::operator()(const char *name, QString &v)
{
    QJsonValue j;
    // An absent member leaves v at the value the object was built with, usually the field's
    // default.
    if (!member(name, j))
        return;
    // An unpaired surrogate ("\udc00") cannot be written back as UTF-8: refuse it.
    if (!j.isString() || !QStringView(j.toString()).isValidUtf16())
        wrongKind(name, "a text of valid Unicode");
    v = j.toString();
}

void ObjectReader::operator()(const char *name, std::int32_t &v)
{
    QJsonValue j;
    if (!member(name, j))
        return;
    const double d = j.toDouble();
    // Only whole numbers within int32 pass. For example, 7 is accepted, while 7.5 and 2147483648
    // are kinds of error.
    if (!j.isDouble() || d != std::floor(d) || d < std::numeric_limits<std::int32_t>::min()
        || d > std::numeric_limits<std::int32_t>::max())
        wrongKind(name, "a 32-bit integer");
    v = static_cast<std::int32_t>(d);
}

void ObjectReader::operator()(const char *name, double &v)
{
    QJsonValue j;
    if (!member(name, j))
        return;
    if (!j.isDouble())
        wrongKind(name, "a number");
    v = j.toDouble();
}

void ObjectReader::operator()(const char *name, bool &v)
{
    QJsonValue j;
    if (!member(name, j))
        return;
    if (!j.isBool())
        wrongKind(name, "true or false");
    v = j.toBool();
}

bool ObjectReader::arrayMember(const char *name, QJsonArray &items) const
{
    QJsonValue j;
    // JSON null counts as absent, so the list keeps its current contents instead of being emptied.
    if (!member(name, j) || j.isNull())
        return false;
    if (!j.isArray())
        wrongKind(name, "an array of objects");
    items = j.toArray();
    return true;
}

}  // namespace orvel::wire
