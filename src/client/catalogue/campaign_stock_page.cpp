/*
 * Builds the campaign-stock page on the shared promoted-stock base. It passes the campaign
 * add-to-basket dialog and has the basket loaded after the double-clicked record is made current.
 * It then sets the columns, look and title, and gives the server call that fills the grid on each
 * show.
 */
#include "client/catalogue/campaign_stock_page.h"

#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/basket_line_editor.h"
#include "client/catalogue/stock_page.h"
#include "client/orders/basket_page.h"
#include "client/orders/order_line_columns.h"
#include "client/remote/server_proxy.h"

namespace orvel {

CampaignStockPage::CampaignStockPage(ClientContext &ctx, BasketLineEditor &ekleme, QWidget *parent)
    : PromotedStockPage(ctx, ekleme, &BasketLineEditor::KampanyaliSepeteEkle, SepetYukleme::KayittanSonra, parent)
{
    using C = GridColumn;
    ColumnSet kodlar = StokKodKolonlari();
    // The picture column goes right after the hidden stock number, so it sits among the code
    // columns rather than after the prices.
    kodlar.insertAfter("STOK_STOKNO", ResimKolonu());
    // INDIRIM keeps the rate hidden and fixed, while INDIRIMYAZI shows it as text under the same
    // caption.
    grid()->setColumns(kodlar << C("ESKIFIYAT", "Liste Fiyatı").weighted(2)
                              << C("FIYAT", "Kampanyalı Fiyatı").weighted(2).sized(84) << YeniKolonu()
                              << KampanyaKolonu() << C("INDIRIM", "İndirim Oran").hidden().fixed()
                              << C("INDIRIMYAZI", "İndirim Oran").weighted(2).centred()
                              << C("NETFIYAT", "Net Fiyatı").weighted(2) << C("KDVDAHIL", "KDV Dahil Fiyat").weighted(2)
                              << C("DURUM", "Durum").pictured(StokDurumListesi(ctx.durumResimleri)).centred());
    QFont yazi(QStringLiteral("Arial"));
    yazi.setPixelSize(11);
    setLook(yazi, QColor(239, 239, 239), Qt::white);
    setTitle(QStringLiteral("Kampanyalı Stoklar"), QStringLiteral("Kampanyalı"));
    // The second parameter is the user kind.
    setFill(
        [](TServerMethods1Client &p, const TSonucBilgisi &s) { return p.KampanyaliVer2(s.CARINO(), s.MusteriTipi()); });
}

}  // namespace orvel
