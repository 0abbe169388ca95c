#pragma once
// Server rules shared by the handlers: order states, who may act for which
// account, date texts. Money, line amounts, discounts, status codes and letter
// folding are in src/rules, shared with the client.
#include <QString>
#include <optional>

#include "rules/line_amounts.h"
#include "server/methods/call.h"

namespace orvel::server {

// Order states in the order of the status board.
enum SiparisDurumu { Alindi = 1, Onaylandi, Goruldu, ParcaliHazirlandi, Hazirlandi, SevkEdildi };
QString siparisDurumYazi(int durum);
// Sets an order's state and the seller's note: the one rule behind the ERP's
// state import and the back office. Refuses an unknown order or state.
void siparisDurumuDegistir(Db &db, qint64 idno, int durum, const QString &saticiNotu);

// Refuses an account that does not exist (who may act for it is checked
// before the handler runs, see auth/scope.h).
void cariVarOlmali(Db &db, int carino);

QString bugun();  // "yyyy-MM-dd"
QString simdi();  // "yyyy-MM-dd hh:mm:ss.zzz"

}  // namespace orvel::server
