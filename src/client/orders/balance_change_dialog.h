#pragma once
// "Bakiye Değiştir": the facts of one balance line and the new balance, a whole
// number from 1 to 1000.
#include <QDialog>
#include <utility>

class QBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;

namespace orvel {

// The "Değiştir" / "Vazgeç" row of the change dialogs, right-aligned, added to
// `duzen`; Enter accepts. Returns the two buttons.
std::pair<QPushButton *, QPushButton *> DegistirVazgecEkle(QDialog &pencere, QBoxLayout &duzen);

class BalanceChangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit BalanceChangeDialog(QWidget *sahip);

    // A number in its shortest general form ("5", "2,5").
    static QString KisaSayi(double sayi);

    QLabel *barkod = nullptr;
    QLabel *adi = nullptr;
    QLabel *finishkod = nullptr;
    QLabel *marka = nullptr;
    QLabel *model = nullptr;
    QLabel *alinansiparis = nullptr;
    QLabel *teslimedilen = nullptr;
    QLabel *elimizde = nullptr;
    QLabel *eskibakiye = nullptr;
    QSpinBox *adet = nullptr;             // "Yeni bakiye:"
    QPushButton *acceptButton = nullptr;  // "Değiştir"
    QPushButton *cancelButton = nullptr;  // "Vazgeç"

protected:
    // Enter in the quantity field accepts when the value is above 0.
    bool eventFilter(QObject *nesne, QEvent *olay) override;
};

}  // namespace orvel
