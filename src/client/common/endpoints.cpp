#include "endpoints.h"

#include "endpoints_config.h"

namespace orvel {

Endpoints Endpoints::built()
{
    Endpoints e;
    e.serverHost = QStringLiteral(ORVEL_SERVER_HOST);
    e.serverPort = ORVEL_SERVER_PORT;
    e.webBase = QStringLiteral(ORVEL_WEB_BASE);
    e.ipEchoUrl = QStringLiteral(ORVEL_IP_ECHO_URL);
    e.installerUrl = QStringLiteral(ORVEL_INSTALLER_URL);
    return e;
}

}  // namespace orvel
