#include "client/orders/order_lines_dialog.h"

#include "client/remote/server_proxy.h"
#include "client/widgets/grid_export.h"
#include "client/widgets/grid.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace orvel {

OrderLinesDialog::OrderLinesDialog(QWidget *sahip, const TSonucBilgisi &bilgi_, int stokno_, Baglanti bagim_,
                               PictureList durum)
    : QDialog(sahip), bilgi(bilgi_), stokno(stokno_), bagim(std::move(bagim_))
{
    setWindowTitle(QStringLiteral("Sipariş Hareketleri"));
    auto *ana = new QVBoxLayout(this);
    ana->setContentsMargins(0, 0, 0, 0);

    cxGrid1 = new Grid(this);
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
      << C("STOKHAR_NO").hidden().fixed() << C("ELDEKI", "Eldeki").hidden().fixed()
      << C("DURUM", "Durum").pictured(std::move(durum)).centred()
      << C("ALINANSIPARIS").hidden().fixed() << C("VERILENSIPARIS").hidden().fixed();
    cxGrid1->setColumns(k);
    cxGrid1->setRowHeight(40);
    cxGrid1->setHeaderHeight(40);
    cxGrid1->setIncrementalSearch(true);
    cxGrid1->setFilterButtons(true);
    cxGrid1->setFooterShown(true);
    cxGrid1->setAutoWidth(true);
    cxGrid1->setDataset(&bakiyesepet);
    ana->addWidget(cxGrid1, 1);

    auto *alt = new QHBoxLayout;
    alt->setContentsMargins(8, 6, 8, 6);
    alt->addStretch(1);
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    for (QPushButton *t : {Button2, Button1}) {
        t->setMinimumSize(120, 36);
        t->setAutoDefault(false);
        alt->addWidget(t);
    }
    ana->addLayout(alt);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    connect(Button2, &QPushButton::clicked, this, [this] { ExcelKaydet(*cxGrid1, this); });
}

void OrderLinesDialog::RolAyari(int musteriTipi)
{
    if (musteriTipi == 1 || musteriTipi == 2) {
        cxGrid1->setColumnShown(u"ELDEKI", true);
        cxGrid1->setColumnOffered(u"ELDEKI", true);
    } else if (musteriTipi == 3) {
        cxGrid1->setColumnShown(u"DURUM", false);
        cxGrid1->setColumnOffered(u"DURUM", false);
    }
}

void OrderLinesDialog::Getir()
{
    bagim.Open();
    struct Kapat {
        Baglanti &b;
        ~Kapat() { b.Close(); }
    } kapat{bagim};
    TServerMethods1Client proxy(bagim);
    wire::Table satirlar = proxy.TumSiparislerVer(bilgi.CARINO(), stokno);
    bakiyesepet.disableControls();
    bakiyesepet.load(std::move(satirlar));
    SayiFormatiAyarla(bakiyesepet);
    bakiyesepet.enableControls();
}

void OrderLinesDialog::Goster()
{
    QScreen *ekran = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize boyut = ekran ? ekran->size() : QSize(1280, 800);
    setGeometry(50, 50, boyut.width() - 100, boyut.height() - 150);
}

void OrderLinesDialog::showEvent(QShowEvent *olay)
{
    QDialog::showEvent(olay);
    // The grid's view learns its final size only once the window is on screen;
    // fit the columns to that width then.
    QTimer::singleShot(0, this, [this] { cxGrid1->setAutoWidth(true); });
}

void SiparisHareketleriGoster(QWidget *sahip, const Baglanti &bagc, const TSonucBilgisi &sbilgi, int stokno,
                              const PictureList &durum)
{
    auto pencere = std::make_unique<OrderLinesDialog>(sahip, sbilgi, stokno, bagc.Clone(), durum);
    pencere->RolAyari(sbilgi.MusteriTipi());
    pencere->Getir();
    pencere->Goster();
    pencere->exec();
}

}  // namespace orvel
