#include "client/orders/order_detail_dialog.h"

#include "client/orders/order_footer_panel.h"
#include "client/remote/call_frames.h"

#include <QGuiApplication>
#include <QScreen>
#include <memory>

namespace orvel {

OrderDetailDialog::OrderDetailDialog(QWidget *sahip, ClientContext &ctx)
    : GridDialog(sahip, QStringLiteral("Sipariş Ayrıntısı"), Buttons::ExportAndClose), ctx_(ctx)
{
    using C = GridColumn;
    QList<GridColumn> k{
        C("VERILISTARIHI", "Sipariş Tarihi").footer(Summary::Count),
        C("SIRANO").hidden().fixed().weighted(0),
        C("SIPARISNO", "Sipariş No").hidden().weighted(0),
        C("CARINO").hidden().fixed().weighted(0),
        C("TARIH", "Tarih").hidden(),
        C("AKTAR").hidden().fixed().weighted(0),
        C("STOKNO").hidden().fixed().weighted(0),
        C("BARKOD", "Barkod").weighted(2),
        C("FINISHKOD", "FinishKod").weighted(2),
        C("OEMNO", "OEMNo").weighted(2),
        C("STOKADI", "Stok Açıklama").weighted(3),
        C("MIKTAR", "Miktar").footer(Summary::Sum),
        C("BIRIMFIYAT", "Birim Fiyat"),
        C("TUTAR", "Tutar"),
        C("INDIRIMYAZI", "İn.Oranı%").weighted(2).centred(),
        C("INDIRIMORANI1", "İn.Oranı%").hidden(),
        C("INDIRIMORANI2").hidden(),
        C("INDIRIMORANI3").hidden(),
        C("INDIRIMORANI4").hidden(),
        C("INDIRIMTUTAR", "İndirim Tutar").hidden().fixed(),
        C("NETBIRIMFIYAT", "Net Fiyat"),
        C("KDV"),
        C("VERGITUTARI", "Vergi Tutarı"),
        C("NETTUTAR", "Net Tutar"),
        C("KUR", "Kur").hidden(),
    };
    for (const char *alan :
         {"KURTL", "VERENIDNO", "TESLIMID", "KARGOID", "IDNO", "VERENSIRANO", "STOK_STOKNO", "URETICIKODU"})
        k << C(alan).hidden().fixed();
    k << C("SAAT", "Saat").hidden() << C("ACIKLAMA", "Açıklama").hidden() << C("VEREN", "Veren")
      << C("CARIKOD", "Cari Kod").hidden().fixed() << C("CARIADI", "Cari Adı").hidden().fixed();
    for (const char *alan : {"OEM1", "OEM2", "OEM3", "OEM4", "DIGERADI", "DPKOD", "PKOD"})
        k << C(alan).hidden();
    k << C("MARKA", "Marka").hidden() << C("MODEL", "Model").hidden() << C("ANAGRUP", "Ana Grup").hidden()
      << C("OZELKOD", "Özel Kod").hidden() << C("TESLIM").hidden().fixed().weighted(0)
      << C("KARGO").hidden().fixed().weighted(0) << C("TESLIMEDILEN", "Teslim Edilen")
      << C("KALAN", "Kalan Bakiye").footer(Summary::Sum);
    grid->setColumns(k);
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
    if (ArayuzCagrisi(ctx_.bagc, [&](TServerMethods1Client &p) { satirlar = p.SiparisAyrintisi2(carino, idno); }))
        load(std::move(satirlar));
}

void OrderDetailDialog::SiparisDipYukle(int idno)
{
    ArayuzCagrisi(ctx_.bagc, [&](TServerMethods1Client &p) {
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
    resize(tam.width() - 100, tam.height() - 150);
    centreOverOwner();
}

void SiparisiIncele(QWidget *sahip, ClientContext &ctx, int idno)
{
    auto pencere = std::make_unique<OrderDetailDialog>(sahip, ctx);
    pencere->SiparisAyrintisiYukle(idno);
    pencere->SiparisDipYukle(idno);
    pencere->SepetHesapla();
    pencere->exec();
}

}  // namespace orvel
