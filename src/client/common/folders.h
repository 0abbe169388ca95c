#pragma once
// Folders where the client keeps its files.
// Folder paths use the platform's separator and carry no trailing one.
#include <QString>

namespace orvel {

// The user's roaming application-data folder + "orveloto"; created when missing.
QString AyarKlasoru();
// The user's documents folder.
QString BelgelerKlasoru();
// The user's local (non-roaming) application-data folder.
QString YerelUygulamaKlasoru();

}  // namespace orvel
