#pragma once
// The orvel-server a benchmark starts: ORVEL_SERVER_BIN, else the one of this build.
#include <QByteArray>
#include <QString>

inline QString serverBin()
{
    const QByteArray env = qgetenv("ORVEL_SERVER_BIN");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
#ifdef ORVEL_SERVER_PATH
    return QStringLiteral(ORVEL_SERVER_PATH);
#else
    return QStringLiteral("orvel-server");
#endif
}
