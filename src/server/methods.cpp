/*
 * Turns the shared wire catalogue into the server's own method signatures once and answers lookups
 * by name. build() maps each catalogue entry's input kinds, result kind and result class through
 * kindOf. methodList keeps the result in a function-local static. findMethod builds a name index
 * over that same vector on first use, so the pointers it hands out stay valid for the rest of the
 * program.
 */
#include "methods.h"

#include <unordered_map>

#include "wire/method_catalogue.h"

namespace orvel::server {
namespace {

// Wire Reader and DataPacket both become Table. None, and any value outside the listed cases,
// falls through to Kind::None.
Kind kindOf(wire::Kind k) {
    switch (k) {
    case wire::Kind::Text: return Kind::Text;
    case wire::Kind::Int32: return Kind::Int32;
    case wire::Kind::Int64: return Kind::Int64;
    case wire::Kind::Double: return Kind::Double;
    case wire::Kind::Date: return Kind::Date;
    case wire::Kind::Boolean: return Kind::Boolean;
    case wire::Kind::Object: return Kind::Object;
    case wire::Kind::Reader:
    case wire::Kind::DataPacket: return Kind::Table;
    case wire::Kind::Stream: return Kind::Stream;
    case wire::Kind::None: break;
    }
    return Kind::None;
}

// The shared catalogue, seen the way the dispatcher checks inputs.
std::vector<MethodSignature> build() {
    std::vector<MethodSignature> list;
    for (const wire::Method &m : wire::catalogue()) {
        MethodSignature s;
        s.name = m.name;
        for (const wire::Param &p : m.inputs) s.inputs.push_back({kindOf(p.kind), p.className});
        // Records only whether the catalogue method has any out parameters, not how many.
        s.outSize = !m.outs.empty();
        s.result = kindOf(m.result);
        s.resultType = m.resultClass;
        list.push_back(std::move(s));
    }
    return list;
}

}  // namespace

const std::vector<MethodSignature> &methodList() {
    static const std::vector<MethodSignature> list = build();
    return list;
}

const MethodSignature *findMethod(std::string_view name) {
    // The keys view the signatures' own name strings and the values point into the static list,
    // which is never changed after build. A duplicate name keeps its first entry, because emplace
    // does not overwrite.
    static const auto index = [] {
        std::unordered_map<std::string_view, const MethodSignature *> m;
        for (const auto &s : methodList()) m.emplace(s.name, &s);
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace orvel::server
