#pragma once
// The demo database: deterministic, realistic data for trying the client and
// for tests and benchmarks.
#include <QString>

#include "server/store/db.h"

namespace orvel::server {

struct DemoOptions {
    int items = 5000;
    QString workstation;  // bound to the demo dealer "DEMO"
};

// Creates the schema in an empty store and fills it. Returns the number of items.
int createDemo(Db &db, const DemoOptions &options);
// Empties the store of a PostgreSQL database (SQLite files are simply replaced).
void dropAll(Db &db);

// Fixed workstation ids bound by the demo for its other users.
inline constexpr const char *kDemoTemsilciIstasyon = "DEMO-TEMSILCI";
inline constexpr const char *kDemoPasifIstasyon = "DEMO-PASIF";

}  // namespace orvel::server
