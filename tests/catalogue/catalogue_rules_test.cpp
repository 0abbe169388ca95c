// The catalogue's own rules without a server: the search text, the price text,
// the width rule, the dialog's arithmetic and keys, and picture decoding
// (server stream and web downloads from a real loopback HTTP server).
#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/stock_page.h"
#include "client/catalogue/stock_picture.h"
#include "client/common/background_task.h"
#include "client/widgets/number_box.h"
#include "client/widgets/quantity_box.h"
#include "support/test_application.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

using namespace orvel;

namespace {

// Every widget test needs a QApplication before any dialog or picture is built, so SetUpTestSuite
// calls this first and all tests in the suite share it.
QApplication &uygulama()
{
    return test::TestUygulamasi("catalogue_rules_test");
}

// Draws a 40 by 30 solid picture and encodes it in memory in the named format, such as "JPEG",
// "PNG" or "BMP". A failed save only marks the test failed, and the bytes written so far, possibly
// none, are still returned.
QByteArray resimVerisi(const char *bicim)
{
    QImage resim(40, 30, QImage::Format_RGB32);
    resim.fill(QColor(200, 40, 40));
    QByteArray veri;
    QBuffer tampon(&veri);
    tampon.open(QIODevice::WriteOnly);
    EXPECT_TRUE(resim.save(&tampon, bicim));
    return veri;
}

class KatalogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        uygulama();
        // Expected texts assume Turkish number format: '.' groups thousands and ',' marks
        // decimals, so 1234.5 reads "1.234,50" and the typed "1.000,5" parses as 1000.5.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
};

TEST_F(KatalogTest, SearchTextIsTrimmedOfBlanksAndControls)
{
    // Tab, blanks, CR and LF are cut from both ends only; the blank inside "a b" stays.
    EXPECT_EQ(KirpilmisMetin(QStringLiteral(" \t ab \r\n")), QStringLiteral("ab"));
    EXPECT_EQ(KirpilmisMetin(QStringLiteral("a b")), QStringLiteral("a b"));
}

TEST_F(KatalogTest, WideMeansMoreThan1152)
{
    // The boundary is strict: exactly 1152 is still narrow and the first wide value is 1153.
    EXPECT_FALSE(GenisMi(1152));
    EXPECT_TRUE(GenisMi(1153));
}

// Each row array gives LISTEFIYAT1, KAMPFIYAT, NETFIYAT and KDVDAHIL in that order. Values are
// appended column by column, so every column ends up with one value per row.
wire::Table fiyatTablosu(std::initializer_list<std::array<double, 4>> satirlar)
{
    wire::Table t;
    for (const char *ad : {"LISTEFIYAT1", "KAMPFIYAT", "NETFIYAT", "KDVDAHIL"})
        t.columns.emplace_back(wire::ColumnInfo{ad, wire::FieldType::Double});
    for (const auto &s : satirlar)
        for (int i = 0; i < 4; ++i)
            t.columns[std::size_t(i)].appendReal(s[std::size_t(i)]);
    return t;
}

TEST_F(KatalogTest, PriceInformationTextHasThreeOrFourLines)
{
    Dataset stok;
    stok.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    stok.load(fiyatTablosu({{1234.5, 0, 1000, 1200}, {20, 12.5, 12.5, 15}}));
    // The campaign line appears only when KAMPFIYAT is nonzero: row 0 has 0 and gets three lines,
    // row 1 has 12.5 and gets four. Every line ends in CR LF, the last one too.
    EXPECT_EQ(FiyatBilgisiMetni(stok, 0),
              QStringLiteral("Liste Fiyatı: 1.234,50\r\nNetFiyat: 1.000,00\r\nKDV li Fiyat: 1.200,00\r\n"));
    EXPECT_EQ(FiyatBilgisiMetni(stok, 1), QStringLiteral("Liste Fiyatı: 20,00\r\nKampanyalı Fiyat: 12,50\r\n"
                                                         "NetFiyat: 12,50\r\nKDV li Fiyat: 15,00\r\n"));
}

// ---- the add-to-basket dialog ----

struct DialogDurumu {
    // kdv is the VAT percent and adet the quantity as typed. The last five fields are the expected
    // discount, VAT-inclusive unit and total amounts, and whether the discount row is visible.
    double kdv, fiyat;
    const char *adet;
    double r1, r2, r3, r4;
    double indirim, kdvli, genel;
    bool indirimSatiri;
};

class DialogTest : public KatalogTest {
protected:
    // Sets the inputs on the fixture's dialog without showing it; callers show it afterwards. The
    // quantity goes last, through its line edit's text.
    void doldur(const DialogDurumu &d)
    {
        dialog.kdvoran = d.kdv;
        dialog.birimfiyat->setDeger(d.fiyat);
        dialog.discountRate1->setDeger(d.r1);
        dialog.discountRate2->setDeger(d.r2);
        dialog.discountRate3->setDeger(d.r3);
        dialog.discountRate4->setDeger(d.r4);
        dialog.adet->lineEdit()->setText(QString::fromLatin1(d.adet));
    }
    // The expected text of an amount box: two decimals with grouped thousands, e.g. 3601.8 gives
    // "3.601,80" under the Turkish default.
    QString bicim(double v) const { return formatNumber(v, u"#,###,##0.00"); }

    AddToBasketDialog dialog;
};

TEST_F(DialogTest, AmountsFollowQuantityPriceAndRates)
{
    // In the negative-rate case, -10 is skipped and 10 applies, so 100 becomes 90. With 20% VAT
    // that is 108, and 216 for two pieces, with 20 off in all; the rates sum to 0, so the row
    // stays hidden.
    const DialogDurumu durumlar[] = {
        // 300 -> 270 -> 256.5; 85.50 net a piece
        {20, 100, "3", 10, 5, 0, 0, 43.5, 102.60, 307.80, true},
        // no discount: the discount row stays hidden
        {20, 10, "3", 0, 0, 0, 0, 0, 12.00, 36.00, false},
        // rates adding up to exactly 1 keep the row hidden although they apply
        {20, 100, "1", 1, 0, 0, 0, 1, 118.80, 118.80, false},
        // a negative rate is skipped in the amounts (but counts in the row's sum)
        {20, 100, "2", -10, 10, 0, 0, 20, 108.00, 216.00, false},
        // four successive rates
        {18, 50, "4", 10, 10, 10, 10, 68.78, 38.72, 154.88, true},
        // quantity 0: nothing to pay
        {20, 100, "0", 10, 0, 0, 0, 0, 0, 0, true},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(testing::Message() << d.fiyat << " x " << d.adet << " rates " << d.r1 << "," << d.r2);
        // A fresh dialog per case, so no amounts or row visibility carry over from the previous
        // case.
        AddToBasketDialog yeni;
        yeni.kdvoran = d.kdv;
        yeni.birimfiyat->setDeger(d.fiyat);
        for (auto [kutu, oran] : {std::pair{yeni.discountRate1, d.r1},
                                  {yeni.discountRate2, d.r2},
                                  {yeni.discountRate3, d.r3},
                                  {yeni.discountRate4, d.r4}})
            kutu->setDeger(oran);
        yeni.show();  // the discount row is decided when the dialog is shown
        // The quantity is typed after showing, so the amounts are read once the text has changed
        // and the row state is already fixed.
        yeni.adet->lineEdit()->setText(QString::fromLatin1(d.adet));
        EXPECT_EQ(yeni.indtutar->text(), bicim(d.indirim));
        EXPECT_EQ(yeni.kdvdahiltutar->text(), bicim(d.kdvli));
        EXPECT_EQ(yeni.geneltutar->text(), bicim(d.genel));
        EXPECT_EQ(yeni.indtutar->isVisible(), d.indirimSatiri);
        EXPECT_EQ(yeni.indirimoran->isVisible(), d.indirimSatiri);
        yeni.hide();
    }
}

TEST_F(DialogTest, F4TakesTheVatOutOfThePriceInAnyBox)
{
    doldur({20, 118, "2", 0, 0, 0, 0, 0, 0, 0, false});
    dialog.show();
    // After F4 the price box holds the net price, and the other boxes follow from it with kdvoran:
    // 100 × 1.20 = 120 including VAT, and × 2 pieces = 240.
    QTest::keyClick(dialog.birimfiyat, Qt::Key_F4);
    EXPECT_EQ(dialog.birimfiyat->text(), bicim(100));
    EXPECT_EQ(dialog.kdvdahiltutar->text(), bicim(120));
    EXPECT_EQ(dialog.geneltutar->text(), bicim(240));
    // a read-only box (the total) takes F4 as well
    dialog.birimfiyat->setDeger(118);
    QTest::keyClick(dialog.geneltutar, Qt::Key_F4);
    EXPECT_EQ(dialog.birimfiyat->text(), bicim(100));
}

TEST_F(DialogTest, TypedPriceIsRecomputedOnKeyRelease)
{
    doldur({20, 0, "3", 0, 0, 0, 0, 0, 0, 0, false});
    // With true the price becomes editable and the discount panel is shown; with false the panel
    // stays hidden.
    dialog.DuzenlenebilirYap(true);
    dialog.show();
    dialog.birimfiyat->clear();
    // 1000.5 × 1.20 × 3 pieces = 3601.80 in the total box.
    QTest::keyClicks(dialog.birimfiyat, QStringLiteral("1.000,5"));
    EXPECT_DOUBLE_EQ(dialog.birimfiyat->deger(), 1000.5);
    EXPECT_EQ(dialog.geneltutar->text(), bicim(3601.80));
    EXPECT_TRUE(dialog.discountPanel->isVisible());
}

TEST_F(DialogTest, EnterInQuantityAcceptsAndInPriceIsConsumed)
{
    dialog.show();
    // Return in the price box must not close the dialog; only Return in the quantity box accepts
    // it.
    QTest::keyClick(dialog.birimfiyat, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(dialog.adet->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DialogTest, StaffMayEditPriceAndRatesOthersMayNot)
{
    // These are the defaults of a dialog on which DuzenlenebilirYap was never called.
    EXPECT_TRUE(dialog.birimfiyat->isReadOnly());
    EXPECT_TRUE(dialog.discountRate1->isReadOnly());
    EXPECT_TRUE(dialog.discountPanel->isHidden());
    dialog.DuzenlenebilirYap(false);  // the campaign path keeps the panel hidden
    EXPECT_FALSE(dialog.birimfiyat->isReadOnly());
    EXPECT_FALSE(dialog.discountRate4->isReadOnly());
    EXPECT_TRUE(dialog.discountPanel->isHidden());
    EXPECT_TRUE(dialog.kdvdahiltutar->isReadOnly());
}

// ---- pictures ----

TEST_F(KatalogTest, ServerPictureNeedsTheAnnouncedLength)
{
    const QByteArray jpeg = resimVerisi("JPEG");
    // Only complete data of exactly the announced length decodes. A longer announced length, half
    // the bytes, or an empty buffer gives no value instead of an exception. Undecodable bytes
    // throw JpegHatasi, whose text HataTuruVeMetni prefixes with the type name.
    auto tam = SunucuResmiCoz(jpeg, jpeg.size());
    ASSERT_TRUE(tam.has_value());
    EXPECT_EQ(tam->size(), QSize(40, 30));
    EXPECT_FALSE(SunucuResmiCoz(jpeg, jpeg.size() + 1).has_value());
    EXPECT_FALSE(SunucuResmiCoz(jpeg.left(jpeg.size() / 2), jpeg.size()).has_value());
    EXPECT_FALSE(SunucuResmiCoz(QByteArray(), 0).has_value());
    const QByteArray png = resimVerisi("PNG");
    EXPECT_TRUE(SunucuResmiCoz(png, png.size()).has_value());
    try {
        SunucuResmiCoz(QByteArray("not a picture"), 13);
        FAIL() << "garbage decoded";
    } catch (const JpegHatasi &e) {
        EXPECT_EQ(HataTuruVeMetni(e), QStringLiteral("JpegHatasi: JPEG resmi çözülemedi"));
    }
}

TEST_F(KatalogTest, ContentTypeChoosesTheDecoder)
{
    // The media type is matched without regard to case, and "image/jpg" counts as JPEG. GIF is
    // refused even with a valid PNG body. The body must also decode as the declared type: JPEG
    // bytes under image/png fail.
    const struct {
        const char *tur;
        QByteArray govde;
        bool gosterilir;
    } durumlar[] = {
        {"image/jpeg", resimVerisi("JPEG"), true},
        {"image/jpg", resimVerisi("JPEG"), true},
        {"image/png", resimVerisi("PNG"), true},
        {"image/bmp", resimVerisi("BMP"), true},
        {"image/JPEG", resimVerisi("JPEG"), true},
        {"image/gif", resimVerisi("PNG"), false},
        {"image/png", QByteArray("<html>no</html>"), false},
        {"text/html", resimVerisi("JPEG"), false},
        {"image/png", resimVerisi("JPEG"), false},
    };
    for (const auto &d : durumlar) {
        WebPicture resim;
        EXPECT_EQ(resim.ResimYukle(QString::fromLatin1(d.tur), d.govde), d.gosterilir) << d.tur;
        // The return value and the stored picture must agree: a refused body leaves the picture
        // null.
        EXPECT_EQ(!resim.resim().isNull(), d.gosterilir) << d.tur;
    }
}

// A loopback web server with pictures of every content type; it counts requests.
class ResimSunucusu {
public:
    ResimSunucusu()
    {
        // Each route answers with fixed bytes and media type and counts its request. The counter
        // is atomic because handlers run on server threads while the test reads it on the UI
        // thread.
        auto ver = [this](const char *tur, QByteArray veri) {
            return [this, tur, veri](const httplib::Request &, httplib::Response &res) {
                ++istekSayisi;
                res.set_content(veri.toStdString(), tur);
            };
        };
        sunucu_.Get("/jpeg", ver("image/jpeg", resimVerisi("JPEG")));
        sunucu_.Get("/gif", ver("image/gif", resimVerisi("PNG")));
        sunucu_.Get("/bozuk", ver("image/png", QByteArray("not a png")));
        sunucu_.Get("/bos", ver("image/png", QByteArray()));
        sunucu_.Get("/yok", [this](const httplib::Request &, httplib::Response &res) {
            ++istekSayisi;
            // A 404 carrying a valid PNG body: the picture must still not show, so the status
            // matters and not only the body.
            res.status = 404;
            res.set_content(resimVerisi("PNG").toStdString(), "image/png");
        });
        // Sends a picture slowly, a piece every 20 ms.
        sunucu_.Get("/yavas", [this](const httplib::Request &, httplib::Response &res) {
            ++istekSayisi;
            const std::string veri = resimVerisi("BMP").toStdString();
            // Writes at most 64 bytes every 20 ms. durdur_ is checked first so the destructor can
            // end a transfer still under way; returning false ends the response.
            res.set_content_provider(veri.size(), "image/bmp",
                                     [this, veri](size_t ofs, size_t, httplib::DataSink &sink) {
                                         if (durdur_)
                                             return false;
                                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         sink.write(veri.data() + ofs, std::min<size_t>(64, veri.size() - ofs));
                                         return true;
                                     });
        });
        // The OS picks a free loopback port; listening then runs on its own thread so the
        // constructor returns to the test.
        port_ = sunucu_.bind_to_any_port("127.0.0.1");
        is_ = std::thread([this] { sunucu_.listen_after_bind(); });
    }
    ~ResimSunucusu()
    {
        // durdur_ is set before stop so a slow provider quits writing; the join then waits for the
        // listening thread to end.
        durdur_ = true;
        sunucu_.stop();
        is_.join();
    }
    QString adres(const char *yol) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(yol); }

    std::atomic<int> istekSayisi{0};

private:
    httplib::Server sunucu_;
    std::thread is_;
    int port_ = 0;
    std::atomic<bool> durdur_{false};
};

TEST_F(KatalogTest, WebPictureDownloadsOffTheUiThread)
{
    ResimSunucusu sunucu;
    const struct {
        const char *yol;
        bool gosterilir;
    } durumlar[] = {{"/jpeg", true}, {"/gif", false}, {"/bozuk", false}, {"/yok", false}, {"/bos", false}};
    for (const auto &d : durumlar) {
        WebPicture resim;
        QSignalSpy bitti(&resim, &WebPicture::indirmeBitti);
        resim.setUrl(sunucu.adres(d.yol));
        // Every path, failures included, must end with indirmeBitti within 10 s, carrying true
        // only when a picture was shown.
        ASSERT_TRUE(bitti.wait(10000)) << d.yol;
        EXPECT_EQ(bitti.first().first().toBool(), d.gosterilir) << d.yol;
        EXPECT_EQ(!resim.resim().isNull(), d.gosterilir) << d.yol;
    }
}

TEST_F(KatalogTest, SameAddressTwiceDownloadsOnce)
{
    ResimSunucusu sunucu;
    WebPicture resim;
    QSignalSpy bitti(&resim, &WebPicture::indirmeBitti);
    resim.setUrl(sunucu.adres("/jpeg"));
    resim.setUrl(sunucu.adres("/jpeg"));
    ASSERT_TRUE(bitti.wait(10000));
    // Gives a second download time to appear before the counts are checked: one request and one
    // signal.
    QTest::qWait(200);
    EXPECT_EQ(sunucu.istekSayisi.load(), 1);
    EXPECT_EQ(bitti.count(), 1);
    // Clearing the address with an empty string makes the same address count as new, so the next
    // set downloads again.
    resim.setUrl(QString());
    resim.setUrl(sunucu.adres("/jpeg"));
    ASSERT_TRUE(bitti.wait(10000));
    EXPECT_EQ(sunucu.istekSayisi.load(), 2);
}

TEST_F(KatalogTest, DestroyingThePictureDuringADownloadIsSafe)
{
    ResimSunucusu sunucu;
    auto *ebeveyn = new QWidget;
    auto *resim = new WebPicture(ebeveyn);
    resim->setUrl(sunucu.adres("/yavas"));
    // 60 ms covers about three of the 20 ms pieces, so the request has arrived and the body is
    // still coming.
    QTest::qWait(60);  // the transfer is under way
    EXPECT_EQ(sunucu.istekSayisi.load(), 1);
    delete ebeveyn;
    // The worker aborts at its next progress call; its completion finds no control.
    EXPECT_TRUE(GorevHavuzu().waitForDone(10000));
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

}  // namespace
