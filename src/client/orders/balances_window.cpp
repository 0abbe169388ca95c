/*
 * Shows the account's order balances in a grid dialog with a status legend and an order footer.
 * BakiyeAlalim fetches the rows on the UI thread over the shared connection, loads them, sums the
 * footer and loads the focused line's order footer; every later focus change fetches that line's
 * footer again. The context menu deletes a balance or changes its amount or price, each through
 * one server call followed by a full reload. RolAyari picks columns by customer type, and the
 * window runs either embedded after Gom or modal through BakiyeSiparisleriGoster.
 */
#include "client/orders/balances_window.h"

#include "client/common/message_dialog.h"
#include "client/orders/balance_change_dialog.h"
#include "client/orders/order_footer_panel.h"
#include "client/orders/order_line_columns.h"
#include "client/orders/price_change_dialog.h"
#include "client/remote/call_frames.h"
#include "client/widgets/status_legend.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <memory>

namespace orvel {

namespace {

// The wait cursor while a call runs on the UI thread.
class BeklemeImleci {
public:
    // The destructor restores the cursor even when the call throws; copying is deleted so each
    // override is restored exactly once.
    BeklemeImleci() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BeklemeImleci() { QApplication::restoreOverrideCursor(); }
    BeklemeImleci(const BeklemeImleci &) = delete;
    BeklemeImleci &operator=(const BeklemeImleci &) = delete;
};

}  // namespace

BalancesWindow::BalancesWindow(QWidget *sahip, Connection &bagim_, const TSonucBilgisi &bilgi_,
                               const std::vector<QPixmap> &durumResimleri)
    : GridDialog(sahip, QStringLiteral("Bakiye Siparişler"), Buttons::ExportAndClose), bagim(bagim_), bilgi(bilgi_)
{
    grid->setColumns(balanceLineColumns(durumResimleri));
    connect(grid, &Grid::resized, this, &BalancesWindow::genislikleriAyarla);
    connect(grid, &Grid::columnsChosen, this, &BalancesWindow::genislikleriAyarla);
    connect(grid, &Grid::focusedRecordChanged, this, &BalancesWindow::odakDegisti);

    menu = new QMenu(grid);
    deleteAction = menu->addAction(QStringLiteral("Bakiyeyi Sil"), this, &BalancesWindow::deleteBalance);
    menu->addSeparator();
    changeAction = menu->addAction(QStringLiteral("Bakiye Değiştir"), this, &BalancesWindow::changeBalance);
    menu->addSeparator();
    priceAction = menu->addAction(QStringLiteral("Fiyat Değiştir"), this, &BalancesWindow::changePrice);
    priceAction->setVisible(false);  // shown by the role settings
    grid->setContextMenu(menu);

    legend = DurumAciklamasiOlustur(durumResimleri, this);
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, legend);
    footer = new OrderFooterPanel(this);
    setFooter(footer);
}

// ---- role settings ----

void BalancesWindow::RolAyari(int musteriTipi, Kullanim kullanim)
{
    // Type 2 gets price change and the stock columns, type 1 only the stock columns, type 3 loses
    // the status column, and other types keep the defaults. Example: type 2 in a modal window
    // shows ILKFIYAT and ELDEKI but not the two order columns.
    if (musteriTipi == 2)
        FiyatDegistirmeyiGoster(true);
    if (musteriTipi == 1 || musteriTipi == 2)
        StokSutunlariniGoster(kullanim == Kullanim::Gomulu);
    if (musteriTipi == 3)
        DurumuGoster(false);
}

void BalancesWindow::FiyatDegistirmeyiGoster(bool goster)
{
    grid->setColumnShown(u"ILKFIYAT", goster);
    grid->setColumnOffered(u"ILKFIYAT", goster);
    priceAction->setVisible(goster);
}

void BalancesWindow::StokSutunlariniGoster(bool siparisSutunlariyla)
{
    std::vector<QStringView> alanlar{u"ELDEKI"};
    if (siparisSutunlariyla)
        alanlar.insert(alanlar.end(), {u"ALINANSIPARIS", u"VERILENSIPARIS"});
    for (QStringView alan : alanlar) {
        grid->setColumnShown(alan, true);
        grid->setColumnOffered(alan, true);
    }
}

void BalancesWindow::DurumuGoster(bool goster)
{
    grid->setColumnShown(u"DURUM", goster);
    grid->setColumnOffered(u"DURUM", goster);
}

void BalancesWindow::Gom()
{
    // Plain widget flags make the window a child that sits in its parent's layout, and a maximized
    // state is cleared.
    setWindowFlags(Qt::Widget);
    setWindowState(windowState() & ~Qt::WindowMaximized);
    closeButton->hide();
    gomulu_ = true;
}

void BalancesWindow::reject()
{
    // QDialog::reject would hide the window, so Escape on an embedded window is ignored.
    if (!gomulu_)
        GridDialog::reject();
}

// ---- loading ----

void BalancesWindow::cagir(const std::function<void(TServerMethods1Client &)> &is)
{
    BeklemeImleci imlec;
    DuzCagri(bagim, is);
}

void BalancesWindow::BakiyeAlalim()
{
    wire::Table satirlar;
    const int carino = bilgi.CARINO();
    // If cagir throws, the exception leaves before load, so the grid keeps its old rows.
    cagir([&](TServerMethods1Client &p) { satirlar = p.BakiyelerVer2(carino); });
    // The focus moves while the grid takes the new rows; the focused line's
    // footer is fetched once, after the load.
    yukleniyor_ = true;
    load(std::move(satirlar));
    yukleniyor_ = false;
    genislikleriAyarla();
    // The totals are summed over the whole dataset before the focused line's footer is written.
    footer->SepetHesapla(dataset);
    odakDegisti(grid->focusedRecord());
}

void BalancesWindow::odakDegisti(int kayit)
{
    if (yukleniyor_)
        return;
    const int alan = dataset.fieldIndex(u"IDNO");
    // With no focused row or no IDNO field the fetch is skipped, and the footer is written from
    // asagi as it stands, that is from the last line fetched.
    if (kayit >= 0 && alan >= 0 && kayit < dataset.recordCount())
        SiparisDipYukle(int(dataset.asInteger(kayit, alan)));
    DipBilgiYaz();
}

void BalancesWindow::SiparisDipYukle(int idno)
{
    cagir([&](TServerMethods1Client &p) {
        // When the server returns nothing, asagi keeps the previous line's values.
        if (const auto dip = p.SiparisAytintisiDip(0, idno))
            asagi.Kopyala(*dip);
    });
}

void BalancesWindow::DipBilgiYaz()
{
    footer->DipBilgiYaz(asagi, false);
}

void BalancesWindow::Goster()
{
    const QWidget *sahip = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *ekran = sahip && sahip->screen() ? sahip->screen() : QGuiApplication::primaryScreen();
    // Owner window's screen, else the primary screen, else 1280x800; the window is 100 narrower
    // and 150 shorter, so 1920x1080 gives 1820x930.
    const QSize tam = ekran ? ekran->geometry().size() : QSize(1280, 800);
    resize(tam.width() - 100, tam.height() - 150);
    centreOverOwner();
}

void BalancesWindow::genislikleriAyarla()
{
    const QScreen *ekran = grid->screen();
    // 0 is passed when the grid has no screen yet.
    KolonGenislikAyarla(*grid, ekran ? ekran->geometry().width() : 0);
}

// ---- changes ----

bool BalancesWindow::odaktakiSatir(Satir &s) const
{
    // False when no row is focused, so every menu action then does nothing; a missing field reads
    // as 0 or empty text.
    const int kayit = grid->focusedRecord();
    if (kayit < 0 || kayit >= dataset.recordCount())
        return false;
    auto tam = [&](QStringView alan) {
        const int i = dataset.fieldIndex(alan);
        return i < 0 ? 0 : int(dataset.asInteger(kayit, i));
    };
    auto reel = [&](QStringView alan) {
        const int i = dataset.fieldIndex(alan);
        return i < 0 ? 0.0 : dataset.asDouble(kayit, i);
    };
    const int barkod = dataset.fieldIndex(u"BARKOD");
    s = {tam(u"STOK_STOKNO"), tam(u"SIRANO"), tam(u"STOKHAR_NO"),
         reel(u"MIKTAR"),     reel(u"KALAN"), barkod < 0 ? QString() : dataset.asText(kayit, barkod)};
    return true;
}

void BalancesWindow::deleteBalance()
{
    Satir s;
    if (!odaktakiSatir(s))
        return;
    // Only Yes goes on; any other answer leaves the balance as it is.
    if (MesajGoster(QStringLiteral("Sipariş Bakiyesini Silmek İstiyor musunuz ?"), Soru, DugmeEvet | DugmeHayir, 1)
        != SonucEvet)
        return;
    BakiyeSil(s);
}

void BalancesWindow::changeBalance()
{
    Satir s;
    if (!odaktakiSatir(s))
        return;
    const int kayit = grid->focusedRecord();
    auto metin = [&](QStringView alan) {
        const int i = dataset.fieldIndex(alan);
        return i < 0 ? QString() : dataset.asText(kayit, i);
    };
    auto sayi = [&](QStringView alan) {
        const int i = dataset.fieldIndex(alan);
        return BalanceChangeDialog::KisaSayi(i < 0 ? 0.0 : dataset.asDouble(kayit, i));
    };
    if (MesajGoster(QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"), Soru, DugmeEvet | DugmeHayir, 0)
        != SonucEvet)
        return;
    BalanceChangeDialog d(this);
    d.barkod->setText(metin(u"BARKOD"));
    d.adi->setText(metin(u"ACIKLAMA"));
    d.finishkod->setText(metin(u"FINISHKOD"));
    d.marka->setText(metin(u"MARKA"));
    d.model->setText(metin(u"MODEL"));
    d.alinansiparis->setText(sayi(u"MIKTAR"));
    d.teslimedilen->setText(sayi(u"TESLIMEDILEN"));
    d.eskibakiye->setText(sayi(u"KALAN"));
    d.elimizde->setText(metin(u"ELDEKI"));
    // For customer type 0 the stock value is hidden, while its caption stays.
    d.elimizde->setVisible(bilgi.MusteriTipi() != 0);
    if (d.exec() != QDialog::Accepted)
        return;
    // The spin box holds the value between 1 and 1000; the list is reloaded before the
    // confirmation appears.
    BakiyeGuncelle(s, d.adet->value());
    MesajGoster(QStringLiteral("Bakiye Değiştirildi !"), Bilgi, DugmeTamam, 2);
}

void BalancesWindow::changePrice()
{
    Satir s;
    if (!odaktakiSatir(s))
        return;
    const int kayit = grid->focusedRecord();
    auto reel = [&](QStringView alan) {
        const int i = dataset.fieldIndex(alan);
        return i < 0 ? 0.0 : dataset.asDouble(kayit, i);
    };
    // The dialog starts from the line's unit price and first discount rate; a missing field gives
    // 0.
    PriceChangeDialog d(this, reel(u"BIRIMFIYAT"), reel(u"INDIRIMORANI1"));
    if (d.exec() != QDialog::Accepted)
        return;
    FiyatGuncelle(s, d.fiyat(), d.oran());
    StandartBilgi(QStringLiteral("Fiyat Değiştirildi !"));
}

void BalancesWindow::BakiyeSil(const Satir &s)
{
    // Each change passes a copy of the session details and then reloads the whole list, which also
    // refreshes the footer's totals and line details.
    const TSonucBilgisi kopya = bilgi;
    cagir([&](TServerMethods1Client &p) {
        p.BakiyeDuzenle(kopya, s.stokno, s.sirano, s.stokharNo, s.miktar, s.kalan, s.barkod);
    });
    BakiyeAlalim();
}

void BalancesWindow::BakiyeGuncelle(const Satir &s, double yeniBakiye)
{
    const TSonucBilgisi kopya = bilgi;
    cagir([&](TServerMethods1Client &p) {
        p.BakiyeDegistir(kopya, s.stokno, s.sirano, s.stokharNo, yeniBakiye, yeniBakiye, s.barkod);
    });
    BakiyeAlalim();
}

void BalancesWindow::FiyatGuncelle(const Satir &s, double fiyat, double oran)
{
    const TSonucBilgisi kopya = bilgi;
    cagir([&](TServerMethods1Client &p) {
        p.BakiyeFiyatDegistir(kopya, 0, s.sirano, s.stokharNo, s.miktar, s.miktar, s.barkod, fiyat, oran);
    });
    BakiyeAlalim();
}

void BakiyeSiparisleriGoster(QWidget *sahip, ClientContext &ctx)
{
    // The window is owned here and freed on return; it loads before it is sized and shown, so a
    // load error leaves before anything appears.
    auto pencere = std::make_unique<BalancesWindow>(sahip, ctx.bagc, ctx.sbilgi, ctx.durumResimleri);
    pencere->RolAyari(ctx.musteriTipi(), BalancesWindow::Kullanim::Modal);
    pencere->BakiyeAlalim();
    pencere->Goster();
    pencere->exec();
}

}  // namespace orvel
