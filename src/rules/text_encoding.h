#pragma once
// Text files from Turkish Windows programs: UTF-8 when the bytes are valid
// UTF-8, otherwise the Turkish Windows code page (Windows-1254).
#include <QByteArray>
#include <QString>

namespace orvel::rules {

// Decodes Windows-1254 text.
QString Windows1254Coz(const QByteArray &veri);

// Encodes text as Windows-1254; a character the code page lacks becomes '?'.
QByteArray Windows1254Yaz(const QString &metin);

// UTF-8 (a leading byte order mark dropped) when valid, else Windows-1254.
QString MetinCoz(QByteArray veri);

}  // namespace orvel::rules
