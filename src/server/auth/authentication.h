#pragma once
// The door in front of the remote methods: who calls, from a `Pragma:
// dssession` session or HTTP Basic credentials, with failed logins counted
// and locked as the back office does.
#include <QJsonValue>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/auth/caller.h"
#include "server/store/db.h"
#include "wire/method_catalogue.h"

namespace orvel::server {

struct CallHeaders {
    std::string authorization, pragma;
};

struct Admission {
    // Empty only for the login call of a workstation bound to nobody, which
    // answers the empty record and opens no session.
    std::optional<Kullanici> caller;
    std::vector<std::pair<std::string, std::string>> headers;  // the session's Pragma
};

// Admits a call or throws Refusal: 401 without a live session or right
// credentials, 429 while the name or the address is locked. A session ends
// when unused for `idle`.
Admission admit(Db &db, std::chrono::minutes idle, const wire::Method &method, const std::vector<QJsonValue> &args,
                const CallHeaders &headers, const QString &peer);

// The session id of a Pragma header ("dssession=ID,..."); empty when none.
std::string sessionOfPragma(const std::string &pragma);
// Name and password of an HTTP Basic header.
std::optional<std::pair<QString, QString>> basicCredentials(const std::string &authorization);

}  // namespace orvel::server
