#pragma once
// A numeric box showing "#,###,##0.00" under the locale. It keeps the value it
// was given at full precision (prices and rates are sent as they came); once the
// text is edited, the typed number is read back instead.
#include <QLineEdit>

namespace orvel {

class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberBox(QWidget *ebeveyn = nullptr);
    double deger() const;
    void setDeger(double v);

private:
    double deger_ = 0;
    QString gosterilen_;  // the text written for deger_
};

}  // namespace orvel
