#include "client/orders/order_lines_dialog.h"

#include "client/orders/basket_page.h"
#include "client/remote/call_frames.h"

#include <QTimer>
#include <memory>

namespace orvel {

OrderLinesDialog::OrderLinesDialog(QWidget *sahip, const ClientContext &ctx, int stokno_)
    : GridDialog(sahip, QStringLiteral("Sipariş Hareketleri"), Buttons::ExportAndClose), bilgi(ctx.sbilgi),
      stokno(stokno_), bagim(ctx.bagc.Clone())
{
    using C = GridColumn;
    QList<GridColumn> k{
        C("VERILISTARIHI", "Sipariş Tarihi").footer(Summary::Count),
        C("SIRANO").hidden().fixed(),
        C("SIPARISNO", "Sipariş No").hidden().fixed(),
        C("TARIH", "Tarih").hidden(),
        C("AKTAR").hidden().fixed(),
        C("STOKNO").hidden().fixed(),
        C("BARKOD", "Barkod"),
        C("FINISHKOD", "FinishKod"),
        C("OEMNO", "OEMNo"),
        C("STOKADI", "Stok Açıklama"),
        C("MIKTAR", "Miktar").footer(Summary::Sum),
        C("BIRIMFIYAT", "Birim Fiyat"),
        C("ILKFIYAT", "İlk Fiyat").hidden().fixed(),
        C("TUTAR", "Tutar"),
        C("INDIRIMORANI1", "İn.Oranı%"),
        C("INDIRIMORANI2").hidden().fixed(),
        C("INDIRIMORANI3").hidden().fixed(),
        C("INDIRIMTUTAR", "İndirim Tutar").hidden().fixed(),
        C("NETBIRIMFIYAT", "Net Fiyat"),
        C("KDV"),
        C("VERGITUTARI", "Vergi Tutarı"),
        C("NETTUTAR", "Net Tutar"),
        C("KUR", "Kur").hidden(),
    };
    for (const char *alan : {"KURTL", "VERENIDNO", "TESLIMID", "KARGOID", "IDNO", "VERENSIRANO"})
        k << C(alan).hidden().fixed();
    k << C("CARIKOD", "Cari Kod").hidden().fixed() << C("CARIADI", "Cari Adı").hidden().fixed()
      << C("STOK_STOKNO").hidden().fixed() << C("URETICIKODU").hidden().fixed() << C("SAAT", "Saat").hidden()
      << C("ACIKLAMA", "Açıklama").hidden() << C("VEREN", "Veren");
    for (const char *alan : {"OEM1", "OEM2", "OEM3", "OEM4", "DIGERADI", "DPKOD", "PKOD"})
        k << C(alan).hidden();
    k << C("MARKA", "Marka").hidden() << C("MODEL", "Model").hidden() << C("ANAGRUP", "Ana Grup").hidden()
      << C("OZELKOD", "Özel Kod").hidden() << C("TESLIM").hidden().fixed() << C("KARGO").hidden().fixed()
      << C("TESLIMEDILEN", "Teslim Edilen") << C("KALAN", "Kalan Bakiye").footer(Summary::Sum)
      << C("STOKHAR_NO").hidden().fixed() << C("ELDEKI", "Eldeki").hidden().fixed().onFor({1, 2})
      << C("DURUM", "Durum").pictured(StokDurumListesi(ctx.durumResimleri)).centred().offFor({3})
      << C("ALINANSIPARIS").hidden().fixed() << C("VERILENSIPARIS").hidden().fixed();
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
