#pragma once
// A consistent copy of a live store, written whole or not at all.
#include <QString>

#include "server/store/db.h"

namespace orvel::server {

// SQLite: VACUUM INTO a temporary file next to `to`, then renamed over it.
// PostgreSQL: pg_dump in its custom format (restore with pg_restore), likewise
// renamed into place; an error when pg_dump is not installed.
void backup(const DbLocation &where, const QString &to);

}  // namespace orvel::server
