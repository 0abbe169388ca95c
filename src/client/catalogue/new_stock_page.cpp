/*
 * Builds the new-stock page on the shared promoted-stock base. It passes the new-stock
 * add-to-basket dialog and has the basket loaded before the double-clicked record is made current.
 * It lays out the columns, sets the font and stripe colours and the title, and gives the fill that
 * asks the server for the account's new items.
 */
#include "client/catalogue/new_stock_page.h"

#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/basket_line_editor.h"
#include "client/catalogue/stock_page.h"
#include "client/remote/server_proxy.h"

namespace orvel {

NewStockPage::NewStockPage(ClientContext &ctx, BasketLineEditor &ekleme, QWidget *parent)
    : PromotedStockPage(ctx, ekleme, &BasketLineEditor::YeniStokSepeteEkle, SepetYukleme::KayittanOnce, parent)
{
    using C = GridColumn;
    // On this page the campaign flag column draws only its tick at zero width, and both it and the
    // campaign price are switched off for 4 through offFor.
    grid()->setColumns(StokKodKolonlari()
                       << C("FIYAT", "Liste Fiyatı2").weighted(2).hidden().sized(84)
                       << KampanyaKolonu()
                              .pictured(EvetHayirResimleri(QStringLiteral("Hayır"), QStringLiteral("Evet"), false))
                              .sized(0)
                              .offFor({4})
                       << C("LISTEFIYAT1", "Liste Fiyatı").weighted(2)
                       << C("KAMPFIYAT", "Kampanyalı Fiyatı").weighted(2).offFor({4})
                       << C("INDIRIMYAZI", "Indirim Oran").weighted(2).centred()
                       << C("INDIRIM", "İndirim Oran").hidden().fixed() << C("NETFIYAT", "Net Fiyatı").weighted(2)
                       << C("KDVDAHIL", "KDV Dahil Fiyat").weighted(2));
    QFont yazi(QStringLiteral("Tahoma"));
    yazi.setPixelSize(13);
    // The stripes are the reverse of the campaign page: white even rows, grey odd rows.
    setLook(yazi, Qt::white, QColor(239, 239, 239));
    setTitle(QStringLiteral("Yeni Stoklar"));
    setFill([](TServerMethods1Client &p, const TSonucBilgisi &s) { return p.YenilerVer2(s.CARINO()); });
}

}  // namespace orvel
