// The statement page against a real orvel-server: the running balance, the
// columns and footers, failures, and the documents that movements open.
#include "account_fixture.h"
#include "client/account/collection_dialog.h"
#include "client/account/invoice_dialog.h"
#include "client/account/statement_page.h"
#include "support/modal_wait.h"
#include "support/scripted_server.h"
#include "wire/table_form.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace orvel;
using namespace orvel::test;

namespace {

// ---- the running balance ----

struct Hareket {
    // One movement's debit and credit, the only inputs of the balance.
    double borc, alacak;
};
// The BAKIYE value and D text expected for one row.
struct Bakiye {
    double bakiye;
    const char *d;
};
struct BakiyeDurumu {
    const char *ad;
    std::vector<Hareket> hareketler;
    std::vector<Bakiye> beklenen;
};

class BakiyeHesaplaTest : public ::testing::TestWithParam<BakiyeDurumu> {};

// The table is built in the column order BORC, ALACAK, BAKIYE, D. BakiyeHesapla must overwrite
// BAKIYE with the running sum of BORC minus ALACAK and set D to "B" above zero, "A" below and " "
// at zero. DebitThenCredit: 100 gives 100 "B", then 100−150 gives −50 "A".
TEST_P(BakiyeHesaplaTest, RunningBalanceAndSide)
{
    using FT = wire::FieldType;
    wire::Table t;
    t.addColumn({"BORC", FT::Double});
    t.addColumn({"ALACAK", FT::Double});
    t.addColumn({"BAKIYE", FT::Double});
    t.addColumn({"D", FT::WideString, 1});
    for (const Hareket &h : GetParam().hareketler) {
        t.columns[0].appendReal(h.borc);
        t.columns[1].appendReal(h.alacak);
        t.columns[2].appendReal(999);  // whatever the server sent is replaced
        t.columns[3].appendText("X");
    }
    Dataset d;
    d.load(std::move(t));
    BakiyeHesapla(d);
    ASSERT_EQ(d.recordCount(), int(GetParam().beklenen.size()));
    for (int r = 0; r < d.recordCount(); ++r) {
        EXPECT_DOUBLE_EQ(d.asDouble(r, 2), GetParam().beklenen[r].bakiye) << "row " << r;
        EXPECT_EQ(d.asText(r, 3), QString::fromLatin1(GetParam().beklenen[r].d)) << "row " << r;
    }
}

// In BackToZero, 100.10 + 200.20 − 300.30 is expected as 0 with " ", and one more cent of credit
// gives −0.01 "A". EmptyAnswer checks that no rows cause no error.
INSTANTIATE_TEST_SUITE_P(
    Durumlar, BakiyeHesaplaTest,
    ::testing::Values(BakiyeDurumu{"DebitThenCredit", {{100, 0}, {0, 150}}, {{100, "B"}, {-50, "A"}}},
                      // Cents that do not add up exactly as doubles still return to exactly 0.
                      BakiyeDurumu{"BackToZero",
                                   {{100.10, 0}, {200.20, 0}, {0, 300.30}, {0, 0.01}},
                                   {{100.10, "B"}, {300.30, "B"}, {0, " "}, {-0.01, "A"}}},
                      BakiyeDurumu{"EmptyAnswer", {}, {}}),
    [](const auto &i) { return std::string(i.param.ad); });

// An answer of another server whose side column is a number is shown as it came.
TEST(BakiyeHesaplaBozukCevap, ASideThatIsNoTextIsLeftAlone)
{
    using FT = wire::FieldType;
    // D arrives as an Int32. Row 0 has BORC 100, ALACAK 7 and BAKIYE 7. The computed 93 never
    // replaces the 7, so neither the balance nor D is touched.
    wire::Table t;
    for (const char *a : {"BORC", "ALACAK", "BAKIYE"})
        t.addColumn({a, FT::Double});
    t.addColumn({"D", FT::Int32});
    for (int i = 0; i < 3; ++i)
        t.columns[i].appendReal(i == 0 ? 100 : 7);
    t.columns[3].appendInt(5);
    Dataset d;
    d.load(std::move(t));
    EXPECT_NO_THROW(BakiyeHesapla(d));
    EXPECT_DOUBLE_EQ(d.asDouble(0, 2), 7);
    EXPECT_EQ(d.asInteger(0, 3), 5);
}

// ---- the page ----

class EkstreSayfasiTest : public HesapTesti {
protected:
    // The busy indicator sits above the tabs. A placeholder tab comes first, then the page is
    // added through SayfaEkle and made current.
    void SetUp() override
    {
        HesapTesti::SetUp();
        auto *duzen = new QVBoxLayout(&pencere);
        sekmeler = new QTabWidget(&pencere);
        sayfa = std::make_unique<StatementPage>(baglam);
        sekmeler->addTab(new QWidget, QStringLiteral("Stok Listesi"));
        SayfaEkle(*sekmeler, *sayfa);
        duzen->addWidget(sayfa->busyIndicator());
        duzen->addWidget(sekmeler, 1);
        sekmeler->setCurrentWidget(sayfa.get());
    }

    void TearDown() override
    {
        // Pending pool work gets up to 20 s to end before the page is destroyed.
        GorevHavuzu().waitForDone(20000);
        sayfa.reset();
        HesapTesti::TearDown();
    }

    // Shows the page again and waits until its load has ended.
    void yukle(int kez = 1)
    {
        // The spy exists before the first reload, so a fast finish is still counted. Each wait
        // allows 20 s, and a timeout fails the test.
        QSignalSpy bitti(&sayfa->loader(), &PageLoader::bitti);
        for (int i = 0; i < kez; ++i)
            sayfa->reload();
        while (bitti.count() < kez)
            ASSERT_TRUE(bitti.wait(20000));
    }

    // Focuses the first movement of a kind.
    int odakla(const QString &turAdi)
    {
        Dataset &d = sayfa->dataset();
        // locate makes the first matching row current. Returns -1 if no movement of that kind
        // exists, otherwise the focused row's IDNO.
        if (!d.locate(u"TURADI", turAdi))
            return -1;
        sayfa->grid()->setFocusedRecord(d.recNo());
        return int(d.field(u"IDNO").asInteger());
    }

    // Uses the dataset's own locale, so the expected footer text is built the way the grid builds
    // it.
    QString bicim(double v) const { return formatNumber(v, u"#,###,##0.00", sayfa->dataset().locale()); }

    QTabWidget *sekmeler = nullptr;
    std::unique_ptr<StatementPage> sayfa;
};

TEST_F(EkstreSayfasiTest, LoadsTheAccountWithItsRunningBalance)
{
    yukle();
    const auto toplam = vt->satir("SELECT COUNT(*), SUM(borc), SUM(alacak) FROM cari_hareket WHERE carino = ?",
                                  {sbilgi.CARINO()});
    Dataset &d = sayfa->dataset();
    ASSERT_GT(toplam[0].toInt(), 5);
    // Every movement of the account is loaded, and the BORC and ALACAK footers show the database
    // sums.
    ASSERT_EQ(d.recordCount(), toplam[0].toInt());
    EXPECT_EQ(sekmeler->tabText(sekmeler->indexOf(sayfa.get())), QStringLiteral("Cari Ekstre"));
    EXPECT_TRUE(sayfa->grid()->isEnabled());
    EXPECT_TRUE(sayfa->busyIndicator()->isHidden());
    EXPECT_EQ(sayfa->grid()->footerText(u"BORC"), bicim(toplam[1].toDouble()));
    EXPECT_EQ(sayfa->grid()->footerText(u"ALACAK"), bicim(toplam[2].toDouble()));

    // Every row carries the balance up to it and its side; the last one the account's.
    double bakiye = 0;
    // The test recomputes the running sum in row order. A row must match it within 0.005, and D
    // switches to "B" or "A" only beyond ±0.005.
    const int b = d.fieldIndex(u"BORC"), a = d.fieldIndex(u"ALACAK"), k = d.fieldIndex(u"BAKIYE"),
              y = d.fieldIndex(u"D");
    bool artiVar = false, eksiVar = false;
    for (int r = 0; r < d.recordCount(); ++r) {
        bakiye += d.asDouble(r, b) - d.asDouble(r, a);
        EXPECT_NEAR(d.asDouble(r, k), bakiye, 0.005) << r;
        EXPECT_EQ(d.asText(r, y), bakiye > 0.005 ? "B" : bakiye < -0.005 ? "A" : " ") << r;
        artiVar |= bakiye > 0;
        eksiVar |= bakiye < 0;
    }
    EXPECT_TRUE(artiVar);
    EXPECT_TRUE(eksiVar);  // the demo account pays in advance once
    // The last balance equals the total debit minus the total credit.
    EXPECT_NEAR(bakiye, toplam[1].toDouble() - toplam[2].toDouble(), 0.005);
    EXPECT_EQ(sayfa->grid()->cellText(0, u"BAKIYE"), bicim(d.asDouble(0, k)));
}

TEST_F(EkstreSayfasiTest, ColumnsAndGridSettings)
{
    yukle();
    Grid &g = *sayfa->grid();
    const struct {
        const char16_t *alan;
        const char *baslik;
        int genislik;
        Qt::Alignment hiza;
    } kolonlar[] = {
        {u"TARIH", "Tarih", 84, Qt::AlignLeft},        {u"TURADI", "Tür Adı", 244, Qt::AlignLeft},
        {u"EVRAK", "Evrak No", 180, Qt::AlignLeft},    {u"BORC", "Borç", 130, Qt::AlignRight},
        {u"ALACAK", "Alacak", 130, Qt::AlignRight},    {u"KUR", "Kur", 57, Qt::AlignLeft},
        {u"BAKIYE", "Bakiye", 130, Qt::AlignRight},    {u"D", "D", 51, Qt::AlignHCenter},
        {u"ACIKLAMA", "Açıklama", 404, Qt::AlignLeft},
    };
    for (const auto &k : kolonlar) {
        const int i = g.columnIndex(k.alan);
        ASSERT_GE(i, 0);
        EXPECT_EQ(g.columns()[i].title(), QString::fromUtf8(k.baslik));
        // TARIH alone is checked as a minimum. Every other column must have exactly its width.
        if (QStringView(k.alan) == u"TARIH")  // at least its design width, and wide enough for a date
            EXPECT_GE(g.columnWidth(k.alan), k.genislik);
        else
            EXPECT_EQ(g.columnWidth(k.alan), k.genislik) << k.baslik;
        EXPECT_EQ(g.columns()[i].alignment, k.hiza) << k.baslik;
        EXPECT_TRUE(g.isColumnShown(k.alan));
    }
    for (const char16_t *gizli : {u"CARINO", u"IDNO"}) {
        EXPECT_FALSE(g.isColumnShown(gizli));
        EXPECT_FALSE(g.chooserFields().contains(QString::fromUtf16(gizli)));
    }
    const QString tarih = g.cellText(0, u"TARIH");
    ASSERT_EQ(tarih.size(), 10);
    // The 10-character date must fit in the grid font with 8 pixels to spare.
    EXPECT_LE(QFontMetrics(g.look().font).horizontalAdvance(tarih) + 8, g.columnWidth(u"TARIH"));
    EXPECT_EQ(g.look().rowHeight, 40);
    EXPECT_EQ(g.look().headerHeight, 40);

    // A click on a header leaves the server's order.
    const QString ilk = g.cellText(0, u"TARIH") + g.cellText(0, u"EVRAK");
    QHeaderView *baslik = g.view()->horizontalHeader();
    const int x = baslik->sectionViewportPosition(g.columnIndex(u"BORC")) + 20;
    QTest::mouseClick(baslik->viewport(), Qt::LeftButton, {}, QPoint(x, baslik->height() / 2));
    EXPECT_EQ(g.cellText(0, u"TARIH") + g.cellText(0, u"EVRAK"), ilk);
    EXPECT_EQ(g.recordAt(0), 0);
}

TEST_F(EkstreSayfasiTest, ConnectionFailureKeepsTheLoadedStatement)
{
    yukle();
    const int satirlar = sayfa->dataset().recordCount();
    // The second load goes to a closed port. The earlier rows stay, no plain message appears, and
    // one shared error comes with only an OK button. The grid is enabled again and the busy
    // indicator hidden.
    bagc.setPort(QString::number(KapaliPort()));
    yukle();
    EXPECT_EQ(sayfa->dataset().recordCount(), satirlar);
    EXPECT_EQ(mesajSayisi(MesajIstegi::Duz), 0);  // the retries are quiet
    ASSERT_EQ(mesajSayisi(MesajIstegi::Paylasilan), 1);
    EXPECT_EQ(yakalama.istekler.back().metin, kKurulamiyor);
    EXPECT_EQ(yakalama.istekler.back().tip, Hata);
    EXPECT_EQ(yakalama.istekler.back().dugmeler, DugmeTamam);
    EXPECT_TRUE(sayfa->grid()->isEnabled());
    EXPECT_TRUE(sayfa->busyIndicator()->isHidden());
}

// A server that answers the n-th statement call with n rows, or with an error.
TEST_F(EkstreSayfasiTest, EachShowFetchesAgainAndAServerErrorIsAFailedLoad)
{
    // Atomics, since both the answer handler and the test body read and write these values.
    std::atomic<int> cagri = 0;
    std::atomic<bool> hata = false;
    DenemeSunucusu deneme([&](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        if (i.metod != "CariEkstreVer")
            return {404, R"({"error":"unknown"})"};
        if (hata)
            return {500, R"({"error":"veritabanı kilitli"})"};
        using FT = wire::FieldType;
        wire::Table t;
        for (const char *a : {"BORC", "ALACAK", "BAKIYE"})
            t.addColumn({a, FT::Double});
        t.addColumn({"D", FT::WideString, 1});
        t.addColumn({"TURADI", FT::WideString, 50});
        // The n-th call returns n rows with BORC 10 each. After recomputation, row 1 of the second
        // answer has BAKIYE 10 + 10 = 20.
        const int n = ++cagri;
        for (int r = 0; r < n; ++r) {
            t.columns[0].appendReal(10);
            t.columns[1].appendReal(0);
            t.columns[2].appendReal(0);
            t.columns[3].appendText(" ");
            t.columns[4].appendText("Satış Faturası");
        }
        return {200, R"({"result":[)" + wire::tableToJson(t) + "]}"};
    });
    bagc.setPort(QString::number(deneme.port()));

    // A second show while the first load runs waits for it, then replaces its rows.
    yukle(2);
    EXPECT_EQ(cagri, 2);
    EXPECT_EQ(sayfa->dataset().recordCount(), 2);
    EXPECT_DOUBLE_EQ(sayfa->dataset().asDouble(1, 2), 20);

    // The 500 becomes the only captured message, a shared one with kKurulamiyor, and the two rows
    // loaded before stay.
    hata = true;
    yukle();
    EXPECT_EQ(sayfa->dataset().recordCount(), 2);
    ASSERT_EQ(yakalama.istekler.size(), 1u);
    EXPECT_EQ(yakalama.istekler[0].bicim, MesajIstegi::Paylasilan);
    EXPECT_EQ(yakalama.istekler[0].metin, kKurulamiyor);
}

TEST_F(EkstreSayfasiTest, MovementsOpenTheirDocuments)
{
    // Before a load no row is focused: nothing opens.
    ASSERT_LT(sayfa->grid()->focusedRecord(), 0);
    {
        ModalBekleyici<QDialog> hic([](QDialog &) {});
        sayfa->inspectAction->trigger();
        QTest::qWait(60);
        EXPECT_FALSE(hic.calisti());
    }
    yukle();

    const int fatura = odakla(QStringLiteral("Satış Faturası"));
    ASSERT_GT(fatura, 0);
    int faturaSatirlari = -1;
    // A Satış Faturası row opens InvoiceDialog with as many lines as fatura_satir holds for that
    // IDNO.
    ModalBekleyici<InvoiceDialog> faturaBekle([&](InvoiceDialog &p) { faturaSatirlari = p.dataset.recordCount(); });
    sayfa->inspectAction->trigger();
    ASSERT_TRUE(faturaBekle.calisti());
    EXPECT_EQ(faturaSatirlari, vt->deger("SELECT COUNT(*) FROM fatura_satir WHERE idno = ?", {fatura}).toInt());

    // Double click does what the menu item does.
    const int tahsilat = odakla(QStringLiteral("Tahsilat"));
    ASSERT_GT(tahsilat, 0);
    QString tahsilatTuru;
    ModalBekleyici<CollectionDialog> tahsilatBekle(
        [&](CollectionDialog &p) { tahsilatTuru = p.dataset.asText(0, p.dataset.fieldIndex(u"Türü")); });
    // Emitting recordDoubleClicked with the focused record must open the same CollectionDialog
    // that the action opens.
    emit sayfa->grid()->recordDoubleClicked(sayfa->grid()->focusedRecord());
    ASSERT_TRUE(tahsilatBekle.calisti());
    EXPECT_EQ(tahsilatTuru, QStringLiteral("Tahsilat"));

    // A Tediye movement also opens a CollectionDialog.
    ASSERT_GT(odakla(QStringLiteral("Tediye")), 0);
    ModalBekleyici<CollectionDialog> tediyeBekle([](CollectionDialog &) {});
    sayfa->inspectAction->trigger();
    EXPECT_TRUE(tediyeBekle.calisti());

    // Devir and Virman movements open no dialog at all.
    for (const char *tur : {"Devir", "Virman"}) {
        ASSERT_GT(odakla(QString::fromUtf8(tur)), 0) << tur;
        ModalBekleyici<QDialog> hic([](QDialog &) {});
        sayfa->inspectAction->trigger();
        QTest::qWait(60);
        EXPECT_FALSE(hic.calisti()) << tur;
    }
    // None of these documents produced a message.
    EXPECT_TRUE(yakalama.istekler.empty());
}

}  // namespace
