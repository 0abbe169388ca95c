#pragma once
// A one-line label that never asks for more width than it is given: a text that
// does not fit ends in an ellipsis. text() keeps the whole text.
#include <QLabel>

namespace orvel {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace orvel
