// The invoice window against a real orvel-server: header labels and totals of a
// known invoice, the start state of its columns, its size, and failures.
#include "account_fixture.h"
#include "client/account/invoice_dialog.h"
#include "support/modal_wait.h"
#include "support/recording_relay.h"
#include "support/scripted_server.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace orvel;
using namespace orvel::test;

namespace {

// fatura holds idno, evrak, borc, the salesperson's adi, tarih and vade, in that order. The tests
// read indexes 1, 2, 3 and 5. The date label is compared with the dataset's own text instead of
// index 4.
class FaturaTest : public HesapTesti {
protected:
    // The first sales invoice of the account: its IDNO, number, debit and salesperson.
    void SetUp() override
    {
        HesapTesti::SetUp();
        fatura = vt->satir("SELECT h.idno, h.evrak, h.borc, s.adi, h.tarih, h.vade FROM cari_hareket h "
                           "JOIN satici s ON s.saticino = h.saticino "
                           "WHERE h.carino = ? AND h.turadi = 'Satış Faturası' ORDER BY h.tarih LIMIT 1",
                           {sbilgi.CARINO()});
        ASSERT_EQ(fatura.size(), 6u);
    }

    int idno() const { return fatura[0].toInt(); }
    // The pattern groups thousands and keeps two decimals in the default locale that the suite
    // set, so the expected text matches the labels character for character.
    static QString bicim(double v) { return formatNumber(v, u"#,###,##0.00", QLocale()); }

    std::vector<QVariant> fatura;
};

// Adds up one field over every row of the dataset. An empty dataset gives 0.
double toplam(Dataset &d, QStringView alan)
{
    double t = 0;
    for (int r = 0; r < d.recordCount(); ++r)
        t += d.asDouble(r, d.fieldIndex(alan));
    return t;
}

TEST_F(FaturaTest, HeaderAndTotalsOfAKnownInvoice)
{
    bool calisti = false;
    ModalBekleyici<InvoiceDialog> bekle([&](InvoiceDialog &p) {
        calisti = true;
        EXPECT_EQ(p.windowTitle(), QStringLiteral("Evrak Ayrıntısı"));
        EXPECT_EQ(p.evrakNol->text(), fatura[1].toString());
        EXPECT_EQ(p.evrakCinsil->text(), QStringLiteral("Satış Faturası"));
        EXPECT_EQ(p.temsilcil->text(), fatura[3].toString());
        EXPECT_EQ(p.vadel->text(), fatura[5].toString());
        // The date label is compared with the first line's display text, so the test follows the
        // dataset's date format rather than the database text.
        EXPECT_EQ(p.tarihl->text(), p.dataset.displayText(0, p.dataset.fieldIndex(u"STOKHAR_HAREKETTARIHI")));
        EXPECT_FALSE(p.tarihl->text().isEmpty());

        // The grand total is the statement's debit; the others add up the lines.
        EXPECT_EQ(p.genelToplaml->text(), bicim(fatura[2].toDouble()));
        EXPECT_EQ(p.toplaml->text(), bicim(toplam(p.dataset, u"STOKHAR_TLTUTAR")));
        EXPECT_EQ(p.indirimToplaml->text(), bicim(toplam(p.dataset, u"STOKHAR_TOPLAMINDIRIM")));
        EXPECT_EQ(p.vergil->text(), bicim(toplam(p.dataset, u"STOKHAR_TLVERGI")));
        EXPECT_EQ(p.araToplaml->text(), bicim(toplam(p.dataset, u"STOKHAR_NETTLTUTAR")));
        // Turkish separators: "1.234,50".
        EXPECT_TRUE(p.genelToplaml->text().contains(QLatin1Char(','))) << p.genelToplaml->text().toStdString();
        for (QLabel *l : {p.toplaml, p.indirimToplaml, p.araToplaml, p.vergil, p.genelToplaml})
            EXPECT_TRUE(l->alignment() & Qt::AlignRight);

        // The OEMNO footer shows the number of lines. The quantity footer shows their sum,
        // formatted like the totals.
        EXPECT_EQ(p.grid->footerText(u"OEMNO"), QString::number(p.dataset.recordCount()));
        EXPECT_EQ(p.grid->footerText(u"STOKHAR_MIKTAR"), bicim(toplam(p.dataset, u"STOKHAR_MIKTAR")));
        const QSize ekran = p.screen()->size();
        // The window sits at (40, 50) and is 80 narrower and 150 shorter than the screen. On a
        // 1920×1080 screen that is 1840×930.
        EXPECT_EQ(p.geometry(), QRect(40, 50, ekran.width() - 80, ekran.height() - 150));
        EXPECT_NE(p.exportButton, nullptr);
        p.closeButton->click();
    });
    FaturaAyrintiGoster(&pencere, baglam, idno());
    EXPECT_TRUE(calisti);
    EXPECT_FALSE(bagc.Connected());
    EXPECT_TRUE(yakalama.istekler.empty());
}

TEST_F(FaturaTest, ColumnsStartShownOfferedOrHidden)
{
    // Built directly rather than through FaturaAyrintiGoster, so only the start state of the
    // columns is checked.
    InvoiceDialog p(&pencere);
    // Each entry gives a field, its exact title, whether it starts shown and whether the chooser
    // offers it. "%İnd1 " keeps its trailing space, and two fields share the title "Açıklama", so
    // lookups go by field.
    const struct {
        const char16_t *alan;
        const char *baslik;
        bool gorunur, secicide;
    } kolonlar[] = {
        {u"OEMNO", "Oem No", true, true},
        {u"STOKADI", "Açıklama", true, true},
        {u"OZELKOD", "Özel Kod", false, true},
        {u"STOKHAR_MIKTAR", "Miktar", true, true},
        {u"STOKHAR_INDIRIM1", "%İnd1 ", true, true},
        {u"STOKHAR_INDIRIM3", "%İnd3", false, false},
        {u"STOKHAR_DOVIZTUTAR", "Döviz Tutar", false, false},
        {u"KDV", "Kdv", true, true},
        {u"SATIRACIKLMASI", "Açıklama", false, true},
        {u"STOKHAR_VADE", "Vade(Gün)", false, true},
        {u"SATICIADI", "Satıcısı", false, false},
        {u"SIPARISTIPI", "SIPARISTIPI", false, false},
        {u"IDNO", "IDNO", false, false},
    };
    const QStringList secici = p.grid->chooserFields();
    for (const auto &k : kolonlar) {
        const int i = p.grid->columnIndex(k.alan);
        ASSERT_GE(i, 0) << k.baslik;
        EXPECT_EQ(p.grid->columns()[i].title(), QString::fromUtf8(k.baslik));
        EXPECT_EQ(p.grid->isColumnShown(k.alan), k.gorunur) << k.baslik;
        EXPECT_EQ(secici.contains(QString::fromUtf16(k.alan)), k.secicide) << k.baslik;
    }
}

TEST_F(FaturaTest, ConnectionFailureOpensNoWindow)
{
    // With nothing listening, no window opens. The test expects 11 plain messages and one shared
    // message, and the shared one comes last with kKurulamiyor.
    bagc.setPort(QString::number(KapaliPort()));
    ModalBekleyici<InvoiceDialog> yok([](InvoiceDialog &) {});
    FaturaAyrintiGoster(&pencere, baglam, idno());
    // The short wait gives a queued window the chance to appear before the test checks that none
    // did.
    QTest::qWait(60);
    EXPECT_FALSE(yok.calisti());
    EXPECT_EQ(mesajSayisi(MesajIstegi::Duz), 11);
    ASSERT_EQ(mesajSayisi(MesajIstegi::Paylasilan), 1);
    EXPECT_EQ(yakalama.istekler.back().metin, kKurulamiyor);
}

// The columns take the grid's width exactly, also where their contents are
// wider: no sideways scrolling to reach "Net Birim Fiyat" and "Net Tutar".
TEST_F(FaturaTest, ColumnsFillTheGridWidth)
{
    bool calisti = false;
    ModalBekleyici<InvoiceDialog> bekle([&](InvoiceDialog &p) {
        calisti = true;
        // At each width the layout is given time to settle. The shown columns' widths must then
        // add up to the viewport width, leaving no horizontal scroll range, and both net columns
        // keep a width above 0.
        for (int genislik : {1000, 1366, 1900}) {
            SCOPED_TRACE(genislik);
            p.resize(genislik, 700);
            QTest::qWait(50);
            int toplam = 0;
            for (const GridColumn &c : p.grid->columns())
                if (p.grid->isColumnShown(c.field))
                    toplam += p.grid->columnWidth(c.field);
            EXPECT_EQ(toplam, p.grid->view()->viewport()->width());
            EXPECT_EQ(p.grid->view()->horizontalScrollBar()->maximum(), 0);
            for (const char16_t *alan : {u"STOKHAR_NETTLBIRIMFIYATI", u"STOKHAR_NETTLTUTAR"})
                EXPECT_GT(p.grid->columnWidth(alan), 0);
        }
        p.closeButton->click();
    });
    FaturaAyrintiGoster(&pencere, baglam, idno());
    EXPECT_TRUE(calisti);
}

// The lines came, but the totals' connection fails after its own retries: the
// window opens with the lines and empty totals.
TEST_F(FaturaTest, TotalsThatCannotConnectStillOpenTheLines)
{
    RecordingRelay araci(sunucu->rpcPort(), [&](const AlinanIstek &i, DenemeSunucusu::Cevap &) {
        if (i.metod == "FaturaGetir")  // the caller waits for this answer: the next open finds no server
            bagc.setPort(QString::number(KapaliPort()));
    });
    // The first connection goes through the relay to the real server, so the lines load before the
    // relay moves bagc to a closed port.
    bagc.setPort(QString::number(araci.port()));
    bool calisti = false;
    ModalBekleyici<InvoiceDialog> bekle([&](InvoiceDialog &p) {
        calisti = true;
        EXPECT_GT(p.dataset.recordCount(), 0);
        EXPECT_EQ(p.evrakNol->text(), fatura[1].toString());
        // An empty grand total shows that the totals call failed while the lines were loaded.
        EXPECT_TRUE(p.genelToplaml->text().isEmpty());
        p.closeButton->click();
    });
    FaturaAyrintiGoster(&pencere, baglam, idno());
    EXPECT_TRUE(calisti);
    // The messages match those of a connection that fails outright: 11 plain ones, then one shared
    // one.
    EXPECT_EQ(mesajSayisi(MesajIstegi::Duz), 11);
    ASSERT_EQ(mesajSayisi(MesajIstegi::Paylasilan), 1);
    EXPECT_EQ(yakalama.istekler.back().metin, kKurulamiyor);
}

TEST_F(FaturaTest, ServerErrorPropagatesAndOpensNoWindow)
{
    DenemeSunucusu deneme([](const AlinanIstek &) -> DenemeSunucusu::Cevap {
        return {500, R"({"error":"fatura bulunamadı"})"};
    });
    bagc.setPort(QString::number(deneme.port()));
    ModalBekleyici<InvoiceDialog> yok([](InvoiceDialog &) {});
    // Every method gets a 500. That surfaces as an exception from FaturaAyrintiGoster, no window
    // opens, and the connection ends closed.
    EXPECT_THROW(FaturaAyrintiGoster(&pencere, baglam, idno()), std::exception);
    QTest::qWait(60);
    EXPECT_FALSE(yok.calisti());
    EXPECT_FALSE(bagc.Connected());
}

}  // namespace
