#pragma once
// `orvel-server check`: the store's invariants after a crash, a restore or an
// upgrade, each fault said in one line.
#include <QStringList>

#include "server/store/db.h"

namespace orvel::server {

// What is wrong with the store; empty when it is sound. SQLite: the file's
// integrity and foreign keys (PostgreSQL enforces its own). Both: every order
// has lines, no basket line is both ordered and still in the basket, no order
// line lost its quantities.
QStringList storeFaults(Db &db);

// Prints the faults of the store at `where` (or that it is sound); 0 when
// sound, 1 when not. A missing SQLite file is an error, never created.
int checkCommand(const DbLocation &where);

}  // namespace orvel::server
