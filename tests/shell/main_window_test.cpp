/*
 * Exercises the main window through its public widgets and hooks: where the header, search bar,
 * tabs and legend bands sit at given sizes, the order of the tab pages and their show and hide
 * signals, the general menu, the role applied at login, the login steps that end the program, the
 * close confirmation, and the start-up task. The fixture swaps in a program-end hook that only
 * counts, and a message capture that answers every prompt with `cevap`, so tests can assert on
 * both. Some tests run against a scripted server on localhost to make calls slow or failing.
 * TearDown waits for the shared task pool before the next test runs.
 */
#include "client/catalogue/stock_page.h"
#include "client/common/background_task.h"
#include "client/common/message_dialog.h"
#include "client/common/program_exit.h"
#include "client/orders/balances_page.h"
#include "client/orders/basket_page.h"
#include "client/orders/previous_orders_page.h"
#include "client/shell/main_window.h"
#include "identity/workstation_identity.h"
#include "support/message_capture.h"
#include "support/scripted_server.h"
#include "support/test_application.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace orvel;

namespace {

// Returns the shared test application. SetUp calls it so a QApplication exists before any widget
// is built.
QApplication &uygulama()
{
    return test::TestUygulamasi("test_anapencere");
}

using test::bekle;

// Fixed endpoints for windows that reach no server. The web base comes back as the web site menu
// text and as the URL that action opens.
Endpoints testUclari()
{
    Endpoints e;
    e.serverHost = "10.1.2.3";
    e.serverPort = 9191;
    e.webBase = "http://bayi.example.test/";
    return e;
}

// Builds a login record whose customer kind is `tip`. The seller's name, phone and mail are joined
// into one label line (see AnaBilgiAlIsciden).
TSonucBilgisi kayit(int tip)
{
    TSonucBilgisi b;
    b.setADI("AHMET");
    b.setCariAdi("YILMAZ OTO LTD");
    b.setSaticiAdi("Ayşe Kaya");
    b.setSaticiTelefon("0212 555 00 00");
    b.setSaticiMail("ayse@orvel.test");
    b.setMusteriTipi(tip);
    return b;
}

// Answers every prompt with a fixed result and keeps what was asked.
class AnaPencereTest : public ::testing::Test {
protected:
    // Makes sure the application exists, then installs a program-end hook that only counts. The
    // previous hook is kept so it can be put back.
    void SetUp() override
    {
        uygulama();
        eskiKanca = ProgramSonuAyarla([this] { ++bitisler; });
    }
    // The old hook is restored only after the pool is idle and posted events are processed, so
    // work a test started finishes while the counting hook is still in place.
    void TearDown() override
    {
        GorevHavuzu().waitForDone();
        QCoreApplication::processEvents();
        ProgramSonuAyarla(eskiKanca);
    }

    // The answer given to every captured prompt. Tests set it to SonucEvet or SonucHayir before
    // the action that asks.
    int cevap = SonucHayir;
    test::MesajYakalama mesajlar{[this](const MesajIstegi &) { return cevap; }};
    // An alias to the captured prompt requests, in the order they were asked.
    std::vector<MesajIstegi> &istekler = mesajlar.istekler;
    // The number of times the program-end hook ran.
    int bitisler = 0;
    std::function<void()> eskiKanca;
};

TEST_F(AnaPencereTest, YerlesimYukaridanAsagiya)
{
    // No login is run here, so the role-dependent controls keep their initial state. For example,
    // the customer switch button stays hidden.
    MainWindow f(testUclari(), kayit(3));
    f.resize(1600, 860);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    EXPECT_EQ(f.windowTitle(), "Orvel Yedek Parça B2B Programı");
    EXPECT_EQ(QApplication::applicationDisplayName(), "Orvel Yedek Parça B2B");

    // Bands in order, with their heights.
    const QList<QWidget *> bantlar = {f.headerPanel, f.topBanner, f.searchBar, f.tabs, f.statusLegend, f.bottomPanel};
    // Each band's bottom edge must not pass the next band's top, so the list order is the vertical
    // order. The top banner has no picture, so its height is 0, but it still keeps its place in
    // that order.
    for (int i = 1; i < bantlar.size(); ++i)
        EXPECT_LE(bantlar[i - 1]->geometry().bottom(), bantlar[i]->geometry().top()) << i;
    EXPECT_EQ(f.headerPanel->height(), 100);
    EXPECT_EQ(f.topBanner->height(), 0);
    EXPECT_EQ(f.searchBar->height(), 35);
    EXPECT_EQ(f.statusLegend->height(), 27);
    EXPECT_EQ(f.bottomPanel->height(), 40);
    // The bands fill the window down to its last row.
    EXPECT_EQ(f.bottomPanel->geometry().bottom(), f.rect().bottom());

    // Header: logo left, labels next, banner and menu button on the right.
    EXPECT_EQ(f.logoLabel->size(), QSize(350, 100));
    EXPECT_FALSE(f.logoLabel->pixmap().isNull());
    EXPECT_GE(f.userInfoPanel->width(), 442);
    EXPECT_EQ(f.headerBanner->size(), QSize(409, 100));
    EXPECT_EQ(f.generalMenuButton->width(), 84);
    EXPECT_LT(f.logoLabel->x(), f.userInfoPanel->x());
    EXPECT_LT(f.userInfoPanel->x(), f.headerBanner->x());
    EXPECT_LT(f.headerBanner->x(), f.generalMenuButton->x());
    // Collects the caption labels by leaving out the three value labels. The trailing blanks are
    // part of each expected caption.
    QStringList basliklar;
    for (auto *e : f.userInfoPanel->findChildren<QLabel *>())
        if (e != f.kullanicilbl && e != f.cariadilbl && e != f.saticilbl)
            basliklar << e->text();
    EXPECT_EQ(basliklar, QStringList({"Kullanıcı: ", "Firma: ", "Temsilci: "}));

    // The window's font (13 px bold) reaches its controls and those pages add later.
    auto *sonradan = new QLabel("yeni", f.sepetSayfasi);
    // The label created after construction inside the basket page checks that the font reaches
    // later children through their parents, not only widgets that existed at build time.
    for (QWidget *w : QList<QWidget *>{f.kullanicilbl, f.musteritus, sonradan}) {
        EXPECT_TRUE(w->font().bold()) << w->objectName().toStdString();
        EXPECT_EQ(w->font().pixelSize(), 13) << w->objectName().toStdString();
    }

    // Search bar: hints, seven hidden 28x27 busy animations, the search box.
    EXPECT_EQ(f.clearButton->toolTip(), "Temizle");
    EXPECT_EQ(f.searchButton->toolTip(), "Ara");
    // While no load is running, every busy animation is hidden but still has its fixed size.
    for (auto *g :
         {f.gifstokara, f.gifyeniler, f.gifkampanyali, f.gifduyuru, f.gifekstre, f.gifoncekiler, f.gifsepet}) {
        EXPECT_TRUE(g->isHidden()) << g->objectName().toStdString();
        EXPECT_EQ(g->size(), QSize(28, 27));
    }
    EXPECT_EQ(f.araedit->width(), 340);
    EXPECT_EQ(f.araedit->font().pixelSize(), 20);
    EXPECT_EQ(f.musteritus->text(), "Başka Cari Seç");
    EXPECT_EQ(f.musteritus->width(), 149);
    EXPECT_TRUE(f.musteritus->isHidden());  // until the role switch
    // Left to right in the bar's own order.
    QList<int> sira;
    // indexOf returns -1 for a widget that is not in the layout. A sorted list whose first index
    // is at least 0 therefore proves that all seven widgets are present and in order.
    for (QWidget *w : QList<QWidget *>{f.searchIcon, f.clearButton, f.searchButton, f.gifstokara, f.gifsepet, f.araedit,
                                       f.musteritus})
        sira << f.searchBar->layout()->indexOf(w);
    EXPECT_TRUE(std::is_sorted(sira.begin(), sira.end()) && sira.first() >= 0) << sira.first();

    // Legend texts with their blanks, each after its picture.
    QStringList efsane;
    // Labels with empty text hold the pictures. Only the texts are collected, in child order.
    for (auto *e : f.statusLegend->findChildren<QLabel *>())
        if (!e->text().isEmpty())
            efsane << e->text();
    for (auto *e : f.statusLegend->findChildren<QLabel *>()) {
        if (!e->text().isEmpty()) {
            EXPECT_EQ(e->font().pixelSize(), 11);
        }
    }
    EXPECT_EQ(efsane, QStringList({"Durum Açıklaması:    ", " Stok mevcut  ", " Telefon Açınız  ", " Yolda  ",
                                   " Tedarik Sürecinde ", " Özel Sipariş  ", " Yok  "}));
    // The legend shows six pictures, but the window loads eleven status pictures, and all of them
    // are 24 x 24.
    int resimler = 0;
    for (auto *e : f.statusLegend->findChildren<QLabel *>())
        if (!e->pixmap().isNull()) {
            ++resimler;
            EXPECT_EQ(e->pixmap().size(), QSize(24, 24));
        }
    EXPECT_EQ(resimler, 6);
    ASSERT_EQ(f.durumResimleri().size(), 11u);
    for (const auto &r : f.durumResimleri())
        EXPECT_EQ(r.size(), QSize(24, 24));

    // QApplication reports a focus widget only while a window is active, so the test waits for
    // activation before checking that the search box has focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), f.araedit);
}

// On a 1024 x 768 screen the whole header fits: the banner and the user lines
// give up width (the lines end in an ellipsis), the menu button stays whole.
TEST_F(AnaPencereTest, KucukEkranaSigar)
{
    // A customer name of 120 characters, pushed into the labels by AnaBilgiAl, gives the user info
    // panel a line that must be elided.
    MainWindow f(testUclari(), kayit(2));
    f.sbilgi.setCariAdi(QString(120, QLatin1Char('X')));
    f.AnaBilgiAl();
    // If the minimum size hint were wider than 1024, the resize below would be clamped and the
    // width check would fail.
    EXPECT_LE(f.minimumSizeHint().width(), 1024);
    f.resize(1024, 700);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.width(), 1024);
    EXPECT_LE(f.generalMenuButton->geometry().right(), f.headerPanel->width() - 1);
    EXPECT_EQ(f.generalMenuButton->width(), 84);
    EXPECT_EQ(f.logoLabel->width(), 350);
    EXPECT_GT(f.headerBanner->width(), 0);
    EXPECT_LT(f.headerBanner->width(), 409);
    EXPECT_LE(f.cariadilbl->geometry().right(), f.userInfoPanel->width());
    // The label keeps the full text. The ellipsis appears only in how it is drawn.
    EXPECT_EQ(f.cariadilbl->text(), QString(120, QLatin1Char('X')));
    EXPECT_LE(f.tabs->geometry().right(), f.width() - 1);
}

// A slow search runs on a worker: another tab is shown at once, not when it ends.
TEST_F(AnaPencereTest, AramaSurerkenSekmeHemenDegisir)
{
    // `birak` releases the blocked server handler. `aramaGeldi` tells the test that the search
    // request reached the server.
    std::atomic<bool> birak{false}, aramaGeldi{false};
    // The handler blocks the stock search until released. It answers the basket and due-date calls
    // with minimal valid bodies and fails every other call with 500.
    DenemeSunucusu sunucu([&](const AlinanIstek &istek) {
        if (istek.metod == "StokAraGetirOrvelOto") {
            aramaGeldi = true;
            while (!birak)
                QThread::msleep(10);
        }
        if (istek.metod == "SepetVer2")
            return DenemeSunucusu::Cevap{200, R"({"result":[{"table":[]}]})"};
        if (istek.metod == "CariVadeGunGecmismiBul")
            return DenemeSunucusu::Cevap{200, R"({"result":[""]})"};
        return DenemeSunucusu::Cevap{500, R"({"error":"yok"})"};
    });
    // A shared_ptr with only a deleter acts as a scope guard. The handler is released even when an
    // ASSERT returns early, so it does not stay in its loop after the test leaves.
    const std::shared_ptr<void> serbest(nullptr, [&](void *) { birak = true; });  // also when an assertion fails
    Endpoints uclar = testUclari();
    uclar.serverHost = "127.0.0.1";
    uclar.serverPort = sunucu.port();
    MainWindow f(uclar, kayit(3));
    f.resize(1300, 800);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.araedit->setText("FREN");
    QTest::mouseClick(f.searchButton, Qt::LeftButton);
    // Waits until the request is inside the handler, so the search is surely in flight when the
    // tab is clicked.
    ASSERT_TRUE(bekle([&] { return aramaGeldi.load(); }));

    QTabBar *sekmeler = f.tabs->tabBar();
    // Clicks the basket tab's rectangle on the tab bar, as a user would, instead of calling
    // setCurrentWidget.
    QTest::mouseClick(sekmeler, Qt::LeftButton, {}, sekmeler->tabRect(f.tabs->indexOf(f.sepetSayfasi)).center());
    // The search stays blocked through this 100 ms wait, so a tab change that waited for the
    // search to end would fail the checks below.
    QTest::qWait(100);
    EXPECT_EQ(f.tabs->currentWidget(), f.sepetSayfasi);
    EXPECT_TRUE(f.sepetSayfasi->isVisible());
    EXPECT_FALSE(f.stokSayfasi->isVisible());
    EXPECT_TRUE(f.gifstokara->isVisible());  // the search still runs

    birak = true;
    // The search box is enabled again when the search ends. Waiting for that lets the worker
    // finish before the window is destroyed.
    EXPECT_TRUE(bekle([&] { return f.araedit->isEnabled(); }));
}

TEST_F(AnaPencereTest, PencereBasliklarinaUygulamaAdiEklenmez)
{
    // Platform windows (xcb, Windows) append a set display name to every window
    // title. The short title is the application name instead, which the display
    // name follows while none is set, so the titles stay exact.
    MainWindow f(testUclari(), kayit(3));
    EXPECT_EQ(f.windowTitle(), "Orvel Yedek Parça B2B Programı");
    EXPECT_EQ(QApplication::applicationName(), "Orvel Yedek Parça B2B");
    // While no display name is set, setting an application name makes the display name follow it.
    QApplication::setApplicationName("baska");
    EXPECT_EQ(QApplication::applicationDisplayName(), "baska") << "a display name is set";
    // Puts the name back so later tests see the same application name again.
    QApplication::setApplicationName("Orvel Yedek Parça B2B");
}

TEST_F(AnaPencereTest, SayfalarSiraBaslikVeResim)
{
    // Uses the default login record, because this test does not depend on the role.
    MainWindow f(testUclari());
    const QStringList adlar = {"stokSayfasi",    "sepetSayfasi",      "oncekiSiparislerSayfasi", "cariEkstreSayfasi",
                               "yenilerSayfasi", "kampanyaliSayfasi", "duyurularSayfasi",        "bakiyelerSayfasi"};
    const QStringList basliklar = {"Stok Listesi", "Sepet",        "Önceki Siparişler",
                                   "Cari Ekstre",  "Yeni Stoklar", "Kampanyalı Stoklar",
                                   "Duyurular",    "Bakiyeler"};
    ASSERT_EQ(f.tabs->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.tabs->widget(i)->objectName(), adlar[i]);
        EXPECT_EQ(f.tabs->tabText(i), basliklar[i]);
        // Only the stock page's tab has no icon.
        EXPECT_EQ(f.tabs->tabIcon(i).isNull(), i == 0) << i;
    }
    EXPECT_EQ(f.tabs->currentWidget(), f.stokSayfasi);
    EXPECT_EQ(f.tabs->iconSize(), QSize(32, 32));

    // Show and hide notifications drive the pages' loads; here they find no
    // server at once, and the test waits for them to end.
    BaglantiAcBeklemesiAyarla(std::chrono::milliseconds(1));
    f.bagc.setHostName("127.0.0.1");
    f.bagc.setPort("1");
    QList<QWidget *> gosterilen, gizlenen;
    QObject::connect(&f, &MainWindow::sayfaGosterildi, [&](QWidget *s) { gosterilen << s; });
    QObject::connect(&f, &MainWindow::sayfaGizlendi, [&](QWidget *s) { gizlenen << s; });
    // Each switch gives one shown signal and one hidden signal. The page hidden by the second
    // switch is the one shown by the first.
    f.tabs->setCurrentWidget(f.bakiyelerSayfasi);
    f.tabs->setCurrentWidget(f.oncekiSiparislerSayfasi);
    EXPECT_EQ(gosterilen, QList<QWidget *>({f.bakiyelerSayfasi, f.oncekiSiparislerSayfasi}));
    EXPECT_EQ(gizlenen, QList<QWidget *>({f.stokSayfasi, f.bakiyelerSayfasi}));
    // The previous-orders loader started by the show must end before the window goes away. The
    // wait is capped at 20 s.
    EXPECT_TRUE(test::bekle([&] { return !f.oncekiSiparislerSayfasi->loader().calisiyor(); }, 20000));

    // The count and the caption are joined with '=', giving "12=Sepet" on the basket tab at index
    // 1.
    f.SekmeSayaciYaz(f.sepetSayfasi, "12", "Sepet");
    EXPECT_EQ(f.tabs->tabText(1), "12=Sepet");
}

TEST_F(AnaPencereTest, GenelMenuSiraVeAyiraclar)
{
    MainWindow f(testUclari());
    QStringList ogeler;
    // Separators are written as "-" so the expected list shows the menu's alternation of items and
    // separators.
    for (auto *a : f.Genelmenu->actions())
        ogeler << (a->isSeparator() ? QString("-") : a->objectName() + ":" + a->text());
    EXPECT_EQ(ogeler, QStringList({"mailAction:Mail Gönder", "-", "passwordRequestAction:Şifre Değiştirme İsteği", "-",
                                   "webSiteAction:http://bayi.example.test/", "-", "exitAction:Çıkış", "-",
                                   "reportsAction:Raporlar"}));
    // The reports action stays hidden until a role that allows it is applied.
    EXPECT_FALSE(f.reportsAction->isVisible());
    EXPECT_EQ(f.generalMenuButton->menu(), f.Genelmenu);
    // In MenuButtonPopup mode the button has a separate arrow that opens the menu, so a click on
    // the button itself is kept apart.
    EXPECT_EQ(f.generalMenuButton->popupMode(), QToolButton::MenuButtonPopup);
}

// One customer kind and whether it should show the customer switch button, the reports action and
// the campaign tab.
struct Rol {
    int tip;
    bool musteritus, raporlar, kampanya;
};

class RolTest : public AnaPencereTest, public ::testing::WithParamInterface<Rol> {};

TEST_P(RolTest, GiristenSonraBirKezUygulanir)
{
    const Rol &r = GetParam();
    MainWindow f(testUclari(), kayit(r.tip));
    std::vector<int> sayfaninGordugu;
    // A page hook added before login is not called until GirisYap applies the role.
    f.RolAyariEkle([&](int tip) { sayfaninGordugu.push_back(tip); });
    EXPECT_TRUE(sayfaninGordugu.empty());  // nothing before the login
    // After two logins in a row, the hook must have seen the kind only once.
    f.GirisYap();
    f.GirisYap();
    EXPECT_EQ(sayfaninGordugu, std::vector<int>{r.tip});
    EXPECT_EQ(!f.musteritus->isHidden(), r.musteritus);
    EXPECT_EQ(f.reportsAction->isVisible(), r.raporlar);
    EXPECT_EQ(f.tabs->isTabVisible(f.tabs->indexOf(f.kampanyaliSayfasi)), r.kampanya);
    EXPECT_TRUE(f.tabs->isTabVisible(f.tabs->indexOf(f.yenilerSayfasi)));

    // A page that joins later still gets the kind, at once.
    int gecGelen = 0;
    // A hook added after the role is applied is called at once with the current kind.
    f.RolAyariEkle([&](int tip) { gecGelen = tip; });
    EXPECT_EQ(gecGelen, r.tip);
    // None of these kinds ends the program.
    EXPECT_EQ(bitisler, 0);
}

// Kinds 1 and 2 get all three, 3 and 7 only the campaign tab, and 4 none of them. The new stocks
// tab stays visible for every kind.
INSTANTIATE_TEST_SUITE_P(Turler, RolTest,
                         ::testing::Values(Rol{1, true, true, true}, Rol{2, true, true, true},
                                           Rol{3, false, false, true}, Rol{4, false, false, false},
                                           Rol{7, false, false, true}));

TEST_F(AnaPencereTest, GirisAdimiBasarisizsaProgramBiter)
{
    MainWindow f(testUclari(), kayit(1));
    bool rolUygulandi = false;
    f.RolAyariEkle([&](int) { rolUygulandi = true; });
    // When the login step reports failure, GirisYap runs the end hook once and throws ProgramExit,
    // before any role hook runs.
    f.GirisAdimiAyarla([](MainWindow &) { return false; });
    EXPECT_THROW(f.GirisYap(), ProgramExit);
    EXPECT_EQ(bitisler, 1);
    EXPECT_FALSE(rolUygulandi);
}

TEST_F(AnaPencereTest, GiristenSonraDisIpBossaProgramBiter)
{
    MainWindow f(testUclari(), kayit(1));
    // The step succeeds but leaves an outside address made only of blanks, which GirisYap treats
    // as missing.
    f.GirisAdimiAyarla([](MainWindow &p) {
        p.sbilgi.setDisip("   ");
        return true;
    });
    size_t bitisteMesajlar = 0;
    // Replaces the fixture's hook to record how many messages had been captured when the end came.
    // TearDown still restores the hook saved in SetUp.
    ProgramSonuAyarla([&] {
        bitisteMesajlar = istekler.size();
        ++bitisler;
    });
    EXPECT_THROW(f.GirisYap(), ProgramExit);
    EXPECT_EQ(bitisler, 1);
    // The login's own message for a missing address, shown before the end.
    EXPECT_EQ(bitisteMesajlar, 1u);
    ASSERT_EQ(istekler.size(), 1u);
    EXPECT_EQ(istekler[0].metin, "Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !");
    EXPECT_EQ(istekler[0].tip, int(Hata));
}

TEST_F(AnaPencereTest, GirisKaydiDoldururRolAnlasilirPencereBaglantisiVerilir)
{
    // Even with an empty record, the constructor fills the connection port from the endpoints and
    // the computer user name. The local address is filled later, from a worker.
    MainWindow f(testUclari(), TSonucBilgisi());
    EXPECT_EQ(f.bagc.ayarlar().Port, "9191");
    EXPECT_FALSE(f.sbilgi.BilgisayarKullanici().isEmpty());
    // The local address arrives asynchronously, so the test polls for it.
    EXPECT_TRUE(bekle([&] { return !f.sbilgi.Icip().isEmpty(); }));
    f.GirisAdimiAyarla([](MainWindow &p) {
        // Kopyala replaces the record with kind 4 and a non-blank outside address, so the login
        // completes and hides the campaign tab.
        p.sbilgi.Kopyala(kayit(4));
        p.sbilgi.setDisip("85.100.1.2");
        return true;
    });
    f.GirisYap();
    EXPECT_EQ(bitisler, 0);
    EXPECT_FALSE(f.tabs->isTabVisible(f.tabs->indexOf(f.kampanyaliSayfasi)));
}

// The local address comes from a lookup on a worker; the constructed record's
// own address is not kept, an address written before the lookup ends (the
// login's record) is.
TEST_F(AnaPencereTest, YerelAdresArkadaBulunurSonradanYazilaniEzmez)
{
    // The address the lookup should find, taken here synchronously for comparison.
    const QString bulunan = IcIpAl();
    const struct {
        const char *yazilan;  // written right after construction, "" for none
        QString beklenen;
    } durumlar[] = {{"", bulunan}, {"10.9.8.7", "10.9.8.7"}};
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.yazilan);
        TSonucBilgisi eski = kayit(3);
        eski.setIcip("192.0.2.1");
        MainWindow f(testUclari(), eski);
        // The address in the record passed to the constructor is dropped at once, before any
        // lookup ends.
        EXPECT_NE(f.sbilgi.Icip(), "192.0.2.1");
        if (*d.yazilan)
            f.sbilgi.setIcip(d.yazilan);
        // Waiting for the pool and then processing events lets the lookup's hand-off to the UI
        // thread run before the check.
        GorevHavuzu().waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.sbilgi.Icip(), d.beklenen);
    }
}

TEST_F(AnaPencereTest, KapatmaOnayiHayirdaPencereAcikKalir)
{
    MainWindow f(testUclari());
    f.show();
    // With a No answer the close event is refused: the window stays visible and the end hook never
    // runs.
    cevap = SonucHayir;
    f.close();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(bitisler, 0);
    ASSERT_EQ(istekler.size(), 1u);
    EXPECT_EQ(istekler[0].metin, "Programdan Çıkmak İstiyor musunuz ?");
    EXPECT_EQ(istekler[0].tip, int(Soru));
    EXPECT_EQ(istekler[0].dugmeler, DugmeEvet | DugmeHayir);
    EXPECT_EQ(istekler[0].odak, 0);

    // "Çıkış" asks the same question.
    f.exitAction->trigger();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(istekler.size(), 2u);
}

TEST_F(AnaPencereTest, KapatmaOnayiEvetteGorevSurerkenProgramBiter)
{
    MainWindow f(testUclari());
    QSemaphore birak;
    // A pool task blocked on a semaphore shows that a Yes answer ends the program without waiting
    // for running tasks. The release afterwards lets TearDown's pool wait return.
    GorevBaslat([&] { birak.acquire(); });  // a task still running
    cevap = SonucEvet;
    EXPECT_THROW(f.confirmClose(), ProgramExit);
    EXPECT_EQ(bitisler, 1);
    birak.release();
}

TEST_F(AnaPencereTest, AnaBilgiAlIsciden)
{
    MainWindow f(testUclari(), kayit(1));
    std::atomic<bool> bitti{false};
    QString iscininGordugu;
    // AnaBilgiAl is called from a worker, yet the labels must change. The read sent to the UI
    // thread afterwards must already see the new seller text.
    GorevBaslat([&] {
        f.AnaBilgiAl();
        ArayuzdeCalistir([&] { iscininGordugu = f.saticilbl->text(); });
        bitti = true;
    });
    ASSERT_TRUE(bekle([&] { return bitti.load(); }));
    EXPECT_EQ(f.kullanicilbl->text(), "AHMET");
    EXPECT_EQ(f.cariadilbl->text(), "YILMAZ OTO LTD");
    // The seller line joins the name, "Telefonu: " with the phone, and "email: " with the mail,
    // separated by single blanks.
    const QString temsilci = "Ayşe Kaya Telefonu: 0212 555 00 00 email: ayse@orvel.test";
    EXPECT_EQ(f.saticilbl->text(), temsilci);
    EXPECT_EQ(iscininGordugu, temsilci);
}

TEST_F(AnaPencereTest, BaslangicGoreviSirayla)
{
    MainWindow f(testUclari(), kayit(2));
    QStringList sira;
    std::mutex kilit;
    QThread *arayuz = QThread::currentThread();
    // This step sees the user label already filled, so the task writes the record into the labels
    // before it runs the steps.
    f.BaslangicAdimiEkle([&] {
        std::lock_guard l(kilit);
        sira << (f.kullanicilbl->text().isEmpty() ? "etiket yok" : "adim1");
    });
    // The second step must not run on the UI thread. The mutex guards `sira` because the steps run
    // on a worker.
    f.BaslangicAdimiEkle([&] {
        std::lock_guard l(kilit);
        sira << (QThread::currentThread() == arayuz ? "arayuzde" : "adim2");
    });
    bool son = false;
    // The end callback must come back on the UI thread, after both steps have run.
    f.BaslangicSonuAyarla([&] {
        EXPECT_EQ(QThread::currentThread(), arayuz);
        son = true;
    });
    f.BaslangicGoreviBaslat();
    ASSERT_TRUE(bekle([&] { return son; }));
    EXPECT_EQ(sira, QStringList({"adim1", "adim2"}));
}

// Receives the URLs that QDesktopServices would open, so no browser starts. The slot is named as a
// string, which needs Q_OBJECT and the moc include at the end of the file.
class UrlYakalayici : public QObject {
    Q_OBJECT
public:
    QList<QUrl> acilanlar;
public slots:
    void ac(const QUrl &url) { acilanlar << url; }
};

TEST_F(AnaPencereTest, WebSitesiAcilirAramaKutusuSecilir)
{
    UrlYakalayici yakalayici;
    // The http handler is installed before the window exists and removed right after the action is
    // triggered.
    QDesktopServices::setUrlHandler("http", &yakalayici, "ac");
    MainWindow f(testUclari());
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.araedit->setText("fren balata");
    // Focus is moved away first, so the checks below show that the action gives focus back to the
    // search box and selects all its text.
    f.clearButton->setFocus();
    f.webSiteAction->trigger();
    QDesktopServices::unsetUrlHandler("http");
    EXPECT_EQ(yakalayici.acilanlar, QList<QUrl>({QUrl("http://bayi.example.test/")}));
    EXPECT_EQ(f.araedit->selectedText(), "fren balata");
    EXPECT_EQ(QApplication::focusWidget(), f.araedit);
}

}  // namespace

#include "main_window_test.moc"
