// The start-up notices: tab counters, scrolling text, the three banners, the
// opening-screen count and the opening screens once after them; the link rule
// and the picture text decoding.
#include "client/orders/balances_page.h"
#include "client/shell/notices.h"
#include "client/shell/opening_screens_dialog.h"
#include "client/widgets/animated_picture_label.h"
#include "client/widgets/marquee.h"
#include "shell/notice_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <atomic>

using namespace orvel;
using test::bekle;

namespace {

// The connection-failure text each start-up loader shows when the server cannot be reached. Its
// wording differs from the login's missing-address message.
const QString kKurulamiyor = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

// Each test opens a window against either the real test server or a scripted one. The fixture's
// TearDown waits for tasks, then drops the window, the database and the server in that order.
class BildirimlerTest : public test::BildirimTesti {};

TEST_F(BildirimlerTest, BaslangicGoreviHepsiniYazarSonraAcilisEkranlariniBirKezSunar)
{
    // The expected counters are read straight from the server's database for the logged-in dealer.
    // They count basket rows, new stocks, campaign stocks, and order lines whose quantity is still
    // open after deliveries and cancellations.
    gercekSunucu();
    const int carino = f->sbilgi.CARINO();
    const int sepet = deger("SELECT COUNT(*) FROM sepet WHERE carino = ?", {carino}).toInt();
    const int yeni = deger("SELECT COUNT(*) FROM stok WHERE yeni = 1").toInt();
    const int kampanya = deger("SELECT COUNT(*) FROM stok WHERE kampfiyat > 0").toInt();
    const int bakiye = deger("SELECT COUNT(*) FROM siparis_satir l JOIN siparis o ON o.idno = l.idno "
                             "WHERE o.carino = ? AND l.miktar - l.teslimedilen - l.iptal > 0",
                             {carino})
                           .toInt();
    const QString kayan = deger("SELECT deger FROM ayar WHERE anahtar = 'kayanyazi'").toString();
    // At least one counter must be non-zero, or the tab checks could not tell written counters
    // from untouched ones.
    ASSERT_GT(sepet + yeni + kampanya + bakiye, 0);

    BaslangicBildirimleriniEkle(*f);
    std::atomic<bool> yukleyicilerBitti{false};
    // Added after the notices' own loaders, this step marks when they have all run, so the dialog
    // handler can check that it came after them.
    f->BaslangicAdimiEkle([&] { yukleyicilerBitti = true; });
    QStringList ekranda;
    bool yukleyicilerdenSonra = false;
    // Handles the modal opening-screens dialog when it appears. It waits until the first of three
    // screens has loaded, records the title and position, and checks the dialog's fixed size.
    test::ModalBekleyici<OpeningScreensDialog> acilis([&](OpeningScreensDialog &d) {
        yukleyicilerdenSonra = yukleyicilerBitti;
        EXPECT_TRUE(bekle([&] { return !d.isLoading() && d.positionLabel->text() == "1 / 3"; }));
        ekranda << d.titleLabel->text() << d.positionLabel->text();
        EXPECT_EQ(d.size(), QSize(606, 480));
    });
    f->BaslangicGoreviBaslat();
    ASSERT_TRUE(bekle([&] { return acilis.calisti(); }, 30000));
    EXPECT_TRUE(yukleyicilerdenSonra);
    EXPECT_EQ(ekranda, QStringList({"Hoş Geldiniz", "1 / 3"}));

    EXPECT_EQ(sekme(f->sepetSayfasi), QString("%1=Sepet").arg(sepet));
    EXPECT_EQ(sekme(f->yenilerSayfasi), QString("%1=Yeni Stoklar").arg(yeni));
    EXPECT_EQ(sekme(f->kampanyaliSayfasi), QString("%1=Kampanyalı").arg(kampanya));
    EXPECT_EQ(sekme(f->bakiyelerSayfasi), QString("%1=Bakiyeler").arg(bakiye));
    // The announcements tab shows the opening-screen count, not the announcement count.
    EXPECT_EQ(sekme(f->duyurularSayfasi), "3=Duyurular");  // the opening-screen count
    EXPECT_EQ(f->_acilisadet, 3);
    EXPECT_EQ(sekme(f->stokSayfasi), "Stok Listesi");

    EXPECT_EQ(f->kayanyazi->html(), kayan);
    EXPECT_TRUE(f->kayanyazi->isScrolling());
    EXPECT_EQ(f->kayanyazi->height(), 40);

    EXPECT_TRUE(f->headerBanner->hasPicture());
    EXPECT_GT(f->headerBanner->frameCount(), 1);
    EXPECT_TRUE(f->headerBanner->isPlaying());
    EXPECT_EQ(f->headerBanner->size(), QSize(409, 100));
    EXPECT_TRUE(f->topBanner->isPlaying());
    EXPECT_EQ(f->topBanner->pictureSize(), QSize(1000, 60));
    EXPECT_EQ(f->topBanner->height(), 60);
    EXPECT_TRUE(f->bottomBanner->isVisible());
    EXPECT_TRUE(f->bottomBanner->isScrolling());
    EXPECT_EQ(f->bottomBanner->height(), 40);
    // A shown bottom banner doubles the bottom panel from 40 to 80.
    EXPECT_EQ(f->bottomPanel->height(), 80);
    EXPECT_TRUE(mesajlar.istekler.empty()) << mesajlar.metinler().join('|').toStdString();

    // Offered once: the start-up task is not run again.
    QCoreApplication::processEvents();
    // After the dialog closes and events are processed, no further modal is open, so the screens
    // were offered only once.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BildirimlerTest, AcilisEkraniYoksaSunulmaz)
{
    gercekSunucu();
    sql("DELETE FROM duyuru WHERE acilis = 1");
    yukle(AcilisReklamAdetAl);
    EXPECT_EQ(f->_acilisadet, 0);
    EXPECT_EQ(sekme(f->duyurularSayfasi), "0=Duyurular");
    bool acildi = false;
    // The single shot fires inside any modal loop AcilisEkranGoster would start, so `acildi`
    // records whether a modal was active. With a count of 0 it stays false.
    QTimer::singleShot(0, [&] { acildi = QApplication::activeModalWidget() != nullptr; });
    AcilisEkranGoster(*f);
    QCoreApplication::processEvents();
    EXPECT_FALSE(acildi);
}

TEST_F(BildirimlerTest, AltBannerOnBaytsaGosterilmezBosBannerlarYerineGore)
{
    gercekSunucu();
    yukle(BannerREsimAl);
    yukle(BannerREsimAlUst);
    ASSERT_TRUE(f->headerBanner->hasPicture());
    ASSERT_EQ(f->topBanner->height(), 60);

    // A complete bottom banner of 10 bytes is not shown.
    const QByteArray bmp = deger("SELECT veri FROM banner WHERE no = 3").toByteArray();
    // The data is truncated in the database, so the transfer arrives whole but does not form a
    // picture.
    sql("UPDATE banner SET veri = ? WHERE no = 3", {bmp.left(10)});
    yukle(BannerREsimAlAlt);
    EXPECT_FALSE(f->bottomBanner->isVisible());
    EXPECT_FALSE(f->bottomBanner->hasItem());
    EXPECT_EQ(f->bottomPanel->height(), 40);

    // No pictures on the server: the header keeps its picture, the strip
    // closes, the bottom panel is 40 high.
    sql("DELETE FROM banner");
    yukle(BannerREsimAl);
    yukle(BannerREsimAlUst);
    yukle(BannerREsimAlAlt);
    EXPECT_TRUE(f->headerBanner->hasPicture());
    EXPECT_FALSE(f->topBanner->hasPicture());
    EXPECT_EQ(f->topBanner->height(), 0);
    EXPECT_EQ(f->bottomPanel->height(), 40);
    EXPECT_TRUE(mesajlar.istekler.empty()) << mesajlar.metinler().join('|').toStdString();
}

// The counter row of a stand-in server: five columns read by position.
DenemeSunucusu::Cevap balonCevabi(const std::string &bakiye)
{
    // Builds one column description with a name, a type code and a position. The other fields are
    // fixed, and BAKIYE gets type code 7 where the others get 6.
    auto kolon = [](const char *ad, int tur, int sira) {
        return "[\"" + std::string(ad) + "\"," + std::to_string(tur) + "," + std::to_string(sira)
               + ",0,0,4,0,0,true,false,0,false,false]";
    };
    // The counter values are 7, 12, 3 and 9. The balance is passed as raw JSON text so each case
    // can test how it is formatted.
    return {200, R"({"result":[{"table":[)" + kolon("SEPET", 6, 0) + "," + kolon("YENI", 6, 1) + ","
                     + kolon("KAMPANYA", 6, 2) + "," + kolon("DUYURU", 6, 3) + "," + kolon("BAKIYE", 7, 4)
                     + R"(],"SEPET":[7],"YENI":[12],"KAMPANYA":[3],"DUYURU":[9],"BAKIYE":[)" + bakiye + "]}]}"};
}

TEST_F(BildirimlerTest, SayaclarKonumaGoreBakiyeKisaGenelBicimde)
{
    // The balance is shown with the locale's decimal sign and no trailing zeros. For example, 0.0
    // gives 0, 0.30000000000000004 gives 0,3 under Turkish, and 2.5 stays 2.5 under US English.
    const struct {
        const char *yerel;
        std::string bakiye;
        const char *baslik;
    } durumlar[] = {
        {"tr_TR", "0", "0=Bakiyeler"},
        {"tr_TR", "0.0", "0=Bakiyeler"},
        {"tr_TR", "2.5", "2,5=Bakiyeler"},
        {"tr_TR", "1234.75", "1234,75=Bakiyeler"},
        {"tr_TR", "0.30000000000000004", "0,3=Bakiyeler"},
        {"en_US", "2.5", "2.5=Bakiyeler"},
    };
    for (const auto &d : durumlar) {
        DenemeSunucusu deneme([&](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
            if (i.metod == "BalonGetir")
                return balonCevabi(d.bakiye);
            return {404, R"({"error":"yok"})"};
        });
        // The default locale decides the formatting. Each case opens a new window against its own
        // scripted server.
        QLocale::setDefault(QLocale(QString::fromLatin1(d.yerel)));
        pencereAc(deneme.port());
        yukle(BalonYaz);
        EXPECT_EQ(sekme(f->bakiyelerSayfasi), QString::fromUtf8(d.baslik)) << d.bakiye;
        EXPECT_EQ(sekme(f->sepetSayfasi), "7=Sepet");
        EXPECT_EQ(sekme(f->yenilerSayfasi), "12=Yeni Stoklar");
        EXPECT_EQ(sekme(f->kampanyaliSayfasi), "3=Kampanyalı");
        EXPECT_EQ(sekme(f->duyurularSayfasi), "Duyurular");  // the announcement count is not shown
        // The record went along.
        ASSERT_EQ(deneme.istekler().size(), 1u);
        // The body of the single BalonGetir call carries the login record's type name.
        EXPECT_NE(deneme.istekler()[0].govde.find("baglantiu.TSonucBilgisi"), std::string::npos);
    }
    // Restores the suite's Turkish default for later tests.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_TRUE(mesajlar.istekler.empty());
}

TEST_F(BildirimlerTest, EksikBannerAktarimiSessizceBirakilir)
{
    // Each banner announces more bytes than it sends; the bottom one also
    // comes complete once but is no picture.
    std::atomic<bool> tam{false};
    // Banner calls are matched by name prefix. The first answers announce 5000 bytes but send
    // three. Once `tam` is set, the announced count matches the twelve bytes sent, but those bytes
    // are no picture.
    DenemeSunucusu deneme([&](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        if (i.metod.rfind("BannerResimVer", 0) == 0)
            return {200, tam ? R"({"result":[12,[66,77,1,2,3,4,5,6,7,8,9,10]]})" : R"({"result":[5000,[71,73,70]]})"};
        return {404, R"({"error":"yok"})"};
    });
    pencereAc(deneme.port());
    for (auto *y : {BannerREsimAl, BannerREsimAlUst, BannerREsimAlAlt})
        yukle(y);
    // One call per loader, so a short transfer is not retried.
    EXPECT_EQ(deneme.istekler().size(), 3u);
    EXPECT_FALSE(f->headerBanner->hasPicture());
    EXPECT_FALSE(f->topBanner->hasPicture());
    EXPECT_EQ(f->topBanner->height(), 0);
    EXPECT_FALSE(f->bottomBanner->isVisible());
    EXPECT_EQ(f->bottomPanel->height(), 40);
    tam = true;
    yukle(BannerREsimAlAlt);
    EXPECT_FALSE(f->bottomBanner->isVisible());
    // Neither the short transfers nor the complete non-picture shows a message.
    EXPECT_TRUE(mesajlar.istekler.empty()) << mesajlar.metinler().join('|').toStdString();
}

TEST_F(BildirimlerTest, KayanYaziHatasiSonrakiYukleyicileriDurdururGenelHataGosterir)
{
    // Only the scrolling-text call fails, with a server error text. That text is shown as a
    // general error and the later loaders are not run, so just one request reaches the server.
    DenemeSunucusu deneme([&](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        if (i.metod == "KayanYaziGetir")
            return {500, R"({"error":"veritabanı kilitli"})"};
        return {404, R"({"error":"yok"})"};
    });
    pencereAc(deneme.port());
    BaslangicBildirimleriniEkle(*f);
    f->BaslangicGoreviBaslat();
    ASSERT_TRUE(bekle([&] { return !mesajlar.istekler.empty(); }, 30000));
    gorevlerBitsin();
    QCoreApplication::processEvents();
    ASSERT_EQ(mesajlar.istekler.size(), 1u);
    EXPECT_EQ(mesajlar.istekler[0].metin, "veritabanı kilitli");
    EXPECT_EQ(mesajlar.istekler[0].bicim, MesajIstegi::GenelHata);
    ASSERT_EQ(deneme.istekler().size(), 1u);  // the banners and counters were not asked for
    EXPECT_EQ(f->_acilisadet, 0);
}

TEST_F(BildirimlerTest, SunucuYoksaHerYukleyiciKendiHatasiniBildirir)
{
    pencereAc(KapaliPort());
    BaslangicBildirimleriniEkle(*f);
    std::atomic<bool> bitti{false};
    f->BaslangicAdimiEkle([&] { bitti = true; });
    f->BaslangicGoreviBaslat();
    ASSERT_TRUE(bekle([&] { return bitti.load(); }, 60000));
    // With the port closed, each loader reports the failure itself and leaves its tab and widget
    // untouched.
    EXPECT_EQ(mesajlar.metinler().count(kKurulamiyor), 6);  // scrolling text, three banners, count, counters
    EXPECT_EQ(sekme(f->duyurularSayfasi), "Duyurular");
    EXPECT_EQ(sekme(f->sepetSayfasi), "Sepet");
    EXPECT_FALSE(f->kayanyazi->hasItem());
    EXPECT_FALSE(f->headerBanner->hasPicture());
}

TEST(BaglantiKurali, HedefTablosu)
{
    // Only exact, untrimmed upper-case tokens, spelled with the dotted capital İ, pick a page. Any
    // other non-blank text starts a search, and blank text goes nowhere.
    const struct {
        const char *arama;
        BaglantiHedefi hedef;
    } durumlar[] = {
        {"#KAMPANYA#", BaglantiHedefi::Kampanya},
        {"#YENİ#", BaglantiHedefi::YeniStoklar},
        {" #YENİ#", BaglantiHedefi::Arama},
        {"#YENİ# ", BaglantiHedefi::Arama},
        {"#YENI#", BaglantiHedefi::Arama},
        {"#kampanya#", BaglantiHedefi::Arama},
        {"BALATA", BaglantiHedefi::Arama},
        {"AB", BaglantiHedefi::Arama},
        {"", BaglantiHedefi::Yok},
        {"  \t ", BaglantiHedefi::Yok},
    };
    for (const auto &d : durumlar)
        EXPECT_EQ(BaglantiHedefiBul(QString::fromUtf8(d.arama)), d.hedef) << d.arama;
}

TEST_F(BildirimlerTest, BaglantiSayfayaVeyaAramayaGotururGizliSekmeyeGitmez)
{
    gercekSunucu();
    QSignalSpy arama(f->stokSayfasi, &StockPage::aramaBitti);
    // The blank link stays on the balances page and leaves the box empty. Search links fill the
    // box with the link exactly as given, blanks included.
    const struct {
        const char *baglanti;
        QWidget *sayfa;
        const char *kutuda;  // the search box afterwards
    } durumlar[] = {
        {"#KAMPANYA#", f->kampanyaliSayfasi, ""}, {"#YENİ#", f->yenilerSayfasi, ""},
        {"   ", f->bakiyelerSayfasi, ""},         {" #YENİ#", f->stokSayfasi, " #YENİ#"},
        {"BALATA", f->stokSayfasi, "BALATA"},
    };
    for (const auto &d : durumlar) {
        f->araedit->clear();
        f->tabs->setCurrentWidget(f->bakiyelerSayfasi);
        // The spy is cleared before each link so that aramaBitti waits only for this link's
        // search.
        arama.clear();
        BaglantiyaGit(*f, QString::fromUtf8(d.baglanti));
        EXPECT_EQ(f->tabs->currentWidget(), d.sayfa) << d.baglanti;
        EXPECT_EQ(f->araedit->text(), QString::fromUtf8(d.kutuda)) << d.baglanti;
        if (d.sayfa == f->stokSayfasi) {
            // Waits for the search to end before the next case clears the box.
            ASSERT_TRUE(aramaBitti(arama)) << d.baglanti;
        }
    }
    // The search found the items of the link.
    EXPECT_GT(f->stokSayfasi->stok.recordCount(), 0);
    // The stock tab's counter is written by the search.
    EXPECT_TRUE(sekme(f->stokSayfasi).endsWith("=Stok Listesi"));

    // A link of two letters starts the search, which refuses it.
    BaglantiyaGit(*f, "AB");
    EXPECT_EQ(mesajlar.metinler(), QStringList({"Lütfen en az 3 harf giriniz !"}));

    // Kind 4 has no campaign tab: its link leads nowhere.
    f->sbilgi.setMusteriTipi(4);
    f->GirisYap();
    f->tabs->setCurrentWidget(f->bakiyelerSayfasi);
    BaglantiyaGit(*f, "#KAMPANYA#");
    EXPECT_EQ(f->tabs->currentWidget(), f->bakiyelerSayfasi);
}

// HexCoz reads hex digit pairs into bytes, in either case. A final lone digit becomes its own
// byte, so "ABC" gives AB then 0C and "7" gives 07. Any non-hex character throws.
TEST(HexCoz, CiftlerBaytOlurTekHaneKendiBaytiBozukHaneHata)
{
    const struct {
        const char *metin;
        QByteArray baytlar;
    } durumlar[] = {
        {"", QByteArray()},
        {"FFD8FFE0", QByteArray("\xFF\xD8\xFF\xE0", 4)},
        {"ffd8", QByteArray("\xFF\xD8", 2)},
        {"00", QByteArray(1, '\0')},
        {"ABC", QByteArray("\xAB\x0C", 2)},
        {"7", QByteArray("\x07", 1)},
    };
    for (const auto &d : durumlar)
        EXPECT_EQ(HexCoz(QString::fromLatin1(d.metin)), d.baytlar) << d.metin;
    for (const char *bozuk : {"G1", "1G", "A B", "FF-1", "0x12", "ABCZ"})
        EXPECT_THROW(HexCoz(QString::fromLatin1(bozuk)), std::runtime_error) << bozuk;
    // The error text names the pair that failed, here Z9, the second pair.
    try {
        HexCoz(QStringLiteral("FFZ9"));
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "'Z9' geçerli bir onaltılık sayı değil");
    }
    // A whole picture comes back as it was.
    QImage resim(16, 8, QImage::Format_RGB32);
    resim.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    resim.save(&b, "JPG");
    EXPECT_EQ(HexCoz(QString::fromLatin1(jpeg.toHex().toUpper())), jpeg);
    EXPECT_EQ(QImage::fromData(HexCoz(QString::fromLatin1(jpeg.toHex()))).size(), QSize(16, 8));
}

}  // namespace
