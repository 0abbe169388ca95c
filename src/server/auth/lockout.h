#pragma once
// Failed logins, counted per user name and per caller address, shared by the
// remote calls and the back office: five failures of one name (or thirty from
// one address) within fifteen minutes lock it for fifteen minutes. An attempt
// is counted before its password is checked, so that concurrent attempts
// cannot get past the limit on either store.
#include <QString>

#include "server/store/db.h"

namespace orvel::server {

class LoginAttempt {
public:
    // Reserves the attempt; `kaynak` names the door in the audit log.
    LoginAttempt(Db &db, QString adi, QString adres, QString kaynak);
    // Seconds until the name or the address may try again; 0: go on and check.
    int waitSeconds() const { return bekleme_; }
    void succeeded();
    // Returns the seconds of the lock this failure set (0 when none).
    int failed();

private:
    Db &db_;
    QString adi_, adres_, kaynak_;
    int bekleme_ = 0;
};

}  // namespace orvel::server
