#pragma once
// Whether the database server answers, as the calls meet it. A call that finds
// it gone and had changed nothing waits for it and runs again; the wait of
// every call is bounded from the start of the outage, so that a long outage
// answers errors at once instead of holding workers. The outage and the
// recovery are each logged once.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "server/store/db.h"

namespace orvel::server {

using StoreClock = std::chrono::steady_clock;

// Notes that a call met the database gone on a connection opened at
// `connected` (now, when it could not connect); logged once per outage. A
// connection left over from before the last recovery starts no new outage.
void storeLost(const std::string &why, StoreClock::time_point connected);
// Notes that a call succeeded on a connection opened at `connected`; one opened
// after the outage began ends it (a connection the restart has not reached yet
// proves nothing).
void storeReached(StoreClock::time_point connected);
// Before attempt `attempt` (1, 2, ...) of work that failed on a connection
// opened at `connected`: sleeps a little, or returns false once the outage has
// lasted `bound`, when the caller answers its error instead. A first failure on
// a connection older than the outage runs again at once whatever the outage's
// age: it says nothing about the database now, and it may be back.
bool waitForStore(int attempt, std::chrono::milliseconds bound, StoreClock::time_point connected);

// Runs `work` (which reaches the store through Db::forThread) as one call:
// work that meets the database gone before changing anything waits for it (up
// to `bound` from the outage's start) and runs again on a fresh connection.
// Work that may have changed something throws DbCutMidChange and is not
// repeated; past the bound the DbUnavailable goes on to the caller.
template <class Work>
void withStore(std::chrono::milliseconds bound, Work &&work)
{
    for (int attempt = 1;; ++attempt) {
        const std::uint64_t changesBefore = Db::threadChanges();
        try {
            work();
            if (const auto connected = Db::threadConnectedAt())
                storeReached(*connected);
            return;
        } catch (const DbUnavailable &e) {
            const StoreClock::time_point connected = Db::threadConnectedAt().value_or(StoreClock::now());
            storeLost(e.what(), connected);
            if (Db::threadChanges() != changesBefore)
                throw DbCutMidChange(e.what());
            if (!waitForStore(attempt, bound, connected))
                throw;
        }
    }
}

// Opens the store, waiting up to `limit` for a database server that is not up
// yet (a service started before PostgreSQL); other errors are thrown at once.
std::unique_ptr<Db> openWhenReady(const DbLocation &where, std::chrono::milliseconds limit);

}  // namespace orvel::server
