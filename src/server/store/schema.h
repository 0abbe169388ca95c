#pragma once
#include "server/store/db.h"

namespace orvel::server {

constexpr int kSchemaVersion = 11;
// Creates the schema or brings an older one up to date (table "surum" holds
// the version). Every step runs in one transaction; `upTo` stops at an
// earlier step (a test building an older store).
void migrate(Db &db, int upTo = kSchemaVersion);
int schemaVersion(Db &db);

}  // namespace orvel::server
