/*
 * Loads the distributor's start-up notices from the server and shows them on the main window: the
 * scrolling text, three banner pictures, the opening-screen count and the tab counters. Each
 * loader calls the server on its own clone of the main connection and passes its widget changes to
 * ArayuzdeCalistir. BaslangicBildirimleriniEkle queues the loaders as start-up steps in a fixed
 * order and sets AcilisEkranGoster as the final step. The opening screens are therefore offered
 * only after AcilisReklamAdetAl has stored _acilisadet. A link chosen on a screen goes through
 * BaglantiyaGit, which picks a page or starts a stock search.
 */
#include "notices.h"

#include "announcements_page.h"
#include "main_window.h"
#include "opening_screens_dialog.h"

#include "client/catalogue/stock_page.h"
#include "client/common/background_task.h"
#include "client/orders/balances_page.h"
#include "client/orders/basket_page.h"
#include "client/remote/call_frames.h"
#include "client/widgets/animated_picture_label.h"
#include "client/widgets/marquee.h"

#include <QImage>
#include <QLocale>
#include <QTabWidget>
#include <optional>
#include <stdexcept>

namespace orvel {

namespace {

// Value of one hexadecimal digit in either case, for example 'b' gives 11; -1 marks any other
// character so that HexCoz can reject it.
int onaltilikRakam(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// A number of a counter row, whatever numeric kind the server sent it as.
double sayacDegeri(const wire::Column &c, std::size_t satir)
{
    switch (c.storage()) {
    case wire::Storage::Integer:
    case wire::Storage::Boolean: return double(c.intAt(satir));
    case wire::Storage::Real: return c.realAt(satir);
    default: return QString::fromUtf8(c.textAt(satir)).toDouble();
    }
}

void sayfayaGec(MainWindow &f, QWidget *sayfa)
{
    // indexOf gives -1 for a widget that is not a tab, so a page missing from the tabs, like a
    // hidden one, leaves the current tab as it is.
    const int sira = f.tabs->indexOf(sayfa);
    if (sira >= 0 && f.tabs->isTabVisible(sira))
        f.tabs->setCurrentIndex(sira);
}

// What a banner download found: nothing to change (no connection, an error, an
// incomplete transfer), no picture on the server, or the complete picture.
struct Banner {
    // True when the server reported a size of 0, that is, it has no picture for this place.
    bool bos = false;
    QByteArray veri;
};
using BannerCagrisi = QByteArray (TServerMethods1Client::*)(qint64 &);

std::optional<Banner> BannerIndir(MainWindow &f, BannerCagrisi cagri)
{
    std::optional<Banner> sonuc;
    try {
        ArayuzCagrisi(f.bagc.Clone(), [&](TServerMethods1Client &p) {
            qint64 boyut = 0;
            QByteArray veri = (p.*cagri)(boyut);
            // The size arrives through the reference argument and is checked against the bytes
            // received: 0 means no picture, an equal size means a complete picture, and any other
            // case leaves sonuc empty.
            if (boyut == 0)
                sonuc = Banner{true, {}};
            else if (veri.size() == boyut)
                sonuc = Banner{false, std::move(veri)};
            // A transfer of another size is dropped silently.
        });
    } catch (const std::exception &) {
        // The place keeps what it showed.
    }
    return sonuc;
}

}  // namespace

QByteArray HexCoz(const QString &metin)
{
    QByteArray baytlar;
    // One byte per two characters, rounded up, so "4A7" reserves 2 bytes.
    baytlar.reserve((metin.size() + 1) / 2);
    for (qsizetype i = 0; i < metin.size(); i += 2) {
        // mid returns a single character at an odd end, so "4A7" gives 0x4A and then 0x07.
        const QString cift = metin.mid(i, 2);
        int deger = 0;
        for (QChar c : cift) {
            const int rakam = onaltilikRakam(c);
            if (rakam < 0)
                throw std::runtime_error(
                    QStringLiteral("'%1' geçerli bir onaltılık sayı değil").arg(cift).toStdString());
            deger = deger * 16 + rakam;
        }
        baytlar.append(char(deger));
    }
    return baytlar;
}

QString BakiyeSayisi(double bakiye)
{
    QLocale yerel;
    yerel.setNumberOptions(QLocale::OmitGroupSeparator);
    // 'g' with 15 significant digits drops trailing zeros, so 1234.50 is written as 1234.5 with
    // the locale's decimal separator.
    return yerel.toString(bakiye, 'g', 15);
}

BaglantiHedefi BaglantiHedefiBul(const QString &arama)
{
    if (arama.trimmed().isEmpty())
        return BaglantiHedefi::Yok;
    if (arama == QLatin1String("#KAMPANYA#"))
        return BaglantiHedefi::Kampanya;
    if (arama == QStringLiteral("#YENİ#"))
        return BaglantiHedefi::YeniStoklar;
    return BaglantiHedefi::Arama;
}

void BaglantiyaGit(MainWindow &f, const QString &arama)
{
    switch (BaglantiHedefiBul(arama)) {
    case BaglantiHedefi::Yok: break;
    case BaglantiHedefi::Kampanya: sayfayaGec(f, f.kampanyaliSayfasi); break;
    case BaglantiHedefi::YeniStoklar: sayfayaGec(f, f.yenilerSayfasi); break;
    case BaglantiHedefi::Arama:
        // The text goes into the search box first because searchClicked reads the search from
        // there.
        f.araedit->setText(arama);
        f.stokSayfasi->searchClicked();
        break;
    }
}

void KayanYaziAl(MainWindow &f)
{
    QString metin;
    if (!ArayuzCagrisi(f.bagc.Clone(), [&](TServerMethods1Client &p) { metin = p.KayanYaziGetir(); }))
        return;
    ArayuzdeCalistir([&] {
        // The marquee is stopped and cleared before new text is set, then restarted; when the text
        // is blank it restarts with nothing to show.
        f.kayanyazi->stop();
        f.kayanyazi->clear();
        if (!metin.trimmed().isEmpty())
            f.kayanyazi->setHtml(metin);
        f.kayanyazi->start();
    });
}

void BannerREsimAl(MainWindow &f)
{
    const auto banner = BannerIndir(f, &TServerMethods1Client::BannerResimVer);
    if (!banner || banner->bos)
        return;  // an empty header place keeps what it shows
    ArayuzdeCalistir([&] { f.headerBanner->setPictureData(banner->veri); });
}

void BannerREsimAlUst(MainWindow &f)
{
    const auto banner = BannerIndir(f, &TServerMethods1Client::BannerResimVer2);
    if (!banner)
        return;
    ArayuzdeCalistir([&] {
        if (banner->bos) {
            f.topBanner->clearPicture();
            f.topBanner->setFixedHeight(0);
        } else if (f.topBanner->setPictureData(banner->veri)) {
            f.topBanner->setFixedHeight(f.topBanner->pictureSize().height());
        }
    });
}

void BannerREsimAlAlt(MainWindow &f)
{
    const auto banner = BannerIndir(f, &TServerMethods1Client::BannerResimVer3);
    if (!banner)
        return;
    if (banner->bos) {
        // With no picture on the server, the bottom panel keeps only its 40 pixels of fixed
        // content.
        ArayuzdeCalistir([&] { f.bottomPanel->setFixedHeight(40); });
        return;
    }
    // Data shorter than 11 bytes is ignored and leaves the bottom banner as it is.
    if (banner->veri.size() < 11)
        return;
    const QImage resim = QImage::fromData(banner->veri);
    if (resim.isNull())
        return;  // not a picture: swallowed like any loading error
    ArayuzdeCalistir([&] {
        f.bottomBanner->setPicture(QPixmap::fromImage(resim));
        f.bottomBanner->setVisible(true);
        f.bottomBanner->start();
        f.bottomBanner->setFixedHeight(resim.height());
        // The panel is the picture's height plus the same 40 pixels, so a 90-pixel picture gives a
        // 130-pixel panel.
        f.bottomPanel->setFixedHeight(resim.height() + 40);
    });
}

void AcilisReklamAdetAl(MainWindow &f)
{
    // Zeroed first, so that a failed call leaves 0 and AcilisEkranGoster shows nothing.
    ArayuzdeCalistir([&] { f._acilisadet = 0; });
    int adet = 0;
    try {
        if (!ArayuzCagrisi(f.bagc.Clone(), [&](TServerMethods1Client &p) { adet = p.AcilisReklamAdet(); }))
            return;
    } catch (const std::exception &) {
        return;  // no count: no opening screens and no caption
    }
    ArayuzdeCalistir([&] { f._acilisadet = adet; });
    f.SekmeSayaciYaz(f.duyurularSayfasi, QString::number(adet), QStringLiteral("Duyurular"));
}

void BalonYaz(MainWindow &f)
{
    TSonucBilgisi kopya;
    // The session record is copied on the UI thread and the server call uses the copy.
    ArayuzdeCalistir([&] { kopya = f.sbilgi; });
    wire::Table sayaclar;
    if (!ArayuzCagrisi(f.bagc.Clone(), [&](TServerMethods1Client &p) { sayaclar = p.BalonGetir(kopya); }))
        return;
    // Values by position: basket lines, new items, campaign items,
    // announcements (not shown), open balances.
    const struct {
        std::size_t kolon;
        QWidget *sayfa;
        const char *ad;
    } yerler[] = {{0, f.sepetSayfasi, "Sepet"},
                  {1, f.yenilerSayfasi, "Yeni Stoklar"},
                  {2, f.kampanyaliSayfasi, "Kampanyalı"},
                  {4, f.bakiyelerSayfasi, "Bakiyeler"}};
    // Each row writes all four counters, so when several rows arrive the last row's values stay on
    // the tabs.
    for (std::size_t satir = 0; satir < sayaclar.rowCount(); ++satir) {
        for (const auto &y : yerler) {
            if (y.kolon >= sayaclar.columnCount())
                continue;
            const double deger = sayacDegeri(sayaclar.columns[y.kolon], satir);
            // Column 4 is the open balance and keeps its fraction; the other counts are cut to
            // whole numbers, so 3.7 is shown as 3.
            const QString sayi = y.kolon == 4 ? BakiyeSayisi(deger) : QString::number(qint64(deger));
            f.SekmeSayaciYaz(y.sayfa, sayi, QString::fromUtf8(y.ad));
        }
    }
}

void AcilisEkranGoster(MainWindow &f)
{
    if (f._acilisadet <= 0)
        return;
    QString arama;
    bool tamam = false;
    {
        OpeningScreensDialog ekranlar(&f, f.sbilgi, f.bagc);
        tamam = ekranlar.exec() == QDialog::Accepted;
        arama = ekranlar.arama();
    }
    if (tamam)
        BaglantiyaGit(f, arama);
}

void BaslangicBildirimleriniEkle(MainWindow &f)
{
    for (void (*yukleyici)(MainWindow &) :
         {KayanYaziAl, BannerREsimAl, BannerREsimAlUst, BannerREsimAlAlt, AcilisReklamAdetAl, BalonYaz})
        f.BaslangicAdimiEkle([&f, yukleyici] { yukleyici(f); });
    f.BaslangicSonuAyarla([&f] { AcilisEkranGoster(f); });
}

}  // namespace orvel
