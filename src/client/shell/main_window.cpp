#include "main_window.h"

#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/stock_page.h"
#include "client/orders/basket_page.h"
#include "client/orders/order_lines_dialog.h"
#include "client/common/background_task.h"
#include "client/common/workstation_identity.h"
#include "client/common/message_dialog.h"
#include "client/common/program_exit.h"
#include "client/common/artwork.h"
#include "app_style.h"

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
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace orvel {

namespace {

const char *const pencereBasligi = "Orvel Yedek Parça B2B Programı";
const char *const uygulamaBasligi = "Orvel Yedek Parça B2B";

QFrame *panelOlustur(QWidget *ebeveyn, const char *ad)
{
    auto *panel = new QFrame(ebeveyn);
    panel->setObjectName(QString::fromLatin1(ad));
    return panel;
}

QLabel *etiketOlustur(const QString &metin, QWidget *ebeveyn, const char *ad = nullptr)
{
    auto *etiket = new QLabel(metin, ebeveyn);
    if (ad)
        etiket->setObjectName(QString::fromLatin1(ad));
    return etiket;
}

}  // namespace

MainWindow::MainWindow(const Endpoints &uclar, const TSonucBilgisi &bilgi, QWidget *ebeveyn)
    : QWidget(ebeveyn), sbilgi(bilgi), uclar_(uclar)
{
    setObjectName(QStringLiteral("Form1"));
    _acilisadet = 0;

    // The task-bar text is the short title; the caption keeps the long one.
    QApplication::setApplicationDisplayName(QString::fromUtf8(uygulamaBasligi));
    setWindowTitle(QString::fromUtf8(pencereBasligi));

    QFont yazi = font();
    yazi.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")});
    yazi.setPixelSize(13);
    yazi.setBold(true);
    setFont(yazi);

    sbilgi.setBilgiSayarAdi(BilgisayarAdiAl());
    sbilgi.setBilgisayarKullanici(KullaniciAdiAl());
    sbilgi.setIcip(IcIpAl());
    sbilgi.setBILGISAYARID(BilgisayarIdAl());

    // The login sets the host again right before it connects.
    bagc.setPort(QString::number(uclar_.serverPort));
    bagc.setHostName(uclar_.serverHost);

    for (int i = 0; i < DurumResmiSayisi; ++i)
        durumResimleri_.push_back(DurumResmi(i));

    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);
    kurBaslik();
    duzen->addWidget(Panel1);
    duzen->addWidget(RxGIFAnimator2);
    kurAramaCubugu();
    duzen->addWidget(Panel2);
    kurSayfalar();
    duzen->addWidget(sPageControl1, 1);
    kurDurumAciklamasi();
    duzen->addWidget(Panel3);
    Panel5 = panelOlustur(this, "Panel5");
    Panel5->setFixedHeight(40);
    auto *altDuzen = new QVBoxLayout(Panel5);
    altDuzen->setContentsMargins(0, 0, 0, 0);
    altDuzen->setSpacing(0);
    duzen->addWidget(Panel5);

    // Design size, centred on the screen; shown maximized by the program.
    resize(1350, 652);
    if (auto *ekran = QApplication::primaryScreen())
        move(ekran->availableGeometry().center() - rect().center());

    // The main window's own part of the role switch.
    RolAyariEkle([this](int tip) {
        switch (tip) {
        case 1:
        case 2:
            musteritus->setVisible(true);
            R1->setVisible(true);
            break;
        case 3:
            R1->setVisible(false);
            break;
        case 4:
            sPageControl1->setTabVisible(sPageControl1->indexOf(skampanyali), false);
            R1->setVisible(false);
            break;
        default:
            break;  // the design-time layout
        }
    });

    // The stock page: the search bar drives it, the role switch sets its columns.
    sepetEkleme = std::make_unique<BasketLineEditor>(bagc, sbilgi, sepet, this);
    StockPage::Parcalar stok;
    stok.sstoklistesi = sstoklistesi;
    stok.sayfalar = sPageControl1;
    stok.araedit = araedit;
    stok.gifstokara = gifstokara;
    stok.anaPencere = this;
    stok.durumResimleri = durumResimleri_;
    stok.SiparisHareketleriGoster = [this](int stokno) {
        SiparisHareketleriGoster(this, bagc, sbilgi, stokno, StokDurumListesi(durumResimleri_));
    };
    stokSayfasi = std::make_unique<StockPage>(std::move(stok), bagc, sbilgi, sepet, *sepetEkleme);
    connect(SpeedButton2, &QToolButton::clicked, stokSayfasi.get(), &StockPage::SpeedButton2Click);
    connect(SpeedButton1, &QToolButton::clicked, stokSayfasi.get(), &StockPage::SpeedButton1Click);
    RolAyariEkle([this](int tip) { stokSayfasi->RolAyari(tip); });

    // The basket page: loaded each time it is shown; line edits recompute its totals.
    BasketPage::Parcalar sepetParcalari;
    sepetParcalari.ssepet = ssepet;
    sepetParcalari.araedit = araedit;
    sepetParcalari.gifsepet = gifsepet;
    sepetParcalari.durumResimleri = durumResimleri_;
    sepetParcalari.SepetSatirDuzenle = [this](int sirano) { sepetEkleme->SepetSatirDuzenle(sirano); };
    sepetParcalari.sekmeBasligi = [this](const QString &baslik) {
        sPageControl1->setTabText(sPageControl1->indexOf(ssepet), baslik);
    };
    sepetSayfasi = std::make_unique<BasketPage>(std::move(sepetParcalari), bagc, sbilgi, sepet);
    sepetEkleme->sepetYenilendi = [this] { sepetSayfasi->SepetHesapla(); };
    connect(this, &MainWindow::sayfaGosterildi, sepetSayfasi.get(), [this](QWidget *sayfa) {
        if (sayfa == ssepet)
            sepetSayfasi->ssepetShow();
    });
    RolAyariEkle([this](int tip) { sepetSayfasi->RolAyari(tip); });

    AnaPencereGorunumu(*this);
    araedit->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::kurBaslik()
{
    Panel1 = panelOlustur(this, "Panel1");
    Panel1->setFixedHeight(100);
    auto *duzen = new QHBoxLayout(Panel1);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);

    Image1 = etiketOlustur(QString(), Panel1, "Image1");
    Image1->setFixedSize(350, 100);
    Image1->setPixmap(LogoResmi(Image1->size()));
    duzen->addWidget(Image1);

    GridPanel1 = new QWidget(Panel1);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    // At least its design width; it takes the free room so that a long
    // representative line is not cut off.
    GridPanel1->setMinimumWidth(442);
    auto *izgara = new QGridLayout(GridPanel1);
    izgara->setContentsMargins(8, 6, 4, 6);
    izgara->setHorizontalSpacing(2);
    izgara->setVerticalSpacing(0);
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
        auto *baslik = etiketOlustur(QString::fromUtf8(s.baslik), GridPanel1);
        baslik->setProperty("rol", QStringLiteral("baslikEtiketi"));
        baslik->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *s.deger = etiketOlustur(QString(), GridPanel1, s.ad);
        (*s.deger)->setProperty("rol", QStringLiteral("degerEtiketi"));
        (*s.deger)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        izgara->addWidget(baslik, satir, 0);
        izgara->addWidget(*s.deger, satir, 1);
        ++satir;
    }
    izgara->setColumnStretch(1, 1);
    duzen->addWidget(GridPanel1, 1);

    RxGIFAnimator1 = etiketOlustur(QString(), Panel1, "RxGIFAnimator1");
    RxGIFAnimator1->setFixedSize(409, 100);
    RxGIFAnimator1->setScaledContents(true);
    duzen->addWidget(RxGIFAnimator1);

    Genelmenu = new QMenu(this);
    Genelmenu->setObjectName(QStringLiteral("Genelmenu"));
    auto eylem = [this](const QString &metin, const char *ad) {
        auto *a = Genelmenu->addAction(metin);
        a->setObjectName(QString::fromLatin1(ad));
        return a;
    };
    M1 = eylem(QStringLiteral("Mail Gönder"), "M1");
    Genelmenu->addSeparator();
    N4 = eylem(QStringLiteral("Şifre Değiştirme İsteği"), "N4");
    Genelmenu->addSeparator();
    QString webAdresi = uclar_.webBase;
    WebSitesi1 = eylem(webAdresi.replace(QLatin1Char('&'), QStringLiteral("&&")), "WebSitesi1");
    Genelmenu->addSeparator();
    G1 = eylem(QStringLiteral("Çıkış"), "G1");
    Genelmenu->addSeparator();
    R1 = eylem(QStringLiteral("Raporlar"), "R1");
    R1->setVisible(false);  // staff only, shown by the role switch
    connect(WebSitesi1, &QAction::triggered, this, &MainWindow::WebSitesi1Click);
    connect(G1, &QAction::triggered, this, &MainWindow::G1Click);

    Button3 = new QToolButton(Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setFixedWidth(84);
    Button3->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    Button3->setIcon(MenuResmi());
    Button3->setIconSize(QSize(48, 48));
    Button3->setMenu(Genelmenu);
    Button3->setPopupMode(QToolButton::MenuButtonPopup);
    Button3->setToolTip(QStringLiteral("Menü"));
    connect(Button3, &QToolButton::clicked, Button3, &QToolButton::showMenu);
    duzen->addWidget(Button3);

    RxGIFAnimator2 = etiketOlustur(QString(), this, "RxGIFAnimator2");
    RxGIFAnimator2->setFixedHeight(0);
    RxGIFAnimator2->setScaledContents(true);
}

void MainWindow::kurAramaCubugu()
{
    Panel2 = panelOlustur(this, "Panel2");
    Panel2->setFixedHeight(35);
    auto *duzen = new QHBoxLayout(Panel2);
    duzen->setContentsMargins(4, 0, 4, 0);
    duzen->setSpacing(3);

    Image2 = etiketOlustur(QString(), Panel2, "Image2");
    Image2->setPixmap(ParcaResmi());
    Image2->setFixedSize(30, 30);
    Image2->setAlignment(Qt::AlignCenter);
    duzen->addWidget(Image2);

    auto dugme = [this](const QIcon &resim, const QString &ipucu, const char *ad) {
        auto *d = new QToolButton(Panel2);
        d->setObjectName(QString::fromLatin1(ad));
        d->setIcon(resim);
        d->setIconSize(QSize(24, 24));
        d->setToolTip(ipucu);
        d->setAutoRaise(true);
        d->setFixedSize(31, 31);
        return d;
    };
    SpeedButton1 = dugme(TemizleResmi(), QStringLiteral("Temizle"), "SpeedButton1");
    SpeedButton2 = dugme(AraResmi(), QStringLiteral("Ara"), "SpeedButton2");
    duzen->addWidget(SpeedButton1);
    duzen->addWidget(SpeedButton2);

    const struct {
        MesgulGostergesi **gosterge;
        const char *ad;
    } gostergeler[] = {
        {&gifstokara, "gifstokara"}, {&gifyeniler, "gifyeniler"}, {&gifkampanyali, "gifkampanyali"},
        {&gifduyuru, "gifduyuru"},   {&gifekstre, "gifekstre"},   {&gifoncekiler, "gifoncekiler"},
        {&gifsepet, "gifsepet"},
    };
    for (const auto &g : gostergeler) {
        *g.gosterge = new MesgulGostergesi(Panel2);
        (*g.gosterge)->setObjectName(QString::fromLatin1(g.ad));
        (*g.gosterge)->hide();
        duzen->addWidget(*g.gosterge);
    }

    araedit = new QLineEdit(Panel2);
    araedit->setObjectName(QStringLiteral("araedit"));
    araedit->setFixedWidth(340);
    QFont aramaYazisi = araedit->font();
    aramaYazisi.setPixelSize(20);
    araedit->setFont(aramaYazisi);
    duzen->addWidget(araedit);

    musteritus = new QPushButton(QStringLiteral("Başka Cari Seç"), Panel2);
    musteritus->setObjectName(QStringLiteral("musteritus"));
    musteritus->setFixedWidth(149);
    musteritus->setVisible(false);  // staff only, shown by the role switch
    duzen->addWidget(musteritus);
    duzen->addStretch(1);
}

void MainWindow::kurSayfalar()
{
    sPageControl1 = new QTabWidget(this);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    sPageControl1->setIconSize(QSize(32, 32));
    sPageControl1->setUsesScrollButtons(true);
    sPageControl1->setElideMode(Qt::ElideNone);
    sPageControl1->setDocumentMode(false);

    const struct {
        QWidget **sayfa;
        const char *ad;
        const char *baslik;
        int resim;  // index in the tab picture list, -1 for none
    } sayfalar[] = {
        {&sstoklistesi, "sstoklistesi", "Stok Listesi", -1},
        {&ssepet, "ssepet", "Sepet", 8},
        {&sonceki, "sonceki", "Önceki Siparişler", 3},
        {&sccariekstre, "sccariekstre", "Cari Ekstre", 1},
        {&syeniler, "syeniler", "Yeni Stoklar", 10},
        {&skampanyali, "skampanyali", "Kampanyalı Stoklar", 6},
        {&sTabSheetduyuru, "sTabSheetduyuru", "Duyurular", 5},
        {&sTabbakiyeler, "sTabbakiyeler", "Bakiyeler", 7},
    };
    for (const auto &s : sayfalar) {
        auto *sayfa = new QWidget(sPageControl1);
        sayfa->setObjectName(QString::fromLatin1(s.ad));
        auto *duzen = new QVBoxLayout(sayfa);
        duzen->setContentsMargins(0, 0, 0, 0);
        duzen->setSpacing(0);
        *s.sayfa = sayfa;
        sPageControl1->addTab(sayfa, s.resim >= 0 ? SekmeResmi(s.resim) : QIcon(), QString::fromUtf8(s.baslik));
    }
    sPageControl1->setCurrentWidget(sstoklistesi);
    oncekiSayfa_ = sstoklistesi;
    connect(sPageControl1, &QTabWidget::currentChanged, this, [this](int) {
        QWidget *yeni = sPageControl1->currentWidget();
        QWidget *eski = oncekiSayfa_;
        oncekiSayfa_ = yeni;
        if (eski && eski != yeni)
            emit sayfaGizlendi(eski);
        if (yeni)
            emit sayfaGosterildi(yeni);
    });
}

void MainWindow::kurDurumAciklamasi()
{
    Panel3 = panelOlustur(this, "Panel3");
    Panel3->setFixedHeight(27);
    auto *duzen = new QHBoxLayout(Panel3);
    duzen->setContentsMargins(6, 0, 6, 0);
    duzen->setSpacing(0);

    auto aciklama = [this](const QString &metin) {
        auto *e = etiketOlustur(metin, Panel3);
        QFont kucuk = e->font();
        kucuk.setPixelSize(11);
        e->setFont(kucuk);
        return e;
    };
    duzen->addWidget(aciklama(QStringLiteral("Durum Açıklaması:    ")));
    // Picture index in the status list, then its label, exactly as shown.
    const struct {
        int resim;
        const char *metin;
    } durumlar[] = {
        {0, " Stok mevcut  "},       {8, " Telefon Açınız  "}, {2, " Yolda  "},
        {5, " Tedarik Sürecinde "}, {1, " Özel Sipariş  "},   {4, " Yok  "},
    };
    for (const auto &d : durumlar) {
        auto *resim = new QLabel(Panel3);
        resim->setPixmap(durumResimleri_[d.resim]);
        resim->setFixedSize(24, 24);
        duzen->addWidget(resim);
        duzen->addWidget(aciklama(QString::fromUtf8(d.metin)));
    }
    duzen->addStretch(1);
}

void MainWindow::RolAyariEkle(RolAyari ayar)
{
    if (rolUygulandi_)
        ayar(sbilgi.MusteriTipi());
    rolAyarlari_.push_back(std::move(ayar));
}

void MainWindow::RolAyariniUygula()
{
    if (rolUygulandi_)
        return;  // made once per run; choosing another account keeps the kind
    rolUygulandi_ = true;
    const int tip = sbilgi.MusteriTipi();
    for (const auto &ayar : rolAyarlari_)
        ayar(tip);
}

void MainWindow::GirisYap()
{
    if (girisAdimi_) {
        if (!girisAdimi_(*this))
            ProgramiBitir();
        if (sbilgi.Disip().trimmed().isEmpty())
            ProgramiBitir();
    }
    RolAyariniUygula();
}

void MainWindow::BaslangicAdimiEkle(std::function<void()> adim)
{
    baslangicAdimlari_.push_back(std::move(adim));
}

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

void MainWindow::AnaBilgiAl()
{
    ArayuzdeCalistir([this] {
        kullanicilbl->setText(sbilgi.ADI());
        cariadilbl->setText(sbilgi.CariAdi());
        saticilbl->setText(sbilgi.SaticiAdi() + QStringLiteral(" Telefonu: ") + sbilgi.SaticiTelefon() +
                           QStringLiteral(" email: ") + sbilgi.SaticiMail());
    });
}

void MainWindow::SekmeSayaciYaz(QWidget *sayfa, const QString &sayi, const QString &ad)
{
    ArayuzdeCalistir([this, sayfa, metin = sayi + QLatin1Char('=') + ad] {
        int sira = sPageControl1->indexOf(sayfa);
        if (sira >= 0)
            sPageControl1->setTabText(sira, metin);
    });
}

bool MainWindow::FormCloseQuery()
{
    if (MesajGoster(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"), Soru, DugmeEvet | DugmeHayir, 0) ==
        SonucEvet)
        ProgramiBitir();
    return false;
}

void MainWindow::closeEvent(QCloseEvent *olay)
{
    if (!FormCloseQuery())
        olay->ignore();
}

void MainWindow::WebSitesi1Click()
{
    QDesktopServices::openUrl(QUrl(uclar_.webBase));
    araedit->selectAll();
    araedit->setFocus();
}

void MainWindow::G1Click()
{
    close();
}

}  // namespace orvel
