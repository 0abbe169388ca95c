#include "server/store/availability.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "server/log/server_log.h"

namespace orvel::server {

namespace {

using Clock = StoreClock;

std::atomic<bool> down{false};
std::mutex outageMutex;
Clock::time_point outageStart, lastRecovery;

}  // namespace

void storeLost(const std::string &why, Clock::time_point connected)
{
    std::lock_guard lock(outageMutex);
    if (down || connected < lastRecovery)
        return;
    down = true;
    outageStart = Clock::now();
    logLine("database unavailable, calls wait for it: " + why);
}

void storeReached(Clock::time_point connected)
{
    if (!down.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(outageMutex);
    if (!down || connected < outageStart)
        return;
    down = false;
    lastRecovery = Clock::now();
    const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - outageStart);
    logLine("database available again after " + std::to_string(lasted.count()) + " ms");
}

bool waitForStore(int attempt, std::chrono::milliseconds bound, Clock::time_point connected)
{
    Clock::time_point deadline;
    {
        std::lock_guard lock(outageMutex);
        if (attempt == 1 && down && connected < outageStart)
            return true;  // the next attempt opens a fresh connection
        deadline = (down ? outageStart : Clock::now()) + bound;
    }
    const auto now = Clock::now();
    if (now >= deadline)
        return false;
    // At once the first time: an old connection may simply have been cut.
    const auto pause = std::chrono::milliseconds(std::min(250, 50 * (attempt - 1)));
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    return true;
}

std::unique_ptr<Db> openWhenReady(const DbLocation &where, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    bool logged = false;
    for (;;) {
        try {
            auto db = std::make_unique<Db>(where);
            if (logged)
                std::fprintf(stderr, "orvel-server: database available\n");
            return db;
        } catch (const DbUnavailable &e) {
            if (Clock::now() >= deadline)
                throw;
            if (!logged)
                std::fprintf(stderr, "orvel-server: database not reachable yet, waiting: %s\n", e.what());
            logged = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
}

}  // namespace orvel::server
