#pragma once
// "Sipariş Hareketleri": the order lines of the customer account with their
// ordered, delivered and remaining quantities; all of them, or those of one
// stock item. It only shows.
#include "client/remote/connection.h"
#include "client/widgets/dataset.h"
#include "client/widgets/grid.h"

#include <QDialog>

class QPushButton;

namespace orvel {

class TSonucBilgisi;

class OrderLinesDialog : public QDialog {
    Q_OBJECT
public:
    // `bagim` is the window's private copy of the main connection; `durum` the
    // stock status pictures of the basket-like grids.
    OrderLinesDialog(QWidget *sahip, const TSonucBilgisi &bilgi, int stokno, Baglanti bagim, PictureList durum);

    // Kinds 1 and 2 see "Eldeki"; kind 3 does not see "Durum".
    void RolAyari(int musteriTipi);
    // Loads the lines; a connection or server error propagates.
    void Getir();
    // Left 50, top 50, the screen less 100 wide and less 150 high.
    void Goster();

    const TSonucBilgisi &bilgi;
    const int stokno;
    Baglanti bagim;
    Dataset bakiyesepet;
    Grid *cxGrid1 = nullptr;
    QPushButton *Button1 = nullptr;  // "Kapat"
    QPushButton *Button2 = nullptr;  // "Excel Kaydet"

protected:
    void showEvent(QShowEvent *olay) override;
};

// Opens the window for a stock number (0: every order line): role settings,
// load, placement, then shown modally. An error of the load reaches the
// general error display and no window is shown.
void SiparisHareketleriGoster(QWidget *sahip, const Baglanti &bagc, const TSonucBilgisi &sbilgi, int stokno,
                              const PictureList &durum);

}  // namespace orvel
