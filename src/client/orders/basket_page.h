#pragma once
// The basket page of the main window: the basket grid, the totals panel
// "Mesaj", the selection bar with the overdue-balance warning, the buttons
// "Gönder" and "Excel Kaydet", and the line commands of the grid's menu.
// The page shows the session's shared basket.
#include "client/pages/grid_page.h"

#include <QString>
#include <functional>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

namespace orvel {

class BasketPage : public GridPage {
    Q_OBJECT
public:
    // `aramaKutusu` (may be null) is refocused after the selection buttons.
    explicit BasketPage(ClientContext &ctx, QLineEdit *aramaKutusu = nullptr, QWidget *parent = nullptr);
    ~BasketPage() override;

    // The basket line edit (opens the add-to-basket dialog for a line and
    // reloads the basket); the page recomputes the totals afterwards.
    std::function<void(int sirano)> SepetSatirDuzenle;

    // The page was shown: the warning and the basket load in the background.
    void shown() override;
    // The basket load alone, in the background (after another account was chosen).
    void SepetiYukle();
    // Fills the totals panel from the selected lines.
    void SepetHesapla();
    // Sends one line's selection flag on a private connection copy; false when
    // the connection could not be opened or the call failed.
    bool SecimGuncelle(int sirano, int secim);
    // The basket has at least one selected line.
    bool SecimKontrol();
    // Sends the selected lines as an order; true when the server stored it.
    bool SiparisGonder(int KN, int kt, int td, const QString &aciklama);
    // Fetches the overdue-balance text on a worker of its own.
    void CariBakiyeUyariBak();
    // Column widths: weights on screens wider than 1152 px, best fit otherwise.
    void KolonGenislikAyarla(int ekranGenisligi);

    // Handlers
    void sendClicked();     // "Gönder"
    void exportClicked();   // "Excel Kaydet"
    void selectAll();       // "Hepsini Seç"
    void clearSelection();  // "Seçimleri Kaldır"
    void changeLine();      // "Satır Değiştir" and double click
    void deleteLine();      // "Satır Sil"
    void deleteAll();       // "Hepsini Sil"

    QAction *changeLineAction = nullptr;
    QAction *deleteLineAction = nullptr;
    QAction *deleteAllAction = nullptr;
    QWidget *panelsec = nullptr;
    QPushButton *selectAllButton = nullptr;
    QPushButton *clearSelectionButton = nullptr;
    QLabel *lbluyarbakiye = nullptr;
    QGroupBox *Mesaj = nullptr;
    QLabel *aratoplaml = nullptr;
    QLabel *indiriml = nullptr;
    QLabel *nettutarl = nullptr;
    QLabel *vergil = nullptr;
    QLabel *geneltoplaml = nullptr;
    QPushButton *sendButton = nullptr;
    QPushButton *exportButton = nullptr;

signals:
    // The warning text has been written (after every show).
    void uyariYazildi();

protected:
    void beginLoad() override;
    void endLoad() override;

private:
    void kurGrid();
    void kurAltPanel();
    void secimleriYaz(int secim);
    bool odaktakiSatir(int &sirano);
    void yenidenYukle();  // on this thread, after a change the server made
    void yuklendi();      // caption and totals after a load

    QLineEdit *aramaKutusu_ = nullptr;
    int uyariSirasi_ = 0;
    bool sutunlarOlculdu_ = false;  // widths laid out once the first load brought the values
};

}  // namespace orvel
