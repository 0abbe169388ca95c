#pragma once
// The search index of items and customers: the Turkish-folded words an item is
// found by (FTS5 on SQLite, a tsvector on PostgreSQL), how they are rebuilt from
// a stored row, and the match text a search runs with.
#include <QString>
#include <QStringList>

#include "server/store/db.h"

namespace orvel::server {

// The columns of `stok` an item's search words come from: the first
// kStokAramaMetinSayisi are texts, the others codes (also indexed joined up).
inline constexpr const char *kStokAramaKolonlari[] = {
    "adi", "marka", "model", "anagrup", "ozelkod", "barkod", "finishkod", "ureticikodu", "oem1", "oem2", "oem3"};
inline constexpr int kStokAramaMetinSayisi = 5;
// (Re)writes the search words of one item from its stored row.
void stokAramaYenile(Db &db, int stokno);
// The text a customer is found by (column `arama`): code and name, folded.
QString cariAramaMetni(const QString &carikod, const QString &cariadi);

// The match text for the search words (letters and digits only): every word
// must start one of the item's indexed tokens.
QString stokAramaMetni(const QStringList &words, bool postgres);

}  // namespace orvel::server
