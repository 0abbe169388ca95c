/*
 * Converts between bytes and text in the Windows-1254 code page through a per-byte map, and
 * decodes incoming files by trying UTF-8 first. Decoding turns each byte into one UTF-16 unit
 * through harf1254, and encoding looks each unit up in a hash that is built once as the inverse of
 * that map.
 */
#include "text_encoding.h"

#include <QHash>
#include <QStringDecoder>

namespace orvel::rules {

namespace {

// Windows-1254 differs from Latin-1 in 0x80-0x9F and six Turkish letters.
const char16_t k1254Ust[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                               0x2039, 0x0152, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                               0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178};

// Bytes below 0x80 stay as they are and 0x80-0x9F come from the table. From 0xA0 up, each byte is
// its own Latin-1 code point except in the six cases below.
char16_t harf1254(unsigned char c)
{
    if (c < 0x80)
        return c;
    if (c < 0xA0)
        return k1254Ust[c - 0x80];
    switch (c) {
    case 0xD0: return 0x011E;  // Ğ
    case 0xDD: return 0x0130;  // İ
    case 0xDE: return 0x015E;  // Ş
    case 0xF0: return 0x011F;  // ğ
    case 0xFD: return 0x0131;  // ı
    case 0xFE: return 0x015F;  // ş
    default: return c;
    }
}

}  // namespace

QString Windows1254Coz(const QByteArray &veri)
{
    QString s;
    s.reserve(veri.size());
    for (char c : veri)
        s.append(QChar(harf1254(static_cast<unsigned char>(c))));
    return s;
}

QByteArray Windows1254Yaz(const QString &metin)
{
    // The inverse of harf1254 over its 256 codes, built once.
    static const QHash<char16_t, char> kodlar = [] {
        QHash<char16_t, char> h;
        // The hash is filled from 255 down, so if two bytes gave one character the lower byte
        // would win. Table gaps (0xFFFD) get no entry, so that character encodes as '?'.
        for (int c = 255; c >= 0; --c)
            if (harf1254(static_cast<unsigned char>(c)) != 0xFFFD)
                h.insert(harf1254(static_cast<unsigned char>(c)), static_cast<char>(c));
        return h;
    }();
    QByteArray v;
    v.reserve(metin.size());
    for (qsizetype i = 0; i < metin.size(); ++i) {
        v.append(kodlar.value(metin[i].unicode(), '?'));
        if (metin[i].isHighSurrogate() && i + 1 < metin.size() && metin[i + 1].isLowSurrogate())
            ++i;  // one '?' for a character outside the basic plane
    }
    return v;
}

QString MetinCoz(QByteArray veri)
{
    if (veri.startsWith("\xEF\xBB\xBF"))
        veri.remove(0, 3);
    // A stateless decoder reports an invalid sequence only after the whole buffer. So one bad byte
    // anywhere, such as a lone 0xFD, sends the whole text to Windows-1254.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString metin = utf8(veri);
    if (!utf8.hasError())
        return metin;
    return Windows1254Coz(veri);
}

}  // namespace orvel::rules
