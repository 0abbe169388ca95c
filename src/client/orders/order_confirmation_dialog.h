#pragma once
// Order confirmation: who orders, for which account and for what amount, the
// overdue-balance warning, and the delivery kind, cargo kind, cargo firm and a
// note for the seller. It closes as accepted only when all three choices are
// made; the caller then sends the order with td, kt, KN and the note.
#include "client/widgets/dataset.h"
#include "client/widgets/radio_group.h"
#include "wire/session_objects.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace orvel {

class Connection;
struct ClientContext;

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

    RadioGroup *teslimbox;
    RadioGroup *boxkargo;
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

    Connection &bagc_;
    const TSonucBilgisi &sbilgi_;
    QWidget *sahip_;
};

}  // namespace orvel
