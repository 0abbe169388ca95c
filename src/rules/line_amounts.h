#pragma once
// The amounts of a basket, order or invoice line, VAT-inclusive prices and the
// money text: one arithmetic for the client's figures and the server's answers.
#include <QString>

#include "rules/discount_chain.h"

namespace orvel::rules {

// The VAT factor of the basket's detail totals and the price change dialog,
// whatever the items' own rates.
inline constexpr double kSabitKdvCarpani = 1.18;

// VAT of a net amount at a rate in percent, rounded: 100 at 18 -> 18.
double KdvTutari(double net, double kdvOrani);
// A net amount with its VAT at a rate in percent, rounded: 100 at 18 -> 118.
double KdvDahil(double net, double kdvOrani);

struct SatirTutari {
    double tutar = 0;         // quantity x unit price
    double indirimTutar = 0;  // tutar minus the discounted amount
    double net = 0;           // the discounted amount plus the line's expense
    double netBirim = 0;      // net / quantity; 0 without a quantity
    double vergi = 0;         // VAT on net
};
// Every amount of a line, each rounded. An invoice line's share of expenses
// (masraf) joins its net before the VAT; other lines have none.
SatirTutari SatirHesapla(double miktar, double birimFiyat, double kdvOrani, const IndirimOranlari &oranlar,
                         double masraf = 0);

// Money text of documents and reports at the rounding of IkiHaneYuvarla:
// 1234.5 -> "1.234,50", 1.005 -> "1,01", -0.004 -> "0,00".
QString ParaYazi(double deger);

}  // namespace orvel::rules
