#pragma once
// The page "Yeni Stoklar": the items the distributor has newly taken into
// stock, with the customer's prices, loaded each time the page is shown.
#include "client/catalogue/promoted_stock_page.h"

namespace orvel {

class NewStockPage : public PromotedStockPage {
    Q_OBJECT
public:
    NewStockPage(ClientContext &ctx, BasketLineEditor &ekleme, QWidget *parent = nullptr);
};

}  // namespace orvel
