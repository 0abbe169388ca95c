#pragma once
// "Sipariş Ayrıntısı": one order's lines with their delivered and remaining
// quantities, the order's footer details and its totals. Opened for one look at
// one order.
#include "client/common/client_context.h"
#include "client/pages/grid_dialog.h"
#include "wire/session_objects.h"

namespace orvel {

class OrderFooterPanel;

class OrderDetailDialog : public GridDialog {
    Q_OBJECT
public:
    OrderDetailDialog(QWidget *sahip, ClientContext &ctx);

    // Each opens the main connection with retries and the final message; when it
    // cannot be opened that part stays empty. An error of the call propagates.
    void SiparisAyrintisiYukle(int idno);  // the lines
    void SiparisDipYukle(int idno);        // the footer details into `asagi`
    // Totals of every line, then the footer block and the window's size.
    void SepetHesapla();
    void DipBilgiYaz();

    TSiparisDipAyrinti asagi;
    OrderFooterPanel *footer = nullptr;

private:
    ClientContext &ctx_;
};

// "Siparişi İncele": the lines, the footer and the totals of order `idno`, then
// the window shown modally.
void SiparisiIncele(QWidget *sahip, ClientContext &ctx, int idno);

}  // namespace orvel
