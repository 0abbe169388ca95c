#pragma once
// "Sipariş Hareketleri": the order lines of the customer account with their
// ordered, delivered and remaining quantities; all of them, or those of one
// stock item. It only shows.
#include "client/common/client_context.h"
#include "client/pages/grid_dialog.h"
#include "client/remote/connection.h"

namespace orvel {

class OrderLinesDialog : public GridDialog {
    Q_OBJECT
public:
    // The window works on a private copy of the main connection.
    OrderLinesDialog(QWidget *sahip, const ClientContext &ctx, int stokno);

    // Kinds 1 and 2 see "Eldeki"; kind 3 does not see "Durum".
    void RolAyari(int musteriTipi);
    // Loads the lines over a plain open; a connection or server error propagates.
    void Getir();

    const TSonucBilgisi &bilgi;
    const int stokno;
    Connection bagim;

protected:
    void showEvent(QShowEvent *olay) override;
};

// Opens the window for a stock number (0: every order line): role settings,
// load, placement, then shown modally. An error of the load reaches the
// general error display and no window is shown.
void SiparisHareketleriGoster(QWidget *sahip, const ClientContext &ctx, int stokno);

}  // namespace orvel
