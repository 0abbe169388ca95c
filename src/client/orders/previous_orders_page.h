#pragma once
// The page "Önceki Siparişler": the orders the customer account has sent, one
// row per order, loaded each time the page is shown. From a row the user opens
// the order's detail; the menu also opens the balances and all order lines.
#include "client/pages/grid_page.h"

#include <functional>

class QAction;

namespace orvel {

class PreviousOrdersPage : public GridPage {
    Q_OBJECT
public:
    explicit PreviousOrdersPage(ClientContext &ctx, QWidget *parent = nullptr);

    // "Sipariş Bakiyeleriniz" and "Tüm Siparişler" open windows of the main
    // window; unset, the entries do nothing.
    std::function<void()> BakiyeleriGoster;
    std::function<void()> TumSiparisleriGoster;

    // "Siparişi İncele" and double click: the detail of the focused order.
    void SiparisiIncele();
    // Kept by a resize: the widths are set once after each load.
    void applyWidths() override;

    QAction *inspectAction = nullptr;
    QAction *balancesAction = nullptr;
    QAction *allOrdersAction = nullptr;

protected:
    // Best fit, then the two note columns at 200 px.
    void afterLoad() override;
};

}  // namespace orvel
