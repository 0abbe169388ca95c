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

// The mails the server writes itself to a dealer: DURUM (an order's new state)
// and HESAP (a user opened for him). Their plain text is kept whole in `konu`,
// beside `html`; they count toward no hourly limit.
bool isNoticeKind(const QString &tur);
// With the switch `bayi_posta` on, queues the mail telling the order's customer
// its state, held a minute: a still-unsent one of the same order is replaced,
// so a change back and forth within a minute sends one mail, the last state.
// In the caller's transaction; a customer without an address gets none.
void siparisDurumPostasi(Db &db, qint64 idno);
// Tells the new user `kullanici` his name (never a password) at `adres`.
void hesapPostasi(Db &db, const QString &adres, const QString &kullanici, const QString &cariadi);
void firmaMailYaz(Db &db, const QString &adres);

}  // namespace orvel::server
