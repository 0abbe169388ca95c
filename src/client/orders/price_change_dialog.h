#pragma once
// "Fiyat Değiştir": a balance line's new unit price and discount rate, with the
// net and VAT-inclusive prices they give.
#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace orvel {

struct NetFiyat {
    double net = 0;       // the price less the discount
    double kdvDahil = 0;  // net at the fixed VAT factor 1.18
};
// A rate above 0 takes rate % off the price; otherwise the net is the price.
NetFiyat NetFiyatHesapla(double fiyat, double oran);

class PriceChangeDialog : public QDialog {
    Q_OBJECT
public:
    PriceChangeDialog(QWidget *sahip, double fiyat, double oran);

    // Recomputes "Net Fiyat:" and "KDV Dahil Fiyat:" from the typed texts; an
    // entry that cannot be read counts as 0. Runs on every key release.
    void NetFiyatHesapla();
    // The accepted values.
    double fiyat();
    double oran();

    QDoubleSpinBox *_fiyat = nullptr;     // "Fiyat:"
    QDoubleSpinBox *_iskonto = nullptr;   // "İndirim Oranı %:"
    QLabel *LBLNET = nullptr;             // "Net Fiyat:"
    QLabel *LABELKDV = nullptr;           // "KDV Dahil Fiyat:"
    QPushButton *acceptButton = nullptr;  // "Değiştir"
    QPushButton *cancelButton = nullptr;  // "Vazgeç"

protected:
    bool eventFilter(QObject *nesne, QEvent *olay) override;
};

}  // namespace orvel
