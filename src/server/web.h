#pragma once
// The distributor's web endpoints: stock pictures, the access request form,
// the caller's address and the installer download.
#include <QString>

#include "rpc.h"

namespace httplib {
class Server;
}

namespace orvel::server {

void addWebRoutes(httplib::Server &web, const ServerSettings &settings, const QString &installer);

}  // namespace orvel::server
