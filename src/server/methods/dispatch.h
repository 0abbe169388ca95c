#pragma once
// The remote class's dispatcher: decodes a call by the method list (name forms,
// `_parameters`, bare bodies, URL segments, kind checks), runs its handler and
// encodes the answer.
#include <QString>
#include <string>

#include "server/methods/call.h"

namespace orvel::server {

struct HttpAnswer {
    int status = 200;
    std::string body;  // JSON
};

// Decodes one call by the method list, runs its handler, encodes the answer.
// Never throws: every failure becomes a JSON error with its status.
HttpAnswer dispatch(const ServerSettings &settings, const std::string &httpMethod, const std::string &target,
                    const std::string &body, const QString &peer);

// An error answer's body: {"error": message}.
std::string errorJson(const QString &message);

}  // namespace orvel::server
