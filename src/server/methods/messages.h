#pragma once
// Mails and requests go to the outbox table; a mail service sends them on.
#include <QString>
#include <QStringList>

#include "server/store/db.h"

namespace orvel::server {

// The sixteen request fields in wire order: idsi, baslik, firmaadi, adres1,
// adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre,
// mail, kargoambar; then `konu`. Returns the outbox number.
int postaKaydet(Db &db, const QString &tur, const QStringList &alanlar, const QString &konu, const QString &ip);

}  // namespace orvel::server
