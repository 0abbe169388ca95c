#pragma once
// "Stok Hareketleri": the movements of one stock item for the customer account,
// in a read-only grid.
#include "client/pages/grid_dialog.h"

namespace orvel {

struct ClientContext;

class StockMovementsDialog : public GridDialog {
    Q_OBJECT
public:
    explicit StockMovementsDialog(QWidget *owner);
};

// Fetches the movements over a clone of `bagc` and shows them modally. When the
// clone cannot be opened the user has seen the per-attempt messages and no
// window opens.
void StokHareketGoster(QWidget *sahip, const ClientContext &ctx, int stokno);

}  // namespace orvel
