#pragma once
// The page "Kampanyalı Stoklar": the items on campaign with their price
// before the campaign, the campaign price and the stock status, loaded each
// time the page is shown.
#include "client/catalogue/promoted_stock_page.h"

namespace orvel {

class CampaignStockPage : public PromotedStockPage {
    Q_OBJECT
public:
    CampaignStockPage(ClientContext &ctx, BasketLineEditor &ekleme, QWidget *parent = nullptr);
};

}  // namespace orvel
