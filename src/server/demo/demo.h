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

// The demo's users, in the order of their numbers; every password is "1234".
struct DemoKullanici {
    const char *adi;
    int tip;
    bool aktif;
    int cari, satici;      // the dealer's account, the representative's salesperson (0: none)
    bool yonetici;         // administers the back office
    const char *istasyon;  // the bound workstation; nullptr: DemoOptions::workstation
    const char *rol;       // what `demo --help` calls it
};
inline constexpr DemoKullanici kDemoKullanicilari[] = {
    {"DEMO", 5, true, 1, 0, false, nullptr, "dealer"},
    {"TEMSILCI", 2, true, 0, 1, true, kDemoTemsilciIstasyon, "representative, administrator of the back office"},
    {"PASIF", 5, false, 2, 0, false, kDemoPasifIstasyon, "inactive dealer"},
    {"BAYI2", 5, true, 3, 0, false, "DEMO-BAYI2", "dealer"},
    {"SATICI2", 1, true, 0, 2, false, "DEMO-SATICI2", "salesperson, sees only his own customers"},
};

}  // namespace orvel::server
