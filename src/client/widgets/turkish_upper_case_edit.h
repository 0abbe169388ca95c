#pragma once
#include <QLineEdit>

namespace orvel {

// A line edit whose typed letters become capitals by the Turkish rules
// (i -> İ, ı -> I), as customer names are written.
class TurkishUpperCaseEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TurkishUpperCaseEdit(QWidget *parent = nullptr);
};

}  // namespace orvel
