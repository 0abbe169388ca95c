/*
 * Folds Turkish text into an upper-case search form, splits it into search tokens, and formats
 * amounts as Turkish money text.
 */
#include "fold.h"

#include <cmath>

namespace orvel::server {

QString katla(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'ç': case u'Ç': out += u'C'; break;
        case u'ğ': case u'Ğ': out += u'G'; break;
        case u'ı': case u'İ': case u'i': out += u'I'; break;
        case u'ö': case u'Ö': out += u'O'; break;
        case u'ş': case u'Ş': out += u'S'; break;
        case u'ü': case u'Ü': out += u'U'; break;
        default: out += c.toUpper();
        }
    }
    return out;
}

QStringList kelimeler(const QString &text, bool asCode) {
    const QString f = katla(text);
    QStringList words;
    QString word, joined;
    auto flush = [&] {
        if (!word.isEmpty()) words << word;
        word.clear();
    };
    for (QChar c : f) {
        if (c.isLetterOrNumber()) {
            word += c;
            joined += c;
        } else {
            flush();
        }
    }
    flush();
    // `joined` runs every letter and digit together across separators, so "04E 115-561" yields
    // 04E, 115, 561 and 04E115561; a single-run text adds nothing new.
    if (asCode && !joined.isEmpty() && !words.contains(joined)) words << joined;
    words.removeDuplicates();
    return words;
}

QString paraYazi(double v) {
    // Rounds the magnitude to cents before splitting, so 2.999 becomes 3.00 rather than 2 with 100
    // cents.
    const double r = std::round(std::abs(v) * 100.0) / 100.0;
    const long long whole = (long long)r;
    const int cents = int(std::llround((r - double(whole)) * 100.0));
    QString digits = QString::number(whole);
    // Inserts dots from the right every three digits: "1234567" gets one at 4, then 1, giving
    // "1.234.567".
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u'.');
    // The minus appears only if the rounded value is nonzero, so -0.001 prints "0,00".
    return (v < 0 && r > 0 ? QStringLiteral("-") : QString()) + digits + u',' +
           QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

}  // namespace orvel::server
