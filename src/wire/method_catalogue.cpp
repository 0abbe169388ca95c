/*
 * Defines the remote methods once, each with its input parameters, output parameters and result
 * kind. It converts values to and from JSON bodies: requests as {"_parameters":[...]}, answers as
 * {"result":[...]} and errors as {"error":"..."}. findMethod looks methods up by name through an
 * index built over the catalogue. Encoding writes the values in parameter order through
 * appendValue, after their count has been checked. Decoding parses with simdjson On-Demand, reads
 * each array element against the Param in the same position, then checks the count. Object values
 * are checked against the transfer class named in their Param and kept as raw JSON text.
 */
#include "method_catalogue.h"

#include "wire/customer_objects.h"
#include "wire/session_objects.h"
#include "wire/table_form.h"

#include <limits>
#include <unordered_map>

namespace orvel::wire {

namespace sj = simdjson;
namespace od = simdjson::ondemand;

namespace {

// Object parameters made by record refer to this class.
constexpr const char *sonucBilgisi = TSonucBilgisi::tipAdi;

Param text(const char *n)
{
    return {n, Kind::Text};
}
Param i32(const char *n)
{
    return {n, Kind::Int32};
}
Param dbl(const char *n)
{
    return {n, Kind::Double};
}
Param date(const char *n)
{
    return {n, Kind::Date};
}
// An Object parameter whose class is TSonucBilgisi.
Param record(const char *n)
{
    return {n, Kind::Object, sonucBilgisi};
}
// Sizes are 64-bit integers.
Param size(const char *n)
{
    return {n, Kind::Int64};
}

// 16 text parameters; MailGonserCariNormal uses the same list with konu appended.
std::vector<Param> mailParams()
{
    std::vector<Param> p;
    for (const char *n : {"idsi", "baslik", "firmaadi", "adres1", "adres2", "ilce", "sehir", "telefon", "fax", "vd",
                          "vn", "yetkili", "kullaniciadi", "sifre", "mail", "kargoambar"})
        p.push_back(text(n));
    return p;
}

// Seven parameters shared by the balance methods; BakiyeFiyatDegistir appends fiyat and ind, for
// nine.
std::vector<Param> balanceParams()
{
    return {record("k"), i32("stokno"), i32("sepetsirano"), i32("siparissirano"),
            dbl("Adet"), dbl("Bakiye"), text("barkod")};
}

// Only the eleventh parameter's name differs between the two basket methods: "k" for SepetEkle2
// and "_sepetsirano" for SepetGuncelle2.
std::vector<Param> basketLineParams(const char *lineParam)
{
    return {record("bilgim"), i32("carino"), i32("stokno"), text("barkod"), text("stokadi"),
            dbl("miktar"),    dbl("kdv"),    dbl("fiyat"),  dbl("ind1"),    i32("verenid"),
            i32(lineParam),   dbl("ind2"),   dbl("ind3"),   dbl("ind4")};
}

std::vector<Method> build()
{
    const Kind reader = Kind::Reader, packet = Kind::DataPacket, stream = Kind::Stream, int32 = Kind::Int32;
    std::vector<Param> balancePrice = balanceParams();
    balancePrice.push_back(dbl("fiyat"));
    balancePrice.push_back(dbl("ind"));
    std::vector<Param> mailNormal = mailParams();
    mailNormal.push_back(text("konu"));
    // Each entry holds a name, inputs, output parameters, a result kind and, for objects, a class
    // name. For example, BannerResimVer has no inputs, one Int64 output "size" and a Stream
    // result, so its answer carries two values: the size, then the bytes.
    return {
        {"AcilisEkranlarVer2", {}, {}, Kind::Object, TAcilisEkranlariki::tipAdi},
        {"AcilisReklamAdet", {}, {}, int32},
        {"AcilisREklamVer", {i32("sira")}, {}, Kind::Object, TAcilisEkran::tipAdi},
        {"BakiyeDegistir", balanceParams(), {}, int32},
        {"BakiyeDuzenle", balanceParams(), {}, int32},
        {"BakiyeFiyatDegistir", balancePrice, {}, int32},
        {"BakiyelerVer2", {i32("carino")}, {}, reader},
        {"BalonGetir", {record("bil")}, {}, reader},
        {"BannerResimVer", {}, {size("size")}, stream},
        {"BannerResimVer2", {}, {size("size")}, stream},
        {"BannerResimVer3", {}, {size("size")}, stream},
        {"BuyukGetir", {text("idsi")}, {}, Kind::Object, sonucBilgisi},
        {"CariAra", {record("bil"), text("aranan")}, {}, reader},
        {"CariEkstreVer", {i32("carino")}, {}, reader},
        {"CariSepetVer", {record("bil"), i32("n")}, {}, reader},
        {"CariVadeGunGecmismiBul", {i32("carino")}, {}, Kind::Text},
        {"FaturaAltGetir", {i32("idnosu")}, {}, reader},
        {"FaturaGetir", {i32("carino"), i32("idnosu")}, {}, reader},
        {"KampanyaliVer2", {i32("cario"), i32("satici")}, {}, packet},
        {"KargolarVer", {i32("gn")}, {}, reader},
        {"KargoVer", {}, {}, reader},
        {"KayanYaziGetir", {}, {}, Kind::Text},
        {"MailGonserCari", mailParams(), {}, int32},
        {"MailGonserCariNormal", mailNormal, {}, int32},
        {"MobilCariBilgisiGetir", {i32("sirano"), text("_idsi")}, {}, Kind::Object, TMobilCariBilgisi::tipAdi},
        {"OncekiSiparisler", {i32("carino")}, {}, reader},
        {"RaporAlinanSiparisler", {record("bilgi"), date("tarih1"), date("tarih2")}, {}, reader},
        {"RaporEnCokSatilanStoklar", {record("bilgi"), date("tarih1"), date("tarih2")}, {}, reader},
        {"RaporGetir",
         {i32("raporno"), i32("bolum"), i32("idno"), i32("carino"), text("saticiadi"), date("tarih1"), date("tarih2")},
         {size("size")},
         stream},
        {"ResimVer5", {i32("stokno")}, {size("boy")}, stream},
        {"SAnalPosPdfVer", {i32("sirano")}, {size("boy")}, stream},
        {"SanalposSiranoVer", {i32("idnosu")}, {}, int32},
        {"SepetEkle2", basketLineParams("k"), {}, int32},
        {"SepetGuncelle2", basketLineParams("_sepetsirano"), {}, int32},
        {"SepetHepsiniSil", {record("bilgi")}, {}, int32},
        {"SepetSatirSil", {record("bilgi"), i32("satirno"), text("aciklamam")}, {}, int32},
        {"SepetSayisi", {record("bil")}, {}, int32},
        {"SepetSecimGuncelle", {i32("sirano"), i32("secim")}, {}, Kind::None},
        {"SepetVer2", {i32("carino")}, {}, packet},
        {"SiparisAyrintisi2", {i32("carino"), i32("idnosu")}, {}, reader},
        {"SiparisAytintisiDip", {i32("carino"), i32("siranosu")}, {}, Kind::Object, TSiparisDipAyrinti::tipAdi},
        {"SiparisKaydet",
         {record("BB"), i32("_carino"), i32("_teslim"), i32("_kargo"), text("_aciklama"), i32("_verenid"),
          i32("_kargoyeni")},
         {},
         Kind::Boolean},
        {"StokAraGetirOrvelOto", {text("kod"), record("bilgi")}, {}, packet},
        {"StokHareketVer", {i32("carino"), i32("stokno")}, {}, packet},
        {"Tahsilat", {i32("idnosu")}, {}, reader},
        {"TeslimVer", {}, {}, reader},
        {"TumSiparislerVer", {i32("carino"), i32("stokno")}, {}, reader},
        {"TusSonuclariVer", {record("bil")}, {}, Kind::Object, TTusSonuclari::tipAdi},
        {"YenilerVer2", {i32("carino")}, {}, packet},
    };
}

// The transfer-object classes that travel as parameters and results.
template <class... T>
struct ObjectClasses {
    // Compares the class name with each tipAdi in turn and reads the value as the first class that
    // matches; the || fold stops there. A null name compares as empty and matches none, which
    // gives the WireError.
    template <class Form>
    static void validate(const char *className, const Form &form)
    {
        const std::string_view name = className ? className : "";
        const bool known = ((name == T::tipAdi ? (read<T>(form), true) : false) || ...);
        if (!known)
            throw WireError(std::string("no object form for class ") + (className ? className : "?"));
    }

private:
    // Two overloads let validate take either JSON text or a QJsonValue. The object that is read is
    // discarded; only an exception from reading matters.
    template <class C>
    static void read(std::string_view json)
    {
        fromObjectJsonOrNull<C>(json);
    }
    template <class C>
    static void read(const QJsonValue &v)
    {
        fromObjectValueOrNull<C>(v);
    }
};
using TransferObjects = ObjectClasses<TSonucBilgisi, TSiparisDipAyrinti, TTusSonuclari, TMobilCariBilgisi, TAcilisEkran,
                                      TAcilisEkranlariki>;

// Produces messages such as "carino: expected <kind>, got null".
[[noreturn]] void kindError(const Param &p, const std::string &detail = {})
{
    throw WireError(std::string(p.name) + ": expected " + kindName(p.kind) + (detail.empty() ? "" : ", " + detail));
}

Value readValue(od::value v, const Param &p, AfterRead after)
{
    od::json_type type{};
    check(v.type().get(type), p.name);
    // null is accepted only for Object parameters, where it becomes std::monostate; a null for any
    // other kind is an error.
    if (type == od::json_type::null) {
        if (p.kind == Kind::Object)
            return std::monostate{};
        kindError(p, "got null");
    }
    switch (p.kind) {
    case Kind::Text: {
        std::string_view s;
        if (v.get_string().get(s))
            kindError(p);
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    case Kind::Int32: {
        // Read as 64-bit and then range-checked, so 3000000000 is rejected instead of wrapping.
        std::int64_t i;
        if (v.get_int64().get(i))
            kindError(p);
        if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
            kindError(p, "value out of range");
        return static_cast<std::int32_t>(i);
    }
    case Kind::Int64: {
        std::int64_t i;
        if (v.get_int64().get(i))
            kindError(p);
        return i;
    }
    case Kind::Double: {
        double d;
        if (v.get_double().get(d))
            kindError(p);
        return d;
    }
    case Kind::Date: {
        // A date may come either as text, parsed by parseDateTime, or as a day number within the
        // checked range.
        if (type == od::json_type::string) {
            std::string_view s;
            check(v.get_string().get(s), p.name);
            return Date{parseDateTime(s)};
        }
        double d;
        if (v.get_double().get(d) || d < -693593.0 || d >= 2958466.0)
            kindError(p, "a date text or day number");
        return Date{d};
    }
    case Kind::Boolean: {
        bool b;
        if (v.get_bool().get(b))
            kindError(p);
        return b;
    }
    case Kind::Object: {
        od::object obj;
        if (v.get_object().get(obj))
            kindError(p);
        std::string_view raw;
        // The object's raw text is taken, validated against p.className and stored unchanged.
        check(obj.raw_json().get(raw), p.name);
        validateObject(p.className, raw);
        return ObjectText{std::string(raw)};
    }
    case Kind::Reader:
    // Both table kinds go to readTable, which is passed the AfterRead choice.
    case Kind::DataPacket: return readTable(v, after);
    case Kind::Stream: {
        if (type != od::json_type::array)
            kindError(p);
        std::string bytes;
        // A Stream must be an array; readBytes turns its numbers into bytes.
        readBytes(v, bytes, p.name);
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    // None is not a readable kind, so it falls through to kindError.
    case Kind::None: break;
    }
    kindError(p);
}

// Iterates the array `items` against `params`; the count must match.
std::vector<Value> readList(od::array items, const std::vector<Param> &params, const char *what, AfterRead after)
{
    std::vector<Value> values;
    values.reserve(params.size());
    // Fails as soon as an extra element is seen. Fewer values than parameters are returned as they
    // are; the callers check the count.
    for (auto item : items) {
        od::value v;
        check(item.get(v), what);
        if (values.size() == params.size())
            throw WireError(std::string(what) + ": more values than the method has");
        values.push_back(readValue(v, params[values.size()], after));
    }
    return values;
}

void requireCount(const Method &m, std::size_t got, std::size_t expected, const char *what)
{
    if (got != expected)
        throw WireError(std::string(m.name) + ": " + std::to_string(got) + " " + what + ", expected "
                        + std::to_string(expected));
}

// Output parameters come first, then the result: ResimVer5 yields {boy as Int64, Stream}.
std::vector<Param> resultParams(const Method &m)
{
    std::vector<Param> params = m.outs;
    if (m.result != Kind::None)
        params.push_back(m.resultParam());
    return params;
}

// Parses `body` (padded in place) and hands the root to `read`.
template <class F>
auto parseRoot(std::string &body, const char *what, F &&read)
{
    // On-Demand needs SIMDJSON_PADDING bytes of capacity past the data. reserve only adds
    // capacity; it leaves the text unchanged.
    if (body.capacity() - body.size() < sj::SIMDJSON_PADDING)
        body.reserve(body.size() + sj::SIMDJSON_PADDING);
    od::parser parser;
    od::document doc;
    check(parser.iterate(sj::padded_string_view(body.data(), body.size(), body.capacity())).get(doc), what);
    auto result = read(doc);
    // After the value is read, trailing text such as `{"result":[]} x` is rejected.
    if (!atEnd(doc))
        throw WireError(std::string(what) + ": unexpected text after the JSON value");
    return result;
}

}  // namespace

void validateObject(const char *className, std::string_view json)
{
    TransferObjects::validate(className, json);
}

void validateObject(const char *className, const QJsonValue &value)
{
    TransferObjects::validate(className, value);
}

const std::vector<Method> &catalogue()
{
    // Built once, on the first call; C++ makes the initialization of this local static
    // thread-safe.
    static const std::vector<Method> methods = build();
    return methods;
}

const Method *findMethod(std::string_view name)
{
    // Keys and pointers point into the static catalogue, which is never changed after it is built.
    static const auto index = [] {
        std::unordered_map<std::string_view, const Method *> map;
        // If a name occurred twice, emplace would keep the first entry.
        for (const Method &m : catalogue())
            map.emplace(m.name, &m);
        return map;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

const Method &method(std::string_view name)
{
    if (const Method *m = findMethod(name))
        return *m;
    throw WireError("unknown remote method " + std::string(name));
}

void appendValue(std::string &out, const Param &p, const Value &v)
{
    // The variant is checked against the kind before any std::get below.
    if (!fitsKind(v, p.kind))
        kindError(p, "the value given is of another kind");
    switch (p.kind) {
    case Kind::Text: appendJsonString(out, std::get<QString>(v)); break;
    case Kind::Int32: appendJsonInt(out, std::get<std::int32_t>(v)); break;
    case Kind::Int64: appendJsonInt(out, std::get<std::int64_t>(v)); break;
    case Kind::Double: appendJsonDouble(out, std::get<double>(v)); break;
    case Kind::Date: appendJsonString(out, std::string_view(dateTimeText(std::get<Date>(v).days))); break;
    case Kind::Boolean: out += std::get<bool>(v) ? "true" : "false"; break;
    case Kind::Object:
        // Anything other than ObjectText, such as std::monostate, is written as null.
        if (auto *o = std::get_if<ObjectText>(&v))
            out += o->json;
        else
            out += "null";
        break;
    case Kind::Reader:
    case Kind::DataPacket: appendTableJson(out, std::get<Table>(v)); break;
    case Kind::Stream: {
        const QByteArray &bytes = std::get<QByteArray>(v);
        // Bytes are written as unsigned numbers: 0x01 0xFF becomes [1,255].
        out += '[';
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (i)
                out += ',';
            appendJsonInt(out, static_cast<unsigned char>(bytes[i]));
        }
        out += ']';
        break;
    }
    case Kind::None: break;
    }
}

namespace {

// Indexes values by params position; both public callers check the count first.
std::string encodeList(const char *key, const std::vector<Param> &params, const std::vector<Value> &values)
{
    std::string out = "{\"";
    out += key;
    out += "\":[";
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i)
            out += ',';
        appendValue(out, params[i], values[i]);
    }
    out += "]}";
    return out;
}

}  // namespace

std::string encodeParameters(const Method &m, const std::vector<Value> &inputs)
{
    requireCount(m, inputs.size(), m.inputs.size(), "parameters given");
    return encodeList("_parameters", m.inputs, inputs);
}

std::string encodeResult(const Method &m, const std::vector<Value> &values)
{
    requireCount(m, values.size(), m.resultCount(), "result values given");
    return encodeList("result", resultParams(m), values);
}

namespace {

// The values of the array member `key` of the root object (or of a root array when
// `bareArray` allows it), checked against `params`. Other members are skipped.
std::vector<Value> readMemberList(od::document &doc, const char *key, bool bareArray, const std::vector<Param> &params,
                                  const char *what, AfterRead after)
{
    // Text of the expected shape, used in error messages.
    const std::string form = std::string("{\"") + key + "\":[...]}";
    od::json_type type;
    check(doc.type().get(type), what);
    // Only decodeParameters allows a bare root array as its list.
    if (bareArray && type == od::json_type::array) {
        od::array items;
        check(doc.get_array().get(items), what);
        return readList(items, params, what, after);
    }
    if (type != od::json_type::object)
        throw WireError(std::string(what) + " is not of the form " + form);
    od::object obj;
    check(doc.get_object().get(obj), what);
    std::optional<std::vector<Value>> values;
    // Other members are skipped. If the key occurs more than once, the last one is used. A value
    // that is not an array, or a missing key, fails with the same shape message.
    for (auto field : obj) {
        std::string_view name;
        check(field.unescaped_key().get(name), what);
        if (name != key)
            continue;
        od::array items;
        const sj::error_code error = field.value().get_array().get(items);
        if (error == sj::INCORRECT_TYPE)
            throw WireError(std::string(what) + " is not of the form " + form);
        check(error, what);
        values = readList(items, params, what, after);
    }
    if (!values)
        throw WireError(std::string(what) + " is not of the form " + form);
    return std::move(*values);
}

}  // namespace

std::vector<Value> decodeParameters(const Method &m, std::string_view body)
{
    // Copied because parseRoot pads its string in place and body is only a view.
    std::string copy(body);
    auto values = parseRoot(copy, "request body is not valid JSON", [&](od::document &doc) {
        return readMemberList(doc, "_parameters", true, m.inputs, "request body", AfterRead::Keep);
    });
    requireCount(m, values.size(), m.inputs.size(), "parameters received");
    return values;
}

std::vector<Value> decodeResult(const Method &m, std::string &body)
{
    // Unlike decodeParameters, this pads the caller's own string, to which it holds a non-const
    // reference.
    auto values = parseRoot(body, "answer is not valid JSON", [&](od::document &doc) {
        return readMemberList(doc, "result", false, resultParams(m), "answer", AfterRead::Release);
    });
    requireCount(m, values.size(), m.resultCount(), "result values in the answer");
    return values;
}

Value decodeValue(const Param &p, std::string_view json)
{
    // Wrapped in an array: On-Demand reads a scalar root only through other calls.
    std::string copy = "[" + std::string(json) + "]";
    // For example, "42" read against an Int32 parameter is parsed as "[42]".
    return parseRoot(copy, "value is not valid JSON", [&](od::document &doc) {
        od::array items;
        check(doc.get_array().get(items), "value is not valid JSON");
        std::vector<Value> values = readList(items, {p}, "value", AfterRead::Keep);
        // readList already rejects a second value; this catches none at all, as with an empty json
        // giving "[]".
        if (values.size() != 1)
            throw WireError("expected exactly one JSON value");
        return std::move(values.front());
    });
}

std::string encodeError(std::string_view message)
{
    std::string out = "{\"error\":";
    appendJsonString(out, message);
    out += '}';
    return out;
}

// Gives the string in the root's "error" member. A root that is not an object, a non-string error
// or a WireError during parsing gives nullopt; if "error" occurs more than once, the last string
// wins.
std::optional<std::string> errorText(std::string_view body)
{
    try {
        std::string copy(body);
        return parseRoot(copy, "error", [](od::document &doc) {
            std::optional<std::string> text;
            od::object obj;
            if (doc.get_object().get(obj))
                return text;
            for (auto field : obj) {
                std::string_view name, s;
                if (!field.unescaped_key().get(name) && name == "error" && !field.value().get_string().get(s))
                    text = std::string(s);
            }
            return text;
        });
    } catch (const WireError &) {
        return std::nullopt;
    }
}

}  // namespace orvel::wire
