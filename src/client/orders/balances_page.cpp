#include "client/orders/balances_page.h"

#include "client/common/application.h"
#include "client/orders/balances_window.h"

#include <QVBoxLayout>

namespace orvel {

BalancesPage::BalancesPage(ClientContext &ctx, QWidget *parent) : TabPage(parent), ctx_(ctx)
{
    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);
}

BalancesPage::~BalancesPage() = default;

void BalancesPage::shown()
{
    hidden();
    pencere_ = new BalancesWindow(this, ctx_.bagc, ctx_.sbilgi, ctx_.durumResimleri);
    pencere_->RolAyari(ctx_.musteriTipi(), BalancesWindow::Kullanim::Gomulu);
    pencere_->Gom();
    layout()->addWidget(pencere_);
    pencere_->show();
    // Shown first, so that a failed load leaves the page with an empty list;
    // the error reaches the general error display from here, since a tab
    // change is no place for an exception to travel through.
    try {
        pencere_->BakiyeAlalim();
    } catch (...) {
        GenelHataGoster(std::current_exception());
    }
}

BalancesWindow *BalancesPage::benimbakiyesiparisler() const
{
    return pencere_;
}

void BalancesPage::hidden()
{
    delete pencere_.data();
}

}  // namespace orvel
