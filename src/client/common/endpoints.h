#pragma once
// Where the client finds its server and the distributor's web host. The shipped
// client takes these from build-time values; tests construct their own.
#include <QString>

namespace orvel {

struct Endpoints {
    QString serverHost;  // application server host (the login's SunucuAdi)
    int serverPort = 9090;
    QString serverScheme = QStringLiteral("http");  // "https": certificate and host name verified
    QString caFile;                                 // CA file (PEM) for https; empty: the system's
    QString webBase;                                // distributor's web host, ends in "/" (WebAdresi)
    QString ipEchoUrl;                              // IP-echo service
    QString installerUrl;                           // installer download

    QString resimAdresi() const { return webBase + QStringLiteral("resimgoster.ashx?id="); }
    static Endpoints built();  // the values fixed at build time
};

// The endpoint values of the run, written once by the login and read everywhere.
void UcNoktalariAyarla(const Endpoints &uclar);
QString SunucuAdi();    // application server host
QString ResimAdresi();  // stock picture prefix, ends in "resimgoster.ashx?id="
QString WebAdresi();    // web forms base, ends in "/"
QString CaDosyasi();    // CA file for https transfers; empty: the system's

// How long a remote call may wait for its answer to move before it fails (build-time value).
int OkumaZamanAsimiMs();

}  // namespace orvel
