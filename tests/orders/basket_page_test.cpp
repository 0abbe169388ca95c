// The basket page and the order confirmation against a real orvel-server:
// loading, selection flags, line commands, totals, and orders as the server
// stores them.
#include "client/common/application.h"
#include "client/common/background_task.h"
#include "client/common/message_dialog.h"
#include "client/common/page_loader.h"
#include "client/orders/basket.h"
#include "client/orders/basket_page.h"
#include "client/orders/basket_totals.h"
#include "client/orders/order_confirmation_dialog.h"
#include "client/remote/call_frames.h"
#include "client/widgets/grid_export.h"
#include "support/message_capture.h"
#include "support/qt_print.h"
#include "support/scripted_server.h"
#include "support/test_application.h"
#include "support/test_server.h"
#include "support/test_session.h"
#include "wire/table_form.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace orvel;
using namespace std::chrono_literals;

namespace {

// Returns the application object shared by the whole test binary, and is called before any widget
// is built because Qt widgets need one to exist.
Application &uygulama()
{
    return test::TestUygulamasi<Application>("basket_page_test");
}

// Extra cargo kinds written into the demo database before the server starts.
constexpr int kTekFirmaliTur = 4;
// Kind 5 gets no row in kargo_firma, so the confirmation dialog has no firm to offer for it.
constexpr int kFirmasizTur = 5;
// Kind 6 gets two firms with the same name (sirano 21 is inserted before 20), so the tests can
// check which of the two the dialog sends.
constexpr int kAyniAdliTur = 6;

// Each test gets a fresh server with 60 items and the extra cargo kinds, a session logged in as
// DEMO, and the basket page as the second tab of a shown window.
class SepetSayfasiTest : public ::testing::Test {
protected:
    // Runs once for the suite. The tests that point the connection at port 1 rely on this short
    // connection wait so that their failing calls return quickly.
    static void SetUpTestSuite()
    {
        uygulama();
        BaglantiAcBeklemesiAyarla(1ms);
    }

    // The order matters here: the server is created, its database is extended (which stops and
    // restarts it), and only then is the session opened against its current RPC port.
    void SetUp() override
    {
        test::TestSunucu::Secenekler s;
        s.kalemSayisi = 60;
        sunucu = std::make_unique<test::TestSunucu>(s);
        kargoTurleriEkle();

        sbilgi = test::OturumAc(bagc, sunucu->rpcPort(), sunucu->istasyon());
        // Every later expectation assumes the demo dealer, including the summary text that the
        // confirmation dialog shows.
        ASSERT_EQ(sbilgi.ADI(), "DEMO");

        pencere.resize(1300, 700);
        auto *duzen = new QVBoxLayout(&pencere);
        araedit = new QLineEdit("fren", &pencere);
        sekmeler = new QTabWidget(&pencere);
        // Eleven status images whose hues are 30 degrees apart (0 to 300), so that each status
        // value draws differently.
        for (int i = 0; i < 11; ++i) {
            QPixmap pm(24, 24);
            pm.fill(QColor::fromHsv(i * 30, 200, 200));
            baglam.durumResimleri.push_back(pm);
        }
        sayfa = std::make_unique<BasketPage>(baglam, araedit);
        // Replaces the line editor with a recorder, so the tests can see which SIRANO the page
        // asked to edit without a dialog opening.
        sayfa->SepetSatirDuzenle = [this](int sirano) { duzenlenen.push_back(sirano); };
        gifsepet = sayfa->busyIndicator();
        ssepet = sayfa.get();
        // A placeholder first tab puts the basket at index 1, and the tab text the page writes
        // ("4=Sepet") is read back by index.
        sekmeler->addTab(new QWidget, "Stok Listesi");
        SayfaEkle(*sekmeler, *sayfa);
        duzen->addWidget(araedit);
        duzen->addWidget(gifsepet);
        duzen->addWidget(sekmeler, 1);
        pencere.show();
        sekmeler->setCurrentWidget(ssepet);
    }

    // The page goes before the server, so nothing on the page outlives the server it talks to.
    void TearDown() override
    {
        sayfa.reset();
        sunucu.reset();
    }

    // The server is stopped while its database file is written and is started again afterwards, so
    // it serves the new kinds and firms.
    void kargoTurleriEkle()
    {
        sunucu->durdur();
        {
            // The scope closes the database handle before the server is restarted.
            test::SunucuVeritabani vt(sunucu->veritabani());
            for (const char *sql :
                 {"INSERT INTO kargo_turu (id, adi) VALUES (4, 'Tek Firmalı'), (5, 'Firmasız'), (6, 'Aynı Adlı')",
                  "INSERT INTO kargo_firma (sirano, turid, adi, uyari) VALUES "
                  "(10, 4, 'Yalnız Kargo', 'Yalnız hafta içi'), "
                  "(21, 6, 'İkiz Kargo', 'Birinci ikiz'), (20, 6, 'İkiz Kargo', 'İkinci ikiz')"})
                vt.calistir(QString::fromUtf8(sql));
        }
        sunucu->baslat();
    }

    // Shows the page and waits for the load and the warning.
    void yukle()
    {
        QSignalSpy bitti(&sayfa->loader(), &PageLoader::bitti);
        QSignalSpy uyari(sayfa.get(), &BasketPage::uyariYazildi);
        sayfa->shown();
        ASSERT_TRUE(bitti.wait(20000));
        ASSERT_TRUE(!uyari.isEmpty() || uyari.wait(20000));
    }

    // The basket as the server holds it now, over a connection of its own.
    std::unique_ptr<Dataset> sunucudakiSepet()
    {
        Connection b;
        b.setHostName("127.0.0.1");
        b.setPort(QString::number(sunucu->rpcPort()));
        b.ayarlar().kimlik = bagc.ayarlar().kimlik;  // in the dealer's session
        auto d = std::make_unique<Dataset>();
        // d is filled only if the call succeeds; when it fails, an empty dataset is returned.
        ArayuzCagrisi(b, [&](TServerMethods1Client &p) { d->load(p.SepetVer2(sbilgi.CARINO())); });
        return d;
    }

    // Runs `is` against the server over a separate connection in the dealer's session. A failing
    // ASSERT_TRUE here ends only this helper, and the calling test goes on.
    template <class Is>
    void sunucuda(Is &&is)
    {
        Connection b;
        b.setHostName("127.0.0.1");
        b.setPort(QString::number(sunucu->rpcPort()));
        b.ayarlar().kimlik = bagc.ayarlar().kimlik;  // in the dealer's session
        ASSERT_TRUE(ArayuzCagrisi(b, is));
    }

    static std::map<int, int> secimler(Dataset &d)
    {
        std::map<int, int> m;
        for (int r = 0; r < d.recordCount(); ++r)
            m[int(d.asInteger(r, d.fieldIndex(u"SIRANO")))] = d.isNull(r, d.fieldIndex(u"SEC"))
                                                                  ? -1
                                                                  : int(d.asInteger(r, d.fieldIndex(u"SEC")));
        return m;
    }

    // locate moves the current record, so recNo() is the matching row. The result is -1 when no
    // line has that SIRANO.
    int satir(int sirano) { return sepet.sepet.locate(u"SIRANO", sirano) ? sepet.sepet.recNo() : -1; }

    // Focuses the record first, then keeps the view's current row and moves only the column to
    // `alan`, since the line command behaves differently on SEC than on the other columns.
    void odakla(int kayit, const char *alan)
    {
        sayfa->grid()->setFocusedRecord(kayit);
        QTableView *v = sayfa->grid()->view();
        v->setCurrentIndex(v->model()->index(v->currentIndex().row(), sayfa->grid()->columnIndex(QString(alan))));
        ASSERT_EQ(sayfa->grid()->focusedRecord(), kayit);
    }

    // Formats a value the way the page's labels do: two decimals with grouping, in the basket's
    // locale, so the texts can be compared exactly.
    QString bicim(double v) const { return formatNumber(v, u"#,###,##0.00", sepet.sepet.locale()); }

    // Runs `is` on the confirmation dialog once the page has opened it modally.
    void onayda(std::function<void(OrderConfirmationDialog &)> is)
    {
        auto *zamanlayici = new QTimer(&pencere);
        zamanlayici->setInterval(20);
        QObject::connect(zamanlayici, &QTimer::timeout, zamanlayici, [zamanlayici, is] {
            if (auto *d = qobject_cast<OrderConfirmationDialog *>(QApplication::activeModalWidget())) {
                zamanlayici->stop();
                zamanlayici->deleteLater();
                is(*d);
                if (d->isVisible())
                    d->reject();
            }
        });
        zamanlayici->start();
    }

    // Clicks the button rather than setting the index, so the group reacts as it would to a user
    // choice.
    static void radyoSec(RadioGroup *g, int i) { g->findChildren<QRadioButton *>().at(i)->click(); }

    // Finds the position of the kind with `id` by stepping the group through each item and reading
    // its id. The group is left at the match, or at the last item when the result is -1.
    static int kargoTuruSirasi(OrderConfirmationDialog &d, int id)
    {
        for (int i = 0; i < d.boxkargo->Adet(); ++i) {
            d.boxkargo->setItemIndex(i);
            if (d.boxkargo->SeciliId() == id)
                return i;
        }
        return -1;
    }

    // Only requests made through the shared message dialog count; other kinds of request are
    // captured but left out here.
    std::vector<QString> metinler() const
    {
        std::vector<QString> v;
        for (const auto &m : mesajlar)
            if (m.bicim == MesajIstegi::Paylasilan)
                v.push_back(m.metin);
        return v;
    }

    std::unique_ptr<test::TestSunucu> sunucu;
    Connection bagc;
    TSonucBilgisi sbilgi;
    Basket sepet;
    // Built from sbilgi, bagc and sepet, which are declared above it and so are initialized first.
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    QWidget pencere;
    QLineEdit *araedit = nullptr;
    QWidget *gifsepet = nullptr;
    QTabWidget *sekmeler = nullptr;
    QWidget *ssepet = nullptr;
    std::unique_ptr<BasketPage> sayfa;
    std::deque<int> cevaplar;  // answers to the shared dialog's questions, then "Hayır"
    std::vector<int> duzenlenen;
    // Answers each shared-dialog question from the front of `cevaplar`, and with "Hayır" once it
    // is empty. Every other request is answered with Tamam.
    test::MesajYakalama yakalama{[this](const MesajIstegi &i) {
        if (i.bicim == MesajIstegi::Paylasilan && i.tip == Soru) {
            if (cevaplar.empty())
                return int(SonucHayir);
            const int c = cevaplar.front();
            cevaplar.pop_front();
            return c;
        }
        return int(SonucTamam);
    }};
    // The same vector that `yakalama` fills, so clearing it forgets the earlier requests.
    std::vector<MesajIstegi> &mesajlar = yakalama.istekler;
};

TEST_F(SepetSayfasiTest, GosterilinceYuklerBaslikToplamUyariVeAltToplamlar)
{
    yukle();
    ASSERT_EQ(sepet.sepet.recordCount(), 4);
    // The tab text begins with the line count.
    EXPECT_EQ(sekmeler->tabText(sekmeler->indexOf(ssepet)), "4=Sepet");
    EXPECT_TRUE(sayfa->grid()->isEnabled());
    EXPECT_TRUE(sayfa->grid()->isAttached());
    EXPECT_FALSE(gifsepet->isVisible());
    EXPECT_TRUE(sayfa->sendButton->isEnabled());

    QString uyari;
    // The page's warning is compared with the server's own answer for the dealer, not with a fixed
    // text.
    sunucuda([&](TServerMethods1Client &p) { uyari = p.CariVadeGunGecmismiBul(sbilgi.CARINO()); });
    EXPECT_EQ(sayfa->lbluyarbakiye->text(), uyari);

    // Totals of the three selected lines; the footer counts and sums all four.
    Dataset &d = sepet.sepet;
    // The footer counts and sums every line, while the labels sum only lines whose SEC is 1.
    double tutar = 0, indirim = 0, vergi = 0, miktar = 0, net = 0;
    int secili = 0;
    for (int r = 0; r < d.recordCount(); ++r) {
        miktar += d.asDouble(r, d.fieldIndex(u"MIKTAR"));
        net += d.asDouble(r, d.fieldIndex(u"NETTUTAR"));
        if (d.asInteger(r, d.fieldIndex(u"SEC")) != 1)
            continue;
        ++secili;
        tutar += d.asDouble(r, d.fieldIndex(u"TUTAR"));
        indirim += d.asDouble(r, d.fieldIndex(u"INDIRIMTUTAR"));
        vergi += d.asDouble(r, d.fieldIndex(u"VERGITUTARI"));
    }
    ASSERT_EQ(secili, 3);
    EXPECT_EQ(sayfa->aratoplaml->text(), bicim(tutar));
    EXPECT_EQ(sayfa->indiriml->text(), bicim(indirim));
    // Net is the amount minus the discount, and the grand total adds tax to net. For example,
    // amount 100, discount 10 and tax 18 give 90 and 108.
    EXPECT_EQ(sayfa->nettutarl->text(), bicim(tutar - indirim));
    EXPECT_EQ(sayfa->vergil->text(), bicim(vergi));
    EXPECT_EQ(sayfa->geneltoplaml->text(), bicim(tutar - indirim + vergi));
    EXPECT_EQ(sayfa->grid()->footerText(u"VERILISTARIHI"), "4");
    EXPECT_EQ(sayfa->grid()->footerText(u"MIKTAR"), bicim(miktar));
    EXPECT_EQ(sayfa->grid()->footerText(u"NETTUTAR"), bicim(net));
}

TEST_F(SepetSayfasiTest, SecimleriKaldirTumToplamlarSifirHepsiniSecGeriGetirir)
{
    yukle();
    const QString netToplam = sayfa->grid()->footerText(u"NETTUTAR");
    // Clearing the selection zeroes all five labels. The footer sums every line whatever its flag,
    // so it stays as it was.
    sayfa->clearSelectionButton->click();
    for (QLabel *l : {sayfa->aratoplaml, sayfa->indiriml, sayfa->nettutarl, sayfa->vergil, sayfa->geneltoplaml})
        EXPECT_EQ(l->text(), bicim(0));
    EXPECT_EQ(sayfa->grid()->footerText(u"NETTUTAR"), netToplam);
    // After the command, the search text is left selected.
    EXPECT_EQ(araedit->selectedText(), "fren");
    auto s = sunucudakiSepet();
    for (auto [no, sec] : secimler(*s))
        EXPECT_EQ(sec, 0) << no;
    for (auto [no, sec] : secimler(sepet.sepet))
        EXPECT_EQ(sec, 0) << no;

    // Select all is checked on the server copy, and the grand total must no longer be zero.
    sayfa->selectAllButton->click();
    s = sunucudakiSepet();
    for (auto [no, sec] : secimler(*s))
        EXPECT_EQ(sec, 1) << no;
    EXPECT_NE(sayfa->geneltoplaml->text(), bicim(0));
}

// One case for the line command: the column focused, SEC before and after, and whether the editor
// opens instead.
struct Degistirme {
    const char *ad;
    const char *sutun;
    QVariant once;    // SEC before (invalid: empty)
    int sonra;        // SEC after, locally and on the server
    bool duzenlenir;  // the line edit is opened instead
};

class SatirDegistirTest : public SepetSayfasiTest, public ::testing::WithParamInterface<Degistirme> {};

TEST_P(SatirDegistirTest, SecSutunuIsaretiCevirirDigerleriDuzenler)
{
    const Degistirme &c = GetParam();
    yukle();
    const int kayit = 1;
    const int sirano = int(sepet.sepet.asInteger(kayit, sepet.sepet.fieldIndex(u"SIRANO")));
    // The server holds the opposite of the expected flag, so that the call must change it.
    sunucuda([&](TServerMethods1Client &p) { p.SepetSecimGuncelle(sirano, 1 - c.sonra); });
    // The local flag is set apart from the server's, and SepetHesapla recomputes the labels from
    // that local state, giving the total to compare against.
    sepet.sepet.setValue(kayit, sepet.sepet.fieldIndex(u"SEC"), c.once);
    sayfa->SepetHesapla();
    const QString onceToplam = sayfa->geneltoplaml->text();
    odakla(kayit, c.sutun);

    // The line command on SEC toggles the flag. On any other column it calls the edit hook.
    sayfa->changeLineAction->trigger();

    if (c.duzenlenir) {
        // In the edit case, the flag stays as it was set before the command.
        EXPECT_EQ(duzenlenen, std::vector<int>{sirano});
        EXPECT_EQ(secimler(sepet.sepet)[sirano], c.once.isValid() ? c.once.toInt() : -1);
        return;
    }
    EXPECT_TRUE(duzenlenen.empty());
    EXPECT_EQ(secimler(sepet.sepet)[sirano], c.sonra);
    auto s = sunucudakiSepet();
    EXPECT_EQ(secimler(*s)[sirano], c.sonra);
    // The totals follow the new flag.
    Dataset kopya;
    // The expected total is computed on a copy made through the wire table, so the page's dataset
    // is not touched.
    kopya.load(wire::Table(sepet.sepet.table()));
    const double beklenen = SepetHesapla(kopya, ToplamTuru::Sepet).GenelToplam;
    EXPECT_EQ(sayfa->geneltoplaml->text(), bicim(beklenen));
    // ... and change exactly when the line's selection does (an empty flag is not selected).
    const bool seciliydi = c.once.isValid() && c.once.toInt() == 1;
    EXPECT_EQ(sayfa->geneltoplaml->text() != onceToplam, seciliydi != (c.sonra == 1))
        << qPrintable(onceToplam) << " -> " << qPrintable(sayfa->geneltoplaml->text());
}

// An empty flag becomes 0, not 1. A focus on BARKOD opens the editor and leaves the flag at 1.
INSTANTIATE_TEST_SUITE_P(Durumlar, SatirDegistirTest,
                         ::testing::Values(Degistirme{"SifirBirOlur", "SEC", 0, 1, false},
                                           Degistirme{"BirSifirOlur", "SEC", 1, 0, false},
                                           Degistirme{"BosSifirOlur", "SEC", QVariant(), 0, false},
                                           Degistirme{"BaskaSutunDuzenler", "BARKOD", 1, 1, true}),
                         [](const auto &info) { return std::string(info.param.ad); });

TEST_F(SepetSayfasiTest, CiftTiklamaSatirDegistirGibidir)
{
    yukle();
    odakla(2, "STOKADI");
    const int sirano = int(sepet.sepet.asInteger(2, sepet.sepet.fieldIndex(u"SIRANO")));
    // A double click on a non-SEC column must reach the edit hook just as the line command does.
    emit sayfa->grid()->recordDoubleClicked(2);
    EXPECT_EQ(duzenlenen, std::vector<int>{sirano});
}

TEST_F(SepetSayfasiTest, SatirSilSorarHayirOdakta)
{
    yukle();
    odakla(0, "BARKOD");
    const int sirano = int(sepet.sepet.asInteger(0, sepet.sepet.fieldIndex(u"SIRANO")));

    // "Hayır" first: the question is asked once with Evet/Hayır, focus on the second button, and
    // the server keeps all four lines.
    cevaplar = {SonucHayir};
    sayfa->deleteLineAction->trigger();
    ASSERT_EQ(mesajlar.size(), 1u);
    EXPECT_EQ(mesajlar[0].metin, "Satırı silmek istiyor musunuz ");
    EXPECT_EQ(mesajlar[0].tip, Soru);
    EXPECT_EQ(mesajlar[0].dugmeler, DugmeEvet | DugmeHayir);
    EXPECT_EQ(mesajlar[0].odak, 1);  // "Hayır"
    EXPECT_EQ(sunucudakiSepet()->recordCount(), 4);

    // "Evet" removes the line on the server and locally, and the tab text drops to 3.
    cevaplar = {SonucEvet};
    sayfa->deleteLineAction->trigger();
    EXPECT_EQ(metinler().back(), "Satır silindi !");
    EXPECT_EQ(mesajlar.back().tip, Bilgi);
    auto s = sunucudakiSepet();
    EXPECT_EQ(s->recordCount(), 3);
    EXPECT_FALSE(s->locate(u"SIRANO", sirano));
    EXPECT_EQ(sepet.sepet.recordCount(), 3);
    EXPECT_EQ(satir(sirano), -1);
    EXPECT_EQ(sekmeler->tabText(sekmeler->indexOf(ssepet)), "3=Sepet");
}

TEST_F(SepetSayfasiTest, HepsiniSilSorarBosSepetteHicbirSeyYapmaz)
{
    yukle();
    // Declining the question leaves all four lines on the server.
    cevaplar = {SonucHayir};
    sayfa->deleteAllAction->trigger();
    ASSERT_EQ(metinler(), std::vector<QString>{"Tüm Sepeti Silmek İstiyor musunuz "});
    EXPECT_EQ(mesajlar[0].odak, 1);
    EXPECT_EQ(sunucudakiSepet()->recordCount(), 4);

    cevaplar = {SonucEvet};
    sayfa->deleteAllAction->trigger();
    EXPECT_EQ(metinler().back(), "Sepet Silindi !");
    EXPECT_EQ(sunucudakiSepet()->recordCount(), 0);
    EXPECT_EQ(sepet.sepet.recordCount(), 0);
    EXPECT_EQ(sayfa->geneltoplaml->text(), bicim(0));

    // On an empty basket the command asks nothing. No message is added and the prepared answer is
    // not used up.
    const size_t once = mesajlar.size();
    cevaplar = {SonucEvet};
    sayfa->deleteAllAction->trigger();
    EXPECT_EQ(mesajlar.size(), once);
    EXPECT_EQ(cevaplar.size(), 1u);
}

// A case where sending has nothing to send, either because the basket was emptied or because every
// line was deselected.
struct Gonderilemez {
    const char *ad;
    bool sepetiBosalt;  // empty basket, else nothing selected
};

class GonderilemezTest : public SepetSayfasiTest, public ::testing::WithParamInterface<Gonderilemez> {};

TEST_P(GonderilemezTest, UyariVerirPencereAcmaz)
{
    yukle();
    if (GetParam().sepetiBosalt) {
        cevaplar = {SonucEvet};
        sayfa->deleteAllAction->trigger();
    } else {
        sayfa->clearSelectionButton->click();
    }
    // Earlier messages from deleting or clearing are forgotten, so only the send's warning is
    // counted.
    mesajlar.clear();
    bool acildi = false;
    onayda([&](OrderConfirmationDialog &) { acildi = true; });
    sayfa->sendButton->click();
    // Gives the polling timer several chances to find a dialog, which must not appear.
    QTest::qWait(100);
    EXPECT_FALSE(acildi);
    ASSERT_EQ(metinler(), std::vector<QString>{"Gönderilecek Parça Yok "});
    EXPECT_EQ(mesajlar[0].tip, Uyari);
    EXPECT_EQ(mesajlar[0].dugmeler, DugmeTamam);
}

INSTANTIATE_TEST_SUITE_P(Durumlar, GonderilemezTest,
                         ::testing::Values(Gonderilemez{"SeciliSatirYok", false}, Gonderilemez{"BosSepet", true}),
                         [](const auto &info) { return std::string(info.param.ad); });

TEST_F(SepetSayfasiTest, SiparisGonderilirSunucuSaklarSepetYenilenir)
{
    yukle();
    // The three lines flagged 1 are the ones expected in the stored order.
    std::set<int> seciliSatirlar;
    for (auto [no, sec] : secimler(sepet.sepet))
        if (sec == 1)
            seciliSatirlar.insert(no);
    ASSERT_EQ(seciliSatirlar.size(), 3u);

    int teslimId = 0, turId = 0, firmaNo = 0;
    QString firmaAdi;
    onayda([&](OrderConfirmationDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Sipariş Onay");
        EXPECT_EQ(d.size(), QSize(894, 526));
        EXPECT_EQ(d.summaryLabel->text(), "Kullanıcı: DEMO\r\nCari     : " + sbilgi.CariAdi()
                                              + "\r\nTutar    : " + sayfa->geneltoplaml->text());
        EXPECT_EQ(d.warningLabel->text(), sayfa->lbluyarbakiye->text());
        // Three delivery kinds are offered, the second is preselected, and no cargo kind is chosen
        // at the start.
        ASSERT_EQ(d.teslimbox->Adet(), 3);
        EXPECT_EQ(d.teslimbox->ItemIndex(), 1);
        EXPECT_EQ(d.boxkargo->ItemIndex(), -1);
        teslimId = d.teslimbox->SeciliId();
        radyoSec(d.boxkargo, 0);
        turId = d.boxkargo->SeciliId();
        // Kind 1 has two firms: the blank first, nothing chosen yet.
        ASSERT_EQ(d.kargocombo->count(), 3);
        EXPECT_EQ(d.kargocombo->itemText(0), " ");
        EXPECT_EQ(d.kargocombo->currentIndex(), 0);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
        // pick would emit it.
        d.kargocombo->setCurrentIndex(2);
        emit d.kargocombo->activated(2);
        firmaAdi = d.kargocombo->currentText();
        // The chosen firm's row is found by name, which gives the SIRANO and the warning that the
        // stored order must carry.
        d.kargo.locate(u"ADI", firmaAdi);
        firmaNo = int(d.kargo.field(u"SIRANO").asInteger());
        EXPECT_EQ(d.uyarikargo->text(), d.kargo.field(u"UYARI").asText());
        d.yesButton->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    sayfa->sendButton->click();

    ASSERT_EQ(metinler().back(), "Siparişiniz Gönderildi !");
    EXPECT_EQ(mesajlar.back().tip, Bilgi);
    // The sent lines left the basket; the unselected one stays.
    ASSERT_EQ(sepet.sepet.recordCount(), 1);
    EXPECT_EQ(secimler(sepet.sepet).begin()->second, 0);
    EXPECT_EQ(sunucudakiSepet()->recordCount(), 1);
    EXPECT_EQ(sayfa->geneltoplaml->text(), bicim(0));

    Dataset siparisler;
    sunucuda([&](TServerMethods1Client &p) { siparisler.load(p.OncekiSiparisler(sbilgi.CARINO())); });
    ASSERT_GT(siparisler.recordCount(), 0);
    const int idno = int(siparisler.asInteger(0, siparisler.fieldIndex(u"IDNO")));  // newest first
    EXPECT_EQ(siparisler.asText(0, siparisler.fieldIndex(u"KARGOADI")), firmaAdi);
    Dataset satirlar;
    // The order's detail holds exactly the three sent lines.
    sunucuda([&](TServerMethods1Client &p) { satirlar.load(p.SiparisAyrintisi2(sbilgi.CARINO(), idno)); });
    EXPECT_EQ(satirlar.recordCount(), 3);

    // A read-only SQLite connection to the server's database checks the stored row directly,
    // including columns that the RPC answers do not show.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "oku");
    db.setDatabaseName(sunucu->veritabani());
    db.setConnectOptions("QSQLITE_OPEN_READONLY");
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT teslimid, kargoturid, kargofirma, aciklama, typeof(aciklama), "
                                          "verenid, carino FROM siparis WHERE idno = %1")
                               .arg(idno)));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), teslimId);
        EXPECT_EQ(q.value(1).toInt(), turId);
        EXPECT_EQ(q.value(2).toInt(), firmaNo);
        EXPECT_EQ(q.value(3).toString(), "");
        EXPECT_EQ(q.value(4).toString(), "text");  // an empty note, not a missing one
        EXPECT_EQ(q.value(5).toInt(), sbilgi.Sirano());
        EXPECT_EQ(q.value(6).toInt(), sbilgi.CARINO());
        // The order's lines must point back at exactly the basket lines that were selected.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT sepetsirano FROM siparis_satir WHERE idno = %1").arg(idno)));
        std::set<int> gonderilen;
        while (q.next())
            gonderilen.insert(q.value(0).toInt());
        EXPECT_EQ(gonderilen, seciliSatirlar);
    }
    // Closing, dropping the last handle and only then removing the connection keeps removeDatabase
    // from finding the connection still in use.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("oku");
}

struct GonderimHatasi {
    const char *ad;
    // A sending failure, caused either by no connection or by the server answering false.
    bool baglantiYok;  // else the server finds no selected line and answers false
};

class GonderimHatasiTest : public SepetSayfasiTest, public ::testing::WithParamInterface<GonderimHatasi> {};

TEST_P(GonderimHatasiTest, HataMesajiSepetDegismez)
{
    yukle();
    if (!GetParam().baglantiYok) {
        // Selected here, deselected on the server behind the client's back.
        for (auto [no, sec] : secimler(sepet.sepet))
            sunucuda([&, no = no](TServerMethods1Client &p) { p.SepetSecimGuncelle(no, 0); });
    }
    const auto onceSecim = secimler(sepet.sepet);
    // Counts the dealer's orders on the server, to show that a failed send stores none.
    auto siparisSayisi = [&] {
        Dataset siparisler;
        sunucuda([&](TServerMethods1Client &p) { siparisler.load(p.OncekiSiparisler(sbilgi.CARINO())); });
        return siparisler.recordCount();
    };
    const int onceSiparis = siparisSayisi();
    onayda([&](OrderConfirmationDialog &d) {
        radyoSec(d.boxkargo, 1);
        d.kargocombo->setCurrentIndex(1);
        emit d.kargocombo->activated(1);
        if (GetParam().baglantiYok)
            bagc.setPort("1");  // nothing listens there
        d.yesButton->click();
    });
    sayfa->sendButton->click();

    ASSERT_EQ(metinler().back(), "Sipariş Göndermede Hata");
    EXPECT_EQ(mesajlar.back().tip, Hata);
    // A failed send leaves the local flags exactly as they were.
    EXPECT_EQ(secimler(sepet.sepet), onceSecim);
    // The port is restored before the server-side checks, since they reuse the dealer's connection
    // settings.
    bagc.setPort(QString::number(sunucu->rpcPort()));
    EXPECT_EQ(sunucudakiSepet()->recordCount(), 4);
    EXPECT_EQ(siparisSayisi(), onceSiparis);
}

INSTANTIATE_TEST_SUITE_P(Durumlar, GonderimHatasiTest,
                         ::testing::Values(GonderimHatasi{"SunucuReddeder", false},
                                           GonderimHatasi{"BaglantiYok", true}),
                         [](const auto &info) { return std::string(info.param.ad); });

// Yes checks the choices in order: delivery first, then the kind, then the firm. The first missing
// one is reported, and the dialog stays open.
TEST_F(SepetSayfasiTest, OnayEvetSeciminleriSirayaDenetler)
{
    // Without a connection the kinds stay empty: only the delivery check can answer.
    bagc.setPort("1");
    {
        // With port 1 both lookups fail and both groups stay empty, so only the delivery check can
        // fail.
        OrderConfirmationDialog d(&pencere, baglam, "", "1,00");
        EXPECT_EQ(d.teslimbox->Adet(), 0);
        EXPECT_EQ(d.boxkargo->Adet(), 0);
        mesajlar.clear();
        d.yesButton->click();
        EXPECT_EQ(metinler(), std::vector<QString>{"Lütfen Teslim Durumu Seçiniz !"});
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
    bagc.setPort(QString::number(sunucu->rpcPort()));
    // The dialog is shown so that moving the focus to the firm combo can be observed.
    OrderConfirmationDialog d(&pencere, baglam, "uyarı", "1,00");
    d.show();
    mesajlar.clear();
    d.yesButton->click();
    EXPECT_EQ(metinler(), std::vector<QString>{"Lütfen Kargo Türünü Seçiniz !"});

    // A kind without firms leaves only the blank entry.
    radyoSec(d.boxkargo, kargoTuruSirasi(d, kFirmasizTur));
    ASSERT_EQ(d.kargocombo->count(), 1);
    EXPECT_EQ(d.kargocombo->itemText(0), " ");
    mesajlar.clear();
    d.yesButton->click();
    EXPECT_EQ(metinler(), std::vector<QString>{"Lütfen Kargo  Seçiniz !"});
    EXPECT_EQ(mesajlar[0].tip, Uyari);
    EXPECT_EQ(d.focusWidget(), d.kargocombo);
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
}

TEST_F(SepetSayfasiTest, TekFirmaHemenSecilirUyarisiGorunur)
{
    OrderConfirmationDialog d(&pencere, baglam, "", "1,00");
    // Kind 0 offers two firms with no choice made, so the firm's warning stays empty.
    radyoSec(d.boxkargo, 0);  // two firms: the warning stays empty until one is chosen
    EXPECT_EQ(d.uyarikargo->text(), "");
    // A kind with a single firm selects that firm at once and shows its warning, and Yes then
    // accepts without any message.
    radyoSec(d.boxkargo, kargoTuruSirasi(d, kTekFirmaliTur));
    ASSERT_EQ(d.kargocombo->count(), 2);
    EXPECT_EQ(d.kargocombo->currentText(), "Yalnız Kargo");
    EXPECT_EQ(d.uyarikargo->text(), "Yalnız hafta içi");
    mesajlar.clear();
    d.yesButton->click();
    EXPECT_TRUE(mesajlar.empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // KN, kt and td carry the firm's SIRANO (10 from the inserted row), the kind and the delivery
    // id that the page sends.
    EXPECT_EQ(d.KN, 10);
    EXPECT_EQ(d.kt, kTekFirmaliTur);
    EXPECT_EQ(d.td, d.teslimbox->SeciliId());
}

TEST_F(SepetSayfasiTest, AyniAdliFirmalardanIlkiGonderilir)
{
    yukle();
    Dataset firmalar;
    sunucuda([&](TServerMethods1Client &p) { firmalar.load(p.KargolarVer(kAyniAdliTur)); });
    ASSERT_EQ(firmalar.recordCount(), 2);
    // `ilk` is taken from the server's answer rather than fixed, because the order of the two rows
    // (21 inserted before 20) is decided by the server.
    const int ilk = int(firmalar.asInteger(0, firmalar.fieldIndex(u"SIRANO")));

    OrderConfirmationDialog d(&pencere, baglam, "", sayfa->geneltoplaml->text());
    radyoSec(d.boxkargo, kargoTuruSirasi(d, kAyniAdliTur));
    ASSERT_EQ(d.kargocombo->count(), 3);
    // Picking the second entry with the shared name still yields the first row's warning and
    // SIRANO.
    d.kargocombo->setCurrentIndex(2);  // the second of the two names
    emit d.kargocombo->activated(2);
    EXPECT_EQ(d.uyarikargo->text(), firmalar.asText(0, firmalar.fieldIndex(u"UYARI")));
    d.aciklamagir->setPlainText("Öğleden önce lütfen");
    d.yesButton->click();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.KN, ilk);

    // Sends directly with the dialog's values instead of through the button, then checks that the
    // firm, the kind and the note were stored.
    ASSERT_TRUE(sayfa->SiparisGonder(d.KN, d.kt, d.td, d.aciklamagir->toPlainText()));
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "oku2");
    db.setDatabaseName(sunucu->veritabani());
    db.setConnectOptions("QSQLITE_OPEN_READONLY");
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT kargofirma, kargoturid, aciklama FROM siparis ORDER BY idno DESC LIMIT 1"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), ilk);
        EXPECT_EQ(q.value(1).toInt(), kAyniAdliTur);
        EXPECT_EQ(q.value(2).toString(), "Öğleden önce lütfen");
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("oku2");
}

// Switching to a kind whose firm lookup fails must clear the old kind's firm. The combo keeps at
// most the blank entry, the warning is emptied, and Yes refuses.
TEST_F(SepetSayfasiTest, KargoTuruDegisinceEskiFirmalarGider)
{
    OrderConfirmationDialog d(&pencere, baglam, "", "1,00");
    radyoSec(d.boxkargo, kargoTuruSirasi(d, kTekFirmaliTur));
    ASSERT_EQ(d.kargocombo->currentText(), "Yalnız Kargo");
    // The lookup of the next kind fails: the old kind's firm must not stay choosable.
    bagc.setPort("1");
    radyoSec(d.boxkargo, kargoTuruSirasi(d, kFirmasizTur));
    EXPECT_EQ(d.uyarikargo->text(), "");
    EXPECT_LE(d.kargocombo->count(), 1);
    mesajlar.clear();
    d.yesButton->click();
    EXPECT_EQ(metinler(), std::vector<QString>{"Lütfen Kargo  Seçiniz !"});
    EXPECT_NE(d.result(), QDialog::Accepted);
}

// Delivery and cargo kinds from a server whose columns are in another order.
struct TurCevabi {
    const char *ad;
    std::vector<wire::ColumnInfo> kolonlar;
    std::vector<std::vector<const char *>> satirlar;  // one text per column
    QStringList okunan;                               // "name=id" of both groups
    QString hata;                                     // shown by the general error display
};

// Needs no real server and no basket page, only the dialog and a scripted server.
class OnayTurleriTest : public ::testing::TestWithParam<TurCevabi> {};

TEST_P(OnayTurleriTest, KolonlarAdlaOkunurOkunamayanIdHataGosterir)
{
    uygulama();
    BaglantiAcBeklemesiAyarla(1ms);
    const TurCevabi &c = GetParam();
    wire::Table tablo;
    for (const wire::ColumnInfo &k : c.kolonlar)
        tablo.addColumn(k);
    // Each cell is written by its column's storage: integer columns parse the text with std::stoi,
    // and all others keep the text.
    for (const auto &satir : c.satirlar)
        for (size_t i = 0; i < satir.size(); ++i) {
            if (wire::storageOf(c.kolonlar[i].type) == wire::Storage::Integer)
                tablo.columns[i].appendInt(std::stoi(satir[i]));
            else
                tablo.columns[i].appendText(satir[i]);
        }
    // The table goes into a "result" array, which is the shape the client reads from the server.
    const std::string cevap = R"({"result":[)" + wire::tableToJson(tablo) + "]}";
    // Both lookups get the same table, so a readable answer appears once for each group. Any other
    // method gets a 404.
    DenemeSunucusu deneme([&](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        if (i.metod == "TeslimVer" || i.metod == "KargoVer")
            return {200, cevap};
        return {404, R"({"error":"unknown"})"};
    });
    test::MesajYakalama yakalama;
    Connection bagc;
    bagc.setHostName("127.0.0.1");
    bagc.setPort(QString::number(deneme.port()));
    TSonucBilgisi sbilgi;
    Basket sepet;
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    QWidget pencere;

    // Opened from an event, as the page's button does, so that an error reaches the general display.
    QStringList okunan;
    QObject alici;
    QMetaObject::invokeMethod(
        &alici,
        [&] {
            OrderConfirmationDialog d(&pencere, baglam, "", "1,00");
            // Each item is read by stepping the group to it, recording its caption and id as
            // "name=id".
            for (RadioGroup *g : {d.teslimbox, d.boxkargo})
                for (int i = 0; i < g->Adet(); ++i) {
                    g->setItemIndex(i);
                    okunan << g->Baslik(i) + "=" + QString::number(g->SeciliId());
                }
        },
        Qt::QueuedConnection);
    QCoreApplication::processEvents();

    EXPECT_EQ(okunan, c.okunan);
    QStringList hatalar;
    for (const MesajIstegi &m : yakalama.istekler)
        hatalar << m.metin;
    EXPECT_EQ(hatalar, c.hata.isEmpty() ? QStringList() : QStringList{c.hata});
}

using FT = wire::FieldType;
INSTANTIATE_TEST_SUITE_P(Durumlar, OnayTurleriTest,
                         ::testing::Values(TurCevabi{"AdiOnde",
                                                     {{"ADI", FT::WideString, 50}, {"ID", FT::Int32}},
                                                     {{"Kapıda", "3"}, {"Adrese", "7"}},
                                                     {"Kapıda=3", "Adrese=7", "Kapıda=3", "Adrese=7"},
                                                     {}},
                                           TurCevabi{
                                               "IdSayiDegil",
                                               {{"ADI", FT::WideString, 50}, {"ID", FT::WideString, 10}},
                                               {{"Kapıda", "K1"}},
                                               {},
                                               "Teslim ve kargo türleri okunamadı: ID kolonunda geçersiz değer \"K1\""},
                                           TurCevabi{"IdKolonuYok",
                                                     {{"KOD", FT::Int32}, {"ADI", FT::WideString, 50}},
                                                     {{"3", "Kapıda"}},
                                                     {},
                                                     "Teslim ve kargo türleri okunamadı: ID kolonu yok"}),
                         [](const auto &info) { return std::string(info.param.ad); });

// For a user kind, whether the KALAN and DURUM columns are shown and offered in the column
// chooser.
struct Rol {
    int tip;
    bool kalan, durum;
};

class RolTest : public ::testing::TestWithParam<Rol> {};

TEST_P(RolTest, KolonlarKullaniciTuruneGore)
{
    uygulama();
    Connection bagc;
    TSonucBilgisi sbilgi;
    Basket sepet;
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    // Built without a server or a search edit; only the column setup depends on the user kind.
    BasketPage sayfa(baglam);
    sayfa.setUserKind(GetParam().tip);
    const QStringList secici = sayfa.grid()->chooserFields();
    EXPECT_EQ(sayfa.grid()->isColumnShown(u"KALAN"), GetParam().kalan);
    EXPECT_EQ(secici.contains("KALAN"), GetParam().kalan);
    EXPECT_EQ(sayfa.grid()->isColumnShown(u"DURUM"), GetParam().durum);
    EXPECT_EQ(secici.contains("DURUM"), GetParam().durum);
    // SEC is always shown but cannot be chosen away, SIRANO is never offered, and SIPARISNO always
    // is.
    EXPECT_FALSE(secici.contains("SEC"));
    EXPECT_TRUE(sayfa.grid()->isColumnShown(u"SEC"));
    EXPECT_FALSE(secici.contains("SIRANO"));
    EXPECT_TRUE(secici.contains("SIPARISNO"));
}

// Kinds 1 and 2 see both columns, kind 3 sees neither, and kinds 4 and 5 see only DURUM.
INSTANTIATE_TEST_SUITE_P(Turler, RolTest,
                         ::testing::Values(Rol{1, true, true}, Rol{2, true, true}, Rol{3, false, false},
                                           Rol{4, false, true}, Rol{5, false, true}));

// At 1153 the widths follow the column weights, and at 1152 every shown column gets its content's
// width, so the switch lies between these two values.
TEST_F(SepetSayfasiTest, KolonGenisligiEkranaGore)
{
    yukle();
    Grid &g = *sayfa->grid();
    g.setColumnShown(u"SIPARISNO", true);  // weight 0
    sayfa->KolonGenislikAyarla(1153);
    int toplamAgirlik = 0;
    for (const GridColumn &c : g.columns())
        if (g.isColumnShown(c.field))
            toplamAgirlik += c.weight;
    // One unit is the grid width less 30, divided by the total weight of the shown columns. For
    // example, a width of 1270 and a total weight of 20 give 1240 / 20 = 62.
    const int birim = (g.width() - 30) / toplamAgirlik;
    ASSERT_GT(birim, 0);
    EXPECT_EQ(g.columnWidth(u"SEC"), birim);
    // Amounts that do not fit their weight take room from the text columns.
    EXPECT_LE(g.columnWidth(u"STOKADI"), 3 * birim);
    EXPECT_LE(g.columnWidth(u"BARKOD"), 2 * birim);
    EXPECT_EQ(g.columnWidth(u"SIPARISNO"), 0);
    const int tutar = g.columnIndex(u"TUTAR");
    // Every amount in TUTAR must fit the column's width as measured with the view's font.
    for (int r = 0; r < g.view()->model()->rowCount(); ++r) {
        const QString metin = g.view()->model()->index(r, tutar).data().toString();
        EXPECT_LE(g.view()->fontMetrics().horizontalAdvance(metin), g.columnWidth(u"TUTAR")) << metin.toStdString();
    }

    sayfa->KolonGenislikAyarla(1152);  // best fit: every shown column gets its content's width
    EXPECT_GT(g.columnWidth(u"SIPARISNO"), 0);
}

TEST_F(SepetSayfasiTest, ExcelKaydetSepetGridiniYazar)
{
    yukle();
    QTemporaryDir dizin;
    const QString yol = dizin.filePath("sepet.xlsx");
    // The file question is answered with a path in a temporary directory and the filter is
    // checked. The earlier asker is put back afterwards.
    auto onceki = KayitDosyasiSorucuAyarla([&](QWidget *, const QString &filtre) {
        EXPECT_EQ(filtre, "Excel (*.xlsx)");
        return yol;
    });
    sayfa->exportButton->click();
    KayitDosyasiSorucuAyarla(onceki);
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An .xlsx file is a ZIP archive, and ZIP data starts with "PK".
    EXPECT_TRUE(f.read(2) == "PK");
}

}  // namespace
