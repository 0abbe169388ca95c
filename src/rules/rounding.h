#pragma once
// Two-decimal rounding of money amounts.

namespace orvel::rules {

// Rounds as a decimal text would: the value at 15 significant digits, then
// half away from zero at two decimals (1.005 -> 1.01, -2.675 -> -2.68). Never
// gives a negative zero; NaN and infinities pass through unchanged.
double IkiHaneYuvarla(double deger);

}  // namespace orvel::rules
