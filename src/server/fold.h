#pragma once
// Turkish-folded upper case, the form in which stock and customers are indexed
// and searched: ç ğ ı İ ö ş ü (either case) become C G I I O S U, everything
// else is upper-cased. Tokens are the runs of letters and digits.
#include <QString>
#include <QStringList>

namespace orvel::server {

QString katla(const QString &text);
// Search tokens of a text: folded words, plus each code with its separators
// removed ("04E 115-561" also gives "04E115561").
QStringList kelimeler(const QString &text, bool asCode);
// Turkish money text: 1234.5 -> "1.234,50".
QString paraYazi(double v);

}  // namespace orvel::server
