#pragma once
// A PDF the server renders (a card payment receipt, a report), saved in the
// documents folder and handed to the desktop's viewer.
#include "client/remote/connection.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace orvel {

class TServerMethods1Client;

// Fetches a stream with `cagri` (which sets its announced size) on `bag`, opened
// plainly, and saves it as `yol`. A file left by an earlier request is deleted
// first, so it is never opened in place of this one. Only a stream that
// arrived whole, as long as announced, is written, and only a file this call
// wrote is opened. A failed call is swallowed (nothing written, nothing
// opened); a failure to open `bag` propagates. True when the file was written.
using BelgeCagrisi = std::function<QByteArray(TServerMethods1Client &, qint64 &boy)>;
bool BelgeIndirVeAc(Connection &bag, const QString &yol, const BelgeCagrisi &cagri);

}  // namespace orvel
