// The stock page, the add-to-basket dialog, stock movements and the order-lines
// window against a real orvel-server: searches, captions, failures, the width
// rule, the basket paths and what the server stored.
#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/basket_line_editor.h"
#include "client/catalogue/stock_movements_dialog.h"
#include "client/catalogue/stock_page.h"
#include "client/common/application.h"
#include "client/common/background_task.h"
#include "client/common/endpoints.h"
#include "client/common/message_dialog.h"
#include "client/orders/basket.h"
#include "client/orders/order_lines_dialog.h"
#include "client/remote/call_frames.h"
#include "client/widgets/number_box.h"
#include "client/widgets/quantity_box.h"
#include "support/message_capture.h"
#include "support/modal_wait.h"
#include "support/scripted_server.h"
#include "support/test_application.h"
#include "support/test_server.h"
#include "support/test_session.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <functional>
#include <gtest/gtest.h>

using namespace orvel;
using namespace std::chrono_literals;
using orvel::test::ModalBekleyici;

namespace {

// Both the fixture and the standalone loopback test call this before building any widget, because
// widgets need the application object to exist first.
Application &uygulama()
{
    return test::TestUygulamasi<Application>("stock_page_test");
}

// Exact warning text for searches shorter than three letters; captured messages are compared
// character for character, so a wording change in the page must be mirrored here.
const QString kKisa = QStringLiteral("Lütfen en az 3 harf giriniz !");
// Exact connection-failure text, compared against captured messages in the failure, restart and
// loopback tests.
const QString kKurulamiyor = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

// Builds eleven 24×24 pictures for ClientContext::durumResimleri. The hue steps by 30, so i = 0
// gives hue 0 and i = 10 gives hue 300, and every picture gets a different colour.
std::vector<QPixmap> durumResimleri()
{
    std::vector<QPixmap> r;
    for (int i = 0; i < 11; ++i) {
        QPixmap p(24, 24);
        p.fill(QColor::fromHsv(i * 30, 200, 220));
        r.push_back(p);
    }
    return r;
}

// Each test gets a new server, a fresh session on it and a window. The window holds the search
// box, the busy indicator and a tab widget with the stock page plus a second "Sepet" tab, which
// shows whether an action brings the page forward.
class StokSayfasiTest : public ::testing::Test {
protected:
    // Runs once per suite. The Turkish default locale makes numbers display with a comma decimal,
    // as the "3,00" and "3,33" checks expect. The 1 ms setting holds for every test, including
    // those that aim at a closed port.
    static void SetUpTestSuite()
    {
        uygulama();
        BaglantiAcBeklemesiAyarla(1ms);
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    // Order matters: the server starts first, the endpoints and the database handle are taken from
    // it, and only then is the session opened.
    void SetUp() override
    {
        sunucu = std::make_unique<test::TestSunucu>();
        Endpoints uclar;
        uclar.serverHost = QStringLiteral("127.0.0.1");
        uclar.serverPort = sunucu->rpcPort();
        uclar.webBase = sunucu->webTaban();
        // Points the client at this test's server before any session or page exists; the web base
        // set here is the prefix the picture test expects in the URL.
        UcNoktalariAyarla(uclar);
        vt = std::make_unique<test::SunucuVeritabani>(sunucu->veritabani());

        // The session is opened on bagc. The assertion stops the test in SetUp unless the account
        // is DEMO, because later queries rely on sbilgi.CARINO() of that account.
        sbilgi = test::OturumAc(bagc, sunucu->rpcPort(), sunucu->istasyon());
        ASSERT_EQ(sbilgi.ADI(), "DEMO");

        auto *duzen = new QVBoxLayout(&pencere);
        araedit = new SearchBox(&pencere);
        sekmeler = new QTabWidget(&pencere);
        // StockPage takes both the search box and this editor by reference, so both must outlive
        // it; TearDown's reset order keeps that.
        ekleme = std::make_unique<BasketLineEditor>(baglam, &pencere);
        baglam.durumResimleri = durumResimleri();
        sayfa = std::make_unique<StockPage>(baglam, *araedit, *ekleme);
        gif = sayfa->busyIndicator();
        sstoklistesi = sayfa.get();
        diger = new QWidget;
        SayfaEkle(*sekmeler, *sayfa);
        sekmeler->addTab(diger, QStringLiteral("Sepet"));
        duzen->addWidget(araedit);
        duzen->addWidget(gif);
        duzen->addWidget(sekmeler, 1);
        // At 1400 px wide the grid is above the 1152 width rule, so the price columns start out
        // separate.
        pencere.resize(1400, 800);
        pencere.show();
        // Lets the window lay out and paint before the test body runs.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // Waits up to 20 s for pooled background work, so no search still uses the page,
        // connection or server while they are destroyed.
        GorevHavuzu().waitForDone(20000);
        // The page goes before the editor it refers to, and the database handle before the server
        // it was opened from.
        sayfa.reset();
        ekleme.reset();
        vt.reset();
        sunucu.reset();
    }

    // Types the text, presses Enter and waits for the search to end.
    bool ara(const QString &metin)
    {
        // The spy exists before Enter is pressed, so a finish signal emitted during the key press
        // is not lost. The helper returns false after 30 s without the signal.
        QSignalSpy bitti(sayfa.get(), &StockPage::aramaBitti);
        araedit->setText(metin);
        QTest::keyClick(araedit, Qt::Key_Return);
        return bitti.wait(30000);
    }

    // Caption of the stock page's tab: "N=Stok Listesi" after a search with N rows, plain "Stok
    // Listesi" once the list is empty.
    QString baslik() const { return sekmeler->tabText(sekmeler->indexOf(sstoklistesi)); }

    // Gives 'ELLIYEDI' to exactly 57 items, so that searching it answers 57 rows.
    void ellliYediKalem()
    {
        // Runs the server's keyword-add tool on this test's database, tagging stock numbers 1
        // through 57.
        sunucu->calistir(
            {"keyword-add", "--database", sunucu->veritabani(), "--word", "ELLIYEDI", "--from", "1", "--to", "57"});
    }

    // Searches an item by its barcode and focuses its row.
    void kalemiBul(int stokno)
    {
        // The barcode is read straight from the server database, so the search lands on exactly
        // this item.
        const QString barkod = vt->deger("SELECT barkod FROM stok WHERE stokno = ?", {stokno}).toString();
        ASSERT_TRUE(ara(barkod));
        // Locating moves the dataset's current record, and the grid is then focused on that record
        // number. recordDoubleClicked and both movement actions act on the focused row.
        ASSERT_TRUE(sayfa->stok.locate(u"STOK_STOKNO", stokno)) << barkod.toStdString();
        sayfa->grid()->setFocusedRecord(sayfa->stok.recNo());
        ASSERT_EQ(sayfa->grid()->focusedRecord(), sayfa->stok.recNo());
    }

    // Counts captured messages of one kind. An empty text matches any text, so mesajSayisi(Duz)
    // counts every plain message.
    int mesajSayisi(MesajIstegi::Bicim bicim, const QString &metin = {}) const
    {
        return int(std::count_if(mesajlar.begin(), mesajlar.end(), [&](const MesajIstegi &m) {
            return m.bicim == bicim && (metin.isEmpty() || m.metin == metin);
        }));
    }

    std::unique_ptr<test::TestSunucu> sunucu;
    std::unique_ptr<test::SunucuVeritabani> vt;
    Connection bagc;
    TSonucBilgisi sbilgi;
    Basket sepet;
    QWidget pencere;
    // Declared after sbilgi, bagc and sepet, so those are constructed before being passed in. The
    // last slot is the status pictures, which SetUp fills after the editor is built.
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    SearchBox *araedit = nullptr;
    QWidget *gif = nullptr;
    QTabWidget *sekmeler = nullptr;
    QWidget *sstoklistesi = nullptr, *diger = nullptr;
    std::unique_ptr<BasketLineEditor> ekleme;
    std::unique_ptr<StockPage> sayfa;
    test::MesajYakalama yakalama;
    // Refers into yakalama, declared just above; clearing it discards earlier captures before the
    // step a test wants to measure.
    std::vector<MesajIstegi> &mesajlar = yakalama.istekler;
};

// Key presses carrying characters, as a keyboard layout with Turkish letters sends them.
void harfleriYaz(QWidget *w, const QString &metin)
{
    // Each event carries Qt::Key_unknown and only the text, so the box must act on the character
    // itself rather than on a key code.
    for (QChar c : metin) {
        QKeyEvent bas(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent birak(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &bas);
        QApplication::sendEvent(w, &birak);
    }
}

// "çağ" becomes "CAG", then " ışİk" is appended as " ISIK". Marked letters lose their marks, both
// dotless ı and dotted İ become I, and the earlier text is kept.
TEST_F(StokSayfasiTest, TypedLettersAreFoldedAndUpperCased)
{
    araedit->setFocus();
    harfleriYaz(araedit, QStringLiteral("çağ"));
    EXPECT_EQ(araedit->text(), QStringLiteral("CAG"));
    harfleriYaz(araedit, QStringLiteral(" ışİk"));
    EXPECT_EQ(araedit->text(), QStringLiteral("CAG ISIK"));
}

// A search for the 57 tagged items must report 57 everywhere: in the caption, the dataset, the
// grid and the OEM1 footer. Afterwards the box is enabled again and the busy indicator hidden.
TEST_F(StokSayfasiTest, SearchShowsTheCountInTheCaption)
{
    ellliYediKalem();
    ASSERT_TRUE(ara(QStringLiteral("ELLIYEDI")));
    EXPECT_EQ(baslik(), QStringLiteral("57=Stok Listesi"));
    EXPECT_EQ(sayfa->stok.recordCount(), 57);
    EXPECT_EQ(sayfa->grid()->visibleRecordCount(), 57);
    // The OEM1 footer shows the row count even while OEM1 itself is hidden.
    EXPECT_EQ(sayfa->grid()->footerText(u"OEM1"), QStringLiteral("57"));
    EXPECT_TRUE(araedit->isEnabled());
    EXPECT_TRUE(gif->isHidden());
    EXPECT_TRUE(sayfa->grid()->isAttached());
    // The layout survives the reload: hidden columns stay hidden, widths stay.
    const int oem1 = sayfa->grid()->columnIndex(u"OEM1");
    EXPECT_TRUE(sayfa->grid()->view()->isColumnHidden(oem1));
    EXPECT_FALSE(sayfa->grid()->view()->isColumnHidden(sayfa->grid()->columnIndex(u"KDVDAHIL")));
    EXPECT_TRUE(sayfa->grid()->view()->isColumnHidden(sayfa->grid()->columnIndex(u"Fiyat Bilgisi")));
    // The search text is left selected, so the next typing replaces it.
    EXPECT_EQ(araedit->selectedText(), QStringLiteral("ELLIYEDI"));
    // Double fields carry the number format, with the dataset's locale.
    const int fiyat = sayfa->stok.fieldIndex(u"NETFIYAT");
    EXPECT_EQ(sayfa->stok.displayFormat(fiyat), QStringLiteral("#,###,##0.00"));
    EXPECT_TRUE(mesajlar.empty());
}

// "  AB  " and "\tAB " count as two letters, so surrounding whitespace is trimmed before the
// three-letter check. Each pass starts on the "Sepet" tab to show the page comes forward even
// though nothing is sent.
TEST_F(StokSayfasiTest, ShortTextWarnsSendsNothingButActivatesThePage)
{
    ASSERT_TRUE(ara(QStringLiteral("FREN")));
    const int onceki = sayfa->stok.recordCount();
    ASSERT_GT(onceki, 0);
    for (const QString &metin : {QStringLiteral("AB"), QStringLiteral("  AB  "), QStringLiteral("\tAB ")}) {
        sekmeler->setCurrentWidget(diger);
        mesajlar.clear();
        araedit->setText(metin);
        QTest::keyClick(araedit, Qt::Key_Return);
        EXPECT_EQ(sekmeler->currentWidget(), sstoklistesi);
        ASSERT_EQ(mesajlar.size(), 1u);
        EXPECT_EQ(mesajlar[0].metin, kKisa);
        EXPECT_EQ(mesajlar[0].tip, Uyari);
        EXPECT_EQ(mesajlar[0].dugmeler, DugmeTamam);
        // No load starts, and the earlier FREN result stays in place.
        EXPECT_FALSE(sayfa->loader().calisiyor());
        EXPECT_EQ(sayfa->stok.recordCount(), onceki);
    }
}

TEST_F(StokSayfasiTest, ConnectionFailureEmptiesTheListAndResetsTheCaption)
{
    ASSERT_TRUE(ara(QStringLiteral("FREN")));
    ASSERT_GT(sayfa->stok.recordCount(), 0);
    // Only the main connection's port changes; the fixture's server keeps running, so just this
    // search fails.
    bagc.setPort(QString::number(KapaliPort()));
    mesajlar.clear();
    ASSERT_TRUE(ara(QStringLiteral("FREN")));
    // Whatever attempts the failure involves, the only message is one shared connection message.
    // The list, the caption and the box are reset.
    EXPECT_EQ(mesajSayisi(MesajIstegi::Duz), 0);  // the retries are quiet: one message for the failure
    EXPECT_EQ(mesajSayisi(MesajIstegi::Paylasilan, kKurulamiyor), 1);
    EXPECT_EQ(mesajlar.size(), 1u);
    EXPECT_TRUE(sayfa->stok.isEmpty());
    EXPECT_EQ(sayfa->grid()->visibleRecordCount(), 0);
    EXPECT_EQ(baslik(), QStringLiteral("Stok Listesi"));
    EXPECT_TRUE(araedit->isEnabled());
}

// The server restarts (an upgrade, a reboot) while the client stays open: the
// next search works without restarting the client, and a search during the
// outage shows the connection message once.
TEST_F(StokSayfasiTest, ServerRestartedUnderTheOpenClient)
{
    ASSERT_TRUE(ara(QStringLiteral("FREN")));
    const int rows = sayfa->stok.recordCount();
    ASSERT_GT(rows, 0);
    const int port = sunucu->rpcPort();

    sunucu->durdur();
    sunucu->baslat();
    // The restarted server must return on the same port, because bagc still holds the old one.
    ASSERT_EQ(sunucu->rpcPort(), port);
    ASSERT_TRUE(ara(QStringLiteral("FREN")));
    EXPECT_EQ(sayfa->stok.recordCount(), rows);
    EXPECT_EQ(baslik(), QStringLiteral("%1=Stok Listesi").arg(rows));
    EXPECT_TRUE(mesajlar.empty());

    // During the outage the search ends with exactly one shared connection message and an empty
    // list.
    sunucu->durdur();
    ASSERT_TRUE(ara(QStringLiteral("FREN")));
    ASSERT_EQ(mesajlar.size(), 1u);
    EXPECT_EQ(mesajlar[0].bicim, MesajIstegi::Paylasilan);
    EXPECT_EQ(mesajlar[0].metin, kKurulamiyor);
    EXPECT_TRUE(sayfa->stok.isEmpty());

    mesajlar.clear();
    // Once the server is back, the same connection object serves the search again with the
    // original row count.
    sunucu->baslat();
    ASSERT_TRUE(ara(QStringLiteral("FREN")));
    EXPECT_EQ(sayfa->stok.recordCount(), rows);
    // The user's own action on the main connection works as well.
    EXPECT_EQ(test::OturumAc(bagc, sunucu->istasyon()).ADI(), "DEMO");
    EXPECT_TRUE(mesajlar.empty());
}

TEST_F(StokSayfasiTest, ClearDuringASearchDoesNothingAndAfterwardsEmptiesTheList)
{
    araedit->setText(QStringLiteral("FREN"));
    QSignalSpy bitti(sayfa.get(), &StockPage::aramaBitti);
    // searchClicked starts the search directly. While it runs, the box is disabled and both a
    // clear and a second search are ignored.
    sayfa->searchClicked();
    ASSERT_FALSE(araedit->isEnabled());
    sayfa->clearClicked();
    sayfa->searchClicked();  // "Ara" is inert as well
    EXPECT_EQ(araedit->text(), QStringLiteral("FREN"));
    ASSERT_TRUE(bitti.wait(30000));
    // The extra 50 ms catches any second aramaBitti an ignored click might have caused; the count
    // must stay at one.
    QTest::qWait(50);
    EXPECT_EQ(bitti.count(), 1);
    ASSERT_GT(sayfa->stok.recordCount(), 0);

    // After the search, clear works from the other tab too: it empties the list, the caption and
    // the text, and activates the page.
    sekmeler->setCurrentWidget(diger);
    sayfa->clearClicked();
    EXPECT_TRUE(sayfa->stok.isEmpty());
    EXPECT_EQ(baslik(), QStringLiteral("Stok Listesi"));
    EXPECT_EQ(sekmeler->currentWidget(), sstoklistesi);
    EXPECT_TRUE(araedit->text().isEmpty());
}

TEST_F(StokSayfasiTest, WidthRuleSwitchesThePriceColumnsAbove1152)
{
    ASSERT_TRUE(ara(QStringLiteral("FREN")));
    Grid &g = *sayfa->grid();
    const char16_t *fiyatlar[] = {u"LISTEFIYAT1", u"KAMPFIYAT", u"NETFIYAT", u"KDVDAHIL"};

    // OEM1 is hidden by default. Showing it checks that the user's choice survives both layouts
    // and takes its share of the weighted widths.
    g.setColumnShown(u"OEM1", true);  // as the user would from the column chooser
    // At 1152 px the combined "Fiyat Bilgisi" column replaces the four price columns; at 1153 they
    // return.
    pencere.resize(1152, 800);
    QTest::qWait(50);
    for (const char16_t *f : fiyatlar)
        EXPECT_FALSE(g.isColumnShown(f)) << QString::fromUtf16(f).toStdString();
    EXPECT_TRUE(g.isColumnShown(u"Fiyat Bilgisi"));
    // 150 px, or wider when the font needs it: every price line of the list fits.
    const int fiyatGenisligi = g.columnWidth(u"Fiyat Bilgisi");
    EXPECT_GE(fiyatGenisligi, 150);
    // Each price cell text splits on CRLF into lines. Every line plus 20 px must fit the column,
    // so the longest line of any row sets the lower bound.
    for (int kayit = 0; kayit < sayfa->dataset().recordCount(); ++kayit)
        for (const QString &satir : FiyatBilgisiMetni(sayfa->dataset(), kayit).split(QStringLiteral("\r\n")))
            EXPECT_LE(g.view()->fontMetrics().horizontalAdvance(satir) + 20, fiyatGenisligi) << satir.toStdString();
    // In the narrow layout OEM1 has a fixed 80 px and rows are 100 px high, to fit the multi-line
    // price cell.
    EXPECT_EQ(g.columnWidth(u"OEM1"), 80);
    EXPECT_EQ(g.view()->verticalHeader()->defaultSectionSize(), 100);
    // The fixed widths come off the top: the prices are on screen without scrolling sideways.
    int toplam = 0;
    for (int c = 0; c < g.view()->model()->columnCount(); ++c)
        if (!g.view()->isColumnHidden(c))
            toplam += g.view()->horizontalHeader()->sectionSize(c);
    EXPECT_LE(toplam, g.view()->viewport()->width());

    // Sorted, a row's price cell has the row's stripe, like the cells beside it.
    g.sortBy(u"BARKOD", Qt::DescendingOrder);
    QCoreApplication::processEvents();
    const int fiyatKolonu = g.columnIndex(u"Fiyat Bilgisi"), barkodKolonu = g.columnIndex(u"BARKOD");
    // Looks among the first five rows for one whose record number has a different parity from its
    // row position. Striping by record instead of by row would then colour the cells differently.
    // The focused record is skipped because its highlight would differ.
    int satir = -1;
    for (int r = 0; r < 5 && satir < 0; ++r)
        if (g.recordAt(r) % 2 != r % 2 && g.recordAt(r) != g.focusedRecord())
            satir = r;
    ASSERT_GE(satir, 0);
    QTableView *v = g.view();
    v->scrollTo(v->model()->index(satir, barkodKolonu));
    QCoreApplication::processEvents();
    const QImage resim = v->viewport()->grab().toImage();
    const QRect fiyat = v->visualRect(v->model()->index(satir, fiyatKolonu));
    const QRect barkod = v->visualRect(v->model()->index(satir, barkodKolonu));
    // Samples 3 px inside each cell's top-left corner, clear of the grid lines, in one grab of the
    // viewport.
    const QPoint fiyatNoktasi = fiyat.topLeft() + QPoint(3, 3), barkodNoktasi = barkod.topLeft() + QPoint(3, 3);
    ASSERT_TRUE(resim.rect().contains(fiyatNoktasi) && resim.rect().contains(barkodNoktasi))
        << fiyat.x() << "," << fiyat.y() << " " << resim.width() << "x" << resim.height();
    EXPECT_EQ(resim.pixelColor(fiyatNoktasi), resim.pixelColor(barkodNoktasi));

    // One pixel wider brings back the separate price columns and 60 px rows.
    pencere.resize(1153, 800);
    QTest::qWait(50);
    for (const char16_t *f : fiyatlar)
        EXPECT_TRUE(g.isColumnShown(f)) << QString::fromUtf16(f).toStdString();
    EXPECT_FALSE(g.isColumnShown(u"Fiyat Bilgisi"));
    EXPECT_EQ(g.view()->verticalHeader()->defaultSectionSize(), 60);
    // Visible weights: DURUM 1, DEPO2 1, BARKOD 2, ADI 3, RESIM 1, MARKA 2, MODEL 2,
    // OZELKOD 2, LISTEFIYAT1 2, KAMPFIYAT 2, Y 1, K 1, INDIRIMYAZI 2, NETFIYAT 2, KDVDAHIL 3,
    // and the OEM1 the user showed, 2.
    const int birim = (g.width() - 30) / 29;
    EXPECT_EQ(g.columnWidth(u"OEM1"), 2 * birim);
    EXPECT_EQ(g.columnWidth(u"ADI"), 3 * birim);
    EXPECT_EQ(g.columnWidth(u"BARKOD"), 2 * birim);
    EXPECT_EQ(g.columnWidth(u"DURUM"), birim);
}

TEST_F(StokSayfasiTest, RoleSwitchOfTheStockView)
{
    Grid &g = *sayfa->grid();
    // Before setUserKind is called, KALAN is neither shown nor offered in the column chooser.
    EXPECT_FALSE(g.isColumnShown(u"KALAN"));
    EXPECT_FALSE(g.chooserFields().contains(QStringLiteral("KALAN")));
    // Kind 2 shows and offers KALAN and both order columns; kind 4 then hides and withdraws
    // KAMPFIYAT and K.
    sayfa->setUserKind(2);
    for (const char *f : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"}) {
        EXPECT_TRUE(g.isColumnShown(QString::fromLatin1(f))) << f;
        EXPECT_TRUE(g.chooserFields().contains(QString::fromLatin1(f))) << f;
    }
    sayfa->setUserKind(4);
    for (const char *f : {"KAMPFIYAT", "K"}) {
        EXPECT_FALSE(g.isColumnShown(QString::fromLatin1(f))) << f;
        EXPECT_FALSE(g.chooserFields().contains(QString::fromLatin1(f))) << f;
    }
}

TEST_F(StokSayfasiTest, DoubleClickAddsANewLineOrChangesTheExistingOne)
{
    // The lowest stock number whose kampfiyat is 0; for this item the dialog's price caption reads
    // "Fiyat:".
    const int stokno = vt->deger("SELECT stokno FROM stok WHERE kampfiyat = 0 ORDER BY stokno LIMIT 1").toInt();
    kalemiBul(stokno);
    // The basket is not loaded before the first add, and the add loads it.
    ASSERT_FALSE(sepet.yuklendi());

    // Not in the basket: a new line for the item, one piece.
    QString fiyatBasligi;
    int acilanStok = -1;
    ModalBekleyici<AddToBasketDialog> yeni([&](AddToBasketDialog &d) {
        fiyatBasligi = d.priceLabel->text();
        acilanStok = d.stokno;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Sepete Ekle"));
        EXPECT_EQ(d.adet->value(), 1);
        EXPECT_TRUE(d.birimfiyat->isReadOnly());  // a dealer may not change the price
        d.adet->setValue(2);
        d.addButton->click();
    });
    // The item is not in the basket yet, so this opens the new-line dialog with quantity 1; the
    // dealer's price box is read-only.
    sayfa->recordDoubleClicked();
    ASSERT_TRUE(yeni.calisti());
    EXPECT_EQ(fiyatBasligi, QStringLiteral("Fiyat:"));
    EXPECT_EQ(acilanStok, stokno);
    EXPECT_TRUE(sepet.yuklendi());
    EXPECT_EQ(vt->deger("SELECT COUNT(*) FROM sepet WHERE stokno = ?", {stokno}).toInt(), 1);
    EXPECT_DOUBLE_EQ(vt->deger("SELECT miktar FROM sepet WHERE stokno = ?", {stokno}).toDouble(), 2);
    // The basket was reloaded after the add.
    ASSERT_TRUE(sepet.sepet.locate(u"STOKNO", stokno));

    // In the basket: the line opens for change with its quantity.
    int gosterilenAdet = 0;
    ModalBekleyici<AddToBasketDialog> degisim([&](AddToBasketDialog &d) {
        gosterilenAdet = d.adet->value();
        acilanStok = d.stokno;
        d.adet->setValue(5);
        d.addButton->click();
    });
    // The item is now in the basket, so the same double-click opens the change dialog, showing the
    // stored quantity 2.
    sayfa->recordDoubleClicked();
    ASSERT_TRUE(degisim.calisti());
    EXPECT_EQ(gosterilenAdet, 2);
    // On the change path the dialog's stokno stays 0. The server still holds one row, so the
    // change edits the line rather than adding another.
    EXPECT_EQ(acilanStok, 0);
    EXPECT_EQ(vt->deger("SELECT COUNT(*) FROM sepet WHERE stokno = ?", {stokno}).toInt(), 1);
    EXPECT_DOUBLE_EQ(vt->deger("SELECT miktar FROM sepet WHERE stokno = ?", {stokno}).toDouble(), 5);
    ASSERT_TRUE(sepet.sepet.locate(u"STOKNO", stokno));
    EXPECT_DOUBLE_EQ(sepet.sepet.field(u"MIKTAR").asDouble(), 5);

    // Cancel sends nothing.
    ModalBekleyici<AddToBasketDialog> vazgec([&](AddToBasketDialog &d) {
        d.adet->setValue(9);
        d.cancelButton->click();
    });
    sayfa->recordDoubleClicked();
    ASSERT_TRUE(vazgec.calisti());
    // The 9 typed before Cancel never reaches the server; the stored quantity stays 5.
    EXPECT_DOUBLE_EQ(vt->deger("SELECT miktar FROM sepet WHERE stokno = ?", {stokno}).toDouble(), 5);
}

TEST_F(StokSayfasiTest, StaffSendsPriceAndRatesInOrderAndAChangeKeepsTheStoredRates)
{
    const int carino = sbilgi.CARINO();
    // Binds workstation TEMSILCIWS to user TEMSILCI on this database and logs in as that kind-2
    // user. DEMO's account number is then restored, so the basket rows land under the same
    // account.
    sunucu->calistir({"bind", "--database", sunucu->veritabani(), "--workstation", "TEMSILCIWS", "--user", "TEMSILCI"});
    sbilgi = test::OturumAc(bagc, QStringLiteral("TEMSILCIWS"), QStringLiteral("TEMSILCI"));
    ASSERT_EQ(sbilgi.MusteriTipi(), 2);
    sbilgi.setCARINO(carino);
    // The staff member's Sirano is expected in the stored row's verenid.
    const int temsilci = sbilgi.Sirano();

    // The highest stock number with kampfiyat 0, a different item from the dealer test's lowest
    // one.
    const int stokno = vt->deger("SELECT stokno FROM stok WHERE kampfiyat = 0 ORDER BY stokno DESC LIMIT 1").toInt();
    kalemiBul(stokno);
    bool panel = false;
    ModalBekleyici<AddToBasketDialog> yeni([&](AddToBasketDialog &d) {
        // The discount panel is visible for kind 2, so the price and the four rates can be typed.
        panel = d.discountPanel->isVisible();
        d.birimfiyat->setDeger(77.5);
        for (auto [kutu, oran] :
             {std::pair{d.discountRate1, 1.0}, {d.discountRate2, 2.0}, {d.discountRate3, 3.0}, {d.discountRate4, 4.0}})
            kutu->setDeger(oran);
        d.adet->setValue(6);
        d.addButton->click();
    });
    sayfa->recordDoubleClicked();
    ASSERT_TRUE(yeni.calisti());
    EXPECT_TRUE(panel);

    QSqlQuery q(vt->db());
    // Reruns the query and moves to its single row, so q.value reads the line as currently stored.
    auto satir = [&] {
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT carino, barkod, stokadi, miktar, kdv, birimfiyat, ind1, ind2, ind3, "
                                          "ind4, verenid FROM sepet WHERE stokno = %1")
                               .arg(stokno)));
        EXPECT_TRUE(q.next());
    };
    satir();
    EXPECT_EQ(q.value(0).toInt(), carino);
    EXPECT_EQ(q.value(1).toString(), vt->deger("SELECT barkod FROM stok WHERE stokno = ?", {stokno}).toString());
    EXPECT_EQ(q.value(2).toString(), vt->deger("SELECT adi FROM stok WHERE stokno = ?", {stokno}).toString());
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 6);
    // The VAT of 20 comes from the item; the dialog never sets it.
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 20);
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 77.5);
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 1);
    EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 2);
    EXPECT_DOUBLE_EQ(q.value(8).toDouble(), 3);
    EXPECT_DOUBLE_EQ(q.value(9).toDouble(), 4);
    EXPECT_EQ(q.value(10).toInt(), temsilci);

    // The change path sends quantity and price; the rates typed are not sent.
    ModalBekleyici<AddToBasketDialog> degisim([&](AddToBasketDialog &d) {
        EXPECT_EQ(d.discountRate3->text(), QStringLiteral("3,00"));
        d.birimfiyat->setDeger(80);
        d.discountRate1->setDeger(9);
        d.discountRate4->setDeger(9);
        d.adet->setValue(7);
        d.addButton->click();
    });
    sayfa->recordDoubleClicked();
    ASSERT_TRUE(degisim.calisti());
    // Quantity 7 and price 80 are stored, while rates 1 and 4 keep their stored 1 and 4 although 9
    // was typed.
    satir();
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 7);
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 80);
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 1);
    EXPECT_DOUBLE_EQ(q.value(9).toDouble(), 4);
}

TEST_F(StokSayfasiTest, PriceAndRatesAreSentAtFullPrecisionAlsoAfterF4)
{
    const int carino = sbilgi.CARINO();
    sunucu->calistir({"bind", "--database", sunucu->veritabani(), "--workstation", "TEMSILCIWS", "--user", "TEMSILCI"});
    sbilgi = test::OturumAc(bagc, QStringLiteral("TEMSILCIWS"), QStringLiteral("TEMSILCI"));
    ASSERT_EQ(sbilgi.MusteriTipi(), 2);  // staff: the server keeps the price and rates sent
    sbilgi.setCARINO(carino);
    const int stokno = vt->deger("SELECT stokno FROM stok WHERE kampfiyat = 0 ORDER BY stokno DESC LIMIT 1").toInt();
    kalemiBul(stokno);
    // Values the two-decimal display rounds.
    const double fiyat = 33.335, oranlar[4] = {3.333, 12.345, 0.005, 7.777};
    // Written into the dataset row the dialog reads, replacing the values the server listed.
    sayfa->stok.field(u"FIYAT").setValue(fiyat);
    const char16_t *alanlar[4] = {u"IND1", u"IND2", u"IND3", u"IND4"};
    for (int i = 0; i < 4; ++i)
        sayfa->stok.field(alanlar[i]).setValue(oranlar[i]);

    const auto sepetSatiri = [&] {
        QSqlQuery q(vt->db());
        EXPECT_TRUE(q.exec(
            QStringLiteral("SELECT birimfiyat, ind1, ind2, ind3, ind4 FROM sepet WHERE stokno = %1").arg(stokno)));
        EXPECT_TRUE(q.next());
        return std::array{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                          q.value(4).toDouble()};
    };
    // Expected price per case: 33.335 on the add, and 33.335 / 1.18 = 28.25 on both changes, with
    // or without F4.
    const struct {
        const char *yol;
        bool f4;
        double gonderilenFiyat;
    } durumlar[] = {
        {"SepetEkle2", false, fiyat},             // a new line as the list has it
        {"SepetGuncelle2", true, fiyat / 1.18},   // the change of that line, VAT taken out
        {"SepetGuncelle2", false, fiyat / 1.18},  // a change sends the stored price as it is
    };
    for (const auto &d : durumlar) {
        // Labels every failure in the pass with the case's call name and, when pressed, F4.
        SCOPED_TRACE(testing::Message() << d.yol << (d.f4 ? " F4" : ""));
        ModalBekleyici<AddToBasketDialog> dialog([&](AddToBasketDialog &dlg) {
            EXPECT_EQ(dlg.discountRate1->text(), QStringLiteral("3,33"));  // shown rounded
            if (d.f4)
                QTest::keyClick(dlg.birimfiyat, Qt::Key_F4);
            dlg.addButton->click();
        });
        sayfa->recordDoubleClicked();
        ASSERT_TRUE(dialog.calisti());
        const auto satir = sepetSatiri();
        EXPECT_DOUBLE_EQ(satir[0], d.gonderilenFiyat);
        // All four rates must come back unrounded, for example 12.345 rather than the 12,35 the
        // box shows.
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(satir[i + 1], oranlar[i]) << "IND" << i + 1;
    }
}

TEST_F(StokSayfasiTest, DialogShowsTheServerPictureAndTheWebPictureOverIt)
{
    // The lowest stock number whose picture is stored as image/jpeg.
    const int stokno = vt->deger("SELECT s.stokno FROM stok s JOIN resim r ON r.resimno = s.resimno "
                                 "WHERE r.tur = 'image/jpeg' ORDER BY s.stokno LIMIT 1")
                           .toInt();
    kalemiBul(stokno);
    bool sunucuResmi = false, webResmi = false;
    QString adres;
    ModalBekleyici<AddToBasketDialog> d([&](AddToBasketDialog &d) {
        // The server picture is checked by its 480×360 size.
        sunucuResmi = d.serverPicture->resim().size() == QSize(480, 360);
        adres = d.webPicture->Url();
        QSignalSpy geldi(d.webPicture, &WebPicture::indirmeBitti);
        // The download may have ended before this check runs.
        webResmi = !d.webPicture->resim().isNull() || (geldi.wait(10000) && geldi.first().first().toBool());
        d.cancelButton->click();
    });
    sayfa->recordDoubleClicked();
    ASSERT_TRUE(d.calisti());
    EXPECT_TRUE(sunucuResmi);
    // The web picture's URL is the web base followed by resimgoster.ashx?id= and the stock number.
    EXPECT_EQ(adres, sunucu->webTaban() + QStringLiteral("resimgoster.ashx?id=%1").arg(stokno));
    EXPECT_TRUE(webResmi);
    // Neither picture path raises a plain message.
    EXPECT_EQ(mesajSayisi(MesajIstegi::Duz), 0);
}

TEST_F(StokSayfasiTest, MovementsWindowListsTheItemsMovements)
{
    // Picks the item with the most invoice lines for the session's account; adet is that line
    // count. The window must list exactly that many rows, and its MIKTAR footer must show the same
    // number.
    const int stokno = vt->deger("SELECT f.stokno FROM fatura_satir f JOIN cari_hareket h ON h.idno = f.idno "
                                 "WHERE h.carino = ? GROUP BY f.stokno ORDER BY COUNT(*) DESC LIMIT 1",
                                 {sbilgi.CARINO()})
                           .toInt();
    ASSERT_GT(stokno, 0);
    const int adet = vt->deger("SELECT COUNT(*) FROM fatura_satir f JOIN cari_hareket h ON h.idno = f.idno "
                               "WHERE h.carino = ? AND f.stokno = ?",
                               {sbilgi.CARINO(), stokno})
                         .toInt();
    kalemiBul(stokno);
    int satirlar = -1;
    QString baslikMetni, tarihBasligi, sayac;
    bool barkodGizli = false;
    ModalBekleyici<StockMovementsDialog> pencereBekle([&](StockMovementsDialog &h) {
        satirlar = h.dataset.recordCount();
        baslikMetni = h.windowTitle();
        Grid &g = *h.grid;
        // The TARIH column's title is read through columns() at its index.
        tarihBasligi = g.columns()[g.columnIndex(u"TARIH")].title();
        sayac = g.footerText(u"MIKTAR");
        barkodGizli = !g.isColumnShown(u"BARKOD");
        h.closeButton->click();
    });
    // The action acts on the row kalemiBul focused.
    sayfa->stockMovementsAction->trigger();
    ASSERT_TRUE(pencereBekle.calisti());
    EXPECT_EQ(baslikMetni, QStringLiteral("Stok Hareketleri"));
    EXPECT_EQ(satirlar, adet);
    EXPECT_EQ(tarihBasligi, QStringLiteral("TARIH"));
    EXPECT_EQ(sayac, QString::number(adet));
    EXPECT_TRUE(barkodGizli);
}

TEST_F(StokSayfasiTest, MovementsNeedARowAndAConnection)
{
    // No focused row: nothing opens.
    ModalBekleyici<StockMovementsDialog> hic([](StockMovementsDialog &) {});
    // No search has run, so no row is focused; the 100 ms wait gives a window time to open if one
    // were going to.
    sayfa->stockMovementsAction->trigger();
    QTest::qWait(100);
    EXPECT_FALSE(hic.calisti());

    ASSERT_TRUE(ara(QStringLiteral("FREN")));
    sayfa->grid()->setFocusedRecord(0);
    // With the closed port the attempt yields eleven plain messages, no shared connection message
    // and no window.
    bagc.setPort(QString::number(KapaliPort()));
    mesajlar.clear();
    ModalBekleyici<StockMovementsDialog> yok([](StockMovementsDialog &) {});
    sayfa->stockMovementsAction->trigger();
    QTest::qWait(100);
    EXPECT_FALSE(yok.calisti());
    EXPECT_EQ(mesajSayisi(MesajIstegi::Duz), 11);
    EXPECT_EQ(mesajSayisi(MesajIstegi::Paylasilan), 0);
}

TEST_F(StokSayfasiTest, OrderLinesOfTheFocusedItem)
{
    // The item with the most order lines for the account; every listed line must carry that stock
    // number.
    const int stokno = vt->deger("SELECT l.stokno FROM siparis_satir l JOIN siparis o ON o.idno = l.idno "
                                 "WHERE o.carino = ? GROUP BY l.stokno ORDER BY COUNT(*) DESC LIMIT 1",
                                 {sbilgi.CARINO()})
                           .toInt();
    ASSERT_GT(stokno, 0);
    const int adet = vt->deger("SELECT COUNT(*) FROM siparis_satir l JOIN siparis o ON o.idno = l.idno "
                               "WHERE o.carino = ? AND l.stokno = ?",
                               {sbilgi.CARINO(), stokno})
                         .toInt();
    kalemiBul(stokno);
    int satirlar = -1;
    bool hepsiOKalem = true, durumGorunur = false, eldekiGorunur = true;
    QString baslikMetni, sayac;
    QRect yer;
    ModalBekleyici<OrderLinesDialog> pencereBekle([&](OrderLinesDialog &t) {
        satirlar = t.dataset.recordCount();
        for (int r = 0; r < satirlar; ++r)
            hepsiOKalem &= t.dataset.asInteger(r, t.dataset.fieldIndex(u"STOKNO")) == stokno;
        baslikMetni = t.windowTitle();
        sayac = t.grid->footerText(u"VERILISTARIHI");
        durumGorunur = t.grid->isColumnShown(u"DURUM");
        eldekiGorunur = t.grid->isColumnShown(u"ELDEKI");
        yer = t.geometry();
        t.closeButton->click();
    });
    sayfa->orderLinesAction->trigger();
    ASSERT_TRUE(pencereBekle.calisti());
    EXPECT_EQ(baslikMetni, QStringLiteral("Sipariş Hareketleri"));
    EXPECT_EQ(satirlar, adet);
    EXPECT_TRUE(hepsiOKalem);
    EXPECT_EQ(sayac, QString::number(adet));
    EXPECT_TRUE(durumGorunur);
    EXPECT_FALSE(eldekiGorunur);  // a dealer (kind 5)
    const QSize ekran = pencere.screen()->size();
    // The window is placed at 50,50 and sized to the screen less 100 wide and 150 high; for
    // example, a 1920×1080 screen gives 1820×930.
    EXPECT_EQ(yer.topLeft(), QPoint(50, 50));
    EXPECT_EQ(yer.size(), QSize(ekran.width() - 100, ekran.height() - 150));
}

TEST_F(StokSayfasiTest, OrderLinesWindowRoleSettingsAndFailure)
{
    // Dialogs built directly with stock number 0. RolAyari(3) hides DURUM and removes it from the
    // chooser, while RolAyari(2) shows and offers ELDEKI.
    OrderLinesDialog uc(&pencere, baglam, 0);
    uc.RolAyari(3);
    EXPECT_FALSE(uc.grid->isColumnShown(u"DURUM"));
    EXPECT_FALSE(uc.grid->chooserFields().contains(QStringLiteral("DURUM")));
    OrderLinesDialog iki(&pencere, baglam, 0);
    iki.RolAyari(2);
    EXPECT_TRUE(iki.grid->isColumnShown(u"ELDEKI"));
    EXPECT_TRUE(iki.grid->chooserFields().contains(QStringLiteral("ELDEKI")));
    // All lines of the account for the stock number 0.
    iki.Getir();
    EXPECT_EQ(iki.dataset.recordCount(),
              vt->deger("SELECT COUNT(*) FROM siparis_satir l JOIN siparis o ON o.idno = l.idno WHERE o.carino = ?",
                        {sbilgi.CARINO()})
                  .toInt());
    EXPECT_FALSE(iki.bagim.Connected());

    // A connection failure is not caught here: it reaches the general error display.
    bagc.setPort(QString::number(KapaliPort()));
    ModalBekleyici<OrderLinesDialog> yok([](OrderLinesDialog &) {});
    // SiparisHareketleriGoster lets ConnectionError escape, and no window opens in the following
    // 50 ms.
    EXPECT_THROW(SiparisHareketleriGoster(&pencere, baglam, 0), ConnectionError);
    QTest::qWait(50);
    EXPECT_FALSE(yok.calisti());
}

// An answer recorded by a loopback server that is not the application server:
// the text goes out untrimmed, and a table without IND1 is a failure.
TEST(StokAramaCevabi, UntrimmedTextIsSentAndAnAnswerWithoutIND1Fails)
{
    // Runs without the fixture, so it sets up the application and the 1 ms setting itself.
    uygulama();
    BaglantiAcBeklemesiAyarla(1ms);
    // Answers only StokAraGetirOrvelOto, with a one-column STOK_STOKNO table of rows 7 and 8; any
    // other method gets a 404.
    DenemeSunucusu deneme([](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        if (i.metod == "StokAraGetirOrvelOto")
            return {200, R"({"result":[{"table":[["STOK_STOKNO",6,0,0,0,4,0,0,true,false,0,false,false]],)"
                         R"("STOK_STOKNO":[7,8]}]})"};
        return {404, R"({"error":"unknown"})"};
    });
    test::MesajYakalama yakalama;
    const std::vector<MesajIstegi> &mesajlar = yakalama.istekler;
    Connection bagc;
    bagc.setHostName("127.0.0.1");
    bagc.setPort(QString::number(deneme.port()));
    TSonucBilgisi sbilgi;
    Basket sepet;
    QWidget pencere;
    auto *duzen = new QVBoxLayout(&pencere);
    auto *araedit = new SearchBox(&pencere);
    auto *sekmeler = new QTabWidget(&pencere);
    duzen->addWidget(araedit);
    duzen->addWidget(sekmeler);
    // This context has its pictures from construction, unlike the fixture, which fills them in
    // after building the editor.
    ClientContext baglam{sbilgi, bagc, sepet, {}, durumResimleri()};
    BasketLineEditor ekleme(baglam, &pencere);
    StockPage sayfa(baglam, *araedit, ekleme);
    SayfaEkle(*sekmeler, sayfa);
    pencere.show();
    // The caption is preset to "3=Stok Listesi" so that the reset to the plain caption can be
    // seen.
    sekmeler->setTabText(0, QStringLiteral("3=Stok Listesi"));

    QSignalSpy bitti(&sayfa, &StockPage::aramaBitti);
    araedit->setText(QStringLiteral("ABC "));
    QTest::keyClick(araedit, Qt::Key_Return);
    ASSERT_TRUE(bitti.wait(20000));
    EXPECT_TRUE(bitti.first().first().toBool());
    ASSERT_FALSE(deneme.istekler().empty());
    // The request body must hold the quoted text with its trailing space.
    EXPECT_NE(deneme.istekler().back().govde.find(R"("ABC ")"), std::string::npos) << deneme.istekler().back().govde;
    EXPECT_TRUE(sayfa.stok.isEmpty());
    EXPECT_EQ(sekmeler->tabText(0), QStringLiteral("Stok Listesi"));
    ASSERT_EQ(mesajlar.size(), 1u);
    EXPECT_EQ(mesajlar[0].metin, kKurulamiyor);
    // A table without IND1 ends with the connection text shown as an error, an empty list and the
    // plain caption.
    EXPECT_EQ(mesajlar[0].tip, Hata);
}

}  // namespace
