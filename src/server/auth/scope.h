#pragma once
// What a caller may act for. Every remote method declares, argument by
// argument, what the argument names; one check reads that table before the
// handler runs:
//   - a dealer (kinds 3 to 5) acts only for his own customer account,
//   - a salesperson (kind 1) only for the customers of his salesperson number,
//   - a representative administrator (kind 2) for every account,
// and the session record must name the caller himself.
#include <QJsonValue>
#include <vector>

#include "server/auth/caller.h"
#include "server/store/db.h"
#include "wire/method_catalogue.h"

namespace orvel::server {

enum class Arg {
    Free,           // names nothing the caller must own
    Record,         // the session record: names the caller; its account, when set, in scope
    Account,        // a customer account number
    AccountOrAny,   // as Account, but 0 leaves the scope to the order argument
    ReportAccount,  // as Account; 0 (every account) for staff only, narrowed by the next argument
    ReportSeller,   // with ReportAccount 0: a salesperson (kind 1) reports on himself only
    Order,          // siparis.idno
    BasketLine,     // sepet.sirano
    OrderLine,      // siparis_satir.stokhar_no
    Movement,       // cari_hareket.idno (invoice, collection)
    CardPayment,    // sanalpos.sirano
    Workstation,    // a computer id bound to the caller (or to nobody: it reveals nothing)
    Caller,         // the caller's own user number
};

struct MethodScope {
    const char *method;
    bool staffOnly;  // kinds 1 and 2 only
    std::vector<Arg> args;
};

const std::vector<MethodScope> &scopeTable();
const MethodScope *findScope(std::string_view method);

// Throws Refusal 403 when the caller may not make this call with these arguments.
void checkScope(Db &db, const Kullanici &caller, const wire::Method &method, const std::vector<QJsonValue> &args);

}  // namespace orvel::server
