// The page skeleton against a real orvel-server: a page declared by its columns,
// fill, title and menu loads on a worker, writes "N=Title" into its tab, hides the
// menu entries of a user kind, and reports a connection failure once. The grid
// dialog loads a table with the number format.
#include "client/common/application.h"
#include "client/common/client_context.h"
#include "client/orders/basket.h"
#include "client/pages/grid_dialog.h"
#include "client/pages/grid_page.h"
#include "client/remote/call_frames.h"
#include "support/message_capture.h"
#include "support/scripted_server.h"
#include "support/test_application.h"
#include "support/test_server.h"
#include "support/test_session.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace orvel;
using namespace std::chrono_literals;

namespace {

// One Application is shared by the suite's widget tests.
Application &uygulama()
{
    return test::TestUygulamasi<Application>("grid_page_test");
}

// A page as a new tab would declare it: the new-stock list of the account.
class YeniStokSayfasi : public GridPage {
public:
    // BARKOD has weight 2, ADI 3, MARKA 2 but starts hidden, and KAMPFIYAT is switched off for
    // user kind 4. The fill asks the server for the account's new stock, and both the menu entry
    // and the double click count into eklenen.
    explicit YeniStokSayfasi(ClientContext &ctx) : GridPage(ctx)
    {
        grid()->setColumns({GridColumn("BARKOD", "Barkod").weighted(2), GridColumn("ADI", "Açıklama").weighted(3),
                            GridColumn("KAMPFIYAT", "Kampanyalı Fiyat").offFor({4}),
                            GridColumn("MARKA", "Marka").weighted(2).hidden()});
        setTitle(QStringLiteral("Yeni Stoklar"));
        setFill([](TServerMethods1Client &p, const TSonucBilgisi &s) { return p.YenilerVer2(s.CARINO()); });
        sepete = addMenuItem(QStringLiteral("Sepete Ekle"), [this] { ++eklenen; });
        addMenuSeparator();
        // Kampanyalar has no handler and is hidden for user kind 4, like KAMPFIYAT.
        kampanya = addMenuItem(QStringLiteral("Kampanyalar"), {}, {4});
        setDoubleClick([this] { ++eklenen; });
    }
    QAction *sepete = nullptr, *kampanya = nullptr;
    int eklenen = 0;
};

class GridPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        uygulama();
        BaglantiAcBeklemesiAyarla(1ms);
    }

    void SetUp() override
    {
        sunucu = std::make_unique<test::TestSunucu>();
        sbilgi = test::OturumAc(bagc, sunucu->rpcPort(), sunucu->istasyon());
        sayfa = new YeniStokSayfasi(baglam);
        // The tab widget takes ownership of the page, so the fixture keeps only a raw pointer.
        SayfaEkle(sekmeler, *sayfa);
    }

    // Reloads and waits for the UI part; returns the failure flag.
    bool yukle()
    {
        // Returns true when bitti carried a true first argument. An empty spy also counts as
        // failure, so a wait that timed out is reported, not passed.
        QSignalSpy bitti(&sayfa->loader(), &PageLoader::bitti);
        sayfa->reload();
        EXPECT_TRUE(bitti.wait(20000));
        return bitti.isEmpty() || bitti.first().first().toBool();
    }

    std::unique_ptr<test::TestSunucu> sunucu;
    Connection bagc;
    TSonucBilgisi sbilgi;
    Basket sepet;
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    QTabWidget sekmeler;
    YeniStokSayfasi *sayfa = nullptr;  // owned by the tabs
    test::MesajYakalama yakalama;
};

TEST_F(GridPageTest, ReloadFillsTheGridAndWritesTheCountIntoTheTab)
{
    EXPECT_EQ(sekmeler.tabText(0), QStringLiteral("Yeni Stoklar"));
    // A successful load returns false, and the tab caption then reads "N=Yeni Stoklar" with N the
    // record count.
    ASSERT_FALSE(yukle());
    const int adet = sayfa->dataset().recordCount();
    ASSERT_GT(adet, 0);
    EXPECT_EQ(sekmeler.tabText(0), QString::number(adet) + QStringLiteral("=Yeni Stoklar"));
    EXPECT_TRUE(sayfa->grid()->isAttached());
    EXPECT_TRUE(sayfa->grid()->isEnabled());
    EXPECT_TRUE(sayfa->busyIndicator()->isHidden());
    EXPECT_TRUE(yakalama.istekler.empty());

    // The double click and the menu entry run the page's own handler.
    sayfa->grid()->setFocusedRecord(0);
    // The signal is emitted directly rather than by a mouse event. It and the menu entry each run
    // the counting handler once, so the count is 2.
    emit sayfa->grid()->recordDoubleClicked(0);
    sayfa->sepete->trigger();
    EXPECT_EQ(sayfa->eklenen, 2);
}

// Kind 4 hides both the Kampanyalar entry and the KAMPFIYAT column; kinds 2 and 5 keep them, and
// "Sepete Ekle" stays visible for every kind.
TEST_F(GridPageTest, UserKindHidesItsColumnsAndMenuEntries)
{
    const struct {
        int kind;
        bool kampanyaGorunur;
    } durumlar[] = {{2, true}, {5, true}, {4, false}};
    for (const auto &d : durumlar) {
        YeniStokSayfasi s(baglam);
        s.setUserKind(d.kind);
        EXPECT_EQ(s.kampanya->isVisible(), d.kampanyaGorunur) << d.kind;
        EXPECT_EQ(s.grid()->isColumnShown(u"KAMPFIYAT"), d.kampanyaGorunur) << d.kind;
        EXPECT_TRUE(s.sepete->isVisible()) << d.kind;
    }
}

// Showing a column from the chooser shares the width out again by the page's rule.
TEST_F(GridPageTest, ColumnChosenByTheUserRerunsTheWidthRule)
{
    YeniStokSayfasi s(baglam);
    // With a threshold of 0, the shown columns share the grid's width less 30 by weight. BARKOD 2,
    // ADI 3 and KAMPFIYAT 1 make 6 units; a grid 1000 wide gives 970 / 6 = 161, so BARKOD gets
    // 322.
    s.setWidthRule({WidthRule::WeightsAboveThreshold, WidthRule::Screen, 0});
    s.resize(1000, 400);
    s.show();
    // The events are processed so the shown grid has its real width before the widths are applied.
    QCoreApplication::processEvents();
    s.applyWidths();
    Grid &g = *s.grid();
    ASSERT_EQ(g.columnWidth(u"BARKOD"), 2 * ((g.width() - 30) / 6));

    std::unique_ptr<QMenu> secici(g.createColumnChooser(&s));
    QAction *marka = nullptr;
    for (QAction *a : secici->actions())
        if (a->text() == QStringLiteral("Marka"))
            marka = a;
    ASSERT_NE(marka, nullptr);
    // Checking the chooser entry shows MARKA and reruns the rule over 8 units: 970 / 8 = 121 for a
    // 1000-wide grid, so MARKA and BARKOD get 242 and ADI 363.
    marka->setChecked(true);
    const int birim = (g.width() - 30) / 8;
    EXPECT_TRUE(g.isColumnShown(u"MARKA"));
    EXPECT_EQ(g.columnWidth(u"MARKA"), 2 * birim);
    EXPECT_EQ(g.columnWidth(u"BARKOD"), 2 * birim);
    EXPECT_EQ(g.columnWidth(u"ADI"), 3 * birim);
}

TEST_F(GridPageTest, ConnectionFailureKeepsTheTitleAndReportsOnce)
{
    bagc.setPort(QString::number(KapaliPort()));
    // A failed load keeps the plain title without a count and gives exactly one message, not one
    // for each retry.
    EXPECT_TRUE(yukle());
    EXPECT_EQ(sekmeler.tabText(0), QStringLiteral("Yeni Stoklar"));
    EXPECT_TRUE(sayfa->grid()->isEnabled());
    const QStringList metinler = yakalama.metinler();
    EXPECT_EQ(metinler, QStringList{QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!")})
        << metinler.join(" | ").toStdString();  // no message per attempt
}

TEST_F(GridPageTest, GridDialogLoadsWithTheNumberFormatAndOffersItsButtons)
{
    wire::Table tablo;
    // Fetches the same table the page's fill uses, through the UI call frame, to feed the dialog
    // directly.
    ASSERT_TRUE(ArayuzCagrisi(bagc, [&](TServerMethods1Client &p) { tablo = p.YenilerVer2(sbilgi.CARINO()); }));
    GridDialog kapatir(nullptr, QStringLiteral("Stok Hareketleri"), GridDialog::Buttons::Close);
    // A dialog built with only a close button has no export button at all; its pointer stays null.
    EXPECT_EQ(kapatir.exportButton, nullptr);
    GridDialog d(nullptr, QStringLiteral("Sipariş Hareketleri"), GridDialog::Buttons::ExportAndClose);
    ASSERT_NE(d.exportButton, nullptr);
    EXPECT_EQ(d.closeButton->text(), QStringLiteral("Kapat"));
    EXPECT_EQ(d.exportButton->text(), QStringLiteral("Excel Kaydet"));
    d.grid->setColumns({GridColumn("BARKOD", "Barkod"), GridColumn("NETFIYAT", "Net Fiyatı")});
    d.load(std::move(tablo));
    ASSERT_GT(d.dataset.recordCount(), 0);
    EXPECT_TRUE(d.grid->isAttached());
    const int f = d.dataset.fieldIndex(u"NETFIYAT");
    ASSERT_GE(f, 0);
    // The cell text must match the money pattern applied in the dataset's locale.
    EXPECT_EQ(d.grid->cellText(0, u"NETFIYAT"),
              formatNumber(d.dataset.asDouble(0, f), QStringLiteral("#,###,##0.00"), d.dataset.locale()));
}

// The placement rule of grid dialogs: centred over the owner, never larger than
// the screen's available area and never outside it.
TEST(GridDialogPlacement, CentredOverTheOwnerAndKeptOnTheScreen)
{
    // Traces: owner (400, 200, 800, 500) centres an 800 x 400 dialog at (400, 250). The
    // bottom-right owner centres it at (1100, 650), which is clamped to x 1600 - 800 = 800 and y
    // 870 - 400 = 470. With no owner it centres on the area: x (1600 - 600) / 2 = 500, y 30 + (840
    // - 300) / 2 = 300.
    const QRect ekran(0, 30, 1600, 840);  // a 1600 x 900 screen below a 30 px panel
    const struct {
        const char *durum;
        QSize boyut;
        QRect sahip, alan, beklenen;
    } durumlar[] = {
        {"larger than the screen", {2000, 1200}, {0, 30, 1600, 840}, ekran, ekran},
        {"wider than the screen", {1857, 619}, {0, 30, 1600, 840}, ekran, {0, 140, 1600, 619}},
        {"smaller, owner in the middle", {800, 400}, {400, 200, 800, 500}, ekran, {400, 250, 800, 400}},
        {"owner near the bottom right", {800, 400}, {1300, 700, 400, 300}, ekran, {800, 470, 800, 400}},
        {"owner near the top left", {800, 400}, {-200, -100, 400, 300}, ekran, {0, 30, 800, 400}},
        {"no owner", {600, 300}, {}, ekran, {500, 300, 600, 300}},
        {"second screen", {1857, 619}, {1700, 100, 1000, 800}, {1600, 0, 1280, 1024}, {1600, 190, 1280, 619}},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        const QRect yer = GridDialog::centredOver(d.boyut, d.sahip, d.alan);
        EXPECT_EQ(yer, d.beklenen);
        // Whatever the input, the result must lie inside the area it was given.
        EXPECT_TRUE(d.alan.contains(yer));
    }

    // A real dialog of the designed size on a smaller screen keeps "Kapat" visible.
    uygulama();
    QWidget sahip;
    sahip.resize(400, 300);
    sahip.show();
    GridDialog pencere(&sahip, QStringLiteral("Stok Hareketleri"), GridDialog::Buttons::Close);
    pencere.resize(1857, 619);
    pencere.centreOverOwner();
    pencere.show();
    QCoreApplication::processEvents();
    const QRect alan = pencere.screen()->availableGeometry();
    // The test screen must be narrower than the designed width; otherwise this part would prove
    // nothing about keeping the dialog on screen.
    ASSERT_LT(alan.width(), 1857);
    EXPECT_TRUE(alan.contains(pencere.geometry())) << pencere.geometry().x() << "," << pencere.geometry().width();
    EXPECT_TRUE(pencere.closeButton->isVisible());
    // The button's global rectangle must lie within the available area, not merely be visible
    // inside the dialog.
    EXPECT_TRUE(alan.contains(QRect(pencere.closeButton->mapToGlobal(QPoint(0, 0)), pencere.closeButton->size())));
}

}  // namespace
