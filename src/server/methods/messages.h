#pragma once
// Mails and requests go to the outbox table; a mail service sends them on.
#include <QString>
#include <QStringList>

#include "server/store/db.h"

namespace orvel::server {

// The sixteen request fields in wire order: idsi, baslik, firmaadi, adres1,
// adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre,
// mail, kargoambar; then `konu`. Returns the outbox number.
// Refuses a message the recipient of which is unknown: the account's
// salesperson has no address and the setting `firma_mail` is empty.
int postaKaydet(Db &db, const QString &tur, const QStringList &alanlar, const QString &konu, const QString &ip);

// The doors that need no login (the remote mail methods, the web's access
// form) store at most so many messages an hour per workstation and per caller
// address; beyond that this refuses.
inline constexpr int kSaatlikIstasyon = 10;
inline constexpr int kSaatlikAdres = 30;
void postaSiniri(Db &db, const QString &idsi, const QString &ip);

// The distributor's address (setting `firma_mail`): requests of accounts
// without a salesperson's address go there. Empty when not set.
QString firmaMail(Db &db);
void firmaMailYaz(Db &db, const QString &adres);

}  // namespace orvel::server
