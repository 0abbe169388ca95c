/*
 * Builds the client's main window: a header with logo, user labels and the general menu, two
 * banner strips, the search bar, the tab pages, the status legend and a bottom panel holding a
 * scrolling text and a picture banner. The constructor first fills the session record with this
 * workstation's identity and points the connection at the configured endpoints, then builds the
 * widgets in a fixed order: the pages come before the search bar, because the bar adopts the
 * search box and the busy indicators that the pages create. Role-dependent changes are collected
 * through RolAyariEkle and applied once by GirisYap after the login. Start-up steps are collected
 * and run together in one background task by BaslangicGoreviBaslat. A tab change tells the page
 * being left and the new page through TabPage hidden/shown and the two signals.
 */
#include "main_window.h"

#include "announcements_page.h"
#include "app_style.h"
#include "client/account/statement_page.h"
#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/basket_line_editor.h"
#include "client/catalogue/stock_page.h"
#include "client/common/artwork.h"
#include "client/common/background_task.h"
#include "client/common/busy_indicator.h"
#include "client/common/message_dialog.h"
#include "client/common/program_exit.h"
#include "client/messages/mail_dialog.h"
#include "client/messages/password_request_dialog.h"
#include "client/orders/balances_page.h"
#include "client/orders/balances_window.h"
#include "client/orders/basket_page.h"
#include "client/orders/order_lines_dialog.h"
#include "client/orders/previous_orders_page.h"
#include "client/pages/tab_page.h"
#include "client/reps/customer_selection_dialog.h"
#include "client/reps/reports_window.h"
#include "client/widgets/elided_label.h"
#include "client/widgets/status_legend.h"
#include "identity/workstation_identity.h"
#include "login_dialog.h"
#include "notices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace orvel {

namespace {

const char *const pencereBasligi = "Orvel Yedek Parça B2B Programı";
const char *const uygulamaBasligi = "Orvel Yedek Parça B2B";

// The object name is the only identity the panel gets here; the caller sets its size and layout.
QFrame *panelOlustur(QWidget *ebeveyn, const char *ad)
{
    auto *panel = new QFrame(ebeveyn);
    panel->setObjectName(QString::fromLatin1(ad));
    return panel;
}

// A null name leaves the label unnamed, as the header's row captions are.
QLabel *etiketOlustur(const QString &metin, QWidget *ebeveyn, const char *ad = nullptr)
{
    auto *etiket = new QLabel(metin, ebeveyn);
    if (ad)
        etiket->setObjectName(QString::fromLatin1(ad));
    return etiket;
}

}  // namespace

// baglam is built from sbilgi, bagc and sepet, which are declared before it and so are already
// constructed. It is handed the uclar parameter rather than uclar_, because uclar_ is declared
// later and is not yet initialized at this point.
MainWindow::MainWindow(const Endpoints &uclar, const TSonucBilgisi &bilgi, QWidget *ebeveyn)
    : QWidget(ebeveyn), sbilgi(bilgi), baglam{sbilgi, bagc, sepet, uclar, {}}, uclar_(uclar)
{
    setObjectName(QStringLiteral("mainWindow"));
    _acilisadet = 0;

    // The task-bar text is the short title; the caption keeps the long one. It is
    // the application name: Qt appends a set display name to every window title.
    QApplication::setApplicationName(QString::fromUtf8(uygulamaBasligi));
    setWindowTitle(QString::fromUtf8(pencereBasligi));

    // Tahoma comes first, with the other families as fallbacks. Every child that does not set its
    // own font inherits this 13 px bold font.
    QFont yazi = font();
    yazi.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")});
    yazi.setPixelSize(13);
    yazi.setBold(true);
    setFont(yazi);

    // The identity goes into the record here, before GirisYap runs, so the record carries it from
    // the start.
    sbilgi.setBilgiSayarAdi(BilgisayarAdiAl());
    sbilgi.setBilgisayarKullanici(KullaniciAdiAl());
    sbilgi.setBILGISAYARID(BilgisayarIdAl());
    YerelAdresiBul();

    // The login sets the host again right before it connects.
    bagc.setPort(QString::number(uclar_.serverPort));
    bagc.setHostName(uclar_.serverHost);
    bagc.setScheme(uclar_.serverScheme, uclar_.caFile);

    // One picture per status index, in index order, so durumResimleri[i] is DurumResmi(i). The
    // legend built by kurDurumAciklamasi reads this list, so the list must be filled before that
    // call.
    for (int i = 0; i < DurumResmiSayisi; ++i)
        baglam.durumResimleri.push_back(DurumResmi(i));

    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);
    kurBaslik();
    // kurSayfalar must run before kurAramaCubugu: the search bar reparents araedit and collects
    // the pages' busy indicators, and both are created here.
    kurSayfalar();
    duzen->addWidget(headerPanel);
    duzen->addWidget(topBanner);
    kurAramaCubugu();
    duzen->addWidget(searchBar);
    duzen->addWidget(tabs, 1);
    kurDurumAciklamasi();
    duzen->addWidget(statusLegend);
    bottomPanel = panelOlustur(this, "bottomPanel");
    bottomPanel->setFixedHeight(40);
    auto *altDuzen = new QVBoxLayout(bottomPanel);
    altDuzen->setContentsMargins(0, 0, 0, 0);
    altDuzen->setSpacing(0);
    // The bottom banner stays hidden until something shows it, so the scrolling text has the 40 px
    // panel to itself.
    bottomBanner = new Marquee(bottomPanel);
    bottomBanner->setObjectName(QStringLiteral("bottomBanner"));
    bottomBanner->setVisible(false);
    altDuzen->addWidget(bottomBanner);
    kayanyazi = new Marquee(bottomPanel);
    kayanyazi->setObjectName(QStringLiteral("kayanyazi"));
    kayanyazi->setFixedHeight(40);
    kayanyazi->setItemSpacing(5);
    QFont kayanYazisi(QStringLiteral("Arial"));
    kayanYazisi.setPixelSize(24);
    kayanyazi->setFont(kayanYazisi);
    altDuzen->addWidget(kayanyazi);
    duzen->addWidget(bottomPanel);

    // Design size, centred on the screen; shown maximized by the program.
    resize(1350, 652);
    // primaryScreen can be null, and then the window keeps its position. With a 1920×1040
    // available area, its centre (959, 519) minus the window's centre (674, 325) moves the window
    // to (285, 194).
    if (auto *ekran = QApplication::primaryScreen())
        move(ekran->availableGeometry().center() - rect().center());

    // The main window's own part of the role switch.
    RolAyariEkle([this](int tip) {
        switch (tip) {
        case 1:
        case 2:
            musteritus->setVisible(true);
            reportsAction->setVisible(true);
            break;
        case 3: reportsAction->setVisible(false); break;
        case 4:
            tabs->setTabVisible(tabs->indexOf(kampanyaliSayfasi), false);
            reportsAction->setVisible(false);
            break;
        default: break;  // the layout as built
        }
    });

    connect(musteritus, &QPushButton::clicked, this, &MainWindow::BaskaCariSec);
    connect(reportsAction, &QAction::triggered, this, [this] { RaporlariGoster(this, bagc, sbilgi); });
    // The search bar's buttons drive the stock page directly, whichever tab is current.
    connect(searchButton, &QToolButton::clicked, stokSayfasi, &StockPage::searchClicked);
    connect(clearButton, &QToolButton::clicked, stokSayfasi, &StockPage::clearClicked);
    // After an add, the basket page recalculates its totals. An edit started from the basket page
    // goes back through the same editor, keyed by the line's sirano.
    sepetEkleme->sepetYenilendi = [this] { sepetSayfasi->SepetHesapla(); };
    sepetSayfasi->SepetSatirDuzenle = [this](int sirano) { sepetEkleme->SepetSatirDuzenle(sirano); };
    // A double click follows an announcement's link.
    connect(duyuruListesi, &AnnouncementsPage::linkFollowed, this,
            [this](const QString &arama) { BaglantiyaGit(*this, arama); });
    // The stock and basket pages receive the user kind. The new- and campaign-stock pages register
    // their own entries in kurSayfalar.
    for (GridPage *sayfa : {static_cast<GridPage *>(stokSayfasi), static_cast<GridPage *>(sepetSayfasi)})
        RolAyariEkle([sayfa](int tip) { sayfa->setUserKind(tip); });
    // The previous-orders page's two actions open the balance and order-movement windows on the
    // shared context.
    oncekiSiparislerSayfasi->BakiyeleriGoster = [this] { BakiyeSiparisleriGoster(this, baglam); };
    oncekiSiparislerSayfasi->TumSiparisleriGoster = [this] { SiparisHareketleriGoster(this, baglam, 0); };

    // The appearance is applied last, once every named widget exists.
    AnaPencereGorunumu(*this);
    araedit->setFocus();
}

MainWindow::~MainWindow() = default;

// The header row is 100 px high: a 350 px logo, the user panel taking the free width, a banner of
// up to 409 px and an 84 px menu button.
void MainWindow::kurBaslik()
{
    headerPanel = panelOlustur(this, "headerPanel");
    headerPanel->setFixedHeight(100);
    auto *duzen = new QHBoxLayout(headerPanel);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);

    // The pixmap is made for the label's size, so the fixed size has to be set first.
    logoLabel = etiketOlustur(QString(), headerPanel, "logoLabel");
    logoLabel->setFixedSize(350, 100);
    logoLabel->setPixmap(LogoResmi(logoLabel->size()));
    duzen->addWidget(logoLabel);

    userInfoPanel = new QWidget(headerPanel);
    userInfoPanel->setObjectName(QStringLiteral("userInfoPanel"));
    // It takes the free room; on a narrow screen its lines end in an ellipsis
    // and the header banner gives up width too, so that the menu stays visible.
    userInfoPanel->setMinimumWidth(160);
    auto *izgara = new QGridLayout(userInfoPanel);
    izgara->setContentsMargins(8, 6, 4, 6);
    izgara->setHorizontalSpacing(2);
    izgara->setVerticalSpacing(0);
    // The table holds the members' addresses, so the loop below sets kullanicilbl, cariadilbl and
    // saticilbl. The row order here is the display order.
    const struct {
        const char *baslik;
        QLabel **deger;
        const char *ad;
    } satirlar[] = {
        {"Kullanıcı: ", &kullanicilbl, "kullanicilbl"},
        {"Firma: ", &cariadilbl, "cariadilbl"},
        {"Temsilci: ", &saticilbl, "saticilbl"},
    };
    int satir = 0;
    for (const auto &s : satirlar) {
        auto *baslik = etiketOlustur(QString::fromUtf8(s.baslik), userInfoPanel);
        baslik->setProperty("rol", QStringLiteral("baslikEtiketi"));
        baslik->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *s.deger = new ElidedLabel(userInfoPanel);
        (*s.deger)->setObjectName(QString::fromLatin1(s.ad));
        (*s.deger)->setProperty("rol", QStringLiteral("degerEtiketi"));
        (*s.deger)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        izgara->addWidget(baslik, satir, 0);
        izgara->addWidget(*s.deger, satir, 1);
        ++satir;
    }
    // Only the value column stretches, so the captions keep their natural width.
    izgara->setColumnStretch(1, 1);
    duzen->addWidget(userInfoPanel, 1);

    headerBanner = new AnimatedPictureLabel(headerPanel);
    headerBanner->setObjectName(QStringLiteral("headerBanner"));
    headerBanner->setFixedSize(409, 100);  // narrower on a small window: resizeEvent
    headerBanner->setScaledContents(true);
    duzen->addWidget(headerBanner);

    Genelmenu = new QMenu(this);
    Genelmenu->setObjectName(QStringLiteral("Genelmenu"));
    // The helper returns the action so that each member pointer is kept for its connect below.
    auto eylem = [this](const QString &metin, const char *ad) {
        auto *a = Genelmenu->addAction(metin);
        a->setObjectName(QString::fromLatin1(ad));
        return a;
    };
    mailAction = eylem(QStringLiteral("Mail Gönder"), "mailAction");
    Genelmenu->addSeparator();
    passwordRequestAction = eylem(QStringLiteral("Şifre Değiştirme İsteği"), "passwordRequestAction");
    Genelmenu->addSeparator();
    QString webAdresi = uclar_.webBase;
    // QMenu reads a single '&' as a mnemonic marker, so each one is doubled: "a&b" becomes "a&&b"
    // and still shows as "a&b". A copy is edited because replace works in place and openWebSite
    // needs the unchanged uclar_.webBase.
    webSiteAction = eylem(webAdresi.replace(QLatin1Char('&'), QStringLiteral("&&")), "webSiteAction");
    Genelmenu->addSeparator();
    exitAction = eylem(QStringLiteral("Çıkış"), "exitAction");
    Genelmenu->addSeparator();
    reportsAction = eylem(QStringLiteral("Raporlar"), "reportsAction");
    reportsAction->setVisible(false);  // staff only, shown by the role switch
    // Each dialog lives on the stack and is run modally, so it is gone once exec returns.
    connect(mailAction, &QAction::triggered, this, [this] { MailDialog(this, baglam).exec(); });
    connect(passwordRequestAction, &QAction::triggered, this, [this] { PasswordRequestDialog(this, baglam).exec(); });
    connect(webSiteAction, &QAction::triggered, this, &MainWindow::openWebSite);
    connect(exitAction, &QAction::triggered, this, &MainWindow::exitClicked);

    generalMenuButton = new QToolButton(headerPanel);
    generalMenuButton->setObjectName(QStringLiteral("generalMenuButton"));
    generalMenuButton->setFixedWidth(84);
    generalMenuButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    generalMenuButton->setIcon(MenuResmi());
    generalMenuButton->setIconSize(QSize(48, 48));
    generalMenuButton->setMenu(Genelmenu);
    // In MenuButtonPopup mode only the arrow opens the menu by itself. The clicked connection
    // below makes the main part open it too.
    generalMenuButton->setPopupMode(QToolButton::MenuButtonPopup);
    generalMenuButton->setToolTip(QStringLiteral("Menü"));
    connect(generalMenuButton, &QToolButton::clicked, generalMenuButton, &QToolButton::showMenu);
    duzen->addWidget(generalMenuButton);

    topBanner = new AnimatedPictureLabel(this);
    topBanner->setObjectName(QStringLiteral("topBanner"));
    topBanner->setFixedHeight(0);
    // At its own size, centred: a strip is not stretched out of shape, and a
    // wide one never widens the window.
    topBanner->setAlignment(Qt::AlignCenter);
    topBanner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// This needs kurSayfalar to have run, because araedit and the pages' busy indicators are taken
// from there.
void MainWindow::kurAramaCubugu()
{
    searchBar = panelOlustur(this, "searchBar");
    searchBar->setFixedHeight(35);
    auto *duzen = new QHBoxLayout(searchBar);
    duzen->setContentsMargins(4, 0, 4, 0);
    duzen->setSpacing(3);

    searchIcon = etiketOlustur(QString(), searchBar, "searchIcon");
    searchIcon->setPixmap(ParcaResmi());
    searchIcon->setFixedSize(30, 30);
    searchIcon->setAlignment(Qt::AlignCenter);
    duzen->addWidget(searchIcon);

    auto dugme = [this](const QIcon &resim, const QString &ipucu, const char *ad) {
        auto *d = new QToolButton(searchBar);
        d->setObjectName(QString::fromLatin1(ad));
        d->setIcon(resim);
        d->setIconSize(QSize(24, 24));
        d->setToolTip(ipucu);
        d->setAutoRaise(true);
        d->setFixedSize(31, 31);
        return d;
    };
    clearButton = dugme(TemizleResmi(), QStringLiteral("Temizle"), "clearButton");
    searchButton = dugme(AraResmi(), QStringLiteral("Ara"), "searchButton");
    duzen->addWidget(clearButton);
    duzen->addWidget(searchButton);

    const struct {
        BusyIndicator **gosterge;
        const char *ad;
    } gostergeler[] = {
        {&gifstokara, "gifstokara"}, {&gifyeniler, "gifyeniler"}, {&gifkampanyali, "gifkampanyali"},
        {&gifduyuru, "gifduyuru"},   {&gifekstre, "gifekstre"},   {&gifoncekiler, "gifoncekiler"},
        {&gifsepet, "gifsepet"},
    };
    // These are assigned after the table was built, which works because the table stores the
    // members' addresses and the loop reads them afterwards.
    gifyeniler = yenilerSayfasi->busyIndicator();
    gifkampanyali = kampanyaliSayfasi->busyIndicator();
    gifstokara = stokSayfasi->busyIndicator();
    gifsepet = sepetSayfasi->busyIndicator();
    gifduyuru = duyuruListesi->busyIndicator();
    gifoncekiler = oncekiSiparislerSayfasi->busyIndicator();
    gifekstre = cariEkstreSayfasi->busyIndicator();
    // A page that returned no indicator gets a new one parented to the bar. Every indicator is
    // then named, hidden and laid out in the table's order, so the order in the bar is set here,
    // not by the tab order.
    for (const auto &g : gostergeler) {
        if (!*g.gosterge)
            *g.gosterge = new BusyIndicator(searchBar);
        (*g.gosterge)->setObjectName(QString::fromLatin1(g.ad));
        (*g.gosterge)->hide();
        duzen->addWidget(*g.gosterge);
    }

    // araedit was created without a parent in kurSayfalar; it is adopted here.
    araedit->setParent(searchBar);
    araedit->setFixedWidth(340);
    QFont aramaYazisi = araedit->font();
    aramaYazisi.setPixelSize(20);
    araedit->setFont(aramaYazisi);
    duzen->addWidget(araedit);

    musteritus = new QPushButton(QStringLiteral("Başka Cari Seç"), searchBar);
    musteritus->setObjectName(QStringLiteral("musteritus"));
    musteritus->setFixedWidth(149);
    musteritus->setVisible(false);  // staff only, shown by the role switch
    duzen->addWidget(musteritus);
    // The trailing stretch keeps the bar's widgets packed to the left.
    duzen->addStretch(1);
}

void MainWindow::kurSayfalar()
{
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setIconSize(QSize(32, 32));
    tabs->setUsesScrollButtons(true);
    tabs->setElideMode(Qt::ElideNone);
    tabs->setDocumentMode(false);

    const struct {
        QWidget **sayfa;
        const char *ad;
        const char *baslik;
        int resim;  // index in the tab picture list, -1 for none
    } sayfalar[] = {
        {&duyurularSayfasi, "duyurularSayfasi", "Duyurular", 5},
    };
    // The search box drives the stock page, so it exists before the pages.
    araedit = new SearchBox;
    araedit->setObjectName(QStringLiteral("araedit"));
    // The basket editor must exist before the stock page, which keeps a reference to it.
    sepetEkleme = std::make_unique<BasketLineEditor>(baglam, this);
    stokSayfasi = new StockPage(baglam, *araedit, *sepetEkleme);
    stokSayfasi->setObjectName(QStringLiteral("stokSayfasi"));
    sepetSayfasi = new BasketPage(baglam, araedit);
    sepetSayfasi->setObjectName(QStringLiteral("sepetSayfasi"));
    SayfaEkle(*tabs, *stokSayfasi);
    SayfaEkle(*tabs, *sepetSayfasi, SekmeResmi(8));
    oncekiSiparislerSayfasi = new PreviousOrdersPage(baglam);
    oncekiSiparislerSayfasi->setObjectName(QStringLiteral("oncekiSiparislerSayfasi"));
    SayfaEkle(*tabs, *oncekiSiparislerSayfasi, SekmeResmi(3));
    // Each entry gets a plain container with a zero-margin vertical layout. The announcements list
    // is added to that layout below, so layout() is not null there.
    for (const auto &s : sayfalar) {
        auto *sayfa = new QWidget(tabs);
        sayfa->setObjectName(QString::fromLatin1(s.ad));
        auto *duzen = new QVBoxLayout(sayfa);
        duzen->setContentsMargins(0, 0, 0, 0);
        duzen->setSpacing(0);
        *s.sayfa = sayfa;
        tabs->addTab(sayfa, s.resim >= 0 ? SekmeResmi(s.resim) : QIcon(), QString::fromUtf8(s.baslik));
    }
    duyuruListesi = new AnnouncementsPage(baglam, duyurularSayfasi);
    duyuruListesi->setObjectName(QStringLiteral("duyuruListesi"));
    duyurularSayfasi->layout()->addWidget(duyuruListesi);
    bakiyelerSayfasi = new BalancesPage(baglam, tabs);
    bakiyelerSayfasi->setObjectName(QStringLiteral("bakiyelerSayfasi"));
    tabs->addTab(bakiyelerSayfasi, SekmeResmi(7), QStringLiteral("Bakiyeler"));
    cariEkstreSayfasi = new StatementPage(baglam);
    cariEkstreSayfasi->setObjectName(QStringLiteral("cariEkstreSayfasi"));
    // The insert index is indexOf(previous orders) + 1, which is 3 here. This puts Cari Ekstre
    // ahead of Duyurular and Bakiyeler, which had been appended at 3 and 4.
    SayfaEkle(*tabs, *cariEkstreSayfasi, SekmeResmi(1), tabs->indexOf(oncekiSiparislerSayfasi) + 1);
    // This is set before the connect below, so the start-up selection calls no shown().
    // oncekiSayfa_ starts at the stock page so that the first switch away hides it.
    tabs->setCurrentWidget(stokSayfasi);
    oncekiSayfa_ = stokSayfasi;
    // Inserting a tab before the current one changes its index and fires this handler with the
    // same widget. The eski != yeni test then skips hiding it, although shown() and
    // sayfaGosterildi still run again.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int) {
        QWidget *yeni = tabs->currentWidget();
        QWidget *eski = oncekiSayfa_;
        oncekiSayfa_ = yeni;
        // The pages do their own show work (loads, the embedded balances window).
        if (eski && eski != yeni) {
            if (TabPage *sayfa = TabPage::of(eski))
                sayfa->hidden();
            emit sayfaGizlendi(eski);
        }
        // currentWidget is null once no tab is left, and then nothing is shown.
        if (yeni) {
            if (TabPage *sayfa = TabPage::of(yeni))
                sayfa->shown();
            emit sayfaGosterildi(yeni);
        }
    });

    // The new- and campaign-stock pages follow "Cari Ekstre".
    yenilerSayfasi = new NewStockPage(baglam, *sepetEkleme);
    yenilerSayfasi->setObjectName(QStringLiteral("yenilerSayfasi"));
    kampanyaliSayfasi = new CampaignStockPage(baglam, *sepetEkleme);
    kampanyaliSayfasi->setObjectName(QStringLiteral("kampanyaliSayfasi"));
    // After these two inserts the order is stock, basket, previous orders, Cari Ekstre, new,
    // campaign, Duyurular, Bakiyeler.
    SayfaEkle(*tabs, *yenilerSayfasi, SekmeResmi(10), tabs->indexOf(cariEkstreSayfasi) + 1);
    SayfaEkle(*tabs, *kampanyaliSayfasi, SekmeResmi(6), tabs->indexOf(yenilerSayfasi) + 1);
    for (GridPage *sayfa : {static_cast<GridPage *>(yenilerSayfasi), static_cast<GridPage *>(kampanyaliSayfasi)})
        RolAyariEkle([sayfa](int tip) { sayfa->setUserKind(tip); });
}

void MainWindow::kurDurumAciklamasi()
{
    // The legend is built from the status pictures, so this runs after the constructor has filled
    // durumResimleri.
    statusLegend = DurumAciklamasiOlustur(baglam.durumResimleri, this);
}

// Once the switch has been made, a new entry runs at once with the record's current kind. It is
// still stored, but RolAyariniUygula will not run it again.
void MainWindow::RolAyariEkle(RolAyari ayar)
{
    if (rolUygulandi_)
        ayar(sbilgi.MusteriTipi());
    rolAyarlari_.push_back(std::move(ayar));
}

// The kind is read from sbilgi at the moment of the login, so the login step must have written the
// record before this runs.
void MainWindow::RolAyariniUygula()
{
    if (rolUygulandi_)
        return;  // made once per run; choosing another account keeps the kind
    rolUygulandi_ = true;
    const int tip = sbilgi.MusteriTipi();
    for (const auto &ayar : rolAyarlari_)
        ayar(tip);
}

// The public-address check follows only a login step. Without a step, the role switch uses the
// kind in the record given to the constructor.
void MainWindow::GirisYap()
{
    if (girisAdimi_) {
        if (!girisAdimi_(*this))
            ProgramiBitir();
        if (sbilgi.Disip().trimmed().isEmpty()) {
            // The lookup after the login found no address either: say so before ending.
            MesajGoster(DisIpYokMetni(), Hata, DugmeTamam, 2);
            ProgramiBitir();
        }
    }
    RolAyariniUygula();
}

void MainWindow::BaslangicAdimiEkle(std::function<void()> adim)
{
    baslangicAdimlari_.push_back(std::move(adim));
}

// The list is copied, so steps added after the start do not join this run and the worker never
// reads a vector the UI thread may change. baslangicSonu_ is read only when the task finishes, so
// setting it after the start still takes effect.
void MainWindow::BaslangicGoreviBaslat()
{
    auto adimlar = baslangicAdimlari_;
    GorevBaslat(
        [this, adimlar] {
            AnaBilgiAl();
            for (const auto &adim : adimlar)
                adim();
        },
        [this] {
            if (baslangicSonu_)
                baslangicSonu_();
        },
        this);
}

// The address is cleared first, so the completion can tell whether another writer, such as the
// login, set one meanwhile.
void MainWindow::YerelAdresiBul()
{
    // The lookup asks the resolver for this computer's name, which waits for
    // the resolver's time-out on a machine without a network: the login window
    // does not wait for it. A record written meanwhile (the login's) keeps its own.
    sbilgi.setIcip(QString());
    // The shared string outlives both lambdas. The worker writes it and the completion reads it
    // afterwards.
    auto adres = std::make_shared<QString>();
    GorevBaslat([adres] { *adres = IcIpAl(); },
                [this, adres] {
                    if (sbilgi.Icip().isEmpty())
                        sbilgi.setIcip(*adres);
                },
                this);
}

void MainWindow::AnaBilgiAl()
{
    ArayuzdeCalistir([this] {
        kullanicilbl->setText(sbilgi.ADI());
        cariadilbl->setText(sbilgi.CariAdi());
        // The representative's line reads "name Telefonu: phone email: mail", all in one label.
        saticilbl->setText(sbilgi.SaticiAdi() + QStringLiteral(" Telefonu: ") + sbilgi.SaticiTelefon()
                           + QStringLiteral(" email: ") + sbilgi.SaticiMail());
    });
}

void MainWindow::SekmeSayaciYaz(QWidget *sayfa, const QString &sayi, const QString &ad)
{
    // With sayi "12" and ad "Sepet", the caption becomes "12=Sepet". A page that is not a tab
    // gives index -1 and is left alone.
    ArayuzdeCalistir([this, sayfa, metin = sayi + QLatin1Char('=') + ad] {
        int sira = tabs->indexOf(sayfa);
        if (sira >= 0)
            tabs->setTabText(sira, metin);
    });
}

// The selection dialog rewrites sbilgi, so the header, the basket and the stock list are refreshed
// after it, in that order. If the stock tab is already current, switching to it emits no change.
void MainWindow::BaskaCariSec()
{
    CariSecimiGoster(this, bagc, sbilgi, baglam.durumResimleri);
    AnaBilgiAl();
    sepetSayfasi->SepetiYukle();
    // The pages that load on showing fetch the new account's rows then.
    stokSayfasi->ListeyiBosalt();
    tabs->setCurrentWidget(stokSayfasi);
    araedit->selectAll();
    araedit->setFocus();
}

// It returns false whenever it returns, so closeEvent ignores the event. Ending the program is
// left to ProgramiBitir.
bool MainWindow::confirmClose()
{
    if (MesajGoster(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"), Soru, DugmeEvet | DugmeHayir, 0)
        == SonucEvet)
        ProgramiBitir();
    return false;
}

// The header banner keeps its 409 px unless the user lines would get less than
// 260: on a small screen it gives up the difference, so the menu stays visible.
void MainWindow::resizeEvent(QResizeEvent *olay)
{
    // At a width of 1350: 1350 − 350 − 84 − 260 = 656, clamped to 409. At 1000: 306. At 600: −94,
    // clamped to 0, which hides the banner's width entirely.
    const int yer = olay->size().width() - logoLabel->width() - generalMenuButton->width() - 260;
    headerBanner->setFixedWidth(std::clamp(yer, 0, 409));
    QWidget::resizeEvent(olay);
}

void MainWindow::closeEvent(QCloseEvent *olay)
{
    // The window's close button and exitClicked both pass through this confirmation.
    if (!confirmClose())
        olay->ignore();
}

void MainWindow::openWebSite()
{
    // The unescaped address is used here; only the menu caption has its '&' doubled.
    QDesktopServices::openUrl(QUrl(uclar_.webBase));
    araedit->selectAll();
    araedit->setFocus();
}

void MainWindow::exitClicked()
{
    // Going through close() makes the menu's exit ask for the same confirmation as the window's
    // close button.
    close();
}

}  // namespace orvel
