#pragma once
// Folders where the client keeps its files, and two-decimal rounding.
// Folder paths use the platform's separator and carry no trailing one.
#include <QString>

namespace orvel {

// The user's roaming application-data folder + "orveloto"; created when missing.
QString AyarKlasoru();
// The user's documents folder.
QString BelgelerKlasoru();
// The user's local (non-roaming) application-data folder.
QString YerelUygulamaKlasoru();

// Rounds as a decimal text would: the value at 15 significant digits, then
// half away from zero at two decimals (1.005 -> 1.01, -2.675 -> -2.68).
double IkiHaneYuvarla(double deger);

}  // namespace orvel
