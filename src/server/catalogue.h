#pragma once
// The stock search's statement and its match text, for the handler and for
// whatever measures the search against the store alone.
#include <QString>
#include <QStringList>

namespace orvel::server {

// Parameters: the match text of stokAramaMetni, then the row limit.
const char *stokAramaSql(bool postgres);
// The match text for the search words (letters and digits only): every word
// must start one of the item's indexed tokens.
QString stokAramaMetni(const QStringList &words, bool postgres);

}  // namespace orvel::server
