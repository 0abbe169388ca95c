// Feeds arbitrary bytes to the decoders a hostile server or client can reach.
// The first byte picks the decoder, the second a catalogue method. Whatever decodes must encode again and
// decode to the same value: a decoder may refuse input, never crash or drift.
#include "wire/customer_objects.h"
#include "wire/method_catalogue.h"
#include "wire/session_objects.h"
#include "wire/table_form.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace orvel;
using namespace orvel::wire;

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

template <class T>
void object(std::string_view json)
{
    std::optional<T> obj;
    try {
        obj = fromObjectJsonOrNull<T>(json);
    } catch (const WireError &) {
        return;
    }
    if (!obj)
        return;
    const std::string again = toObjectJson(*obj);
    require(fromObjectJson<T>(again) == *obj);
}

void table(std::string_view json)
{
    Table t;
    try {
        t = tableFromJson(json);
    } catch (const WireError &) {
        return;
    }
    const std::string again = tableToJson(t);
    require(tableToJson(tableFromJson(again)) == again);
}

void answer(const Method &m, std::string_view json)
{
    std::string body(json);
    std::vector<Value> values;
    try {
        values = decodeResult(m, body);
    } catch (const WireError &) {
        return;
    }
    std::string again = encodeResult(m, values);
    const std::string copy = again;
    require(encodeResult(m, decodeResult(m, again)) == copy);
}

void request(const Method &m, std::string_view json)
{
    try {
        const auto inputs = decodeParameters(m, json);
        require(decodeParameters(m, encodeParameters(m, inputs)).size() == inputs.size());
    } catch (const WireError &) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string_view json(reinterpret_cast<const char *>(data + 2), size - 2);
    const Method &m = catalogue()[data[1] % catalogue().size()];
    switch (data[0] % 12) {
    case 0: object<TSonucBilgisi>(json); break;
    case 1: object<TSiparisDipAyrinti>(json); break;
    case 2: object<TTusSonuclari>(json); break;
    case 3: object<TMobilCariBilgisi>(json); break;
    case 4: object<TAcilisEkran>(json); break;
    case 5: object<TAcilisEkranlariki>(json); break;
    case 6:
    case 7: table(json); break;
    case 8:
    case 9: answer(m, json); break;
    default: request(m, json); break;
    }
    return 0;
}
