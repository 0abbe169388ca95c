#pragma once
// The distributor's web endpoints: stock pictures, the access request form,
// the caller's address and the installer download.
#include <QString>

#include "server/front/event_front.h"
#include "server/methods/call.h"

namespace orvel::server {

// One handler for every web endpoint (404 for other paths).
HttpHandler webHandler(const ServerSettings &settings, const QString &installer);

}  // namespace orvel::server
