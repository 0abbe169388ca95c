#pragma once
// "Stok Hareketleri": the movements of one stock item for the customer account,
// in a read-only grid.
#include "client/widgets/dataset.h"
#include "wire/table.h"

#include <QDialog>

class QPushButton;

namespace orvel {

class Baglanti;
class Grid;
class TSonucBilgisi;

class StockMovementsDialog : public QDialog {
    Q_OBJECT
public:
    // The packet becomes the content of `har`.
    static StockMovementsDialog *Ac(QWidget *sahip, wire::Table &&paket);

    Dataset har;
    Grid *cxGrid1 = nullptr;
    QPushButton *Button1 = nullptr;  // "Kapat"

private:
    explicit StockMovementsDialog(QWidget *sahip);
};

// Fetches the movements over a clone of `bagc` and shows them modally. When the
// clone cannot be opened the user has seen the per-attempt messages and no
// window opens.
void StokHareketGoster(QWidget *sahip, const Baglanti &bagc, const TSonucBilgisi &sbilgi, int stokno);

}  // namespace orvel
