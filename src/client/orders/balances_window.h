#pragma once
// "Bakiye Siparişler": the open order balances of one customer account, their
// totals, the footer details of the focused line's order, and the three
// changes (delete, new balance, new price). Every change is a call followed by
// a reload. The window works on the connection and the session record its
// opener hands it, on the UI thread with plain opens; an error of a call
// reaches the general error display.
//
// Openers: the tab "Bakiyeler" (embedded, BalancesPage), "Sipariş
// Bakiyeleriniz" (modal, BakiyeSiparisleriGoster), and the customer selection
// (another account: its own connection, a record copy with that CARINO, and
// its own role settings through the pieces below).
#include "client/common/client_context.h"
#include "client/pages/grid_dialog.h"
#include "wire/session_objects.h"

#include <functional>

class QAction;
class QFrame;
class QMenu;

namespace orvel {

class OrderFooterPanel;
class TServerMethods1Client;

class BalancesWindow : public GridDialog {
    Q_OBJECT
public:
    enum class Kullanim { Gomulu, Modal };

    BalancesWindow(QWidget *sahip, Connection &bagim, const TSonucBilgisi &bilgi,
                   const std::vector<QPixmap> &durumResimleri);

    // The role settings of the main window's two uses, by user kind.
    void RolAyari(int musteriTipi, Kullanim kullanim);
    // Its pieces: "İlk Fiyat" and "Fiyat Değiştir"; "Eldeki" alone or with the
    // order columns ALINANSIPARIS and VERILENSIPARIS; "Durum".
    void FiyatDegistirmeyiGoster(bool goster);
    void StokSutunlariniGoster(bool siparisSutunlariyla);
    void DurumuGoster(bool goster);
    // Borderless, not maximised, without "Kapat": a page of the main window,
    // which Escape does not close.
    void Gom();
    void reject() override;

    // Loads the balance lines, then the totals and the footer block.
    void BakiyeAlalim();
    // Left 50, the screen less 100 wide and less 150 high, centred on the owner.
    void Goster();
    // The footer details of order `idno` into `asagi` (kept when there are none).
    void SiparisDipYukle(int idno);
    void DipBilgiYaz();

    // The menu's commands on the focused line; each asks first where it should.
    void deleteBalance();  // "Bakiyeyi Sil"
    void changeBalance();  // "Bakiye Değiştir"
    void changePrice();    // "Fiyat Değiştir"

    // The three changes, each followed by a reload.
    struct Satir {
        int stokno = 0, sirano = 0, stokharNo = 0;
        double miktar = 0, kalan = 0;
        QString barkod;
    };
    void BakiyeSil(const Satir &s);
    void BakiyeGuncelle(const Satir &s, double yeniBakiye);
    void FiyatGuncelle(const Satir &s, double fiyat, double oran);

    Connection &bagim;
    const TSonucBilgisi &bilgi;
    TSiparisDipAyrinti asagi;
    QMenu *menu = nullptr;
    QAction *deleteAction = nullptr;
    QAction *changeAction = nullptr;
    QAction *priceAction = nullptr;
    QFrame *legend = nullptr;
    OrderFooterPanel *footer = nullptr;

private:
    // A plain call on `bagim` under a wait cursor.
    void cagir(const std::function<void(TServerMethods1Client &)> &is);
    bool odaktakiSatir(Satir &s) const;
    void odakDegisti(int kayit);
    void genislikleriAyarla();

    bool yukleniyor_ = false;
    bool gomulu_ = false;
};

// "Sipariş Bakiyeleriniz": the session's own balances in a modal window.
void BakiyeSiparisleriGoster(QWidget *sahip, ClientContext &ctx);

}  // namespace orvel
