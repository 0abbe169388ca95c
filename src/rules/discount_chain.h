#pragma once
// The discount chain: up to four rates applied one after the other.
#include <QString>
#include <array>

namespace orvel::rules {

using IndirimOranlari = std::array<double, 4>;

struct TNetSonuc {
    double IndirimTutari = 0;  // gross minus net, not rounded
    double NetTutar = 0;       // rounded to two decimals
    double NetBirimFiyat = 0;  // NetTutar / adet, rounded; 0 when adet is 0
};

// Each rate above 0 applies to what the previous ones left; a rate of 0 or
// less is skipped.
TNetSonuc NetHesapla(double brut, const IndirimOranlari &oranlar, double adet = 0);

// The rates as a text: "10+5" for the positive ones, "0" when there is none.
QString IndirimYazi(const IndirimOranlari &oranlar);

}  // namespace orvel::rules
