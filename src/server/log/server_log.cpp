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
}  // namespace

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
    std::lock_guard<std::mutex> lock(logMutex);
    const std::string text = line + "\n";
    if (nonBlocking) {
        [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace orvel::server
