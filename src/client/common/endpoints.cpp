/*
 * Builds the endpoint set from build-time macros and keeps the run's copy in a file-level variable
 * that the accessor functions read.
 */
#include "endpoints.h"

#include "endpoints_config.h"

namespace orvel {

Endpoints Endpoints::built()
{
    Endpoints e;
    e.serverHost = QStringLiteral(ORVEL_SERVER_HOST);
    e.serverPort = ORVEL_SERVER_PORT;
    e.serverScheme = QStringLiteral(ORVEL_SERVER_SCHEME);
    e.caFile = QStringLiteral(ORVEL_CA_FILE);
    e.webBase = QStringLiteral(ORVEL_WEB_BASE);
    e.ipEchoUrl = QStringLiteral(ORVEL_IP_ECHO_URL);
    e.installerUrl = QStringLiteral(ORVEL_INSTALLER_URL);
    return e;
}

namespace {
// Written once by the login before any other thread reads it.
Endpoints gecerli;
}  // namespace

void UcNoktalariAyarla(const Endpoints &uclar)
{
    // No lock: readers on other threads depend on this assignment happening before they start.
    gecerli = uclar;
}
QString SunucuAdi()
{
    return gecerli.serverHost;
}
QString ResimAdresi()
{
    return gecerli.resimAdresi();
}
QString WebAdresi()
{
    return gecerli.webBase;
}
QString CaDosyasi()
{
    return gecerli.caFile;
}
int OkumaZamanAsimiMs()
{
    // Taken from the build, not from the stored endpoints, so endpoints set by tests keep the
    // build's timeout.
    return ORVEL_READ_TIMEOUT_MS;
}

}  // namespace orvel
