#pragma once
#include "server/store/db.h"

namespace orvel::server {

// Creates the schema or brings an older one up to date (table "surum" holds
// the version). Every step runs in one transaction.
void migrate(Db &db);
int schemaVersion(Db &db);
constexpr int kSchemaVersion = 4;

}  // namespace orvel::server
