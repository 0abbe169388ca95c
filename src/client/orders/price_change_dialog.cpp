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

// A money field shown with two decimals (",0.00 TL;-,0.00 TL") that keeps its
// value at full precision: the text of the starting value stands for exactly
// that value, so a field the user leaves alone gives back what it was given.
class TutarAlani : public QDoubleSpinBox {
public:
    TutarAlani(double ilk, double enFazla, QWidget *ebeveyn) : QDoubleSpinBox(ebeveyn), ilk_(ilk)
    {
        setDecimals(9);  // what may be typed; the display keeps two
        setRange(-1e9, enFazla);
        setSuffix(QStringLiteral(" TL"));
        setGroupSeparatorShown(true);
        setButtonSymbols(QAbstractSpinBox::NoButtons);
        setAlignment(Qt::AlignRight);
        setValue(ilk);
        tutulanIlk_ = value();
    }

    // The accepted value.
    double tutar()
    {
        interpretText();
        return value() == tutulanIlk_ ? ilk_ : value();
    }

    // The typed number without the suffix and the thousands separators; 0 when
    // it cannot be read.
    double okunan() const
    {
        if (cleanText() == gosterim(ilk_))
            return ilk_;
        QString metin = cleanText();
        metin.remove(locale().groupSeparator());
        bool tamam = false;
        const double sayi = locale().toDouble(metin, &tamam);
        return tamam ? sayi : 0.0;
    }

protected:
    QString textFromValue(double deger) const override { return gosterim(deger); }
    double valueFromText(const QString &metin) const override
    {
        QString temiz = metin;
        if (temiz.endsWith(suffix()))
            temiz.chop(suffix().size());
        temiz = temiz.trimmed();
        return temiz == gosterim(ilk_) ? ilk_ : QDoubleSpinBox::valueFromText(metin);
    }

private:
    QString gosterim(double deger) const
    {
        QString metin = locale().toString(deger, 'f', 2);
        if (!isGroupSeparatorShown())
            metin.remove(locale().groupSeparator());
        return metin;
    }

    double ilk_;         // as it came
    double tutulanIlk_;  // as the spin box holds it (rounded to its decimals)
};

TutarAlani *tutarAlani(QDoubleSpinBox *alan)
{
    return static_cast<TutarAlani *>(alan);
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
    _fiyat = new TutarAlani(fiyat, 1e9, this);
    _iskonto = new TutarAlani(oran, 100, this);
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
    const NetFiyat n = orvel::NetFiyatHesapla(tutarAlani(_fiyat)->okunan(), tutarAlani(_iskonto)->okunan());
    const QString desen = QStringLiteral("#,###,##00.00");
    LBLNET->setText(formatNumber(n.net, desen, locale()));
    LABELKDV->setText(formatNumber(n.kdvDahil, desen, locale()));
}

double PriceChangeDialog::fiyat()
{
    return tutarAlani(_fiyat)->tutar();
}

double PriceChangeDialog::oran()
{
    return tutarAlani(_iskonto)->tutar();
}

}  // namespace orvel
