/*
 * Applies the discount rates one after another to a gross amount, and writes the positive rates as
 * text.
 */
#include "rules/discount_chain.h"

#include "rules/rounding.h"

#include <QStringList>

namespace orvel::rules {

TNetSonuc NetHesapla(double brut, const IndirimOranlari &oranlar, double adet)
{
    double v = brut;
    for (double r : oranlar)
        if (r > 0)
            v = v - (v * r) / 100;
    TNetSonuc s;
    s.IndirimTutari = brut - v;
    s.NetTutar = IkiHaneYuvarla(v);
    // With the default adet of 0 the unit price is 0 and nothing is divided.
    s.NetBirimFiyat = adet != 0 ? IkiHaneYuvarla(s.NetTutar / adet) : 0;
    return s;
}

QString IndirimYazi(const IndirimOranlari &oranlar)
{
    QStringList parcalar;
    for (double r : oranlar)
        if (r > 0)
            parcalar << QString::number(r, 'g', 15);
    return parcalar.isEmpty() ? QStringLiteral("0") : parcalar.join(u'+');
}

}  // namespace orvel::rules
