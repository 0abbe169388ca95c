/*
 * Writes escaped log lines to standard output. logText keeps each entry on one line, and logLine
 * writes under logMutex so lines from different threads do not interleave. logToNonBlockingPipe
 * switches later writes to direct write calls. It sets nonBlocking without the mutex, so it
 * belongs at startup, before other threads log.
 */
#include "server/log/server_log.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel::server {

namespace {
std::mutex logMutex;
bool nonBlocking = false;

// The length of the valid UTF-8 sequence of a printable character at the start
// of `s`; 0 for a control character or a byte that starts no valid sequence.
std::size_t printableLength(std::string_view s)
{
    // Reads past the end return 0, so a truncated sequence fails the continuation check. Example:
    // é as 0xc3 0xa9 gives c 0xe9, which is at least 0xa0, so the length is 2.
    const auto byte = [&s](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7f ? 1 : 0;
    std::size_t n;
    char32_t c, least;
    if (lead >= 0xc2 && lead <= 0xdf) {
        n = 2, c = lead & 0x1f, least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        n = 3, c = lead & 0x0f, least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        n = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xc0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i) & 0x3f);
    }
    const bool control = c < 0xa0;  // C1, which some terminals obey as escapes
    const bool surrogate = c >= 0xd800 && c <= 0xdfff;
    // c < least rejects overlong forms, such as 0xe0 0x80 0x80, which decodes to 0.
    return c < least || control || surrogate || c > 0x10ffff ? 0 : n;
}
}  // namespace

std::string logText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = printableLength(text.substr(i))) {
            if (text[i] == '\\')
                out += '\\';
            out.append(text, i, n);
            i += n;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else {
            char hex[5];
            // \x plus two hex digits makes four characters, which fit hex[5] with the terminator.
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

void logToNonBlockingPipe()
{
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) {
        std::fflush(stdout);
        fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
        nonBlocking = true;
    }
}

void logLine(const std::string &line)
{
    // Escaping is done before the lock, so the mutex is held only for the write.
    const std::string text = logText(line) + "\n";
    std::lock_guard<std::mutex> lock(logMutex);
    if (nonBlocking) {
        // The result is ignored, so on a full pipe the line, or its tail, is lost instead of
        // blocking.
        [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace orvel::server
