/*
 * Shows one order's lines in a grid with a footer panel below. SiparisiIncele calls the steps in
 * order: it loads the lines, copies the footer record into `asagi`, then computes the totals,
 * which also write the footer and size the window, and finally shows the dialog modally.
 */
#include "client/orders/order_detail_dialog.h"

#include "client/orders/order_footer_panel.h"
#include "client/orders/order_line_columns.h"
#include "client/remote/call_frames.h"

#include <QGuiApplication>
#include <QScreen>
#include <memory>

namespace orvel {

OrderDetailDialog::OrderDetailDialog(QWidget *sahip, ClientContext &ctx)
    : GridDialog(sahip, QStringLiteral("Sipariş Ayrıntısı"), Buttons::ExportAndClose), ctx_(ctx)
{
    grid->setColumns(orderLineColumns());
    grid->setFilterButtons(false);
    // The weights share the grid's width, whatever the screen.
    connect(grid, &Grid::resized, this, [this] { grid->setWidthsFromWeights(); });
    connect(grid, &Grid::columnsChosen, this, [this] { grid->setWidthsFromWeights(); });

    footer = new OrderFooterPanel(this);
    setFooter(footer);
}

void OrderDetailDialog::SiparisAyrintisiYukle(int idno)
{
    wire::Table satirlar;
    const int carino = ctx_.sbilgi.CARINO();
    // The grid is loaded only when the call succeeded.
    if (ArayuzCagrisi(ctx_.bagc, [&](TServerMethods1Client &p) { satirlar = p.SiparisAyrintisi2(carino, idno); }))
        load(std::move(satirlar));
}

void OrderDetailDialog::SiparisDipYukle(int idno)
{
    ArayuzCagrisi(ctx_.bagc, [&](TServerMethods1Client &p) {
        // The footer is copied only when the call returns a non-null result; otherwise `asagi`
        // keeps its earlier contents.
        if (const auto dip = p.SiparisAytintisiDip(0, idno))
            asagi.Kopyala(*dip);
    });
}

void OrderDetailDialog::SepetHesapla()
{
    footer->SepetHesapla(dataset);
    DipBilgiYaz();
}

void OrderDetailDialog::DipBilgiYaz()
{
    footer->DipBilgiYaz(asagi, true);
    const QWidget *sahip = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *ekran = sahip && sahip->screen() ? sahip->screen() : QGuiApplication::primaryScreen();
    const QSize tam = ekran ? ekran->geometry().size() : QSize(1280, 800);
    // For example, on a 1920×1080 screen the window becomes 1820×930; with no screen the fallback
    // is 1280×800, which gives 1180×650.
    resize(tam.width() - 100, tam.height() - 150);
    centreOverOwner();
}

void SiparisiIncele(QWidget *sahip, ClientContext &ctx, int idno)
{
    // The unique_ptr owns the dialog, which is destroyed when exec returns.
    auto pencere = std::make_unique<OrderDetailDialog>(sahip, ctx);
    pencere->SiparisAyrintisiYukle(idno);
    pencere->SiparisDipYukle(idno);
    pencere->SepetHesapla();
    pencere->exec();
}

}  // namespace orvel
