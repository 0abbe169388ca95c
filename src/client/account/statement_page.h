#pragma once
// The page "Cari Ekstre": every movement of the customer account the session
// works for, with debit, credit and the running balance the client computes in
// the server's order. An invoice or a collection opens as its document.
#include "client/pages/grid_page.h"

class QAction;

namespace orvel {

// Fills BAKIYE with the running balance of BORC − ALACAK, row by row in the
// dataset's order from 0, rounded to two decimals at each step, and D with its
// side ("B", "A" or a blank). An answer without these four fields, or with a
// balance that is not a number or a side that is not text, is left as it is.
void BakiyeHesapla(Dataset &ekstre);

class StatementPage : public GridPage {
    Q_OBJECT
public:
    explicit StatementPage(ClientContext &ctx, QWidget *parent = nullptr);

    // "Hareket İncele" and double click: the invoice or the collection behind
    // the focused movement; nothing for other kinds or without a focused row.
    void HareketIncele();

    QAction *inspectAction = nullptr;  // "Hareket İncele"

protected:
    void endLoad() override;
};

}  // namespace orvel
