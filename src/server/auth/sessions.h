#pragma once
// Sessions of the remote calls, kept in the store so that every server on one
// database accepts every other's. The id travels in a `Pragma: dssession`
// header; the store keeps its hash. A session ends when unused for the idle
// time, when its user is deactivated or when his password changes.
#include <QString>
#include <chrono>
#include <optional>
#include <string>

#include "server/store/db.h"

namespace orvel::server {

// Opens a session for the user; returns its id.
std::string openSession(Db &db, int sirano, std::chrono::minutes bosluk);
// The user of a live session, whose last use is brought up to date.
std::optional<int> sessionUser(Db &db, const std::string &kimlik, std::chrono::minutes bosluk);

}  // namespace orvel::server
