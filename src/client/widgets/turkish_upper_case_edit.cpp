/*
 * After each user edit the text is upper-cased under the Turkish locale and, if that changes it,
 * written back with the cursor kept in place; text set by code does not emit textEdited and is
 * left as it is.
 */
#include "client/widgets/turkish_upper_case_edit.h"

#include <QLocale>

namespace orvel {

TurkishUpperCaseEdit::TurkishUpperCaseEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = QLocale(QLocale::Turkish).toUpper(text);
        if (upper != text) {
            const int cursor = cursorPosition();
            setText(upper);
            setCursorPosition(cursor);
        }
    });
}

}  // namespace orvel
