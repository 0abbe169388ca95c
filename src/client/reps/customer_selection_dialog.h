#pragma once
// "Cari Seçimi": a representative picks the customer account he works for, by
// a search text or by the state of the customers' orders (the board of counters
// in the top bar), sees its details beside the list, and on "Seç" makes it the
// session's account. Its popup menu opens a customer's order balances and the
// three PDF reports. Every call is a plain open of the connection it is given,
// on the UI thread; an error reaches the general error display.
#include "client/remote/connection.h"
#include "client/widgets/dataset.h"
#include "wire/session_objects.h"

#include <QDate>
#include <QDialog>
#include <QPixmap>
#include <array>
#include <vector>

class QAction;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace orvel {

class Grid;

class CustomerSelectionDialog : public QDialog {
    Q_OBJECT
public:
    // `bilgim` is the session record itself: "Seç" writes into it.
    CustomerSelectionDialog(QWidget *sahip, Connection &bag, TSonucBilgisi &bilgim,
                            std::vector<QPixmap> durumResimleri = {});

    // The board's counters, written once before the dialog opens.
    void SepetSayisiYaz();
    void TusSonuclari();
    // The search with the box's text; the customers with orders in a state
    // (codes 1–7 of the board's buttons).
    void CariListele();
    void DurumListele(int kod);
    // The focused row becomes the session's account: CARINO, carikod and
    // CariAdi, nothing else; only for a CARINO above 0. True when it was taken.
    bool CariSecimYap();
    // "Bakiyelerini Göster": the focused customer's order balances; the
    // session's own account stays.
    void BakiyeleriGoster();

    // The PDF reports of the popup menu; each asks for its date(s) first.
    void CariOzetiGoster();            // "Cari Özeti Göster"
    void AlisSatisTablosuGoster();     // "Cari Alış Satış Tablosu (Satıcılı)"
    void TopluAlacakVadeleriGoster();  // "Cari Toplu Alacak Vadeleri"
    // Fetches report `raporno` into RaporDosyasi() and opens it.
    void RaporAl(int raporno, int carino, const QString &saticiadi, const QDate &tarih1, const QDate &tarih2);
    static QString RaporDosyasi(int raporno, int carino);

    // What "Seç" and "Vazgeç" do.
    void secClicked();
    void vazgecClicked();  // ends the program

    // The text the search sends: "ı" as "i", trimmed.
    static QString AramaMetni(const QString &kutu);

    // The board: index 0 is the basket button (code 1), 1–6 the order states.
    static constexpr int kDurumSayisi = 7;

    Dataset CARILER;
    Grid *grid = nullptr;
    QLineEdit *aramaKutusu = nullptr;
    QToolButton *tumCarilerButton = nullptr;  // "Tüm Carileri Listeler"
    std::array<QToolButton *, kDurumSayisi> durumTuslari{};
    QFrame *detailsPanel = nullptr;       // "Cari Bilgileri"
    QPushButton *selectButton = nullptr;  // "Seç"
    QPushButton *cancelButton = nullptr;  // "Vazgeç"
    QMenu *menu = nullptr;
    QAction *summaryAction = nullptr;      // "Cari Özeti Göster"
    QAction *balancesAction = nullptr;     // "Bakiyelerini Göster"
    QAction *salesTableAction = nullptr;   // "Cari Alış Satış Tablosu (Satıcılı)"
    QAction *receivablesAction = nullptr;  // "Cari Toplu Alacak Vadeleri"

    // The details panel's value of a caption ("CariKod:", "Adres:" …).
    QString ayrinti(const QString &baslik) const;

protected:
    void showEvent(QShowEvent *olay) override;

private:
    void kurUstCubuk();
    void kurAyrintilar();
    void kurMenu();
    void listele(wire::Table &&tablo);
    void ayrintilariYaz(int kayit);
    int odaktakiCarino() const;  // 0 without a focused row
    QString odaktaki(QStringView alan) const;

    Connection &bag_;
    TSonucBilgisi &bilgim_;
    std::vector<QPixmap> durumResimleri_;
    std::vector<std::pair<QString, QLabel *>> ayrintilar_;
};

// Opens the dialog on `bag` for `bilgim` with fresh counters, modally; true
// when a customer was chosen. "Vazgeç" ends the program.
bool CariSecimiGoster(QWidget *sahip, Connection &bag, TSonucBilgisi &bilgim,
                      const std::vector<QPixmap> &durumResimleri = {});

}  // namespace orvel
