#pragma once
// Decimal rounding of amounts: one rule for every stored, shown and printed
// figure.
#include <string>

namespace orvel::rules {

// The decimal digits of `mutlak` (>= 0) as its text at 15 significant digits,
// rounded half away from zero at `basamak` decimals. Returns the digits and,
// in `tamBasamak`, how many of them lie before the decimal point
// (1.005, 2 -> "101", 1).
std::string OndalikRakamlar(double mutlak, int basamak, int &tamBasamak);

// Rounds as a decimal text would: the value at 15 significant digits, then
// half away from zero at two decimals (1.005 -> 1.01, -2.675 -> -2.68). Never
// gives a negative zero; NaN and infinities pass through unchanged.
double IkiHaneYuvarla(double deger);

}  // namespace orvel::rules
