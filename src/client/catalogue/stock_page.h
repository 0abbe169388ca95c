#pragma once
// The stock page "Stok Listesi": the search box's behaviour, the stock grid with
// its price layout by window width, and the grid's commands (add to basket,
// order lines of an item, stock movements).
#include "client/pages/grid_page.h"
#include "client/widgets/column_set.h"
#include "client/widgets/search_box.h"

#include <QLineEdit>
#include <QPixmap>
#include <vector>

class QAction;

namespace orvel {

class BasketLineEditor;

// Leading and trailing blanks and control characters removed.
QString KirpilmisMetin(const QString &metin);
// The window width above which the separate price columns are shown.
constexpr int GenisPencereSiniri = 1152;
inline bool GenisMi(int pencereGenisligi)
{
    return pencereGenisligi > GenisPencereSiniri;
}
// The text of the "Fiyat Bilgisi" cell of a record, with the dataset's locale.
QString FiyatBilgisiMetni(const Dataset &stok, int kayit);
// The stock list's status pictures (DURUM codes) and its two-value picture columns.
PictureList StokListesiDurumlari(const std::vector<QPixmap> &durumResimleri);
// The pictures of a 0/1 column of the stock grids: 1 a green tick, 0 a muted
// dot, or nothing where `sifirResimli` is false. The descriptions serve filters
// and the export.
PictureList EvetHayirResimleri(const QString &sifirAciklama, const QString &birAciklama, bool sifirResimli = true);
// The "Resim" column of the stock grids: a tick where the item has a picture.
GridColumn ResimKolonu();
// The "Yeni" and "Kampanyalı" columns of the stock grids.
GridColumn YeniKolonu();
GridColumn KampanyaKolonu();
// The code, description and classification columns of an item (OEM1 to
// VERILENSIPARIS) as the new and campaign pages show them.
ColumnSet StokKodKolonlari();

class StockPage : public GridPage {
    Q_OBJECT
public:
    // `aramaKutusu` drives the page: its text is searched, and it is disabled
    // while a search runs.
    StockPage(ClientContext &ctx, SearchBox &aramaKutusu, BasketLineEditor &ekleme, QWidget *parent = nullptr);
    ~StockPage() override;

    Dataset &stok;
    QAction *addToBasketAction = nullptr, *orderBalancesAction = nullptr, *orderLinesAction = nullptr,
            *stockMovementsAction = nullptr;

    void AramaYap();       // Enter in the search box
    void searchClicked();  // "Ara"
    void clearClicked();   // "Temizle"
    // Empties the list and writes the caption "0=Stok Listesi".
    void ListeyiBosalt();
    // The price layout by the window's width: separate price columns above
    // GenisPencereSiniri, the "Fiyat Bilgisi" column below.
    void applyWidths() override;
    void recordDoubleClicked();
    void StokHareketGoster();
    void showOrderLines();

signals:
    void aramaBitti(bool hata);

protected:
    void beginLoad() override;
    void afterLoad() override;

private:
    int odaktakiStokNo() const;  // -1 without a focused row

    SearchBox &aramaKutusu_;
    BasketLineEditor &ekleme_;
};

}  // namespace orvel
