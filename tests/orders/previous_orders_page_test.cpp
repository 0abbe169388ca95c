// The previous-orders page and the order detail window against a real
// orvel-server: the load, the menu, the detail's lines, footer block and totals.
#include "client/common/application.h"
#include "client/common/background_task.h"
#include "client/common/message_dialog.h"
#include "client/common/page_loader.h"
#include "client/orders/basket.h"
#include "client/orders/order_detail_dialog.h"
#include "client/orders/order_footer_panel.h"
#include "client/orders/previous_orders_page.h"
#include "client/remote/call_frames.h"
#include "rules/rounding.h"
#include "support/message_capture.h"
#include "support/modal_wait.h"
#include "support/qt_print.h"
#include "support/scripted_server.h"
#include "support/test_application.h"
#include "support/test_server.h"
#include "support/test_session.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace orvel;
using namespace std::chrono_literals;

namespace {

using test::modaldaCalistir;

// One Application is shared by the whole suite; the page and dialog widgets need it.
Application &uygulama()
{
    return test::TestUygulamasi<Application>("previous_orders_page_test");
}

class OncekiSiparislerTest : public ::testing::Test {
protected:
    // Shortens BaglantiAc's wait between attempts to 1 ms, so the connection-failure tests finish
    // quickly.
    static void SetUpTestSuite()
    {
        uygulama();
        BaglantiAcBeklemesiAyarla(1ms);
    }

    // Each test gets a fresh server with 60 items and its own session, so the SQL edits made by
    // one test do not reach another.
    void SetUp() override
    {
        test::TestSunucu::Secenekler s;
        s.kalemSayisi = 60;
        sunucu = std::make_unique<test::TestSunucu>(s);
        sbilgi = test::OturumAc(bagc, sunucu->rpcPort(), sunucu->istasyon());
        pencere.resize(1300, 700);
        auto *duzen = new QVBoxLayout(&pencere);
        sekmeler = new QTabWidget(&pencere);
        duzen->addWidget(sekmeler);
        sayfa = new PreviousOrdersPage(baglam);
        // A placeholder tab comes first, so the page is not at index 0 and its caption has to be
        // found with indexOf.
        sekmeler->addTab(new QWidget, "Stok Listesi");
        SayfaEkle(*sekmeler, *sayfa);
        // The busy indicator is put in the layout, so its visibility can be checked after a load.
        duzen->addWidget(sayfa->busyIndicator());
        pencere.show();
    }

    void yukle()
    {
        // The spy is created before shown() starts the load, so a bitti emitted quickly is not
        // missed.
        QSignalSpy bitti(&sayfa->loader(), &PageLoader::bitti);
        sayfa->shown();
        ASSERT_TRUE(bitti.wait(20000));
    }

    // Writes into the demo database while the server runs.
    void sql(const QString &komut, const QVariantList &degerler = {})
    {
        test::SunucuVeritabani(sunucu->veritabani()).calistir(komut, degerler);
    }

    // The account's order in a state, by the server's status text.
    int siparis(const QString &durum)
    {
        // Returns the IDNO of the first order whose DURUM text matches, or -1 if none does;
        // callers assert a positive result.
        for (int r = 0; r < sayfa->dataset().recordCount(); ++r)
            if (sayfa->dataset().asText(r, sayfa->dataset().fieldIndex(u"DURUM")) == durum)
                return int(sayfa->dataset().asInteger(r, sayfa->dataset().fieldIndex(u"IDNO")));
        return -1;
    }

    // Loads the lines and the footer for the order, then computes the totals, which read the lines
    // already loaded.
    std::unique_ptr<OrderDetailDialog> ayrinti(int idno)
    {
        auto d = std::make_unique<OrderDetailDialog>(&pencere, baglam);
        d->SiparisAyrintisiYukle(idno);
        d->SiparisDipYukle(idno);
        d->SepetHesapla();
        return d;
    }

    std::unique_ptr<test::TestSunucu> sunucu;
    Connection bagc;
    TSonucBilgisi sbilgi;
    Basket sepet;
    // The context holds sbilgi, bagc and sepet, which are declared above it and so are initialised
    // before it; moving this line above them would hand it unbuilt members.
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    // The window is declared after the context, so it is destroyed first, and with it the page
    // that uses the context.
    QWidget pencere;
    QTabWidget *sekmeler = nullptr;
    PreviousOrdersPage *sayfa = nullptr;
    // Records message requests in istekler; the tests check those instead of showing dialogs.
    test::MesajYakalama yakalama;
};

TEST_F(OncekiSiparislerTest, YuklerSutunlarMenuVeGenislikler)
{
    yukle();
    Dataset &d = sayfa->dataset();
    // The fixture server has one order in each of the six states plus at least one more.
    ASSERT_GE(d.recordCount(), 7);  // one order in each of the six states, and one more
    EXPECT_TRUE(sayfa->grid()->isEnabled());
    EXPECT_TRUE(sayfa->grid()->isAttached());
    EXPECT_FALSE(sayfa->busyIndicator()->isVisible());
    // A successful load asks for no message at all.
    EXPECT_TRUE(yakalama.istekler.empty());
    // The tab keeps its caption; money has the display format.
    EXPECT_EQ(sekmeler->tabText(sekmeler->indexOf(sayfa)), "Önceki Siparişler");
    EXPECT_EQ(d.displayFormat(d.fieldIndex(u"TUTAR")), "#,###,##0.00");

    // Every grid column in this list must be shown and every other column hidden.
    const QStringList gorunen{"IDNO",     "TARIH", "KARGO", "TESLIM",   "VEREN",       "VERGI",
                              "NETTUTAR", "TUTAR", "DURUM", "KARGOADI", "VERENINNOTU", "ALANNOTU"};
    for (const GridColumn &c : sayfa->grid()->columns())
        EXPECT_EQ(sayfa->grid()->isColumnShown(c.field), gorunen.contains(c.field)) << c.field.toStdString();
    // The fixed columns must not be offered in the column chooser, while CARIKOD is.
    const QStringList secilebilir = sayfa->grid()->chooserFields();
    for (const char *sabit : {"CARINO", "KUR", "KURTL", "VERENIDNO"})
        EXPECT_FALSE(secilebilir.contains(sabit)) << sabit;
    EXPECT_TRUE(secilebilir.contains("CARIKOD"));

    EXPECT_EQ(sayfa->grid()->columnWidth(u"VERENINNOTU"), 200);
    EXPECT_EQ(sayfa->grid()->columnWidth(u"ALANNOTU"), 200);

    // Separators are written as "-", so the comparison checks both the entries and where the
    // separators fall.
    QStringList menu;
    for (QAction *a : sayfa->contextMenu()->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu, QStringList({"Siparişi İncele", "-", "Sipariş Bakiyeleriniz", "-", "Tüm Siparişler"}));

    int bakiyeler = 0, tumu = 0;
    // The actions call these hooks, so counting the calls shows that each action fired exactly
    // once.
    sayfa->BakiyeleriGoster = [&] { ++bakiyeler; };
    sayfa->TumSiparisleriGoster = [&] { ++tumu; };
    sayfa->balancesAction->trigger();
    sayfa->allOrdersAction->trigger();
    EXPECT_EQ(bakiyeler, 1);
    EXPECT_EQ(tumu, 1);
}

// A failed reload keeps the rows of the previous load and shows the shared connection message
// once, as an error with an OK button.
TEST_F(OncekiSiparislerTest, SunucuYoksaBaglantiMesajiVeListeKalir)
{
    yukle();
    const int once = sayfa->dataset().recordCount();
    // A port that nothing listens on, so the next load cannot connect.
    bagc.setPort(QString::number(KapaliPort()));
    yakalama.istekler.clear();
    yukle();
    EXPECT_EQ(sayfa->dataset().recordCount(), once);
    ASSERT_FALSE(yakalama.istekler.empty());
    const MesajIstegi &son = yakalama.istekler.back();
    EXPECT_EQ(son.metin, "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");
    EXPECT_EQ(son.tip, Hata);
    EXPECT_EQ(son.dugmeler, int(DugmeTamam));
    EXPECT_TRUE(sayfa->grid()->isEnabled());
    EXPECT_FALSE(sayfa->busyIndicator()->isVisible());
}

// An error of the call, or an answer that stalls past the read time-out, ends
// like a connection that cannot be opened: the shared message, the list kept.
TEST_F(OncekiSiparislerTest, CagriHatasiVeZamanAsimiBaglantiMesajiVerir)
{
    yukle();
    const int once = sayfa->dataset().recordCount();
    // The flag is atomic because the scripted server's handler reads it while the test thread sets
    // it.
    std::atomic<bool> bekleyerek = false;
    DenemeSunucusu deneme([&](const AlinanIstek &) -> DenemeSunucusu::Cevap {
        if (bekleyerek) {
            // 1500 ms is well past the 300 ms read time-out set below, so the call fails before
            // this answer arrives.
            std::this_thread::sleep_for(1500ms);
            return {200, R"({"result":[]})"};
        }
        return {500, R"({"error":"veritabanı kilitli"})"};
    });
    bagc.setPort(QString::number(deneme.port()));
    bagc.ayarlar().okumaZamanAsimiMs = 300;
    // First round: an HTTP 500 with an error body. Second round: an answer that stalls. Both must
    // give exactly one message.
    for (bool zamanAsimi : {false, true}) {
        SCOPED_TRACE(zamanAsimi ? "time-out" : "server error");
        bekleyerek = zamanAsimi;
        yakalama.istekler.clear();
        yukle();
        EXPECT_EQ(sayfa->dataset().recordCount(), once);
        ASSERT_EQ(yakalama.istekler.size(), 1u);
        EXPECT_EQ(yakalama.istekler[0].metin, "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");
        EXPECT_EQ(yakalama.istekler[0].tip, Hata);
        EXPECT_TRUE(sayfa->grid()->isEnabled());
    }
}

// The widths are set once after a load: what the user sets survives a resize.
TEST_F(OncekiSiparislerTest, KullanicininGenislikleriBoyutDegisinceKalir)
{
    // Widths the user sets must survive two resizes; only a new load puts the page's widths back,
    // so VERENINNOTU returns to 200.
    yukle();
    sayfa->grid()->setColumnWidth(u"VERENINNOTU", 333);
    sayfa->grid()->setColumnWidth(u"TARIH", 150);
    pencere.resize(1000, 600);
    QTest::qWait(50);
    pencere.resize(1350, 720);
    QTest::qWait(50);
    EXPECT_EQ(sayfa->grid()->columnWidth(u"VERENINNOTU"), 333);
    EXPECT_EQ(sayfa->grid()->columnWidth(u"TARIH"), 150);
    yukle();  // a new load sets them again
    EXPECT_EQ(sayfa->grid()->columnWidth(u"VERENINNOTU"), 200);
}

TEST_F(OncekiSiparislerTest, CiftTiklamaOdaktakiSiparisinAyrintisiniAcar)
{
    yukle();
    const int kayit = 2;
    const int idno = int(sayfa->dataset().asInteger(kayit, sayfa->dataset().fieldIndex(u"IDNO")));
    // Record 2 is focused, so the opened detail must belong to that record and not to the first
    // row.
    sayfa->grid()->setFocusedRecord(kayit);
    int acilan = -1, satir = -1;
    QString baslik;
    QRect boyut;
    QSize enAz;
    // The callback receives the detail dialog while it is open and copies what the checks below
    // need.
    modaldaCalistir<OrderDetailDialog>(&pencere, [&](OrderDetailDialog &d) {
        acilan = int(d.dataset.asInteger(0, d.dataset.fieldIndex(u"IDNO")));
        satir = d.dataset.recordCount();
        baslik = d.windowTitle();
        boyut = d.geometry();
        enAz = d.minimumSizeHint();
    });
    QTableView *v = sayfa->grid()->view();
    // A double click on the centre of the current cell is what opens the detail.
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->currentIndex()).center());
    EXPECT_EQ(acilan, idno);
    EXPECT_GT(satir, 0);
    EXPECT_EQ(baslik, "Sipariş Ayrıntısı");
    // The screen less 100 wide and less 150 high, unless the window cannot be
    // that narrow (the test screen is small).
    const QSize ekran = pencere.screen()->geometry().size();
    // The expected size is the screen less 100 by 150, enlarged to the dialog's minimum size hint
    // where that is larger.
    EXPECT_EQ(boyut.size(), QSize(ekran.width() - 100, ekran.height() - 150).expandedTo(enAz));

    // Without a focused row nothing opens.
    sayfa->dataset().empty();
    bool acildi = false;
    modaldaCalistir<OrderDetailDialog>(&pencere, [&](OrderDetailDialog &) { acildi = true; });
    sayfa->SiparisiIncele();
    QTest::qWait(100);
    EXPECT_FALSE(acildi);
}

// The memo shows alannotu, then a dashed line, "Satıcı Notu:" and saticinotu. A seller note that
// is empty or only spaces adds nothing; any other note is shown untrimmed.
TEST_F(OncekiSiparislerTest, AyrintiDipBilgisiSaticiNotuIle)
{
    yukle();
    // The order in the "Onaylandı" state, so the footer's status label can be checked against that
    // text.
    const int idno = siparis("Onaylandı");
    ASSERT_GT(idno, 0);
    sql("UPDATE siparis SET alannotu = ?, aciklama = ? WHERE idno = ?",
        {"Depoya iletildi.\nYarın kargoda.", "Acil lütfen", idno});
    const struct {
        const char *saticiNotu;
        const char *bizim;  // the memo as shown
    } durumlar[] = {
        {"Ödeme vadesi 30 gün.",
         "Depoya iletildi.\nYarın kargoda.\n----------------------\nSatıcı Notu:\nÖdeme vadesi 30 gün."},
        {"", "Depoya iletildi.\nYarın kargoda."},
        {"   ", "Depoya iletildi.\nYarın kargoda."},
        {"  iki boşluklu  ",
         "Depoya iletildi.\nYarın kargoda.\n----------------------\nSatıcı Notu:\n  iki boşluklu  "},
    };
    for (const auto &c : durumlar) {
        SCOPED_TRACE(c.saticiNotu);
        sql("UPDATE siparis SET saticinotu = ? WHERE idno = ?", {QString::fromUtf8(c.saticiNotu), idno});
        // A new dialog for each case reloads the footer after the UPDATE above.
        auto d = ayrinti(idno);
        EXPECT_EQ(d->footer->_bizim->toPlainText(), QString::fromUtf8(c.bizim));
        EXPECT_EQ(d->footer->_sizin->toPlainText(), "Acil lütfen");
        EXPECT_EQ(d->footer->_sipdurun->text(), "Onaylandı");
        EXPECT_EQ(d->footer->_veren->text(), "DEMO");
        EXPECT_FALSE(d->footer->_teslimcinsi->text().isEmpty());
        EXPECT_FALSE(d->footer->_kargocinsi->text().isEmpty());
    }
}

// The detail totals count every line, even fully delivered ones, with Toplam and Indirim rounded
// at each addition and VAT fixed at 18% of Ara.
TEST_F(OncekiSiparislerTest, AyrintiToplamlariTumSatirlarVeSabitKdv)
{
    yukle();
    // A partly prepared order: delivered, partly delivered and open lines alike.
    const int idno = siparis("Parçalı Hazırlandı");
    ASSERT_GT(idno, 0);
    auto d = ayrinti(idno);
    Dataset &s = d->dataset;
    ASSERT_GE(s.recordCount(), 2);
    double toplam = 0, indirim = 0, vergiler = 0, miktar = 0, kalan = 0;
    bool teslimli = false;
    for (int r = 0; r < s.recordCount(); ++r) {
        // Each running sum is rounded after every addition, the same way the basket totals are
        // computed.
        toplam = rules::IkiHaneYuvarla(toplam + s.asDouble(r, s.fieldIndex(u"TUTAR")));
        indirim = rules::IkiHaneYuvarla(indirim + s.asDouble(r, s.fieldIndex(u"INDIRIMTUTAR")));
        vergiler += s.asDouble(r, s.fieldIndex(u"VERGITUTARI"));
        miktar += s.asDouble(r, s.fieldIndex(u"MIKTAR"));
        kalan += s.asDouble(r, s.fieldIndex(u"KALAN"));
        teslimli |= s.asDouble(r, s.fieldIndex(u"KALAN")) == 0;
    }
    ASSERT_TRUE(teslimli);  // a fully delivered line still counts
    const double ara = rules::IkiHaneYuvarla(toplam - indirim);
    const double vergi = rules::IkiHaneYuvarla(ara * 1.18) - ara;
    // The lines' own VAT must differ from the 18% figure; otherwise this test could not tell
    // whether the footer used the lines' VAT.
    ASSERT_NE(rules::IkiHaneYuvarla(vergiler), rules::IkiHaneYuvarla(vergi));  // the lines carry 20 %
    auto bicim = [&](double v, const char *desen = "#,###,##0.00") {
        return formatNumber(v, QString::fromLatin1(desen), s.locale());
    };
    EXPECT_EQ(d->footer->aratoplaml->text(), bicim(toplam));
    EXPECT_EQ(d->footer->indiriml->text(), bicim(indirim));
    EXPECT_EQ(d->footer->nettutarl->text(), bicim(ara));
    EXPECT_EQ(d->footer->vergil->text(), bicim(vergi));
    // The Genel Toplam label uses a pattern with two integer digits, unlike the other labels.
    EXPECT_EQ(d->footer->geneltoplaml->text(), bicim(rules::IkiHaneYuvarla(ara + vergi), "#,###,##00.00"));
    // The VERILISTARIHI column footer holds the line count, not a date.
    EXPECT_EQ(d->grid->footerText(u"VERILISTARIHI"), QString::number(s.recordCount()));
    EXPECT_EQ(d->grid->footerText(u"MIKTAR"), bicim(miktar));
    EXPECT_EQ(d->grid->footerText(u"KALAN"), bicim(kalan));
}

// With the server unreachable the dialog opens empty, with a zero Genel Toplam.
TEST_F(OncekiSiparislerTest, AyrintiBaglantiYoksaBosAcilir)
{
    yukle();
    // The IDNO is read before the port is closed, while the loaded list is still there.
    const int idno = int(sayfa->dataset().asInteger(0, sayfa->dataset().fieldIndex(u"IDNO")));
    bagc.setPort(QString::number(KapaliPort()));
    yakalama.istekler.clear();
    auto d = ayrinti(idno);
    EXPECT_EQ(d->dataset.recordCount(), 0);
    EXPECT_TRUE(d->footer->_bizim->toPlainText().isEmpty());
    EXPECT_EQ(d->footer->geneltoplaml->text(), formatNumber(0, u"#,###,##00.00", d->dataset.locale()));
    // The retrying open's messages: both loads end with the final one.
    EXPECT_EQ(yakalama.metinler().count("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"), 2);
}

}  // namespace
