#pragma once
// The server's log: one line at a time on standard output, from any thread.
#include <string>

namespace orvel::server {

// One log line, never blocking the caller (a full pipe drops lines).
void logLine(const std::string &line);
// Makes standard output non-blocking when it is a pipe, so that a reader that
// stops reading cannot stall the server.
void logToNonBlockingPipe();

}  // namespace orvel::server
