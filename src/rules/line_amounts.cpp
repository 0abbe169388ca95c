/*
 * Works out every amount of a document line step by step, each rounded with IkiHaneYuvarla, and
 * writes money in the Turkish form with dot groups and a comma before the kuruş.
 */
#include "rules/line_amounts.h"

#include <cmath>
#include <string_view>

#include "rules/rounding.h"

namespace orvel::rules {

double KdvTutari(double net, double kdvOrani)
{
    return IkiHaneYuvarla(net * kdvOrani / 100.0);
}

double KdvDahil(double net, double kdvOrani)
{
    return IkiHaneYuvarla(net * (1.0 + kdvOrani / 100.0));
}

SatirTutari SatirHesapla(double miktar, double birimFiyat, double kdvOrani, const IndirimOranlari &oranlar,
                         double masraf)
{
    SatirTutari s;
    // The gross amount is rounded before the chain applies: 3 x 33.333 = 99.999 becomes 100.00,
    // and 10% then leaves 90.00 and a discount of 10.00.
    s.tutar = IkiHaneYuvarla(miktar * birimFiyat);
    const double indirimli = NetHesapla(s.tutar, oranlar).NetTutar;
    s.indirimTutar = IkiHaneYuvarla(s.tutar - indirimli);
    // The expense is added after the discount, so it is never discounted, and the VAT below is
    // charged on it.
    s.net = IkiHaneYuvarla(indirimli + masraf);
    s.netBirim = miktar != 0 ? IkiHaneYuvarla(s.net / miktar) : 0.0;
    s.vergi = KdvTutari(s.net, kdvOrani);
    return s;
}

QString ParaYazi(double deger)
{
    int tam = 0;
    // Two decimals give the digits plus the count before the point: 1234.5 gives "123450" with tam
    // 4. NaN and infinities give no digits and print as "0,00".
    const std::string rakamlar = std::isfinite(deger) ? OndalikRakamlar(std::fabs(deger), 2, tam) : std::string();
    std::string_view tamKisim(rakamlar.data(), static_cast<size_t>(tam));
    while (tamKisim.size() > 1 && tamKisim.front() == '0')
        tamKisim.remove_prefix(1);
    QString yazi = tamKisim.empty() ? QStringLiteral("0") : QString::fromLatin1(tamKisim);
    // Dots go in every three digits from the right: "1234567" becomes "1.234.567".
    for (qsizetype i = yazi.size() - 3; i > 0; i -= 3)
        yazi.insert(i, u'.');
    // When every digit is zero the minus sign is dropped, so -0.004 prints as "0,00".
    const bool sifir = rakamlar.find_first_not_of('0') == std::string::npos;
    const QString kurus = rakamlar.empty() ? QStringLiteral("00") : QString::fromLatin1(rakamlar.data() + tam, 2);
    return (deger < 0 && !sifir ? QStringLiteral("-") : QString()) + yazi + u',' + kurus;
}

}  // namespace orvel::rules
