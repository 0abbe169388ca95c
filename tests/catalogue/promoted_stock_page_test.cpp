// The pages "Yeni Stoklar" and "Kampanyalı Stoklar" in the main window against a
// real orvel-server: a load each time a page is shown, the count in its caption,
// a failed load that keeps the rows, the role settings, the width rule by the
// screen's width, and the double click into the add or the change dialog.
#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/basket_line_editor.h"
#include "client/catalogue/campaign_stock_page.h"
#include "client/catalogue/new_stock_page.h"
#include "client/catalogue/stock_page.h"
#include "client/common/application.h"
#include "client/common/background_task.h"
#include "client/common/message_dialog.h"
#include "client/common/page_loader.h"
#include "client/common/program_exit.h"
#include "client/orders/basket.h"
#include "client/remote/call_frames.h"
#include "client/shell/main_window.h"
#include "client/widgets/number_box.h"
#include "client/widgets/quantity_box.h"
#include "support/message_capture.h"
#include "support/modal_wait.h"
#include "support/scripted_server.h"
#include "support/test_application.h"
#include "support/test_server.h"
#include "support/test_session.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace orvel;
using namespace std::chrono_literals;
using orvel::test::ModalBekleyici;

namespace {

// Two screens side by side, 1152 and 1153 pixels wide, for the width rule.
const int kDarEkran = 1152, kGenisEkran = 1153;

Application &uygulama()
{
    static QTemporaryDir dizin;
    static bool hazir = [] {
        const QString ayar = dizin.filePath("screens.json");
        QFile f(ayar);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QStringLiteral(R"({"screens": [
            {"name": "dar", "x": 0, "y": 0, "width": %1, "height": 864, "logicalDpi": 96, "dpr": 1},
            {"name": "genis", "x": %1, "y": 0, "width": %2, "height": 864, "logicalDpi": 96, "dpr": 1}]})")
                    .arg(kDarEkran)
                    .arg(kGenisEkran)
                    .toUtf8());
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QDir::toNativeSeparators(ayar).toLocal8Bit());
        return true;
    }();
    Q_UNUSED(hazir);
    return test::TestUygulamasi<Application>("promoted_stock_page_test");
}

const QString kKurulamiyor = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

// What tells the two pages apart in these tests.
struct SayfaTanimi {
    const char *ad;
    std::function<PromotedStockPage *(MainWindow &)> sayfa;
    QString ilkBaslik, sayacAdi;
    const char *kosul;     // the server's condition for the page's items
    const char *isaretle;  // makes an item one of them
    int gorunenAgirlik;    // the weights of the columns shown by default
    QColor tekSatir, ciftSatir;
    QString yaziAilesi;
    int yaziBoyu;
};

const SayfaTanimi kYeniler{"Yeni Stoklar",
                           [](MainWindow &p) -> PromotedStockPage * { return p.yenilerSayfasi; },
                           QStringLiteral("Yeni Stoklar"),
                           QStringLiteral("=Yeni Stoklar"),
                           "yeni = 1",
                           "UPDATE stok SET yeni = 1 WHERE stokno = ?",
                           23,
                           QColor(239, 239, 239),
                           Qt::white,
                           QStringLiteral("Tahoma"),
                           13};
const SayfaTanimi kKampanyalilar{"Kampanyalı Stoklar",
                                 [](MainWindow &p) -> PromotedStockPage * { return p.kampanyaliSayfasi; },
                                 QStringLiteral("Kampanyalı Stoklar"),
                                 QStringLiteral("=Kampanyalı"),
                                 "kampfiyat > 0",
                                 "UPDATE stok SET kampfiyat = ROUND(listefiyat * 0.8, 2) WHERE stokno = ?",
                                 26,
                                 Qt::white,
                                 QColor(239, 239, 239),
                                 QStringLiteral("Arial"),
                                 11};

class YeniVeKampanyaliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        uygulama();
        BaglantiAcBeklemesiAyarla(1ms);
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    void SetUp() override
    {
        eskiSon = ProgramSonuAyarla([] { ADD_FAILURE() << "the program ended"; });
        sunucu = std::make_unique<test::TestSunucu>();
        uclar.serverHost = QStringLiteral("127.0.0.1");
        uclar.serverPort = sunucu->rpcPort();
        uclar.webBase = sunucu->webTaban();
        UcNoktalariAyarla(uclar);
        vt = std::make_unique<test::SunucuVeritabani>(sunucu->veritabani());
        Connection b;
        kayit = test::OturumAc(b, uclar.serverPort, sunucu->istasyon());
        kimlik = b.ayarlar().kimlik;
        ASSERT_EQ(kayit.ADI(), "DEMO");
        kayit.setDisip(QStringLiteral("127.0.0.1"));
    }

    void TearDown() override
    {
        GorevHavuzu().waitForDone(20000);
        pencere.reset();
        vt.reset();
        sunucu.reset();
        ProgramSonuAyarla(eskiSon);
    }

    // A main window logged in with `tip` (the role switch made).
    void pencereAc(int tip)
    {
        TSonucBilgisi k = kayit;
        k.setMusteriTipi(tip);
        pencere = std::make_unique<MainWindow>(uclar, k);
        pencere->bagc.ayarlar().kimlik = kimlik;  // the dealer's session
        pencere->GirisYap();
    }

    // Switches to the page and waits for its load; false when none ended.
    bool goster(GridPage *sayfa)
    {
        QSignalSpy bitti(&sayfa->loader(), &PageLoader::bitti);
        pencere->tabs->setCurrentWidget(pencere->stokSayfasi);
        pencere->tabs->setCurrentWidget(sayfa);
        return bitti.wait(30000) && bitti.count() == 1;
    }

    QString baslik(QWidget *sayfa) const { return pencere->tabs->tabText(pencere->tabs->indexOf(sayfa)); }

    int sayi(const SayfaTanimi &s)
    {
        return vt->deger(QStringLiteral("SELECT COUNT(*) FROM stok WHERE ") + s.kosul).toInt();
    }

    // Focuses the item's row of the page.
    void satiriSec(PromotedStockPage &sayfa, int stokno)
    {
        Dataset &d = sayfa.dataset();
        ASSERT_TRUE(d.locate(u"STOK_STOKNO", stokno)) << stokno;
        sayfa.grid()->setFocusedRecord(d.recNo());
        ASSERT_EQ(sayfa.grid()->focusedRecord(), d.recNo());
    }

    int mesajSayisi(MesajIstegi::Bicim bicim, const QString &metin = {}) const
    {
        return int(std::count_if(yakalama.istekler.begin(), yakalama.istekler.end(), [&](const MesajIstegi &m) {
            return m.bicim == bicim && (metin.isEmpty() || m.metin == metin);
        }));
    }

    std::unique_ptr<test::TestSunucu> sunucu;
    std::unique_ptr<test::SunucuVeritabani> vt;
    Endpoints uclar;
    TSonucBilgisi kayit;
    std::shared_ptr<Credentials> kimlik;
    std::unique_ptr<MainWindow> pencere;
    test::MesajYakalama yakalama;
    std::function<void()> eskiSon;
};

TEST_F(YeniVeKampanyaliTest, EachShowingLoadsThePageAndWritesTheCountIntoItsCaption)
{
    pencereAc(5);
    for (const SayfaTanimi *s : {&kYeniler, &kKampanyalilar}) {
        SCOPED_TRACE(s->ad);
        PromotedStockPage *sayfa = s->sayfa(*pencere);
        EXPECT_EQ(baslik(sayfa), s->ilkBaslik);
        EXPECT_TRUE(pencere->tabs->isTabVisible(pencere->tabs->indexOf(sayfa)));

        const int adet = sayi(*s);
        ASSERT_GT(adet, 0);
        ASSERT_TRUE(goster(sayfa));
        EXPECT_EQ(baslik(sayfa), QString::number(adet) + s->sayacAdi);
        EXPECT_EQ(sayfa->dataset().recordCount(), adet);
        EXPECT_EQ(sayfa->grid()->footerText(u"OEM1"), QString::number(adet));
        EXPECT_TRUE(sayfa->grid()->isEnabled());
        EXPECT_TRUE(sayfa->grid()->isAttached());
        EXPECT_TRUE(sayfa->busyIndicator()->isHidden());
        const int net = sayfa->dataset().fieldIndex(u"NETFIYAT");
        EXPECT_EQ(sayfa->dataset().displayFormat(net), QStringLiteral("#,###,##0.00"));

        // The page's own font and stripes, as drawn: rows 1 and 2 (row 0 has the focus).
        QTableView *v = sayfa->grid()->view();
        EXPECT_EQ(v->font().family(), s->yaziAilesi);
        EXPECT_EQ(v->font().pixelSize(), s->yaziBoyu);
        pencere->show();
        QCoreApplication::processEvents();
        const QImage resim = v->viewport()->grab().toImage();
        const int barkod = sayfa->grid()->columnIndex(u"BARKOD");
        for (int satir : {1, 2}) {
            const QPoint nokta = v->visualRect(v->model()->index(satir, barkod)).topLeft() + QPoint(2, 2);
            EXPECT_EQ(resim.pixelColor(nokta), satir % 2 ? s->tekSatir : s->ciftSatir) << "row " << satir;
        }
        pencere->hide();

        // Nothing is kept between showings: one more item on the server, one more row.
        const int yeni = vt->deger(QStringLiteral("SELECT MIN(stokno) FROM stok WHERE NOT (") + s->kosul + ")").toInt();
        vt->calistir(QString::fromLatin1(s->isaretle), {yeni});
        ASSERT_TRUE(goster(sayfa));
        EXPECT_EQ(baslik(sayfa), QString::number(adet + 1) + s->sayacAdi);
        EXPECT_TRUE(sayfa->dataset().locate(u"STOK_STOKNO", yeni));
    }
    EXPECT_TRUE(yakalama.istekler.empty());
}

TEST_F(YeniVeKampanyaliTest, CampaignStatusCodesShowTheBasketStatusPictures)
{
    pencereAc(5);
    // One item for each code the server gives: in stock, none, on the way, being
    // procured, special order, call us.
    const char *durumlar[] = {"miktar = 10",
                              "miktar = 0, yolda = 0, tedarik = 0, ozelsiparis = 0, telefon = 0",
                              "miktar = 0, yolda = 5",
                              "miktar = 0, yolda = 0, tedarik = 1",
                              "miktar = 0, yolda = 0, tedarik = 0, ozelsiparis = 1",
                              "miktar = 0, yolda = 0, tedarik = 0, ozelsiparis = 0, telefon = 1"};
    const QStringList beklenen = {"Var", "Yok", "Yolda", "Tedarik Sürecinde", "Özel Sipariş", "Telefon Açınız"};
    std::vector<int> kalemler;
    for (const char *d : durumlar) {
        const int no = vt->deger("SELECT MIN(stokno) FROM stok WHERE kampfiyat = 0").toInt();
        vt->calistir(QStringLiteral("UPDATE stok SET kampfiyat = 10, %1 WHERE stokno = ?").arg(QLatin1String(d)), {no});
        kalemler.push_back(no);
    }
    PromotedStockPage *sayfa = pencere->kampanyaliSayfasi;
    ASSERT_TRUE(goster(sayfa));
    Grid &g = *sayfa->grid();
    QStringList gorulen;
    for (int no : kalemler) {
        int satir = -1;
        for (int r = 0; r < g.visibleRowCount() && satir < 0; ++r)
            if (sayfa->dataset().asInteger(g.recordAt(r), sayfa->dataset().fieldIndex(u"STOK_STOKNO")) == no)
                satir = r;
        ASSERT_GE(satir, 0) << no;
        gorulen << g.cellText(satir, u"DURUM");
    }
    EXPECT_EQ(gorulen, beklenen);
}

TEST_F(YeniVeKampanyaliTest, AFailedLoadKeepsTheRowsAndTheCaptionAndSaysSo)
{
    pencereAc(5);
    PromotedStockPage *sayfa = pencere->yenilerSayfasi;
    ASSERT_TRUE(goster(sayfa));
    const int adet = sayfa->dataset().recordCount();
    const QString onceki = baslik(sayfa);

    pencere->bagc.setPort(QString::number(KapaliPort()));
    ASSERT_TRUE(goster(sayfa));
    EXPECT_EQ(mesajSayisi(MesajIstegi::Duz), 0);  // the retries are quiet
    ASSERT_EQ(mesajSayisi(MesajIstegi::Paylasilan), 1);
    EXPECT_EQ(mesajSayisi(MesajIstegi::Paylasilan, kKurulamiyor), 1);
    EXPECT_EQ(sayfa->dataset().recordCount(), adet);
    EXPECT_EQ(sayfa->grid()->visibleRecordCount(), adet);
    EXPECT_EQ(baslik(sayfa), onceki);
    EXPECT_TRUE(sayfa->grid()->isEnabled());
    EXPECT_TRUE(sayfa->busyIndicator()->isHidden());
}

TEST_F(YeniVeKampanyaliTest, RoleSettings)
{
    const struct {
        int tip;
        bool personel;  // KALAN, ALINANSIPARIS, VERILENSIPARIS on both pages
        bool kampanya;  // the campaign tab, K and KAMPFIYAT on the new page
    } durumlar[] = {{1, true, true}, {2, true, true}, {3, false, true}, {4, false, false}, {5, false, true}};
    for (const auto &d : durumlar) {
        SCOPED_TRACE(testing::Message() << "kind " << d.tip);
        pencereAc(d.tip);
        EXPECT_EQ(pencere->tabs->isTabVisible(pencere->tabs->indexOf(pencere->kampanyaliSayfasi)), d.kampanya);
        EXPECT_TRUE(pencere->tabs->isTabVisible(pencere->tabs->indexOf(pencere->yenilerSayfasi)));
        for (GridPage *sayfa :
             {static_cast<GridPage *>(pencere->yenilerSayfasi), static_cast<GridPage *>(pencere->kampanyaliSayfasi)}) {
            const Grid &g = *sayfa->grid();
            for (const char *alan : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"}) {
                EXPECT_EQ(g.isColumnShown(QString::fromLatin1(alan)), d.personel) << alan;
                EXPECT_EQ(g.chooserFields().contains(QString::fromLatin1(alan)), d.personel) << alan;
            }
        }
        const Grid &yeni = *pencere->yenilerSayfasi->grid();
        for (const char *alan : {"K", "KAMPFIYAT"}) {
            EXPECT_EQ(yeni.isColumnShown(QString::fromLatin1(alan)), d.kampanya) << alan;
            EXPECT_EQ(yeni.chooserFields().contains(QString::fromLatin1(alan)), d.kampanya) << alan;
        }
        // The campaign page keeps its campaign columns; its tab is what kind 4 loses.
        EXPECT_TRUE(pencere->kampanyaliSayfasi->grid()->isColumnShown(u"K"));
    }
}

TEST_F(YeniVeKampanyaliTest, WidthsByTheScreenWeightsAbove1152BestFitOtherwise)
{
    const QList<QScreen *> ekranlar = QGuiApplication::screens();
    ASSERT_EQ(ekranlar.size(), 2);
    ASSERT_EQ(ekranlar[0]->geometry().width(), kDarEkran);
    ASSERT_EQ(ekranlar[1]->geometry().width(), kGenisEkran);
    pencereAc(5);
    for (const SayfaTanimi *s : {&kYeniler, &kKampanyalilar}) {
        SCOPED_TRACE(s->ad);
        PromotedStockPage *sayfa = s->sayfa(*pencere);
        // The window is narrower than the threshold on both screens: only the screen decides.
        pencere->setScreen(ekranlar[1]);
        pencere->setGeometry(kDarEkran + 10, 0, 1000, 700);
        pencere->show();
        ASSERT_TRUE(goster(sayfa));
        Grid &g = *sayfa->grid();
        ASSERT_EQ(g.screen(), ekranlar[1]);
        const int birim = (g.width() - 30) / s->gorunenAgirlik;
        EXPECT_EQ(g.columnWidth(u"ADI"), 3 * birim);
        EXPECT_EQ(g.columnWidth(u"BARKOD"), 2 * birim);
        EXPECT_EQ(g.columnWidth(u"BIRIM"), birim);

        pencere->hide();
        pencere->setScreen(ekranlar[0]);
        pencere->setGeometry(10, 0, 1000, 700);
        pencere->show();
        ASSERT_TRUE(goster(sayfa));
        ASSERT_EQ(g.screen(), ekranlar[0]);
        // Best fit: the columns have their contents' widths, not their shares.
        const int adi = g.columnWidth(u"ADI"), barkod = g.columnWidth(u"BARKOD");
        g.bestFit();
        EXPECT_EQ(g.columnWidth(u"ADI"), adi);
        EXPECT_EQ(g.columnWidth(u"BARKOD"), barkod);
        EXPECT_NE(g.columnWidth(u"ADI"), 3 * birim);
        pencere->hide();
    }
}

// Double click on a row: an item not in the basket opens the add dialog of its
// page, an item in the basket (also one the client has not loaded yet) the
// change dialog of its line; either way the basket keeps one line per item.
TEST_F(YeniVeKampanyaliTest, DoubleClickAddsOrChangesTheBasketLine)
{
    const int carino = kayit.CARINO();
    const struct {
        const SayfaTanimi *sayfa;
        bool sepette;
        QString fiyatBasligi;  // of the add dialog
        QString indirimBasligi;
    } durumlar[] = {
        {&kYeniler, false, QStringLiteral("Fiyat:"), QStringLiteral("İndirim:  % ")},
        {&kYeniler, true, QStringLiteral("Fiyat:"), QStringLiteral("İndirim:")},
        {&kKampanyalilar, false, QStringLiteral("Kampanyalı Fiyat:"), QStringLiteral("Kampanyalı ")},
        {&kKampanyalilar, true, QStringLiteral("Fiyat:"), QStringLiteral("İndirim:")},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(testing::Message() << d.sayfa->ad << (d.sepette ? ", in the basket" : ", new line"));
        // A new item of the page's kind that is not a campaign item on the new page.
        const int stokno =
            d.sepette
                ? vt->deger("SELECT MIN(s.stokno) FROM sepet b JOIN stok s ON s.stokno = b.stokno WHERE b.carino = ? "
                            "AND s.kampfiyat = 0 AND s.yeni = 0",
                            {carino})
                      .toInt()
                : vt->deger("SELECT MIN(stokno) FROM stok WHERE kampfiyat = 0 AND yeni = 0 AND stokno NOT IN "
                            "(SELECT stokno FROM sepet WHERE carino = ?)",
                            {carino})
                      .toInt();
        ASSERT_GT(stokno, 0);
        vt->deger(QString::fromLatin1(d.sayfa->isaretle), {stokno});
        const double onceki =
            vt->deger("SELECT miktar FROM sepet WHERE carino = ? AND stokno = ?", {carino, stokno}).toDouble();

        pencereAc(5);
        PromotedStockPage *sayfa = d.sayfa->sayfa(*pencere);
        ASSERT_TRUE(goster(sayfa));
        ASSERT_FALSE(pencere->sepet.yuklendi());
        satiriSec(*sayfa, stokno);
        const double listeFiyati = sayfa->dataset().field(u"FIYAT").asDouble();

        QString fiyatBasligi, indirimBasligi, barkod;
        int gosterilenAdet = 0, dialogStokNo = -1;
        double gosterilenFiyat = -1;
        ModalBekleyici<AddToBasketDialog> dialog([&](AddToBasketDialog &dlg) {
            fiyatBasligi = dlg.priceLabel->text();
            indirimBasligi = dlg.indirimoran->text();
            barkod = dlg.barkod->text();
            gosterilenAdet = dlg.adet->value();
            gosterilenFiyat = dlg.birimfiyat->deger();
            dialogStokNo = dlg.stokno;
            dlg.adet->setValue(gosterilenAdet + 2);
            dlg.addButton->click();
        });
        emit sayfa->grid()->recordDoubleClicked(sayfa->grid()->focusedRecord());
        ASSERT_TRUE(dialog.calisti());

        EXPECT_TRUE(pencere->sepet.yuklendi());
        EXPECT_EQ(dialogStokNo, 0);  // only the stock list passes the number to the dialog
        EXPECT_EQ(barkod, vt->deger("SELECT barkod FROM stok WHERE stokno = ?", {stokno}).toString());
        EXPECT_EQ(vt->deger("SELECT COUNT(*) FROM sepet WHERE carino = ? AND stokno = ?", {carino, stokno}).toInt(), 1);
        const double miktar =
            vt->deger("SELECT miktar FROM sepet WHERE carino = ? AND stokno = ?", {carino, stokno}).toDouble();
        EXPECT_DOUBLE_EQ(miktar, gosterilenAdet + 2);
        if (d.sepette) {
            EXPECT_EQ(gosterilenAdet, int(onceki));  // the line's quantity
        } else {
            EXPECT_EQ(gosterilenAdet, 1);
            EXPECT_DOUBLE_EQ(gosterilenFiyat, listeFiyati);
            EXPECT_EQ(vt->deger("SELECT k FROM sepet WHERE carino = ? AND stokno = ?", {carino, stokno}).toInt(),
                      d.sayfa == &kKampanyalilar ? 1 : 0);
        }
        EXPECT_EQ(fiyatBasligi, d.fiyatBasligi);
        EXPECT_TRUE(indirimBasligi.startsWith(d.indirimBasligi)) << indirimBasligi.toStdString();
        // The client's basket was reloaded and has the line as stored.
        ASSERT_TRUE(pencere->sepet.sepet.locate(u"STOKNO", stokno));
        EXPECT_DOUBLE_EQ(pencere->sepet.sepet.field(u"MIKTAR").asDouble(), miktar);
        GorevHavuzu().waitForDone(20000);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(mesajSayisi(MesajIstegi::Paylasilan), 0);
}

}  // namespace

namespace {

// With the server gone after the load, a double click tries the basket once,
// then the add dialog opens (its picture is tried once as well); nothing is sent
// when the user cancels.
TEST_F(YeniVeKampanyaliTest, DoubleClickWithoutAConnectionTriesTheBasketOnce)
{
    for (const SayfaTanimi *s : {&kYeniler, &kKampanyalilar}) {
        SCOPED_TRACE(s->ad);
        pencereAc(5);
        PromotedStockPage *sayfa = s->sayfa(*pencere);
        ASSERT_TRUE(goster(sayfa));
        sayfa->grid()->setFocusedRecord(0);
        const int oncekiSatirlar = vt->deger("SELECT COUNT(*) FROM sepet").toInt();
        pencere->bagc.setPort(QString::number(KapaliPort()));
        yakalama.istekler.clear();
        ModalBekleyici<AddToBasketDialog> dialog([](AddToBasketDialog &d) { d.cancelButton->click(); });
        sayfa->recordDoubleClicked();
        EXPECT_TRUE(dialog.calisti());
        EXPECT_EQ(mesajSayisi(MesajIstegi::Paylasilan, kKurulamiyor), 2);  // the basket, the picture
        EXPECT_EQ(mesajSayisi(MesajIstegi::Duz), 22);
        EXPECT_FALSE(pencere->sepet.yuklendi());
        EXPECT_EQ(vt->deger("SELECT COUNT(*) FROM sepet").toInt(), oncekiSatirlar);
    }
}

}  // namespace

namespace {

// The campaign list is asked for with the account and the user kind; an answer
// that lacks the stock number loads, and a double click on it is an error for
// the general error display, not a crash or a dialog.
TEST(KampanyaliCevabi, AccountAndUserKindAreSentAndAnAnswerWithoutStockNumbersIsAnError)
{
    uygulama();
    BaglantiAcBeklemesiAyarla(1ms);
    DenemeSunucusu deneme([](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        if (i.metod == "KampanyaliVer2")
            return {200, R"({"result":[{"table":[["BARKOD",1,0,0,50,50,0,0,false,false,0,false,false]],)"
                         R"("BARKOD":["AB-1","AB-2"]}]})"};
        return {404, R"({"error":"unknown"})"};
    });
    test::MesajYakalama yakalama;
    Connection bagc;
    bagc.setHostName("127.0.0.1");
    bagc.setPort(QString::number(deneme.port()));
    TSonucBilgisi sbilgi;
    sbilgi.setCARINO(417);
    sbilgi.setMusteriTipi(3);
    Basket sepet;
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    QWidget sahip;
    BasketLineEditor ekleme(baglam, &sahip);
    QTabWidget sekmeler;  // before the page: a page goes before its tabs
    CampaignStockPage sayfa(baglam, ekleme);
    SayfaEkle(sekmeler, sayfa);

    QSignalSpy bitti(&sayfa.loader(), &PageLoader::bitti);
    sayfa.reload();
    ASSERT_TRUE(bitti.wait(20000));
    EXPECT_FALSE(bitti.first().first().toBool());
    ASSERT_EQ(deneme.istekler().size(), 1u);
    EXPECT_EQ(deneme.istekler()[0].govde, R"({"_parameters":[417,3]})");
    EXPECT_EQ(sekmeler.tabText(0), QStringLiteral("2=Kampanyalı"));
    EXPECT_EQ(sayfa.grid()->visibleRecordCount(), 2);

    sayfa.grid()->setFocusedRecord(1);
    ModalBekleyici<AddToBasketDialog> dialog([](AddToBasketDialog &) {});
    EXPECT_THROW(sayfa.recordDoubleClicked(), std::out_of_range);
    QTest::qWait(50);
    EXPECT_FALSE(dialog.calisti());
    EXPECT_EQ(deneme.istekler().size(), 1u);  // not even the basket was asked for
    EXPECT_TRUE(yakalama.istekler.empty());
}

}  // namespace
