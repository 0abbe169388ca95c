/*
 * Builds the balance change dialog from a table of captions and value labels, a spin box for the
 * new balance and the shared Değiştir/Vazgeç row. An event filter catches Enter in the spin box
 * and accepts the dialog; KisaSayi formats the numbers the caller puts into the labels.
 */
#include "client/orders/balance_change_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <tuple>

namespace orvel {

QString BalanceChangeDialog::KisaSayi(double sayi)
{
    QLocale yerel;
    yerel.setNumberOptions(QLocale::OmitGroupSeparator);
    // Default locale, no group separator, at most 15 significant digits: 2.5 gives "2,5" under a
    // Turkish locale, and 12345 gives "12345" rather than "12.345".
    return yerel.toString(sayi, 'g', 15);
}

std::pair<QPushButton *, QPushButton *> DegistirVazgecEkle(QDialog &pencere, QBoxLayout &duzen)
{
    auto *dugmeler = new QHBoxLayout;
    dugmeler->addStretch(1);
    auto *kabul = new QPushButton(QStringLiteral("Değiştir"), &pencere);
    auto *vazgec = new QPushButton(QStringLiteral("Vazgeç"), &pencere);
    for (QPushButton *b : {kabul, vazgec}) {
        // Auto-default is off on both, so only the accept button, made default just below, reacts
        // to Enter.
        b->setAutoDefault(false);
        dugmeler->addWidget(b);
    }
    kabul->setDefault(true);  // Enter accepts
    QObject::connect(kabul, &QPushButton::clicked, &pencere, &QDialog::accept);
    QObject::connect(vazgec, &QPushButton::clicked, &pencere, &QDialog::reject);
    duzen.addLayout(dugmeler);
    return {kabul, vazgec};
}

BalanceChangeDialog::BalanceChangeDialog(QWidget *sahip) : QDialog(sahip)
{
    setWindowTitle(QStringLiteral("Bakiye Değiştir"));
    setWindowFlag(Qt::Tool);
    auto *duzen = new QVBoxLayout(this);
    auto *izgara = new QGridLayout;
    izgara->setVerticalSpacing(4);
    izgara->setHorizontalSpacing(10);
    const struct {
        const char *baslik;
        QLabel **deger;
    } satirlar[] = {
        {"Barkod:", &barkod},
        {"Açıklama:", &adi},
        {"Finish Kod:", &finishkod},
        {"Marka:", &marka},
        {"Model:", &model},
        {"Alınan sipariş:", &alinansiparis},
        {"Teslim Edilen:", &teslimedilen},
        {"Elimizde:", &elimizde},
        {"Eski bakiye:", &eskibakiye},
    };
    int i = 0;
    // Each caption gets a value label stored through its member pointer; the value labels are
    // plain text, so data is never read as markup.
    for (const auto &s : satirlar) {
        izgara->addWidget(new QLabel(QString::fromUtf8(s.baslik), this), i, 0, Qt::AlignRight);
        *s.deger = new QLabel(this);
        (*s.deger)->setTextFormat(Qt::PlainText);
        izgara->addWidget(*s.deger, i++, 1);
    }
    izgara->addWidget(new QLabel(QStringLiteral("Yeni bakiye:"), this), i, 0, Qt::AlignRight);
    adet = new QSpinBox(this);
    adet->setRange(1, 1000);
    adet->setValue(1);
    adet->installEventFilter(this);
    izgara->addWidget(adet, i, 1);
    izgara->setColumnStretch(1, 1);
    duzen->addLayout(izgara);

    std::tie(acceptButton, cancelButton) = DegistirVazgecEkle(*this, *duzen);
    setMinimumWidth(380);
    adet->setFocus();
}

bool BalanceChangeDialog::eventFilter(QObject *nesne, QEvent *olay)
{
    if (nesne == adet && olay->type() == QEvent::KeyPress) {
        const int tus = static_cast<QKeyEvent *>(olay)->key();
        if (tus == Qt::Key_Return || tus == Qt::Key_Enter) {
            // Commits text that was typed but not yet parsed, so the value read next is the one on
            // screen; returning true keeps this Enter from the spin box and the dialog.
            adet->interpretText();
            if (adet->value() > 0)
                accept();
            return true;
        }
    }
    return QDialog::eventFilter(nesne, olay);
}

}  // namespace orvel
