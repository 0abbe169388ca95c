/*
 * A spin box limited to 1 to 10000 that starts at 1; yazilan reads the raw edit text instead of
 * value(), so a typed 0 still comes back as 0.
 */
#include "client/widgets/quantity_box.h"

#include <QLineEdit>

namespace orvel {

QuantityBox::QuantityBox(QWidget *ebeveyn) : QSpinBox(ebeveyn)
{
    setRange(1, 10000);
    setValue(1);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

int QuantityBox::yazilan() const
{
    return lineEdit()->text().trimmed().toInt();
}

}  // namespace orvel
