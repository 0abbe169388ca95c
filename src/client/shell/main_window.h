#pragma once
// The main window: header with logo, user labels and the general menu; banner
// places; the search bar with the pages' busy animations; the tab pages; the
// status legend; the bottom panel of the scrolling text and bottom banner.
// The stock and basket pages are widgets of their own, added as tabs.
#include "client/catalogue/campaign_stock_page.h"  // complete: the pages convert to QWidget *
#include "client/catalogue/new_stock_page.h"
#include "client/common/artwork.h"
#include "client/common/busy_indicator.h"
#include "client/common/client_context.h"
#include "client/common/endpoints.h"
#include "client/orders/basket.h"
#include "client/remote/connection.h"
#include "client/widgets/animated_picture_label.h"
#include "client/widgets/marquee.h"
#include "wire/session_objects.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace orvel {

class AnnouncementsPage;
class BalancesPage;
class BasketLineEditor;
class BasketPage;
class PreviousOrdersPage;
class SearchBox;
class StatementPage;
class StockPage;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Runs the creation steps: titles, the session record with this
    // workstation's identity, the connection's port and host, the menu. Does
    // not log in: GirisYap does. The local address (Icip) follows from a
    // background lookup, unless the record has one by then.
    explicit MainWindow(const Endpoints &uclar, const TSonucBilgisi &bilgi = TSonucBilgisi(),
                        QWidget *ebeveyn = nullptr);
    ~MainWindow() override;

    // The login step, shown modally while the window is still invisible. It
    // returns true when the user is logged in; false ends the process. Unset,
    // GirisYap logs nobody in and keeps the record it was constructed with.
    using GirisAdimi = std::function<bool(MainWindow &)>;
    void GirisAdimiAyarla(GirisAdimi adim) { girisAdimi_ = std::move(adim); }

    // The role switch: every entry is called with the user kind (MusteriTipi)
    // once, right after the login. Pages add their own column switches here.
    // An entry added after the switch was made is applied at once.
    using RolAyari = std::function<void(int musteriTipi)>;
    void RolAyariEkle(RolAyari ayar);

    // Login (when a login step is set; failure or an empty public address end
    // the process), then the role switch.
    void GirisYap();

    // The start-up task: its worker part runs AnaBilgiAl and then every added
    // step in order; `son` runs on the UI thread when they have finished.
    void BaslangicAdimiEkle(std::function<void()> adim);
    void BaslangicSonuAyarla(std::function<void()> son) { baslangicSonu_ = std::move(son); }
    void BaslangicGoreviBaslat();

    // Writes the three header labels from sbilgi. Callable from a worker: the
    // work is handed to the UI thread and the worker waits.
    void AnaBilgiAl();

    // "Başka Cari Seç": the customer selection on the main connection, then
    // the header, the basket and the stock page for the (possibly new) account.
    void BaskaCariSec();

    // Close confirmation: "Evet" ends the process at once; otherwise false.
    bool confirmClose();
    void openWebSite();
    void exitClicked();

    // A tab counter caption: count, "=", name. Callable from a worker.
    void SekmeSayaciYaz(QWidget *sayfa, const QString &sayi, const QString &ad);

    const Endpoints &uclar() const { return uclar_; }
    const std::vector<QPixmap> &durumResimleri() const { return baglam.durumResimleri; }

    // The session record. Written and copied on the UI thread only: a
    // background part receives its copy when its task is started.
    TSonucBilgisi sbilgi;
    // The main connection; background parts work on its clones.
    Connection bagc;
    // Number of opening screens the server offers; 0 until asked.
    int _acilisadet = 0;
    // The basket dataset.
    Basket sepet;
    // What pages and windows are handed: the record, the connection, the basket.
    ClientContext baglam;
    // The add-to-basket operations.
    std::unique_ptr<BasketLineEditor> sepetEkleme;

    // Header
    QFrame *headerPanel = nullptr;
    QLabel *logoLabel = nullptr;
    QWidget *userInfoPanel = nullptr;
    QLabel *kullanicilbl = nullptr;
    QLabel *cariadilbl = nullptr;
    QLabel *saticilbl = nullptr;
    QToolButton *generalMenuButton = nullptr;
    QMenu *Genelmenu = nullptr;
    QAction *mailAction = nullptr;
    QAction *passwordRequestAction = nullptr;
    QAction *webSiteAction = nullptr;
    QAction *exitAction = nullptr;
    QAction *reportsAction = nullptr;
    AnimatedPictureLabel *headerBanner = nullptr;  // header banner
    AnimatedPictureLabel *topBanner = nullptr;     // top banner strip, height 0 while empty

    // Search bar
    QFrame *searchBar = nullptr;
    QLabel *searchIcon = nullptr;
    QToolButton *clearButton = nullptr;   // "Temizle"
    QToolButton *searchButton = nullptr;  // "Ara"
    BusyIndicator *gifstokara = nullptr;
    BusyIndicator *gifyeniler = nullptr;
    BusyIndicator *gifkampanyali = nullptr;
    BusyIndicator *gifduyuru = nullptr;
    BusyIndicator *gifekstre = nullptr;
    BusyIndicator *gifoncekiler = nullptr;
    BusyIndicator *gifsepet = nullptr;
    SearchBox *araedit = nullptr;
    QPushButton *musteritus = nullptr;  // "Başka Cari Seç"

    // Pages, in tab order
    QTabWidget *tabs = nullptr;
    StockPage *stokSayfasi = nullptr;
    BasketPage *sepetSayfasi = nullptr;
    PreviousOrdersPage *oncekiSiparislerSayfasi = nullptr;
    StatementPage *cariEkstreSayfasi = nullptr;
    NewStockPage *yenilerSayfasi = nullptr;          // reloads when shown (GridPage::reload)
    CampaignStockPage *kampanyaliSayfasi = nullptr;  // reloads when shown (GridPage::reload)
    QWidget *duyurularSayfasi = nullptr;
    AnnouncementsPage *duyuruListesi = nullptr;  // the announcements, inside their tab
    BalancesPage *bakiyelerSayfasi = nullptr;

    // Status legend and bottom panel
    QFrame *statusLegend = nullptr;
    QFrame *bottomPanel = nullptr;    // the scrolling text and the bottom banner go here
    Marquee *bottomBanner = nullptr;  // the bottom picture banner, above the text; hidden while empty
    Marquee *kayanyazi = nullptr;     // the scrolling text

signals:
    // The page that became current (its show handler loads it) and the one left.
    void sayfaGosterildi(QWidget *sayfa);
    void sayfaGizlendi(QWidget *sayfa);

protected:
    void closeEvent(QCloseEvent *olay) override;
    void resizeEvent(QResizeEvent *olay) override;

private:
    void kurBaslik();
    void kurAramaCubugu();
    void kurSayfalar();
    void kurDurumAciklamasi();
    void RolAyariniUygula();
    void YerelAdresiBul();

    Endpoints uclar_;
    GirisAdimi girisAdimi_;
    std::vector<RolAyari> rolAyarlari_;
    bool rolUygulandi_ = false;
    std::vector<std::function<void()>> baslangicAdimlari_;
    std::function<void()> baslangicSonu_;
    QWidget *oncekiSayfa_ = nullptr;
};

}  // namespace orvel
