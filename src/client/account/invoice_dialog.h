#pragma once
// "Evrak Ayrıntısı": the lines of one invoice with its header ("Evrak
// Bilgileri") and its totals.
#include "client/common/client_context.h"
#include "client/pages/grid_dialog.h"

class QLabel;

namespace orvel {

class InvoiceDialog : public GridDialog {
    Q_OBJECT
public:
    explicit InvoiceDialog(QWidget *owner);

    // Loads the lines and the totals on the main connection; false when the
    // lines' connection could not be opened (the user has seen why). Totals that
    // cannot connect leave their labels empty. A server error propagates.
    bool Getir(ClientContext &ctx, int idno);
    // Fills the header and total labels from the loaded data and sizes the
    // window to the screen.
    void EnIyile();

    Dataset alt;  // the one row of totals

    // Header values
    QLabel *tarihl = nullptr;
    QLabel *evrakCinsil = nullptr;
    QLabel *temsilcil = nullptr;
    QLabel *evrakNol = nullptr;
    QLabel *vadel = nullptr;
    // Totals
    QLabel *toplaml = nullptr;
    QLabel *indirimToplaml = nullptr;
    QLabel *araToplaml = nullptr;
    QLabel *vergil = nullptr;
    QLabel *genelToplaml = nullptr;
};

// Opens the invoice of a statement row modally, for the session's account. No
// window opens when the lines cannot connect; a server error reaches the
// general error display.
void FaturaAyrintiGoster(QWidget *sahip, ClientContext &ctx, int idno);

}  // namespace orvel
