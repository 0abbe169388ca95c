#pragma once
// The distributor's notices on the main window: the start-up loaders of the tab
// counters, the scrolling text and the three banners, the opening screens
// offered once after them, and the rule by which an announcement's or opening
// screen's link is followed.
#include <QByteArray>
#include <QString>

namespace orvel {

class MainWindow;

// Picture text to bytes: two hexadecimal digits per byte, first byte first; a
// last single digit is one byte of its own. A character that is no
// hexadecimal digit raises std::runtime_error.
QByteArray HexCoz(const QString &metin);

// The open balance of the "Bakiyeler" counter: the shortest general form (up to
// 15 significant digits, no grouping) with the user's decimal separator.
QString BakiyeSayisi(double bakiye);

// Where a link text leads. Only the emptiness test trims: the markers are
// compared exactly, so a marker with blanks around it is a search text.
enum class BaglantiHedefi { Yok, Kampanya, YeniStoklar, Arama };
BaglantiHedefi BaglantiHedefiBul(const QString &arama);
// Follows a link: the campaign page, the new-stock page, or a stock search for
// the text as the "Ara" button starts it. A page whose tab the user kind hides
// is not opened.
void BaglantiyaGit(MainWindow &f, const QString &arama);

// Start-up loaders, run one after the other by the start-up task's worker part.
// Each works on its own clone of the main connection and reports its own
// connection failure; what it shows is handed to the UI thread.
void KayanYaziAl(MainWindow &f);         // the scrolling text
void BannerREsimAl(MainWindow &f);       // the header banner
void BannerREsimAlUst(MainWindow &f);    // the top banner strip
void BannerREsimAlAlt(MainWindow &f);    // the bottom banner
void AcilisReklamAdetAl(MainWindow &f);  // the opening-screen count and "N=Duyurular"
void BalonYaz(MainWindow &f);            // the tab counters

// On the UI thread after the start-up task: offers the opening screens when the
// server has any, and follows the link of the screen the user clicked.
void AcilisEkranGoster(MainWindow &f);

// Adds the loaders to the start-up task in their order, and the opening screens
// after it.
void BaslangicBildirimleriniEkle(MainWindow &f);

}  // namespace orvel
