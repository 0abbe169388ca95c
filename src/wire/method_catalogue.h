#pragma once
// The remote method catalogue: every method of TServerMethods1 that the client
// calls, with its input parameters in wire order, its out parameters and its result
// kind. It exists once and both sides are driven by it:
//   - the client proxy encodes a call with encodeParameters() and reads the answer
//     with decodeResult(), which checks the count and kind of every value;
//   - the server looks a method up with findMethod(), decodes the request body with
//     decodeParameters() (a WireError becomes a 400 answer with its text), calls its
//     handler and writes the answer with encodeResult() (or encodeError()).
// Values are wire::Value (value.h); objects travel as ObjectText, see object_form.h.
#include "wire/value.h"

#include <QJsonValue>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::wire {

struct Param {
    const char *name;
    Kind kind;
    const char *className = nullptr;  // object kinds: "prefix.Class"
};

struct Method {
    const char *name;
    std::vector<Param> inputs;
    std::vector<Param> outs;  // Int64 sizes of the stream methods
    Kind result = Kind::None;
    const char *resultClass = nullptr;  // object results: "prefix.Class"

    Param resultParam() const { return {"result", result, resultClass}; }
    // Values in "result": the out parameters, then the function result if any.
    std::size_t resultCount() const { return outs.size() + (result == Kind::None ? 0 : 1); }
};

const std::vector<Method> &catalogue();
const Method *findMethod(std::string_view name);  // exact name; nullptr when unknown
// As findMethod, but an unknown name is a WireError.
const Method &method(std::string_view name);

// --- call codecs -----------------------------------------------------------
// {"_parameters":[p0,p1,...]} of the inputs; a value of the wrong kind is a WireError.
std::string encodeParameters(const Method &m, const std::vector<Value> &inputs);
// Inputs from a request body {"_parameters":[...]} (a bare array is accepted too).
// Wrong count, wrong kind or bad JSON: WireError with a clear text.
std::vector<Value> decodeParameters(const Method &m, std::string_view body);
// {"result":[outs..., result]}; `values` holds the outs in order, then the result.
std::string encodeResult(const Method &m, const std::vector<Value> &values);
// The outs then the result of a 200 answer. `body` gets simdjson's padding in place
// (reserve SIMDJSON_PADDING spare bytes beforehand to avoid a copy of a large answer);
// the memory of its tables' values is given back while they are decoded, so `body`
// holds no answer afterwards.
std::vector<Value> decodeResult(const Method &m, std::string &body);
// {"error":"<message>"}
std::string encodeError(std::string_view message);
// The text of {"error":"..."}, or nullopt when the body is not that form.
std::optional<std::string> errorText(std::string_view body);

// Full check of an object against its class (object_form.h), as text or as a parsed
// value: every member's kind. An unknown class or a wrong member is a WireError.
void validateObject(const char *className, std::string_view json);
void validateObject(const char *className, const QJsonValue &value);

// One bare JSON value of a parameter's kind (the server's bare-body form).
Value decodeValue(const Param &p, std::string_view json);
void appendValue(std::string &out, const Param &p, const Value &v);

}  // namespace orvel::wire
