#pragma once
// The server's log: one line at a time on standard output, from any thread.
#include <string>
#include <string_view>

namespace orvel::server {

// One log line, never blocking the caller (a full pipe drops lines). The text is
// escaped (logText), so whatever a client or a file put into it stays on this line.
void logLine(const std::string &line);
// Makes standard output non-blocking when it is a pipe, so that a reader that
// stops reading cannot stall the server.
void logToNonBlockingPipe();

// A text as one safe log line: valid UTF-8 stays as it is, a backslash is doubled,
// line feed, carriage return and tab become \n, \r and \t, and every other control
// character (C0, DEL, C1) and every byte that is not valid UTF-8 becomes \xNN.
std::string logText(std::string_view text);

}  // namespace orvel::server
