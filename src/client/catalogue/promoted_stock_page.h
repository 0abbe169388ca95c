#pragma once
// What the new-stock and the campaign-stock pages share: the stock grids'
// code and name columns, the grid settings, a load on every show and the
// double click into the basket.
#include "client/pages/grid_page.h"

namespace orvel {

class BasketLineEditor;

class PromotedStockPage : public GridPage {
    Q_OBJECT
public:
    // Opens the focused item's basket line for change, or the add-to-basket
    // dialog when the basket has none.
    void recordDoubleClicked();

protected:
    // The dialog for an item that is not in the basket yet.
    using YeniSatir = void (BasketLineEditor::*)(Dataset &, int stokno);
    // When the basket is loaded: before the item's record is made current, or after.
    enum class SepetYukleme { KayittanOnce, KayittanSonra };

    PromotedStockPage(ClientContext &ctx, BasketLineEditor &ekleme, YeniSatir yeniSatir, SepetYukleme sepetYukleme,
                      QWidget *parent);

    // The grid's font and its stripe colours (even rows, odd rows).
    void setLook(const QFont &yazi, const QColor &ciftSatir, const QColor &tekSatir);

private:
    BasketLineEditor &ekleme_;
    YeniSatir yeniSatir_;
    SepetYukleme sepetYukleme_;
};

}  // namespace orvel
