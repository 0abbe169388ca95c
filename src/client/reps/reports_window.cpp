/*
 * A modal reports window with a date range, a Göster button and two tabbed grids, one per report.
 * showClicked picks the report from the current tab. SiparisRaporu and StokRaporu each hand a
 * server call to the template yukle. yukle reads both dates, runs the call through IsciCagrisi on
 * the window's own cloned connection, loads the returned table into the page's dataset and fits
 * the grid. The order grid is grouped by salesperson and collapsed after each successful load; the
 * stock grid only allows grouping.
 */
#include "client/reps/reports_window.h"

#include "client/remote/call_frames.h"
#include "client/widgets/grid.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace orvel {

ReportsWindow::ReportsWindow(QWidget *sahip, const Connection &bagc, const TSonucBilgisi &sbilgi)
    : QDialog(sahip), bag(bagc.Clone()), sbilgi_(sbilgi)
{
    setWindowTitle(QStringLiteral("Raporlar"));
    setObjectName(QStringLiteral("reportsWindow"));
    auto *duzen = new QVBoxLayout(this);
    auto *ust = new QHBoxLayout;
    ust->addWidget(new QLabel(QStringLiteral("Tarihler"), this));
    // The lambda both creates a picker and adds it to the top row, so the two pickers sit after
    // the label and before the button in creation order.
    auto secici = [this, ust](const char *ad) {
        auto *s = new QDateEdit(QDate::currentDate(), this);
        s->setObjectName(QString::fromLatin1(ad));
        s->setCalendarPopup(true);
        ust->addWidget(s);
        return s;
    };
    tarih1 = secici("tarih1");
    tarih2 = secici("tarih2");
    showButton = new QPushButton(QStringLiteral("Göster"), this);
    // With auto-default off, the button does not become the dialog's default when focused, so
    // Enter in a date editor does not press it.
    showButton->setAutoDefault(false);
    ust->addWidget(showButton);
    ust->addStretch(1);
    duzen->addLayout(ust);

    pages = new QTabWidget(this);
    // Builds one tab page with a footer-showing grid bound to the given dataset. The grid pointer
    // is written through the reference, so siparisGrid and stokGrid are set once these calls
    // return.
    auto sayfa = [this](const char *ad, const QString &baslik, Grid *&grid, Dataset &veri) {
        auto *s = new QWidget(pages);
        s->setObjectName(QString::fromLatin1(ad));
        auto *d = new QVBoxLayout(s);
        d->setContentsMargins(0, 0, 0, 0);
        grid = new Grid(s);
        grid->setFooterShown(true);
        grid->setDataset(&veri);
        d->addWidget(grid);
        pages->addTab(s, baslik);
        return s;
    };
    tabsiparis = sayfa("tabsiparis", QStringLiteral("Alınan Siparişler"), siparisGrid, siparis);
    tabstok = sayfa("tabstok", QStringLiteral("Satılan Stoklar"), stokGrid, stok);
    duzen->addWidget(pages, 1);

    using C = GridColumn;
    // TARIH counts rows and TUTAR sums them, both in the list footer and in each group footer.
    siparisGrid->setColumns({
        C("SATICIADI").hidden(),
        C("TARIH").footer(Summary::Count).groupFooter(Summary::Count),
        C("IDNO").hidden(),
        C("VERGI"),
        C("NETTUTAR"),
        C("TUTAR").footer(Summary::Sum).groupFooter(Summary::Sum),
        C("CARINO").hidden(),
        C("KUR").hidden(),
        C("KURTL").hidden(),
        C("VERENIDNO").hidden(),
        C("KARGO"),
        C("TESLIM"),
        C("VEREN"),
        C("CARIKOD"),
        C("CARIADI"),
        C("DURUM"),
        C("KARGOADI"),
    });
    // Grouping uses SATICIADI even though that column is hidden in the list.
    siparisGrid->groupBy(u"SATICIADI");
    stokGrid->setColumns({
        C("BARKOD"),
        C("KOD"),
        C("ADI"),
        C("DEPARTMAN"),
        C("MIKTAR").footer(Summary::Sum),
        C("NETTUTAR").footer(Summary::Sum),
        C("TLVERGI").footer(Summary::Sum),
        C("TUTAR").footer(Summary::Sum),
    });
    stokGrid->setGroupingAllowed(true);

    connect(showButton, &QPushButton::clicked, this, &ReportsWindow::showClicked);
}

void ReportsWindow::showClicked()
{
    // Only the two report pages are matched; on any other page the click does nothing.
    if (pages->currentWidget() == tabsiparis)
        SiparisRaporu();
    else if (pages->currentWidget() == tabstok)
        StokRaporu();
}

template <class Rapor>
bool ReportsWindow::yukle(Dataset &hedef, Grid &grid, Rapor rapor)
{
    // Each run sends its own copy of the session record, filled from sbilgi_ at click time.
    TSonucBilgisi kopya;
    kopya.Kopyala(sbilgi_);
    // Both bounds are taken at the start of their day; the current time never enters the range.
    const QDateTime ilk = tarih1->date().startOfDay();
    const QDateTime son = tarih2->date().startOfDay();
    wire::Table tablo;
    bag.Close();
    // A true result from IsciCagrisi means the call did not go through. The dataset and grid are
    // then left as they were, and false tells the caller not to collapse.
    if (IsciCagrisi(bag, [&](TServerMethods1Client &p) { tablo = rapor(p, kopya, ilk, son); }))
        return false;
    // On success the table replaces the dataset's rows, the cursor moves to the first row and the
    // columns are fitted to the new data.
    loadTable(grid, hedef, std::move(tablo));
    hedef.first();
    grid.bestFit();
    return true;
}

void ReportsWindow::SiparisRaporu()
{
    // The grid is collapsed only after yukle returned true.
    if (yukle(siparis, *siparisGrid,
              [](TServerMethods1Client &p, const TSonucBilgisi &b, const QDateTime &t1, const QDateTime &t2) {
                  return p.RaporAlinanSiparisler(b, t1, t2);
              }))
        siparisGrid->collapseAll();  // one line per salesperson with its footer
}

void ReportsWindow::StokRaporu()
{
    if (yukle(stok, *stokGrid,
              [](TServerMethods1Client &p, const TSonucBilgisi &b, const QDateTime &t1, const QDateTime &t2) {
                  return p.RaporEnCokSatilanStoklar(b, t1, t2);
              }))
        stokGrid->collapseAll();
}

void RaporlariGoster(QWidget *sahip, const Connection &bagc, const TSonucBilgisi &sbilgi)
{
    ReportsWindow pencere(sahip, bagc, sbilgi);
    // Opens maximized and blocks until closed; the window and its connection clone end with this
    // function.
    pencere.setWindowState(pencere.windowState() | Qt::WindowMaximized);
    pencere.exec();
}

}  // namespace orvel
