/*
 * Sets up the "Önceki Siparişler" grid page: its columns, look, title and the OncekiSiparisler
 * call for the session's account, reloaded each time the page is shown. The menu entry and a
 * double click open the focused order's detail; the balances and all-orders entries call the
 * page's callbacks only when they are set. afterLoad sets the widths after each load, and
 * applyWidths does nothing, so a resize keeps them.
 */
#include "client/orders/previous_orders_page.h"

#include "client/orders/order_detail_dialog.h"
#include "client/remote/server_proxy.h"

namespace orvel {

PreviousOrdersPage::PreviousOrdersPage(ClientContext &ctx, QWidget *parent) : GridPage(ctx, parent)
{
    setReloadOnShow(true);
    using C = GridColumn;
    Grid *grid = this->grid();
    grid->setColumns({
        C("CARINO").hidden().fixed(),
        C("IDNO", "Sipariş No"),
        C("TARIH", "Tarih"),
        C("KUR", "Kur").hidden().fixed(),
        C("KURTL", "Kur TL").hidden().fixed(),
        C("VERENIDNO").hidden().fixed(),
        C("KARGO", "Kargo Türü"),
        C("TESLIM", "Teslim"),
        C("VEREN", "Veren"),
        C("CARIKOD", "Cari Kod").hidden(),
        C("CARIADI", "Cari Adı").hidden(),
        C("VERGI", "Vergi Tutarı"),
        C("NETTUTAR", "Net Tutar"),
        C("TUTAR", "Tutar"),
        C("DURUM", "Durum"),
        C("KARGOADI", "Kargo Adı"),
        C("VERENINNOTU", "Verenin Notu"),
        C("ALANNOTU", "Alanın Notu"),
    });
    grid->setRowHeight(40);
    grid->setHeaderHeight(40);
    grid->setFilterButtons(true);
    grid->setIncrementalSearch(true);

    setTitle(QStringLiteral("Önceki Siparişler"));
    setCountInCaption(false);     // the tab keeps its plain caption
    setCallErrorFailsLoad(true);  // a call that fails, or stalls, is a connection failure
    // The fill receives the session record and asks for the orders of its CARINO.
    setFill([](TServerMethods1Client &p, const TSonucBilgisi &s) { return p.OncekiSiparisler(s.CARINO()); });
    inspectAction = addMenuItem(QStringLiteral("Siparişi İncele"), [this] { SiparisiIncele(); });
    addMenuSeparator();
    balancesAction = addMenuItem(QStringLiteral("Sipariş Bakiyeleriniz"), [this] {
        // An unset callback leaves the entry without effect instead of calling an empty
        // std::function.
        if (BakiyeleriGoster)
            BakiyeleriGoster();
    });
    addMenuSeparator();
    allOrdersAction = addMenuItem(QStringLiteral("Tüm Siparişler"), [this] {
        if (TumSiparisleriGoster)
            TumSiparisleriGoster();
    });
    setDoubleClick([this] { SiparisiIncele(); });
}

void PreviousOrdersPage::SiparisiIncele()
{
    const int kayit = grid()->focusedRecord();
    const int alan = dataset().fieldIndex(u"IDNO");
    // Nothing opens when no row is focused, when the IDNO column is missing or when the focused
    // index is beyond the loaded records.
    if (kayit < 0 || alan < 0 || kayit >= dataset().recordCount())
        return;
    // The call is qualified with orvel:: because the member SiparisiIncele hides the free function
    // of the same name.
    orvel::SiparisiIncele(window(), ctx, int(dataset().asInteger(kayit, alan)));
}

// Left empty, so a resize does not reset the widths that afterLoad or the user set.
void PreviousOrdersPage::applyWidths()
{
    // Once after a load; widths the user then sets survive a resize.
}

void PreviousOrdersPage::afterLoad()
{
    // Best fit first, then the two note columns are fixed at 200 px, so long notes do not widen
    // them.
    grid()->bestFit();
    grid()->setColumnWidth(u"VERENINNOTU", 200);
    grid()->setColumnWidth(u"ALANNOTU", 200);
}

}  // namespace orvel
