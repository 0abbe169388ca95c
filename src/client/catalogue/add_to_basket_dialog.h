#pragma once
// The add-to-basket dialog "Sepete Ekle"; basket_line_editor opens it and sends
// its result.
#include "client/catalogue/stock_picture.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace orvel {

class NumberBox;
class QuantityBox;

class AddToBasketDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddToBasketDialog(QWidget *sahip = nullptr);
    // Also keeps the stock number (the web picture's address).
    static AddToBasketDialog *Ac(QWidget *sahip, int stokno);

    int stokno = 0;
    double kdvoran = 0;

    // Header
    QLabel *barkod, *adi, *finishkod, *marka, *model;
    // Pictures: the server's below, the web picture over it
    OrantiliResim *serverPicture;
    WebPicture *webPicture;
    // Discounts
    QWidget *discountPanel;
    NumberBox *discountRate1, *discountRate2, *discountRate3, *discountRate4;
    // Amounts
    QWidget *amountPanel;
    QuantityBox *adet;
    QLabel *priceLabel;  // "Fiyat:"
    NumberBox *birimfiyat;
    QLabel *indirimoran;  // "İndirim:"
    NumberBox *indtutar, *kdvdahiltutar, *geneltutar;
    QPushButton *addButton, *cancelButton;

    void TutarlariHesapla();
    bool IndirimVarmi() const;
    void KdvCikar();
    // Staff (kinds 1 and 2) may change the price and the rates.
    void DuzenlenebilirYap(bool indirimPaneliGorunur);

protected:
    void showEvent(QShowEvent *olay) override;
    void changeEvent(QEvent *olay) override;
    bool eventFilter(QObject *nesne, QEvent *olay) override;

private:
    void prepareOnShow();
    bool gosterildi_ = false;
};

}  // namespace orvel
