#pragma once
// Order confirmation: who orders, for which account and for what amount, the
// overdue-balance warning, and the delivery kind, cargo kind, cargo firm and a
// note for the seller. It closes as accepted only when all three choices are
// made; the caller then sends the order with td, kt, KN and the note.
#include "client/widgets/dataset.h"
#include "wire/session_objects.h"

#include <QDialog>
#include <QGroupBox>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace orvel {

class Baglanti;
struct ClientContext;

// A titled group of radio buttons, one entry per row of a lookup, each entry
// carrying its id. ItemIndex is -1 while nothing is chosen.
class TRadioGrup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGrup(const QString &baslik, QWidget *ebeveyn = nullptr);
    void Temizle();
    void Ekle(const QString &ad, int id);
    int Adet() const { return static_cast<int>(idler_.size()); }
    int ItemIndex() const;
    void setItemIndex(int indeks);
    int SeciliId() const;  // id of the chosen entry; 0 when none
    QString Baslik(int indeks) const;

signals:
    void Click();  // the user chose an entry

private:
    QButtonGroup *grup_;
    QVBoxLayout *duzen_;
    std::vector<int> idler_;
};

class OrderConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    // Keeps the session's connection and record and the amount text, shows the
    // warning, builds the summary and fills the delivery and cargo kinds over
    // a private copy of the connection.
    OrderConfirmationDialog(QWidget *sahip, ClientContext &ctx, const QString &uyari, const QString &toplam);

    // Choices, set when the dialog closes as accepted.
    int td = 0;  // delivery kind id
    int kt = 0;  // cargo kind id
    int KN = 0;  // SIRANO of the cargo firm

    QString toplam;
    Dataset kargo;  // cargo firms of the chosen kind: ADI, SIRANO, UYARI

    TRadioGrup *teslimbox;
    TRadioGrup *boxkargo;
    QComboBox *kargocombo;
    QLabel *uyarikargo;
    QPlainTextEdit *aciklamagir;
    QLabel *summaryLabel;  // summary
    QLabel *warningLabel;  // overdue-balance warning
    QLabel *soru;
    QPushButton *yesButton;  // "Evet"
    QPushButton *noButton;   // "Hayır"

    void boxkargoClick();
    void kargocomboChange();
    void yesClicked();

protected:
    void showEvent(QShowEvent *olay) override;

private:
    void TurleriDoldur();

    Baglanti &bagc_;
    const TSonucBilgisi &sbilgi_;
    QWidget *sahip_;
};

}  // namespace orvel
