/*
 * Holds the grid setup and the double-click path shared by the new-stock and campaign-stock pages.
 * Each subclass passes the editor member that opens its add dialog and says whether the basket is
 * loaded before or after the record is made current. recordDoubleClicked turns the focused row
 * into that basket action.
 */
#include "client/catalogue/promoted_stock_page.h"

#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/basket_line_editor.h"
#include "client/catalogue/stock_page.h"

#include <stdexcept>

namespace orvel {

PromotedStockPage::PromotedStockPage(ClientContext &ctx, BasketLineEditor &ekleme, YeniSatir yeniSatir,
                                     SepetYukleme sepetYukleme, QWidget *parent)
    : GridPage(ctx, parent), ekleme_(ekleme), yeniSatir_(yeniSatir), sepetYukleme_(sepetYukleme)
{
    setReloadOnShow(true);
    Grid *g = grid();
    g->setRowHeight(40);
    g->setHeaderHeight(40);
    g->setFilterButtons(true);
    g->setIncrementalSearch(true);
    g->setFooterShown(true);
    g->setWholeRowSelection(true);
    g->setGroupingAllowed(false);
    // 1152 is the same width as GenisPencereSiniri, where the stock page switches its price
    // layout.
    setWidthRule({WidthRule::WeightsAboveThreshold, WidthRule::Screen, 1152});
    setDoubleClick([this] { recordDoubleClicked(); });
}

void PromotedStockPage::setLook(const QFont &yazi, const QColor &ciftSatir, const QColor &tekSatir)
{
    GridLook gorunum = grid()->look();
    gorunum.font = yazi;
    gorunum.evenRow = ciftSatir;
    gorunum.oddRow = tekSatir;
    grid()->setLook(gorunum);
}

void PromotedStockPage::recordDoubleClicked()
{
    // While a load runs the rows belong to its worker.
    const int kayit = grid()->focusedRecord();
    if (kayit < 0 || loader().calisiyor())
        return;
    Dataset &d = dataset();
    const int alan = d.fieldIndex(u"STOK_STOKNO");
    if (alan < 0)
        throw std::out_of_range("Field 'STOK_STOKNO' not found");
    // The number comes from the focused view row; locate then makes the matching dataset record
    // current, with the basket load placed before or after it as sepetYukleme_ says.
    const int stokno = int(d.asInteger(kayit, alan));
    if (sepetYukleme_ == SepetYukleme::KayittanOnce)
        ekleme_.SepetYoksaYukle();
    d.locate(u"STOK_STOKNO", stokno);
    if (sepetYukleme_ == SepetYukleme::KayittanSonra)
        ekleme_.SepetYoksaYukle();
    // The callback captures the editor, the member pointer and the dataset directly rather than
    // this page.
    BasketLineEditor &ekleme = ekleme_;
    const YeniSatir yeniSatir = yeniSatir_;
    ekleme.SepettekiniDegistirVeyaEkle(stokno, [&ekleme, yeniSatir, &d, stokno] { (ekleme.*yeniSatir)(d, stokno); });
}

}  // namespace orvel
