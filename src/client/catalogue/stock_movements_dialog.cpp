#include "client/catalogue/stock_movements_dialog.h"

#include "client/remote/server_proxy.h"
#include "client/widgets/grid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace orvel {

StockMovementsDialog::StockMovementsDialog(QWidget *sahip) : QDialog(sahip)
{
    setWindowTitle(QStringLiteral("Stok Hareketleri"));
    resize(1857, 619);

    auto *ana = new QVBoxLayout(this);
    ana->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new Grid(this);
    GridLook gorunum = cxGrid1->look();
    gorunum.font = QFont(QStringLiteral("Arial"));
    gorunum.font.setPixelSize(13);
    gorunum.headerBackground = QColor(61, 65, 74);
    cxGrid1->setLook(gorunum);

    // No captions of their own: the headers show the field names.
    using C = GridColumn;
    QList<GridColumn> kolonlar{
        C("BARKOD").hidden().sized(354),       C("TARIH").sized(89),        C("TURU").sized(171),
        C("EVRAKSERI").sized(97),              C("EVRAKSIRA").sized(124),   C("MIKTAR").sized(96).footer(Summary::Count),
        C("TLBIRIMFIYAT").sized(130),          C("TLVERGI").sized(88),      C("TLTUTAR").sized(128),
    };
    for (int i = 1; i <= 8; ++i)
        kolonlar << C(QStringLiteral("INDIRIM%1").arg(i)).hidden().sized(i == 1 ? 79 : 74);
    kolonlar << C("TOPLAMINDIRIM").sized(146) << C("MASRAF1").hidden().sized(74) << C("MASRAF2").hidden().sized(74)
             << C("TOPLAMMASRAF").hidden().sized(74) << C("NETBIRIMFIYAT").sized(169).footer(Summary::Average)
             << C("NETTLTUTAR").sized(126).footer(Summary::Average) << C("VADE").hidden().sized(62)
             << C("STOKCARIKOD").hidden().sized(214) << C("KDVDAHILBIRIMFIYAT").sized(184).footer(Summary::Average)
             << C("KDVDAHILTUTAR").sized(163).footer(Summary::Average) << C("SATICI").hidden().sized(354);
    cxGrid1->setColumns(kolonlar);
    cxGrid1->setRowHeight(40);
    cxGrid1->setHeaderHeight(40);
    cxGrid1->setFilterButtons(true);
    cxGrid1->setIncrementalSearch(true);
    cxGrid1->setFooterShown(true);
    cxGrid1->setDataset(&har);
    ana->addWidget(cxGrid1, 1);

    auto *alt = new QHBoxLayout;
    alt->setContentsMargins(8, 6, 8, 6);
    alt->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setMinimumSize(110, 36);
    Button1->setAutoDefault(false);
    alt->addWidget(Button1);
    ana->addLayout(alt);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
}

StockMovementsDialog *StockMovementsDialog::Ac(QWidget *sahip, wire::Table &&paket)
{
    auto *p = new StockMovementsDialog(sahip);
    p->cxGrid1->detach();
    p->har.disableControls();
    p->har.load(std::move(paket));
    p->har.enableControls();
    p->cxGrid1->attach();
    return p;
}

void StokHareketGoster(QWidget *sahip, const Baglanti &bagc, const TSonucBilgisi &sbilgi, int stokno)
{
    Baglanti klon = bagc.Clone();
    if (!BaglantiAc(klon, 0))
        return;
    wire::Table paket;
    {
        TServerMethods1Client proxy(klon);
        paket = proxy.StokHareketVer(sbilgi.CARINO(), stokno);
    }
    std::unique_ptr<StockMovementsDialog> pencere(StockMovementsDialog::Ac(sahip, std::move(paket)));
    if (sahip) {
        QRect alan = pencere->geometry();
        alan.moveCenter(sahip->window()->geometry().center());
        pencere->move(alan.topLeft());
    }
    pencere->exec();
    klon.Close();
}

}  // namespace orvel
