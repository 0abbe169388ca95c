#pragma once
// Secrets (passwords, a store URL that carries one) never come from the command
// line, which every local user sees in the process list: each is the first line
// of a file only the server's user may read, or of standard input.
#include <QString>
#include <string>

namespace orvel::server {

// The first line of `path`, a regular file that belongs to the user running the
// server and that no one else may read or write (mode 0600 or stricter); throws
// with the reason otherwise, or when that line is empty.
QString readSecretFile(const QString &path);

// The first line of standard input. From a terminal it is asked for with
// `prompt`, without echo, and a second time to rule out a typing error.
// Throws when it is empty or the two differ.
QString readSecretInput(const std::string &prompt);

}  // namespace orvel::server
