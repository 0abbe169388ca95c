#pragma once
// The page "Bakiyeler" of the main window: a fresh balances window, embedded
// and loaded each time the page is shown, freed when the page is hidden.
#include "client/common/client_context.h"
#include "client/pages/tab_page.h"

#include <QPointer>

namespace orvel {

class BalancesWindow;

class BalancesPage : public TabPage {
    Q_OBJECT
public:
    explicit BalancesPage(ClientContext &ctx, QWidget *parent = nullptr);
    ~BalancesPage() override;

    void shown() override;
    void hidden() override;

    // The embedded window; null while the page is hidden.
    BalancesWindow *benimbakiyesiparisler() const;

private:
    ClientContext &ctx_;
    QPointer<BalancesWindow> pencere_;
};

}  // namespace orvel
