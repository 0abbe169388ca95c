#pragma once
#include <QLabel>

class QMovie;

namespace orvel {

// A busy animation: plays while it is visible, still while hidden.
class BusyIndicator : public QLabel {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget *ebeveyn = nullptr);
    bool oynuyor() const;

protected:
    void showEvent(QShowEvent *olay) override;
    void hideEvent(QHideEvent *olay) override;

private:
    QMovie *film_;
};

}  // namespace orvel
