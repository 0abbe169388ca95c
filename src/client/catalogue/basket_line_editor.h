#pragma once
// The main window's operations around the add-to-basket dialog: a new line from
// the stock, new-stock and campaign lists, and the change of an existing basket
// line.
#include <QString>
#include <functional>

class QWidget;

namespace orvel {

class AddToBasketDialog;
class Connection;
struct ClientContext;
class Dataset;
class OrantiliResim;
class Basket;
class TSonucBilgisi;

// They run on the UI thread over the main connection.
class BasketLineEditor {
public:
    BasketLineEditor(ClientContext &ctx, QWidget *sahip);

    // Called after every basket reload made here (the basket page recomputes
    // its totals).
    std::function<void()> sepetYenilendi;

    void StokSepeteEkle(Dataset &stok, int stokno);
    void YeniStokSepeteEkle(Dataset &yeniler, int stokno);
    void KampanyaliSepeteEkle(Dataset &kampstok, int stokno);
    void SepetSatirDuzenle(int sirano);
    // A double click in a stock grid: SepetYoksaYukle, then
    // SepettekiniDegistirVeyaEkle. Opens the item's basket line for change, or
    // `yeniSatir` when the basket has none, so that an item never gets a
    // second line.
    void SepetYoksaYukle();
    void SepettekiniDegistirVeyaEkle(int stokno, const std::function<void()> &yeniSatir);

    void SepetEkleGonder(Dataset &kaynak, double miktar, double fiyat, double r1, double r2, double r3, double r4);
    void SepetGuncelleGonder(int sirano, double miktar, double fiyat);
    // The server's picture of a stock number into `hedef`; failures keep its picture.
    void ResimGetir(int stokno, OrantiliResim *hedef);
    // Loads the basket on this thread and reports it.
    void SepetYukle();

private:
    enum class Kaynak { Stok, Yeni, Kampanya };
    void kaynaktanEkle(Kaynak tur, Dataset &kaynak, int stokno);
    void doldur(AddToBasketDialog &d, Dataset &kaynak, const QString &adAlani, int resimNo, bool panel);

    Connection &bagc_;
    TSonucBilgisi &sbilgi_;
    Basket &sepet_;
    QWidget *sahip_;
};

}  // namespace orvel
