#include "client/orders/price_change_dialog.h"

#include "client/orders/balance_change_dialog.h"

#include "client/widgets/dataset.h"
#include "rules/line_amounts.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

namespace orvel {

namespace {

QDoubleSpinBox *paraAlani(double enFazla, QWidget *ebeveyn)
{
    auto *alan = new QDoubleSpinBox(ebeveyn);
    alan->setDecimals(2);
    alan->setRange(0, enFazla);
    alan->setSuffix(QStringLiteral(" TL"));
    alan->setGroupSeparatorShown(true);
    alan->setButtonSymbols(QAbstractSpinBox::NoButtons);
    alan->setAlignment(Qt::AlignRight);
    return alan;
}

// The typed number without the suffix and the thousands separators; 0 when it
// cannot be read.
double okunan(const QDoubleSpinBox *alan)
{
    QString metin = alan->cleanText();
    metin.remove(alan->locale().groupSeparator());
    bool tamam = false;
    const double sayi = alan->locale().toDouble(metin, &tamam);
    return tamam ? sayi : 0.0;
}

}  // namespace

NetFiyat NetFiyatHesapla(double fiyat, double oran)
{
    NetFiyat n;
    n.net = oran > 0 ? fiyat - oran * fiyat / 100 : fiyat;
    n.kdvDahil = n.net * rules::kSabitKdvCarpani;
    return n;
}

PriceChangeDialog::PriceChangeDialog(QWidget *sahip, double fiyat, double oran) : QDialog(sahip)
{
    setWindowTitle(QStringLiteral("Fiyat Değiştir"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    auto *duzen = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    _fiyat = paraAlani(1e9, this);
    _iskonto = paraAlani(100, this);
    _fiyat->setValue(fiyat);
    _iskonto->setValue(oran);
    LBLNET = new QLabel(this);
    LABELKDV = new QLabel(this);
    for (QLabel *e : {LBLNET, LABELKDV})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Fiyat:"), _fiyat);
    form->addRow(QStringLiteral("İndirim Oranı %:"), _iskonto);
    form->addRow(QStringLiteral("Net Fiyat:"), LBLNET);
    form->addRow(QStringLiteral("KDV Dahil Fiyat:"), LABELKDV);
    duzen->addLayout(form);

    std::tie(acceptButton, cancelButton) = DegistirVazgecEkle(*this, *duzen);
    setMinimumWidth(340);

    // The spin boxes take the keys (their editors are their focus proxies).
    for (QDoubleSpinBox *alan : {_fiyat, _iskonto})
        alan->installEventFilter(this);
    // The labels show the figures of the starting values rather than nothing.
    NetFiyatHesapla();
}

bool PriceChangeDialog::eventFilter(QObject *nesne, QEvent *olay)
{
    if (olay->type() == QEvent::KeyRelease)
        NetFiyatHesapla();
    return QDialog::eventFilter(nesne, olay);
}

void PriceChangeDialog::NetFiyatHesapla()
{
    const NetFiyat n = orvel::NetFiyatHesapla(okunan(_fiyat), okunan(_iskonto));
    const QString desen = QStringLiteral("#,###,##00.00");
    LBLNET->setText(formatNumber(n.net, desen, locale()));
    LABELKDV->setText(formatNumber(n.kdvDahil, desen, locale()));
}

double PriceChangeDialog::fiyat()
{
    _fiyat->interpretText();
    return _fiyat->value();
}

double PriceChangeDialog::oran()
{
    _iskonto->interpretText();
    return _iskonto->value();
}

}  // namespace orvel
