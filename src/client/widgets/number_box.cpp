/*
 * A read-only, right-aligned line edit that shows a number in the kSayiFormati format. deger
 * returns the exact stored value while the text is still what setDeger wrote, and otherwise parses
 * the text, giving 0 when that fails.
 */
#include "client/widgets/number_box.h"

#include "client/widgets/dataset.h"

#include <QLocale>

namespace orvel {

NumberBox::NumberBox(QWidget *ebeveyn) : QLineEdit(ebeveyn)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setReadOnly(true);
    setDeger(0);
}

double NumberBox::deger() const
{
    // Unchanged text returns the exact double instead of its rounded display.
    if (text() == gosterilen_)
        return deger_;
    const QLocale yerel;
    QString metin = text().trimmed();
    metin.remove(yerel.groupSeparator());
    bool tamam = false;
    const double v = yerel.toDouble(metin, &tamam);
    return tamam ? v : 0;
}

void NumberBox::setDeger(double v)
{
    deger_ = v;
    gosterilen_ = formatNumber(v, QString::fromLatin1(kSayiFormati));
    setText(gosterilen_);
}

}  // namespace orvel
