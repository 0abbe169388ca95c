#pragma once
#include <QValidator>

namespace orvel {

// An edit with this validator shows and keeps every typed letter in upper case,
// by the general Unicode rules (i -> I), as user names and passwords are stored.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &text, int &position) const override;
};

}  // namespace orvel
