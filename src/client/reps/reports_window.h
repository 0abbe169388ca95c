#pragma once
// "Raporlar": for a date range, the orders taken (grouped by salesperson, one
// line per salesperson with its footer after a load) and the stock sold. The
// window works on a connection clone of its own, on the UI thread.
#include "client/remote/connection.h"
#include "client/widgets/dataset.h"
#include "wire/session_objects.h"

#include <QDialog>

class QDateEdit;
class QPushButton;
class QTabWidget;

namespace orvel {

class Grid;

class ReportsWindow : public QDialog {
    Q_OBJECT
public:
    // `bagc` is cloned; the record is read when a report runs.
    ReportsWindow(QWidget *sahip, const Connection &bagc, const TSonucBilgisi &sbilgi);

    // "Göster": the report of the active page.
    void showClicked();
    void SiparisRaporu();  // "Alınan Siparişler"
    void StokRaporu();     // "Satılan Stoklar"

    Connection bag;
    Dataset siparis;
    Dataset stok;
    QDateEdit *tarih1 = nullptr;
    QDateEdit *tarih2 = nullptr;
    QPushButton *showButton = nullptr;  // "Göster"
    QTabWidget *pages = nullptr;
    QWidget *tabsiparis = nullptr;
    QWidget *tabstok = nullptr;
    Grid *siparisGrid = nullptr;
    Grid *stokGrid = nullptr;

private:
    // Runs `rapor` with the two days and loads its rows into `hedef`; the grid
    // stays as it was when the connection cannot be opened.
    template <class Rapor>
    bool yukle(Dataset &hedef, Grid &grid, Rapor rapor);

    const TSonucBilgisi &sbilgi_;
};

// The main window's "Raporlar": the window on a new clone of `bagc`, modal.
void RaporlariGoster(QWidget *sahip, const Connection &bagc, const TSonucBilgisi &sbilgi);

}  // namespace orvel
