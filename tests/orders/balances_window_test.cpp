// The balances window in its uses, its role settings, the three changes and
// their dialogs, against a real orvel-server. The client talks to the server
// through a relay that records every call, so that a test can read what was
// sent and that nothing was sent.
#include "client/common/application.h"
#include "client/common/message_dialog.h"
#include "client/orders/balance_change_dialog.h"
#include "client/orders/balances_page.h"
#include "client/orders/balances_window.h"
#include "client/orders/basket.h"
#include "client/orders/order_footer_panel.h"
#include "client/orders/price_change_dialog.h"
#include "client/remote/call_frames.h"
#include "support/message_capture.h"
#include "support/modal_wait.h"
#include "support/qt_print.h"
#include "support/recording_relay.h"
#include "support/scripted_server.h"
#include "support/test_application.h"
#include "support/test_server.h"
#include "support/test_session.h"
#include "support/wait.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

using namespace orvel;
using namespace std::chrono_literals;

namespace {

using test::modaldaCalistir;

// Lets SetUpTestSuite make sure the suite's application exists before any window is built.
Application &uygulama()
{
    return test::TestUygulamasi<Application>("balances_window_test");
}

// Each test gets its own server with 60 items, plus a bind for the TEMSILCIWS workstation and
// TEMSILCI user. The session is opened through the relay, not the server's own port.
class BakiyelerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        uygulama();
        BaglantiAcBeklemesiAyarla(1ms);
    }

    void SetUp() override
    {
        test::TestSunucu::Secenekler s;
        s.kalemSayisi = 60;
        sunucu = std::make_unique<test::TestSunucu>(s);
        // The bind lets temsilciOl open a second session as TEMSILCI, which must then be of kind
        // 2.
        sunucu->calistir(
            {"bind", "--database", sunucu->veritabani(), "--workstation", "TEMSILCIWS", "--user", "TEMSILCI"});
        // Every call passes the relay, which keeps its body.
        aktarici = std::make_unique<RecordingRelay>(sunucu->rpcPort());
        // bagc talks to the relay's port, so every later call through it is recorded.
        sbilgi = test::OturumAc(bagc, aktarici->port(), sunucu->istasyon());
        // Eleven 24x24 images fill the context's status image list that each window receives.
        // Their hues run from 0 to 300 in steps of 30, so each one differs.
        for (int i = 0; i < 11; ++i) {
            QPixmap pm(24, 24);
            pm.fill(QColor::fromHsv(i * 30, 200, 200));
            baglam.durumResimleri.push_back(pm);
        }
        // sahip is the parent of every window and dialog the tests open.
        sahip.resize(1300, 800);
        sahip.show();
    }

    void TearDown() override
    {
        // Released window first, then the relay that forwards to the server, then the server.
        pencere.reset();
        aktarici.reset();
        sunucu.reset();
    }

    // A negative tip means the session's own kind. The window is built, given its role and use,
    // loaded and shown, in that order. A second call replaces the earlier window.
    BalancesWindow &ac(int tip = -1, BalancesWindow::Kullanim k = BalancesWindow::Kullanim::Modal)
    {
        pencere = std::make_unique<BalancesWindow>(&sahip, bagc, sbilgi, baglam.durumResimleri);
        pencere->RolAyari(tip < 0 ? sbilgi.MusteriTipi() : tip, k);
        pencere->BakiyeAlalim();
        pencere->resize(1200, 700);
        pencere->show();
        return *pencere;
    }

    // Calls of the balance changes that the relay has seen, with their parameters.
    std::vector<std::pair<std::string, QJsonArray>> degisiklikler() const
    {
        // Only these three methods are kept. Loads and any other call the window makes are left
        // out.
        return aktarici->calls({"BakiyeDuzenle", "BakiyeDegistir", "BakiyeFiyatDegistir"});
    }

    static QVariant deger(Dataset &d, int kayit, const char16_t *alan) { return d.value(kayit, d.fieldIndex(alan)); }

    // The row of a balance line (STOKHAR_NO) in the window's list, -1 when gone.
    static int satirNo(Dataset &d, int stokharNo)
    {
        // Linear scan, where the first row with that STOKHAR_NO wins.
        for (int r = 0; r < d.recordCount(); ++r)
            if (d.asInteger(r, d.fieldIndex(u"STOKHAR_NO")) == stokharNo)
                return r;
        return -1;
    }

    // The representative (kind 2) working for the demo dealer's account.
    void temsilciOl()
    {
        // The dealer's account number is kept so that the representative works on the same
        // balances.
        const int carino = sbilgi.CARINO();
        // The new session replaces sbilgi, account number included, which is why CARINO is set
        // back below.
        sbilgi = test::OturumAc(bagc, "TEMSILCIWS", "TEMSILCI");
        ASSERT_EQ(sbilgi.MusteriTipi(), 2);
        sbilgi.setCARINO(carino);
    }

    std::unique_ptr<test::TestSunucu> sunucu;
    std::unique_ptr<RecordingRelay> aktarici;
    Connection bagc;
    TSonucBilgisi sbilgi;
    Basket sepet;
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    QWidget sahip;
    std::unique_ptr<BalancesWindow> pencere;
    std::deque<int> cevaplar;  // answers to the questions, then "Hayır"
    // Every non-question message is answered Tamam. A question takes the next queued answer, and
    // an empty queue answers Hayır, so a test that queues nothing declines every question.
    test::MesajYakalama yakalama{[this](const MesajIstegi &i) {
        if (i.tip != Soru)
            return int(SonucTamam);
        if (cevaplar.empty())
            return int(SonucHayir);
        const int c = cevaplar.front();
        cevaplar.pop_front();
        return c;
    }};
};

TEST_F(BakiyelerTest, RolAyarlariIkiKullanimda)
{
    // Per kind and use: only kind 2 shows ILKFIYAT and the price action; kinds 1 and 2 show
    // ELDEKI; the two order columns show only for kinds 1 and 2 when embedded; DURUM hides only
    // for kind 3.
    const struct {
        int tip;
        bool gomulu;
        bool ilkFiyat, eldeki, siparisSutunlari, durum;
    } durumlar[] = {
        {0, true, false, false, false, true},  {0, false, false, false, false, true},
        {1, true, false, true, true, true},    {1, false, false, true, false, true},
        {2, true, true, true, true, true},     {2, false, true, true, false, true},
        {3, true, false, false, false, false}, {3, false, false, false, false, false},
    };
    BalancesPage sayfa(baglam);
    for (const auto &c : durumlar) {
        SCOPED_TRACE(testing::Message() << "tip " << c.tip << (c.gomulu ? " gömülü" : " modal"));
        sbilgi.setMusteriTipi(c.tip);
        auto denetle = [&](BalancesWindow &w) {
            // A shown column must also be offered in the chooser and a hidden one must not, so a
            // hidden column cannot be brought back from the chooser.
            const QStringList secilebilir = w.grid->chooserFields();
            auto gorunur = [&](const char *alan, bool beklenen) {
                EXPECT_EQ(w.grid->isColumnShown(QString::fromLatin1(alan)), beklenen) << alan;
                EXPECT_EQ(secilebilir.contains(QString::fromLatin1(alan)), beklenen) << alan;
            };
            gorunur("ILKFIYAT", c.ilkFiyat);
            gorunur("ELDEKI", c.eldeki);
            gorunur("ALINANSIPARIS", c.siparisSutunlari);
            gorunur("VERILENSIPARIS", c.siparisSutunlari);
            gorunur("DURUM", c.durum);
            EXPECT_EQ(w.priceAction->isVisible(), c.ilkFiyat);
            // Delete and change are shown for every kind.
            EXPECT_TRUE(w.deleteAction->isVisible());
            EXPECT_TRUE(w.changeAction->isVisible());
            EXPECT_GT(w.dataset.recordCount(), 0);
        };
        // Embedded, the page builds its window on shown and drops it on hidden, so each case
        // starts fresh. Modal, the callback given to modaldaCalistir must have run by the time
        // BakiyeSiparisleriGoster returns, which acildi records.
        if (c.gomulu) {
            sayfa.shown();
            ASSERT_NE(sayfa.benimbakiyesiparisler(), nullptr);
            denetle(*sayfa.benimbakiyesiparisler());
            sayfa.hidden();
        } else {
            bool acildi = false;
            modaldaCalistir<BalancesWindow>(&sahip, [&](BalancesWindow &w) {
                acildi = true;
                denetle(w);
            });
            BakiyeSiparisleriGoster(&sahip, baglam);
            EXPECT_TRUE(acildi);
        }
    }
}

TEST_F(BakiyelerTest, GomuluPencereHerGosteriliseYeniVeGizleninceSilinir)
{
    BalancesPage sayfa(baglam);
    sayfa.resize(1200, 600);
    sayfa.show();
    sayfa.shown();
    QPointer<BalancesWindow> ilk = sayfa.benimbakiyesiparisler();
    ASSERT_TRUE(ilk);
    // As a child of the page, the window has no close button, and Escape leaves it open.
    EXPECT_FALSE(ilk->isWindow());
    EXPECT_TRUE(ilk->isVisible());
    EXPECT_FALSE(ilk->closeButton->isVisible());
    EXPECT_TRUE(ilk->exportButton->isVisible());
    EXPECT_EQ(ilk->parentWidget(), &sayfa);
    QTest::keyClick(ilk.data(), Qt::Key_Escape);  // a page stays
    EXPECT_TRUE(ilk->isVisible());
    // The window's row count must equal a direct BakiyelerVer2 call for the same account, and the
    // VERILISTARIHI footer shows that count.
    Dataset sunucudaki;
    ASSERT_TRUE(
        ArayuzCagrisi(bagc, [&](TServerMethods1Client &p) { sunucudaki.load(p.BakiyelerVer2(sbilgi.CARINO())); }));
    EXPECT_EQ(ilk->dataset.recordCount(), sunucudaki.recordCount());
    EXPECT_EQ(ilk->grid->footerText(u"VERILISTARIHI"), QString::number(sunucudaki.recordCount()));

    // Hiding deletes the window, which the QPointer sees as null. Showing again builds a new
    // window that loads its own data.
    sayfa.hidden();
    EXPECT_FALSE(ilk);
    EXPECT_EQ(sayfa.benimbakiyesiparisler(), nullptr);
    sayfa.shown();
    ASSERT_NE(sayfa.benimbakiyesiparisler(), nullptr);
    EXPECT_GT(sayfa.benimbakiyesiparisler()->dataset.recordCount(), 0);
}

TEST_F(BakiyelerTest, VazgecilenSoruVeDiyaloglarHicbirSeyCagirmaz)
{
    // As the representative all three changes are offered. Each one here is declined at its
    // question or cancelled in its dialog.
    temsilciOl();
    BalancesWindow &w = ac();
    const int satir = w.dataset.recordCount();
    w.grid->setFocusedRecord(0);

    w.deleteAction->trigger();  // "Hayır"
    w.changeAction->trigger();  // "Hayır": no dialog follows
    // Yes to the change question this time, so the change dialog opens and is then cancelled.
    cevaplar = {SonucEvet};
    modaldaCalistir<BalanceChangeDialog>(&sahip, [](BalanceChangeDialog &d) { d.cancelButton->click(); });
    w.changeAction->trigger();
    // The price action asks no question: its dialog opens directly, which is why only three
    // questions are expected.
    modaldaCalistir<PriceChangeDialog>(&sahip, [](PriceChangeDialog &d) { d.cancelButton->click(); });
    w.priceAction->trigger();

    EXPECT_TRUE(degisiklikler().empty());
    EXPECT_EQ(w.dataset.recordCount(), satir);
    // Each question is recorded with its odak value: 1 for delete, 0 for both change questions.
    QStringList sorular;
    for (const MesajIstegi &i : yakalama.istekler)
        sorular << QString::number(i.odak) + ":" + i.metin;
    EXPECT_EQ(sorular, QStringList({"1:Sipariş Bakiyesini Silmek İstiyor musunuz ?",
                                    "0:Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?",
                                    "0:Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"}));
}

TEST_F(BakiyelerTest, BakiyeSilmeDegistirmeVeFiyatGonderilenDegerlerVeSonuc)
{
    temsilciOl();
    BalancesWindow &w = ac();
    Dataset &d = w.dataset;
    ASSERT_GE(d.recordCount(), 3);
    auto beklenen = [&](int kayit, const char16_t *alan) { return deger(d, kayit, alan).toDouble(); };

    // Delete: the line's own figures; the whole balance closes it. No message follows.
    w.grid->setFocusedRecord(1);
    const int silinen = int(d.asInteger(1, d.fieldIndex(u"STOKHAR_NO")));
    // Expected parameters 1 to 6: STOK_STOKNO, SIRANO, STOKHAR_NO, MIKTAR, KALAN and BARKOD of row
    // 1. Index 0 is checked separately.
    const QJsonArray silme{0,
                           beklenen(1, u"STOK_STOKNO"),
                           beklenen(1, u"SIRANO"),
                           silinen,
                           beklenen(1, u"MIKTAR"),
                           beklenen(1, u"KALAN"),
                           deger(d, 1, u"BARKOD").toString()};
    const int once = d.recordCount();
    cevaplar = {SonucEvet};
    yakalama.istekler.clear();
    w.deleteAction->trigger();
    ASSERT_EQ(degisiklikler().size(), 1u);
    auto [metod, p] = degisiklikler().back();
    EXPECT_EQ(metod, "BakiyeDuzenle");
    // Parameter 0 is an object whose FCARINO is the dealer's account that temsilciOl kept.
    EXPECT_EQ(p.at(0).toObject().value("fields").toObject().value("FCARINO").toInt(), sbilgi.CARINO());
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(p.at(i).toVariant(), silme.at(i).toVariant()) << i;
    EXPECT_EQ(d.recordCount(), once - 1);
    EXPECT_EQ(satirNo(d, silinen), -1);
    EXPECT_EQ(yakalama.istekler.size(), 1u);  // the question only

    // New balance: the dialog's figure twice; the reload shows it.
    w.grid->setFocusedRecord(0);
    // Tracked by STOKHAR_NO because the reload may move the line to another row.
    const int degisen = int(d.asInteger(0, d.fieldIndex(u"STOKHAR_NO")));
    // The dialog must show the old KALAN in KisaSayi's format.
    const QString eskiBeklenen = BalanceChangeDialog::KisaSayi(beklenen(0, u"KALAN"));
    cevaplar = {SonucEvet};
    QString eskiBakiye;
    modaldaCalistir<BalanceChangeDialog>(&sahip, [&](BalanceChangeDialog &b) {
        eskiBakiye = b.eskibakiye->text();
        EXPECT_TRUE(b.elimizde->isVisibleTo(&b));
        b.adet->setValue(7);
        // Enter in the count field accepts the dialog.
        QTest::keyClick(b.adet, Qt::Key_Return);
    });
    w.changeAction->trigger();
    EXPECT_EQ(eskiBakiye, eskiBeklenen);
    std::tie(metod, p) = degisiklikler().back();
    EXPECT_EQ(metod, "BakiyeDegistir");
    EXPECT_EQ(p.at(3).toInt(), degisen);
    // The typed 7 goes in both parameter 4 and parameter 5.
    EXPECT_EQ(p.at(4).toDouble(), 7.0);
    EXPECT_EQ(p.at(5).toDouble(), 7.0);
    EXPECT_EQ(beklenen(satirNo(d, degisen), u"KALAN"), 7.0);
    EXPECT_EQ(yakalama.istekler.back().metin, "Bakiye Değiştirildi !");
    EXPECT_EQ(yakalama.istekler.back().tip, Bilgi);

    // New price: MIKTAR twice and stokno 0; the reload shows the price and rate.
    const int r = satirNo(d, degisen);
    w.grid->setFocusedRecord(r);
    const double miktar = beklenen(r, u"MIKTAR");
    modaldaCalistir<PriceChangeDialog>(&sahip, [&](PriceChangeDialog &f) {
        EXPECT_DOUBLE_EQ(f._fiyat->value(), beklenen(r, u"BIRIMFIYAT"));
        EXPECT_DOUBLE_EQ(f._iskonto->value(), beklenen(r, u"INDIRIMORANI1"));
        f._fiyat->setValue(123.45);
        f._iskonto->setValue(12.5);
        f.acceptButton->click();
    });
    w.priceAction->trigger();
    std::tie(metod, p) = degisiklikler().back();
    EXPECT_EQ(metod, "BakiyeFiyatDegistir");
    // Stokno is sent as 0, and parameters 4 and 5 carry the line's MIKTAR, not its balance.
    EXPECT_EQ(p.at(1).toInt(), 0);
    EXPECT_EQ(p.at(3).toInt(), degisen);
    EXPECT_EQ(p.at(4).toDouble(), miktar);
    EXPECT_EQ(p.at(5).toDouble(), miktar);
    EXPECT_EQ(p.at(7).toDouble(), 123.45);
    EXPECT_EQ(p.at(8).toDouble(), 12.5);
    const int sonra = satirNo(d, degisen);
    EXPECT_EQ(beklenen(sonra, u"BIRIMFIYAT"), 123.45);
    EXPECT_EQ(beklenen(sonra, u"INDIRIMORANI1"), 12.5);
    // The success note is a standard information message titled Bilgi.
    const MesajIstegi &bilgi = yakalama.istekler.back();
    EXPECT_EQ(bilgi.bicim, MesajIstegi::Standart);
    EXPECT_EQ(bilgi.baslik, "Bilgi");
    EXPECT_EQ(bilgi.tip, Bilgi);
    EXPECT_EQ(bilgi.metin, "Fiyat Değiştirildi !");
}

TEST_F(BakiyelerTest, SunucuHatasiGenelHataGosterimineKendiMetniyleUlasir)
{
    BalancesWindow &w = ac();  // the dealer: the server refuses a price change
    w.grid->setFocusedRecord(0);
    const double fiyat = w.dataset.asDouble(0, w.dataset.fieldIndex(u"BIRIMFIYAT"));
    // Queued on the event loop that test::bekle spins, with only STOKHAR_NO filled in the Satir
    // for row 0.
    QTimer::singleShot(0, &w, [&w] {
        BalancesWindow::Satir s;
        s.stokharNo = int(w.dataset.asInteger(0, w.dataset.fieldIndex(u"STOKHAR_NO")));
        w.FiyatGuncelle(s, 1.0, 0.0);
    });
    ASSERT_TRUE(test::bekle([&] { return !yakalama.istekler.empty(); }));
    EXPECT_EQ(yakalama.istekler.back().bicim, MesajIstegi::GenelHata);
    EXPECT_EQ(yakalama.istekler.back().metin, "Bu işlem için yetkiniz yok");
    // The refused change leaves the loaded price as it was.
    EXPECT_EQ(w.dataset.asDouble(0, w.dataset.fieldIndex(u"BIRIMFIYAT")), fiyat);
}

TEST_F(BakiyelerTest, DipBilgisiOdaktakiSatirinSiparisiniIzler)
{
    BalancesWindow &w = ac();
    Dataset &d = w.dataset;
    // Finds the first later row of a different order (IDNO), so moving focus to it must change the
    // footer.
    const int idno0 = int(d.asInteger(0, d.fieldIndex(u"IDNO")));
    int baska = -1;
    for (int r = 1; r < d.recordCount() && baska < 0; ++r)
        if (d.asInteger(r, d.fieldIndex(u"IDNO")) != idno0)
            baska = r;
    ASSERT_GT(baska, 0);
    auto dip = [&](int idno) {
        TSiparisDipAyrinti a;
        ArayuzCagrisi(bagc, [&](TServerMethods1Client &p) { a = *p.SiparisAytintisiDip(0, idno); });
        return a;
    };
    const TSiparisDipAyrinti ilk = dip(idno0);
    EXPECT_EQ(w.footer->_sipdurun->text(), ilk.Durumu());
    const TSiparisDipAyrinti ikinci = dip(int(d.asInteger(baska, d.fieldIndex(u"IDNO"))));
    // The two orders must differ in status, or the footer check could pass without following
    // focus.
    ASSERT_NE(ilk.Durumu(), ikinci.Durumu());
    w.grid->setFocusedRecord(baska);
    EXPECT_EQ(w.footer->_sipdurun->text(), ikinci.Durumu());
    EXPECT_EQ(w.footer->_teslimcinsi->text(), ikinci.TeslimCinsi());
    EXPECT_EQ(w.footer->_kargo->text(), ikinci.Kargo());
    EXPECT_EQ(w.footer->_sizin->toPlainText(), ikinci.SizinMesaj());
    // Here the memo never carries the seller's note.
    ASSERT_FALSE(ikinci.SaticiNotu().trimmed().isEmpty());
    EXPECT_EQ(w.footer->_bizim->toPlainText(), ikinci.BizimMesaj());
}

// The fields show two decimals but keep the values whole: a field left alone
// (also after Enter) gives back exactly what it came with, a negative price
// stays negative, and a typed value keeps its decimals.
TEST_F(BakiyelerTest, FiyatDiyaloguDokunulmayanDegeriAynenGeriVerir)
{
    // Each case pairs a value with more decimals than shown, a negative price, or a large price
    // with the text expected in Turkish format. For example, 12.345 shows as 12,35 TL but must
    // come back as 12.345.
    const struct {
        double fiyat, oran;
        const char *fiyatMetni, *oranMetni;
    } durumlar[] = {
        {12.345, 33.333, "12,35 TL", "33,33 TL"},
        {-5.5, 100.0 / 3, "-5,50 TL", "33,33 TL"},
        {1234567.125, 0, "1.234.567,13 TL", "0,00 TL"},
    };
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    for (const auto &c : durumlar) {
        SCOPED_TRACE(c.fiyatMetni);
        PriceChangeDialog d(&sahip, c.fiyat, c.oran);
        // The locale is set on the dialog and on each spin box so that all of them use comma
        // decimals and dot grouping.
        for (QWidget *w :
             {static_cast<QWidget *>(&d), static_cast<QWidget *>(d._fiyat), static_cast<QWidget *>(d._iskonto)})
            w->setLocale(tr);
        // Recomputed after the locale change so that LBLNET uses the Turkish format.
        d.NetFiyatHesapla();
        d.show();
        EXPECT_EQ(d._fiyat->text(), c.fiyatMetni);
        EXPECT_EQ(d._iskonto->text(), c.oranMetni);
        EXPECT_EQ(d.LBLNET->text(), formatNumber(NetFiyatHesapla(c.fiyat, c.oran).net, u"#,###,##00.00", d.locale()));
        d._fiyat->interpretText();  // what Enter does
        // Exact equality: a value shown rounded must still come back unrounded.
        EXPECT_EQ(d.fiyat(), c.fiyat);
        EXPECT_EQ(d.oran(), c.oran);

        // Only the price is typed: the rate goes back as it came.
        d._fiyat->setFocus();
        d._fiyat->selectAll();
        // -7,125 must come back as -7.125 with all three decimals, though the field shows two.
        QTest::keyClick(d._fiyat, Qt::Key_Backspace);
        QTest::keyClicks(d._fiyat, QStringLiteral("-7,125"));
        EXPECT_EQ(d.fiyat(), -7.125);
        EXPECT_EQ(d.oran(), c.oran);
    }
}

TEST_F(BakiyelerTest, NetFiyatHesaplaHerTusBirakista)
{
    // Typed texts and the net each should give. 200 at 12,5 gives 200 - 25 = 175. An unreadable
    // price gives 0, and an unreadable rate takes nothing off. 1.000 reads as one thousand, so 50
    // gives 500.
    const struct {
        const char *fiyat, *oran;
        double net;
    } durumlar[] = {
        {"200", "0", 200},    {"200", "12,5", 175}, {"", "10", 0},  // unreadable price
        {"80", "", 80},                                             // unreadable rate
        {"1.000", "50", 500},                                       // the thousands separator as shown
    };
    PriceChangeDialog d(&sahip, 10, 5);
    d.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    d._fiyat->setLocale(d.locale());
    d._iskonto->setLocale(d.locale());
    d.show();
    // Keys go where the window system delivers them: to the focused spin box.
    auto yaz = [](QDoubleSpinBox *alan, const char *metin) {
        alan->setFocus();
        alan->selectAll();
        QTest::keyClick(alan, Qt::Key_Backspace);
        QTest::keyClicks(alan, QString::fromUtf8(metin));
    };
    for (const auto &c : durumlar) {
        SCOPED_TRACE(std::string(c.fiyat) + " / " + c.oran);
        yaz(d._fiyat, c.fiyat);
        yaz(d._iskonto, c.oran);
        EXPECT_EQ(d.LBLNET->text(), formatNumber(c.net, u"#,###,##00.00", d.locale()));
        // LABELKDV shows the net times 1.18: for example, 175 gives 206,50.
        EXPECT_EQ(d.LABELKDV->text(), formatNumber(c.net * 1.18, u"#,###,##00.00", d.locale()));
    }
    // A zero rate leaves the price as the net, and kdvDahil is that net times 1.18.
    const NetFiyat n = NetFiyatHesapla(99.9, 0);
    EXPECT_EQ(n.net, 99.9);
    EXPECT_DOUBLE_EQ(n.kdvDahil, 99.9 * 1.18);
    EXPECT_EQ(NetFiyatHesapla(100, -5).net, 100);  // a rate at or below 0 takes nothing off
}

}  // namespace
