#include "rules/rounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orvel::rules {

std::string OndalikRakamlar(double mutlak, int basamak, int &tamBasamak)
{
    char metin[64];
    const auto son = std::to_chars(metin, metin + sizeof metin, mutlak, std::chars_format::scientific, 14).ptr;
    const std::string_view yazi(metin, son - metin);  // d.dddddddddddddde+XX
    const auto e = yazi.find('e');
    int us = 0;
    std::from_chars(yazi.data() + e + 1 + (yazi[e + 1] == '+'), yazi.data() + yazi.size(), us);
    std::string rakamlar;
    for (char c : yazi.substr(0, e))
        if (c != '.')
            rakamlar += c;
    int nokta = us + 1;  // digits before the decimal point
    if (nokta < 0) {
        rakamlar.insert(0, static_cast<size_t>(-nokta), '0');
        nokta = 0;
    }
    const int tutulan = nokta + basamak;
    if (tutulan < static_cast<int>(rakamlar.size())) {
        const bool yukari = rakamlar[tutulan] >= '5';
        rakamlar.resize(tutulan);
        if (yukari) {
            int i = tutulan - 1;
            for (; i >= 0 && rakamlar[i] == '9'; --i)
                rakamlar[i] = '0';
            if (i >= 0) {
                ++rakamlar[i];
            } else {
                rakamlar.insert(rakamlar.begin(), '1');
                ++nokta;
            }
        }
    } else {
        rakamlar.append(static_cast<size_t>(tutulan - static_cast<int>(rakamlar.size())), '0');
    }
    tamBasamak = nokta;
    return rakamlar;
}

double IkiHaneYuvarla(double deger)
{
    if (!std::isfinite(deger))
        return deger;
    const double mutlak = std::fabs(deger);
    auto isaretli = [deger](double d) { return (deger < 0 && d != 0) ? -d : d; };

    // Below 1e9 the 15-digit text lies within 1e-4 of a cent of the binary
    // product; unless that is within a thousandth of a cent of a tie, both
    // round the same way and the text is not needed.
    if (mutlak < 1e9) {
        const double kurus = mutlak * 100.0;
        if (std::fabs(kurus - std::floor(kurus) - 0.5) > 1e-3)
            return isaretli(std::round(kurus) / 100.0);
    }
    // From 1e12 on, 15 significant digits reach no further than the hundredths.
    if (mutlak >= 1e12) {
        char metin[64];
        *std::to_chars(metin, metin + sizeof metin - 1, mutlak, std::chars_format::scientific, 14).ptr = '\0';
        return isaretli(std::strtod(metin, nullptr));
    }
    int tam = 0;
    // The value in hundredths, exact below 2^53; the division rounds once.
    return isaretli(double(std::atoll(OndalikRakamlar(mutlak, 2, tam).c_str())) / 100.0);
}

}  // namespace orvel::rules
