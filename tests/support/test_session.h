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

// The demo user bound to a demo workstation (every demo password is "1234").
inline QString DemoKullanicisi(const QString &istasyon)
{
    for (const char *ad : {"TEMSILCI", "SATICI2", "BAYI2", "PASIF"})
        if (istasyon == QStringLiteral("DEMO-") + QLatin1String(ad))
            return QLatin1String(ad);
    return QStringLiteral("DEMO");
}

// Logs `istasyon` in over `bagc` as `ad`: its session record; `bagc` and its
// clones carry the session from now on. Throws when the call fails or the
// server answers no record.
inline TSonucBilgisi OturumAc(Connection &bagc, const QString &istasyon, const QString &ad = {},
                              const QString &sifre = QStringLiteral("1234"))
{
    bagc.kimlik().set(ad.isEmpty() ? DemoKullanicisi(istasyon) : ad, sifre);
    std::optional<TSonucBilgisi> kayit;
    if (!ArayuzCagrisi(bagc, [&](TServerMethods1Client &p) { kayit = p.BuyukGetir(istasyon); }) || !kayit)
        throw std::runtime_error("the login of " + istasyon.toStdString() + " failed");
    return *kayit;
}

// Points `bagc` at the loopback `port` first.
inline TSonucBilgisi OturumAc(Connection &bagc, int port, const QString &istasyon, const QString &ad = {})
{
    bagc.setHostName(QStringLiteral("127.0.0.1"));
    bagc.setPort(QString::number(port));
    return OturumAc(bagc, istasyon, ad);
}

}  // namespace orvel::test
