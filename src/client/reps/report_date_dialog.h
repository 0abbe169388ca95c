#pragma once
// "Tarih Seç": the date or dates of a PDF report. "Seç" accepts; closing the
// window fetches nothing.
#include <QDate>
#include <QDialog>
#include <optional>
#include <utility>

class QDateEdit;
class QLabel;
class QPushButton;

namespace orvel {

class ReportDateDialog : public QDialog {
    Q_OBJECT
public:
    // With `ikiTarih` false the second picker and its label are hidden.
    ReportDateDialog(QWidget *sahip, bool ikiTarih);

    QDateEdit *tarih1 = nullptr;
    QDateEdit *tarih2 = nullptr;
    QLabel *tarih2Label = nullptr;
    QPushButton *selectButton = nullptr;  // "Seç"
};

// The picked days (the first twice for one date); empty unless "Seç" ended it.
std::optional<std::pair<QDate, QDate>> RaporTarihiSor(QWidget *sahip, bool ikiTarih);

}  // namespace orvel
