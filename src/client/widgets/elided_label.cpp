/*
 * Makes a QLabel that never claims width for its text: it paints the text cut to the width it is
 * given, ending in an ellipsis.
 */
#include "elided_label.h"

#include <QPainter>
#include <QStyle>

namespace orvel {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    // The Ignored horizontal policy, with minimumSizeHint's zero width, lets a layout shrink the
    // label to any width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // The eliding width is the contents rectangle minus the label's margin on each side.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

}  // namespace orvel
