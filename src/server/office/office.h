#pragma once
// The distributor's back office: server-rendered Turkish pages for the staff
// (orders, access and password requests, users, notices, outbox, audit log)
// on their own port, over the same store as the remote methods.
#include "server/front/event_front.h"
#include "server/methods/call.h"

namespace orvel::server {

// `https`: the port speaks TLS, so the session cookie is marked Secure.
HttpHandler officeHandler(const ServerSettings &settings, bool https);

}  // namespace orvel::server
