#pragma once
// What the suites of the pages that talk to a real server share: a connection
// logged in to it, and its SQLite database opened beside it for setting data
// up and reading expectations.
#include "client/remote/call_frames.h"
#include "support/server_database.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace orvel::test {

// Logs `istasyon` in over `bagc`: its session record. Throws when the call
// fails or the server answers no record.
inline TSonucBilgisi OturumAc(Connection &bagc, const QString &istasyon)
{
    std::optional<TSonucBilgisi> kayit;
    if (!ArayuzCagrisi(bagc, [&](TServerMethods1Client &p) { kayit = p.BuyukGetir(istasyon); }) || !kayit)
        throw std::runtime_error("the login of " + istasyon.toStdString() + " failed");
    return *kayit;
}

// Points `bagc` at the loopback `port` first.
inline TSonucBilgisi OturumAc(Connection &bagc, int port, const QString &istasyon)
{
    bagc.setHostName(QStringLiteral("127.0.0.1"));
    bagc.setPort(QString::number(port));
    return OturumAc(bagc, istasyon);
}

}  // namespace orvel::test
