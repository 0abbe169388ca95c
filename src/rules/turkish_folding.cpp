/*
 * Folds Turkish text into plain capitals for indexing and search, and splits such text into search
 * words.
 */
#include "rules/turkish_folding.h"

namespace orvel::rules {

QChar HarfCevir(QChar c)
{
    switch (c.unicode()) {
    case u'ğ': return u'g';
    case u'ü': return u'u';
    case u'ş': return u's';
    case u'ö': return u'o';
    case u'ç': return u'c';
    case u'Ğ': return u'G';
    case u'Ü': return u'U';
    case u'Ş': return u'S';
    case u'İ': return u'I';
    case u'Ö': return u'O';
    case u'Ç': return u'C';
    case u'ı': return u'I';
    default: return c;
    }
}

QString AramaMetni(const QString &yazilan)
{
    QString s = yazilan;
    for (QChar &c : s)
        c = HarfCevir(c).toUpper();
    return s;
}

QStringList AramaKelimeleri(const QString &metin, bool kodMu)
{
    QStringList kelimeler;
    QString kelime, bitisik;
    auto bitir = [&] {
        if (!kelime.isEmpty())
            kelimeler << kelime;
        kelime.clear();
    };
    for (QChar c : AramaMetni(metin)) {
        if (c.isLetterOrNumber()) {
            kelime += c;
            // bitisik gathers every letter and digit across separators, which gives the joined
            // form of a code.
            bitisik += c;
        } else {
            bitir();
        }
    }
    bitir();
    if (kodMu && !bitisik.isEmpty() && !kelimeler.contains(bitisik))
        kelimeler << bitisik;
    // removeDuplicates keeps each word where it first appeared, so a repeated word counts once.
    kelimeler.removeDuplicates();
    return kelimeler;
}

}  // namespace orvel::rules
