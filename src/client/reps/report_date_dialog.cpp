/*
 * A small tool dialog asks for one or two report days, and RaporTarihiSor runs it modally. It
 * turns the pickers into a pair of days, or nothing when the dialog is not accepted. The
 * constructor always builds both pickers and only hides the second, so tarih2 is never null when
 * read.
 */
#include "client/reps/report_date_dialog.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace orvel {

ReportDateDialog::ReportDateDialog(QWidget *sahip, bool ikiTarih) : QDialog(sahip, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Tarih Seç"));
    auto *duzen = new QFormLayout(this);
    // Each picker starts at today's date and opens a calendar popup; the object name tells the two
    // apart.
    auto secici = [this](const char *ad) {
        auto *s = new QDateEdit(QDate::currentDate(), this);
        s->setObjectName(QString::fromLatin1(ad));
        s->setCalendarPopup(true);
        return s;
    };
    tarih1 = secici("tarih1");
    tarih2 = secici("tarih2");
    duzen->addRow(QStringLiteral("Tarih 1:"), tarih1);
    tarih2Label = new QLabel(QStringLiteral("Tarih 1:"), this);
    duzen->addRow(tarih2Label, tarih2);
    // Both pickers exist either way; with ikiTarih false only their visibility changes.
    tarih2->setVisible(ikiTarih);
    tarih2Label->setVisible(ikiTarih);
    selectButton = new QPushButton(QStringLiteral("Seç"), this);
    selectButton->setDefault(true);
    duzen->addRow(selectButton);
    connect(selectButton, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(sizeHint().expandedTo(QSize(240, 0)));
}

std::optional<std::pair<QDate, QDate>> RaporTarihiSor(QWidget *sahip, bool ikiTarih)
{
    ReportDateDialog pencere(sahip, ikiTarih);
    if (pencere.exec() != QDialog::Accepted)
        return std::nullopt;
    const QDate ilk = pencere.tarih1->date();
    // With one date the first day is repeated: picking 5 March gives (5 March, 5 March).
    return std::pair{ilk, ikiTarih ? pencere.tarih2->date() : ilk};
}

}  // namespace orvel
