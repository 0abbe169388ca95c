#pragma once
// The remote class's dispatcher: decodes a call by the method list (name forms,
// `_parameters`, bare bodies, URL segments, kind checks), runs its handler and
// encodes the answer.
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "server/auth/authentication.h"
#include "server/methods/call.h"

namespace orvel::server {

struct HttpAnswer {
    int status = 200;
    std::string body;                                          // JSON
    std::vector<std::pair<std::string, std::string>> headers;  // the session, or why it was refused
};

struct RpcRequest {
    std::string httpMethod, target, body;
    CallHeaders credentials;
    QString peer;
};

// Decodes one call by the method list, admits its caller, checks what its
// arguments name against him, runs its handler and encodes the answer.
// Never throws: every failure becomes a JSON error with its status.
HttpAnswer dispatch(const ServerSettings &settings, const RpcRequest &request);

// An error answer's body: {"error": message}.
std::string errorJson(const QString &message);

}  // namespace orvel::server
