#pragma once
// Table form of readers and data packets:
//   {"table":[[Name,DataType,Ordinal,SubType,Scale,Size,Precision,ChildPosition,
//              Nullable,Hidden,ParameterDirection,ValueParameter,Literal],...],
//    "<column>":[values row by row], ...}
// Decoding walks simdjson On-Demand straight into the columns of a Table.
#include "wire/table.h"
#include "wire/value.h"

#include <simdjson.h>
#include <string>
#include <string_view>

namespace orvel::wire {

void appendTableJson(std::string &out, const Table &table);
std::string tableToJson(const Table &table);

// Decodes table-form text (copied once into a padded buffer). Throws WireError.
Table tableFromJson(std::string_view json);
// What becomes of the JSON text of a table's values once they are read.
enum class AfterRead {
    Keep,
    Release  // its memory pages go back to the system and read as zeros
};

// Decodes the table form at an On-Demand value. Throws WireError.
Table readTable(simdjson::ondemand::value value, AfterRead after = AfterRead::Keep);

// Appends the bytes of a JSON array of integers 0 to 255. Throws WireError.
void readBytes(simdjson::ondemand::value v, std::string &bytes, const char *what);

// True when every token of the document has been read.
inline bool atEnd(simdjson::ondemand::document &doc)
{
    const char *location = nullptr;
    return doc.current_location().get(location) == simdjson::OUT_OF_BOUNDS;
}

// Turns a simdjson error into a WireError naming what was being read.
void check(simdjson::error_code error, const char *what);

}  // namespace orvel::wire
