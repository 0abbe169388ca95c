#include "client/catalogue/promoted_stock_page.h"

#include "client/catalogue/add_to_basket_dialog.h"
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
    setWidthRule({WidthRule::WeightsAboveThreshold, WidthRule::Screen, 1152});
    setDoubleClick([this] { recordDoubleClicked(); });
}

QList<GridColumn> PromotedStockPage::kodKolonlari(bool resimli)
{
    using C = GridColumn;
    QList<GridColumn> k = {
        C("OEM1", "Oem1").weighted(2).hidden().sized(136).footer(Summary::Count),
        C("OEM2", "Oem2").weighted(2).hidden().sized(125),
        C("OEM3", "Oem3").weighted(2).hidden().sized(139),
        C("BARKOD", "Barkod").weighted(2).sized(199),
        C("ADI", "Açıklama").weighted(3).sized(291),
        C("OEM4", "Oem4").weighted(2).hidden().sized(244),
        C("STOK_STOKNO").hidden().fixed().sized(84),
    };
    if (resimli)
        k << ResimKolonu();
    k << C("FINISHKOD", "Finish Kod").weighted(2).sized(404)
      << C("URETICIKODU", "Üretici Kod").weighted(2).hidden().sized(404)
      << C("BARKOD_BARKODNO").hidden().fixed().sized(84) << C("DIGERADI", "Diğer Adı").weighted(3).hidden().sized(404)
      << C("DPKOD").weighted(2).hidden().fixed().sized(404) << C("OEMNO", "Oem No").weighted(2).hidden().sized(404)
      << C("BIRIM", "Birim").sized(84) << C("MARKA", "Marka").weighted(2).sized(404)
      << C("MODEL", "Model").weighted(2).sized(404) << C("ANAGRUP", "Ana Grup").weighted(2).hidden().sized(404)
      << C("OZELKOD", "Özel Kod").weighted(2).hidden().sized(204) << C("KALAN").hidden().fixed().sized(84).onFor({1, 2})
      << C("PKOD").hidden().fixed().sized(404) << C("KDV").hidden().sized(84)
      << C("ALINANSIPARIS").hidden().fixed().sized(84).onFor({1, 2})
      << C("VERILENSIPARIS").hidden().fixed().sized(84).onFor({1, 2});
    return k;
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
    const int stokno = int(d.asInteger(kayit, alan));
    if (sepetYukleme_ == SepetYukleme::KayittanOnce)
        ekleme_.SepetYoksaYukle();
    d.locate(u"STOK_STOKNO", stokno);
    if (sepetYukleme_ == SepetYukleme::KayittanSonra)
        ekleme_.SepetYoksaYukle();
    BasketLineEditor &ekleme = ekleme_;
    const YeniSatir yeniSatir = yeniSatir_;
    ekleme.SepettekiniDegistirVeyaEkle(stokno, [&ekleme, yeniSatir, &d, stokno] { (ekleme.*yeniSatir)(d, stokno); });
}

}  // namespace orvel
