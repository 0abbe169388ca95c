#pragma once
// Turkish letter folding: the form in which stock and customers are indexed and
// searched, and in which the search box keeps what is typed.
#include <QString>
#include <QStringList>

namespace orvel::rules {

// The Turkish special letters become their plain letters, keeping the case
// except for the dotless and dotted i (ç -> c, Ğ -> G, ı -> I, İ -> I); every
// other character is returned as it is.
QChar HarfCevir(QChar c);

// A text folded and in capitals, one character for one: ç ğ ı İ ö ş ü in
// either case become C G I I O S U, everything else is upper-cased on its own
// (so "i" gives "I", and the length never changes).
QString AramaMetni(const QString &yazilan);

// Search words of a text: the folded runs of letters and digits, without
// repeats; for a code also the whole run with its separators removed
// ("04E 115-561" also gives "04E115561").
QStringList AramaKelimeleri(const QString &metin, bool kodMu);

}  // namespace orvel::rules
