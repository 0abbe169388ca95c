#pragma once
// The packaged HAProxy example (packaging/haproxy.cfg) put on loopback, for the
// tests that run servers behind it: only its addresses change.
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace orvel::test {

// The haproxy program, or empty when it is not installed.
inline QString haproxyProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("haproxy"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

// A loopback port free a moment ago, for HAProxy to bind; 0 when none is found.
inline int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
                       && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0;
    ::close(fd);
    return bound ? ntohs(a.sin_port) : 0;
}

inline QString readHaproxyExample(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// `example` with its frontend on 127.0.0.1:`port`, its servers replaced by
// `servers` (loopback ports), and a status page (/stats) on `statsPort`.
inline QString loopbackHaproxyConfig(QString example, int port, const std::vector<int> &servers, int statsPort)
{
    example.replace(QRegularExpression(QStringLiteral(R"(\n\s*bind :9090\n)")),
                    QStringLiteral("\n    bind 127.0.0.1:%1\n").arg(port));
    example.remove(QRegularExpression(QStringLiteral(R"(\n\s*server [^\n]*)")));
    for (std::size_t i = 0; i < servers.size(); ++i)
        example += QStringLiteral("    server orvel%1 127.0.0.1:%2\n").arg(i + 1).arg(servers[i]);
    return QStringLiteral("global\n    maxconn 2000\n\n") + example
           + QStringLiteral("\nfrontend stats\n    bind 127.0.0.1:%1\n    stats enable\n    stats uri /stats\n")
                 .arg(statsPort);
}

}  // namespace orvel::test
