#include "client/orders/order_lines_dialog.h"

#include "client/orders/order_line_columns.h"
#include "client/remote/call_frames.h"

#include <QTimer>
#include <memory>

namespace orvel {

OrderLinesDialog::OrderLinesDialog(QWidget *sahip, const ClientContext &ctx, int stokno_)
    : GridDialog(sahip, QStringLiteral("Sipariş Hareketleri"), Buttons::ExportAndClose), bilgi(ctx.sbilgi),
      stokno(stokno_), bagim(ctx.bagc.Clone())
{
    ColumnSet k = balanceLineColumns(ctx.durumResimleri);
    // The rates one by one instead of their text; every kind but the dealer
    // sees the stock at hand, the dealer no state picture.
    k.without({"INDIRIMYAZI", "INDIRIMORANI4"});
    k["INDIRIMORANI1"].shown = true;
    k["INDIRIMORANI2"].fixed();
    k["INDIRIMORANI3"].fixed();
    k["ELDEKI"].onFor({1, 2});
    k["DURUM"].offFor({3});
    grid->setColumns(k);
    grid->setAutoWidth(true);
}

void OrderLinesDialog::RolAyari(int musteriTipi)
{
    grid->applyUserKind(musteriTipi);
}

void OrderLinesDialog::Getir()
{
    wire::Table satirlar;
    DuzCagri(bagim, [&](TServerMethods1Client &p) { satirlar = p.TumSiparislerVer(bilgi.CARINO(), stokno); });
    load(std::move(satirlar));
}

void OrderLinesDialog::showEvent(QShowEvent *olay)
{
    GridDialog::showEvent(olay);
    // The grid's view learns its final size only once the window is on screen;
    // fit the columns to that width then.
    QTimer::singleShot(0, this, [this] { grid->setAutoWidth(true); });
}

void SiparisHareketleriGoster(QWidget *sahip, const ClientContext &ctx, int stokno)
{
    auto pencere = std::make_unique<OrderLinesDialog>(sahip, ctx, stokno);
    pencere->RolAyari(ctx.musteriTipi());
    pencere->Getir();
    pencere->fitToScreen();
    pencere->exec();
}

}  // namespace orvel
