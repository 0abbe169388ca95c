#pragma once
// A throwaway certificate authority and a server certificate it signed, made
// with openssl in a temporary folder, for servers that speak HTTPS in tests.
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

namespace orvel::test {

// openssl with its arguments; throws with its output when it fails.
inline void openssl(const QString &dizin, const QStringList &argumanlar)
{
    QProcess p;
    p.setWorkingDirectory(dizin);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), argumanlar);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        throw std::runtime_error(("openssl " + argumanlar.join(' ') + ": " + p.readAll()).toStdString());
}

// A CA, and a server certificate it signed for `altAd` (e.g. "IP:127.0.0.1").
struct Sertifikalar {
    QTemporaryDir dizin;
    QString ca, sertifika, anahtar;

    explicit Sertifikalar(const QString &altAd)
    {
        const QString d = dizin.path();
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        openssl(d,
                QStringList{"req", "-x509"} + ec
                    + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Orvel Test CA"});
        openssl(d, QStringList{"req"} + ec
                       + QStringList{"-keyout", "sunucu.key", "-out", "sunucu.csr", "-subj", "/CN=orvel-test"});
        QFile ek(dizin.filePath("ek.cnf"));
        if (!ek.open(QIODevice::WriteOnly) || ek.write("subjectAltName=" + altAd.toUtf8() + "\n") <= 0)
            throw std::runtime_error("ek.cnf");
        ek.close();
        openssl(d, {"x509", "-req", "-in", "sunucu.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                    "sunucu.pem", "-days", "2", "-extfile", "ek.cnf"});
        ca = dizin.filePath("ca.pem");
        sertifika = dizin.filePath("sunucu.pem");
        anahtar = dizin.filePath("sunucu.key");
    }
};

}  // namespace orvel::test
