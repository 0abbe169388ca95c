/*
 * Shows one stock item's movements. StokHareketGoster fetches them from the server for the account
 * and the item. Only when that call succeeds does it build the dialog, move the table into it,
 * centre it over its owner and run it modally. The dialog itself only sets its size, a dark header
 * and its columns, many of which start hidden.
 */
#include "client/catalogue/stock_movements_dialog.h"

#include "client/common/client_context.h"
#include "client/remote/call_frames.h"
#include "client/widgets/grid.h"

namespace orvel {

StockMovementsDialog::StockMovementsDialog(QWidget *owner)
    : GridDialog(owner, QStringLiteral("Stok Hareketleri"), Buttons::Close)
{
    resize(1857, 619);
    GridLook look = grid->look();
    look.font = QFont(QStringLiteral("Arial"));
    look.font.setPixelSize(13);
    look.headerBackground = QColor(61, 65, 74);
    grid->setLook(look);

    // No captions of their own: the headers show the field names.
    using C = GridColumn;
    QList<GridColumn> kolonlar{
        C("BARKOD").hidden().sized(354), C("TARIH").sized(89),      C("TURU").sized(171),
        C("EVRAKSERI").sized(97),        C("EVRAKSIRA").sized(124), C("MIKTAR").sized(96).footer(Summary::Count),
        C("TLBIRIMFIYAT").sized(130),    C("TLVERGI").sized(88),    C("TLTUTAR").sized(128),
    };
    // The eight discount columns INDIRIM1 to INDIRIM8 all start hidden; the first is 79 px wide
    // and the rest 74.
    for (int i = 1; i <= 8; ++i)
        kolonlar << C(QStringLiteral("INDIRIM%1").arg(i)).hidden().sized(i == 1 ? 79 : 74);
    kolonlar << C("TOPLAMINDIRIM").sized(146) << C("MASRAF1").hidden().sized(74) << C("MASRAF2").hidden().sized(74)
             << C("TOPLAMMASRAF").hidden().sized(74) << C("NETBIRIMFIYAT").sized(169).footer(Summary::Average)
             << C("NETTLTUTAR").sized(126).footer(Summary::Average) << C("VADE").hidden().sized(62)
             << C("STOKCARIKOD").hidden().sized(214) << C("KDVDAHILBIRIMFIYAT").sized(184).footer(Summary::Average)
             << C("KDVDAHILTUTAR").sized(163).footer(Summary::Average) << C("SATICI").hidden().sized(354);
    grid->setColumns(kolonlar);
}

void StokHareketGoster(QWidget *sahip, const ClientContext &ctx, int stokno)
{
    wire::Table paket;
    // A true return means the call failed, so the function leaves before any window is built.
    if (IsciCagrisi(ctx.bagc, [&](TServerMethods1Client &p) { paket = p.StokHareketVer(ctx.sbilgi.CARINO(), stokno); }))
        return;
    StockMovementsDialog pencere(sahip);
    pencere.load(std::move(paket));
    pencere.centreOverOwner();
    pencere.exec();
}

}  // namespace orvel
