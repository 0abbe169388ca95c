#pragma once
// The remote methods the server publishes, taken from the shared catalogue
// (wire/katalog.h): name, input kinds in wire order, the out size of stream
// methods and the result kind. The dispatcher checks every call against it.
#include <string_view>
#include <vector>

namespace orvel::server {

enum class Kind { Text, Int32, Int64, Double, Date, Boolean, Object, Table, Stream, None };

struct ParamSpec {
    Kind kind;
    const char *objectType = nullptr;  // "baglantiu.TSonucBilgisi" for objects
};

struct MethodSpec {
    const char *name;
    std::vector<ParamSpec> inputs;
    bool outSize = false;  // a stream method: the Int64 out size precedes the stream
    Kind result = Kind::None;
    const char *resultType = nullptr;
};

const std::vector<MethodSpec> &methodList();
const MethodSpec *findMethod(std::string_view name);

}  // namespace orvel::server
