#pragma once
// Secrets (passwords, a store URL that carries one) never come from the command
// line, which every local user sees in the process list: each is the first line
// of a file only the server's user may read.
#include <QString>

namespace orvel::server {

// The first line of `path`, a regular file that belongs to the user running the
// server and that no one else may read or write (mode 0600 or stricter); throws
// with the reason otherwise, or when that line is empty.
QString readSecretFile(const QString &path);

}  // namespace orvel::server
