#pragma once
// The remote methods the server publishes, taken from the shared catalogue
// (wire/katalog.h): name, input kinds in wire order, the out size of stream
// methods and the result kind. The dispatcher checks every call against it.
#include <string_view>
#include <vector>

namespace orvel::server {

enum class Kind { Text, Int32, Int64, Double, Date, Boolean, Object, Table, Stream, None };

struct ParamSignature {
    Kind kind;
    const char *objectType = nullptr;  // "baglantiu.TSonucBilgisi" for objects
};

struct MethodSignature {
    const char *name;
    std::vector<ParamSignature> inputs;
    bool outSize = false;  // a stream method: the Int64 out size precedes the stream
    Kind result = Kind::None;
    const char *resultType = nullptr;
};

const std::vector<MethodSignature> &methodList();
const MethodSignature *findMethod(std::string_view name);

}  // namespace orvel::server
