#pragma once
// The stock page "Stok Listesi": the search bar's behaviour, the stock grid with
// its price layout by window width, and the grid's commands (add to basket,
// order lines of an item, stock movements).
#include "client/widgets/dataset.h"
#include "client/widgets/grid.h"

#include <QObject>
#include <QPixmap>
#include <functional>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QTabWidget;
class QWidget;

namespace orvel {

class Baglanti;
class Sepet;
class SayfaYukleyici;
class BasketLineEditor;
class TSonucBilgisi;

// Leading and trailing blanks and control characters removed.
QString KirpilmisMetin(const QString &metin);
// The window width above which the separate price columns are shown.
constexpr int GenisPencereSiniri = 1152;
inline bool GenisMi(int pencereGenisligi) { return pencereGenisligi > GenisPencereSiniri; }
// The text of the "Fiyat Bilgisi" cell of a record, with the dataset's locale.
QString FiyatBilgisiMetni(const Dataset &stok, int kayit);
// The stock list's status pictures (DURUM codes) and its two-value picture columns.
PictureList StokListesiDurumlari(const std::vector<QPixmap> &durumResimleri);

class StockPage : public QObject {
    Q_OBJECT
public:
    struct Parcalar {
        QWidget *sstoklistesi = nullptr;   // the tab page the grid is built into
        QTabWidget *sayfalar = nullptr;    // the page control (activation and caption)
        QLineEdit *araedit = nullptr;
        QWidget *gifstokara = nullptr;     // busy indicator of the search
        QWidget *anaPencere = nullptr;     // its width decides the price layout
        std::vector<QPixmap> durumResimleri;
        // Opens the order lines of a stock number (the all-orders window).
        std::function<void(int stokno)> SiparisHareketleriGoster;
    };

    StockPage(Parcalar parcalar, Baglanti &bagc, TSonucBilgisi &sbilgi, Sepet &sepet, BasketLineEditor &ekleme,
                 QObject *ebeveyn = nullptr);
    ~StockPage() override;

    Dataset stok;
    Grid *grid = nullptr;
    QMenu *contextMenu = nullptr;
    QAction *addToBasketAction = nullptr, *orderBalancesAction = nullptr, *orderLinesAction = nullptr,
            *stockMovementsAction = nullptr;

    // Role settings, made once after the login.
    void RolAyari(int musteriTipi);

    void AramaYap();           // Enter in the search box
    void searchClicked();  // "Ara"
    void clearClicked();  // "Temizle"
    void StokKolonlariAyarla();
    void recordDoubleClicked();
    void StokHareketGoster();
    void showOrderLines();

    SayfaYukleyici &yukleyici() { return *yukleyici_; }

signals:
    void aramaBitti(bool hata);

protected:
    bool eventFilter(QObject *nesne, QEvent *olay) override;

private:
    void kurGrid();
    void sayfaBasligi(const QString &baslik);
    bool StokListesiGetir(const QString &aranan, int *sayi);

    Parcalar p_;
    Baglanti &bagc_;
    TSonucBilgisi &sbilgi_;
    Sepet &sepet_;
    BasketLineEditor &ekleme_;
    SayfaYukleyici *yukleyici_ = nullptr;
};

}  // namespace orvel
