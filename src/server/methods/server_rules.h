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

// The user behind a session record, checked against the store.
struct Kullanici {
    int sirano = 0;
    QString adi;
    int tip = 0;
    int carino = 0;
    int saticino = 0;
    bool personel() const { return tip == 1 || tip == 2; }
};
// Refuses a missing record, an unknown user, a wrong password or an inactive user.
Kullanici kullaniciDogrula(Db &db, const std::optional<Oturum> &o);
// Refuses acting for an account the user does not serve.
void cariYetkisi(Db &db, const Kullanici &k, int carino);

QString bugun();  // "yyyy-MM-dd"
QString simdi();  // "yyyy-MM-dd hh:mm:ss.zzz"

}  // namespace orvel::server
