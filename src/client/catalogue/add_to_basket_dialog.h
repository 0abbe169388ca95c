#pragma once
// The add-to-basket dialog "Sepete Ekle" and the operations that open it and
// send its result: a new line from the stock, new-stock and campaign lists, and
// the change of an existing basket line.
#include "client/catalogue/stock_picture.h"

#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <functional>

class QLabel;
class QPushButton;

namespace orvel {

class Baglanti;
struct ClientContext;
class Dataset;
class Sepet;
class TSonucBilgisi;

// A numeric box showing "#,###,##0.00" under the locale. It keeps the value it
// was given at full precision (prices and rates are sent as they came); once the
// text is edited, the typed number is read back instead.
class SayiKutusu : public QLineEdit {
    Q_OBJECT
public:
    explicit SayiKutusu(QWidget *ebeveyn = nullptr);
    double deger() const;
    void setDeger(double v);

private:
    double deger_ = 0;
    QString gosterilen_;  // the text written for deger_
};

// The quantity box; its text is read as typed (also below the minimum).
class AdetKutusu : public QSpinBox {
    Q_OBJECT
public:
    explicit AdetKutusu(QWidget *ebeveyn = nullptr);
    using QSpinBox::lineEdit;
    int yazilan() const;  // the number in the text; 0 when there is none
};

class AddToBasketDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddToBasketDialog(QWidget *sahip = nullptr);
    // Also keeps the stock number (the web picture's address).
    static AddToBasketDialog *Ac(QWidget *sahip, int stokno);

    int stokno = 0;
    double kdvoran = 0;

    // Header
    QLabel *barkod, *adi, *finishkod, *marka, *model;
    // Pictures: the server's below, the web picture over it
    OrantiliResim *serverPicture;
    WebPicture *webPicture;
    // Discounts
    QWidget *discountPanel;
    SayiKutusu *edindirim1, *edindirim2, *edindirim3, *edindirim4;
    // Amounts
    QWidget *amountPanel;
    AdetKutusu *adet;
    QLabel *priceLabel;  // "Fiyat:"
    SayiKutusu *birimfiyat;
    QLabel *indirimoran;  // "İndirim:"
    SayiKutusu *indtutar, *kdvdahiltutar, *geneltutar;
    QPushButton *addButton, *cancelButton;

    void TutarlariHesapla();
    bool IndirimVarmi() const;
    void KdvCikar();
    // Staff (kinds 1 and 2) may change the price and the rates.
    void DuzenlenebilirYap(bool indirimPaneliGorunur);

protected:
    void showEvent(QShowEvent *olay) override;
    void changeEvent(QEvent *olay) override;
    bool eventFilter(QObject *nesne, QEvent *olay) override;

private:
    void prepareOnShow();
    bool gosterildi_ = false;
};

// The main window's operations around the dialog. They run on the UI thread
// over the main connection.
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

    Baglanti &bagc_;
    TSonucBilgisi &sbilgi_;
    Sepet &sepet_;
    QWidget *sahip_;
};

}  // namespace orvel
