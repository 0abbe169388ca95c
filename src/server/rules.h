#pragma once
// Business rules shared by the handlers: rounding, successive discounts,
// stock status codes, order states, and who may act for which account.
#include <QString>
#include <array>
#include <optional>

#include "rpc.h"

namespace orvel::server {

// Two decimals, halves away from zero, taken from the value at 15 significant
// digits (1.005 gives 1.01), as the client rounds.
double round2(double v);

struct NetSonuc {
    double indirim = 0;  // gross - net, unrounded
    double net = 0;      // rounded
};
// Rates apply one after the other; a rate of 0 or less is skipped.
NetSonuc netHesapla(double brut, const std::array<double, 4> &oranlar);
// "10+5" for the positive rates; "0" when there is none.
QString indirimYazi(const std::array<double, 4> &oranlar);

// Stock facts that decide the status codes.
struct StokDurumu {
    double miktar = 0, kritik = 0, yolda = 0;
    bool tedarik = false, ozelSiparis = false, telefon = false;
};
// Codes of the basket-like grids: 0 none, 1 in stock, 2 ask by telephone,
// 3 on the way, 4 special order, 5 being procured.
int durumKodu(const StokDurumu &s);
// Codes of the stock list (text): "1" in stock, "6" critical, "2" ask,
// "3" on the way, "4" special order, "10" being procured, "0" none.
const char *stokListesiDurumu(const StokDurumu &s);

// Order states in the order of the status board.
enum SiparisDurumu { Alindi = 1, Onaylandi, Goruldu, ParcaliHazirlandi, Hazirlandi, SevkEdildi };
QString siparisDurumYazi(int durum);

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

QString bugun();      // "yyyy-MM-dd"
QString simdi();      // "yyyy-MM-dd hh:mm:ss.zzz"

}  // namespace orvel::server
