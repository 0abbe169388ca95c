/*
 * Upper-cases the text in place on every validation and accepts whatever it holds.
 */
#include "client/widgets/upper_case_validator.h"

namespace orvel {

QValidator::State UpperCaseValidator::validate(QString &text, int &) const
{
    text = text.toUpper();
    return Acceptable;
}

}  // namespace orvel
