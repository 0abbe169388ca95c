#include "rules/rounding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvel::rules {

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

    // The decimal text of the value at 15 significant digits: d.dddddddddddddde±x.
    char metin[40];
    std::snprintf(metin, sizeof metin, "%.14e", mutlak);
    char rakamlar[16];
    rakamlar[0] = metin[0];
    std::memcpy(rakamlar + 1, metin + 2, 14);
    rakamlar[15] = '\0';
    const int us = std::atoi(std::strchr(metin, 'e') + 1);

    // Digits kept: those down to the hundredths, i.e. us + 3 of them.
    const int tutulan = us + 3;
    if (tutulan >= 15)
        return isaretli(std::strtod(metin, nullptr));  // no digit below the hundredths
    if (tutulan < 0)
        return 0.0;
    // Half away from zero: look at the first dropped digit.
    const bool yukari = rakamlar[tutulan] >= '5';
    rakamlar[tutulan] = '\0';
    long long tam = tutulan ? std::atoll(rakamlar) : 0;
    if (yukari)
        ++tam;
    // tam is the value in hundredths, exact below 2^53; the division rounds once.
    return isaretli(double(tam) / 100.0);
}

}  // namespace orvel::rules
