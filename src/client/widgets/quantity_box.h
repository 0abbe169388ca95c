#pragma once
// The quantity box; its text is read as typed (also below the minimum).
#include <QSpinBox>

namespace orvel {

class QuantityBox : public QSpinBox {
    Q_OBJECT
public:
    explicit QuantityBox(QWidget *ebeveyn = nullptr);
    using QSpinBox::lineEdit;
    int yazilan() const;  // the number in the text; 0 when there is none
};

}  // namespace orvel
