#pragma once
// Users and workstation bindings, as the command line and the back office
// administer them (in the caller's transaction when there is one).
#include <QString>

#include "server/store/db.h"

namespace orvel::server {

struct YeniKullanici {
    QString adi, sifre;
    int tip = 5;
    int carino = 0;    // the dealer's account
    int saticino = 0;  // the representative's own salesperson record
    bool aktif = true;
    bool yonetici = false;  // may administer users, requests and notices in the back office
};
int kullaniciEkle(Db &db, const YeniKullanici &k);  // returns its number; keeps the password's hash only
// Sets a user's password (its hash, see auth/passwords.h) and ends his
// sessions on the wire; the back office ends its own.
void setPasswordHash(Db &db, int sirano, const QString &ozet);
void istasyonBagla(Db &db, const QString &bilgisayarId, const QString &kullaniciAdi);
bool istasyonCoz(Db &db, const QString &bilgisayarId);
QString kullaniciListesi(Db &db);
// Adds a search word to the items numbered ilk to son (an alias dealers search
// by); returns how many items got it.
int aramaKelimesiEkle(Db &db, const QString &kelime, int ilk, int son);

}  // namespace orvel::server
