#pragma once
// The demo database: deterministic, realistic data for trying the client and
// for tests and benchmarks.
#include <QString>

#include "db.h"

namespace orvel::server {

struct DemoOptions {
    int items = 5000;
    QString workstation;  // bound to the demo dealer "DEMO"
};

// Creates the schema in an empty store and fills it. Returns the number of items.
int createDemo(Db &db, const DemoOptions &options);
// Empties the store of a PostgreSQL database (SQLite files are simply replaced).
void dropAll(Db &db);

// The columns of `stok` an item's search words come from: the first
// kStokAramaMetinSayisi are texts, the others codes (also indexed joined up).
inline constexpr const char *kStokAramaKolonlari[] = {
    "adi", "marka", "model", "anagrup", "ozelkod", "barkod", "finishkod", "ureticikodu", "oem1", "oem2", "oem3"};
inline constexpr int kStokAramaMetinSayisi = 5;
// (Re)writes the search words of one item from its stored row.
void stokAramaYenile(Db &db, int stokno);
// The text a customer is found by (column `arama`): code and name, folded.
QString cariAramaMetni(const QString &carikod, const QString &cariadi);

// Fixed workstation ids bound by the demo for its other users.
inline constexpr const char *kDemoTemsilciIstasyon = "DEMO-TEMSILCI";
inline constexpr const char *kDemoPasifIstasyon = "DEMO-PASIF";

}  // namespace orvel::server
