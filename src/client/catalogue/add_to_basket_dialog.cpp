/*
 * Builds the modal add-to-basket form and keeps its amounts current. The caller fills the header
 * labels, price, rates and kdvoran before exec. The first show then computes the amounts, decides
 * whether the discount row shows and points the web picture at the stock number. After that, a
 * change of the quantity text or a key release in any price or rate box recomputes the line, and
 * F4 takes VAT out of the price. Enter in the quantity box accepts, Enter elsewhere is swallowed,
 * and no button is a default.
 */
#include "client/catalogue/add_to_basket_dialog.h"

#include "client/common/artwork.h"
#include "client/common/client_context.h"
#include "client/common/endpoints.h"
#include "client/common/message_dialog.h"
#include "client/orders/basket.h"
#include "client/remote/call_frames.h"
#include "client/widgets/dataset.h"
#include "client/widgets/number_box.h"
#include "client/widgets/quantity_box.h"
#include "rules/discount_chain.h"
#include "rules/line_amounts.h"
#include "rules/rounding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace orvel {

namespace {

QLabel *baslik(const QString &metin, QWidget *ebeveyn)
{
    auto *l = new QLabel(metin, ebeveyn);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

AddToBasketDialog::AddToBasketDialog(QWidget *sahip) : QDialog(sahip)
{
    setWindowTitle(QStringLiteral("Sepete Ekle"));
    setModal(true);
    resize(760, 720);

    auto *ana = new QVBoxLayout(this);

    // Header
    auto *ust = new QWidget(this);
    auto *ustDuzen = new QGridLayout(ust);
    const char *basliklar[] = {"Barkod:", "Açıklama:", "Finish Kod:", "Marka:", "Model:"};
    // Pointers to the member pointers let one loop create each value label and store it into its
    // member, in the same order as the captions.
    QLabel **degerler[] = {&barkod, &adi, &finishkod, &marka, &model};
    for (int i = 0; i < 5; ++i) {
        ustDuzen->addWidget(baslik(QString::fromUtf8(basliklar[i]), ust), i, 0, Qt::AlignRight);
        *degerler[i] = new QLabel(ust);
        (*degerler[i])->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The full line height, so that the dots of capitals such as "Ö" are not cut.
        (*degerler[i])->setMinimumHeight((*degerler[i])->fontMetrics().lineSpacing() + 2);
        ustDuzen->addWidget(*degerler[i], i, 1);
    }
    ustDuzen->setColumnStretch(1, 1);
    ana->addWidget(ust);

    // Pictures, the web one laid over the server's
    auto *resimAlani = new QWidget(this);
    // Both pictures share cell (0,0), so the web picture, added second, lies over the server's;
    // the server picture starts as the logo.
    auto *resimDuzen = new QGridLayout(resimAlani);
    resimDuzen->setContentsMargins(0, 0, 0, 0);
    serverPicture = new OrantiliResim(resimAlani);
    serverPicture->setResim(LogoResmi(QSize(320, 160)));
    webPicture = new WebPicture(resimAlani);
    resimDuzen->addWidget(serverPicture, 0, 0);
    resimDuzen->addWidget(webPicture, 0, 0);
    resimAlani->setMinimumHeight(300);
    ana->addWidget(resimAlani, 1);

    // Discounts
    discountPanel = new QWidget(this);
    auto *indDuzen = new QHBoxLayout(discountPanel);
    NumberBox **oranlar[] = {&discountRate1, &discountRate2, &discountRate3, &discountRate4};
    const char *oranBasliklari[] = {"İsk", "İsk2", "İsk3", "İsk4"};
    for (int i = 0; i < 4; ++i) {
        indDuzen->addWidget(baslik(QString::fromUtf8(oranBasliklari[i]), discountPanel));
        *oranlar[i] = new NumberBox(discountPanel);
        indDuzen->addWidget(*oranlar[i], 1);
    }
    // Hidden until DuzenlenebilirYap shows it; its rates still feed the amounts while hidden.
    discountPanel->hide();
    ana->addWidget(discountPanel);

    // Amounts
    amountPanel = new QWidget(this);
    auto *tutarDuzen = new QGridLayout(amountPanel);
    adet = new QuantityBox(amountPanel);
    priceLabel = baslik(QStringLiteral("Fiyat:"), amountPanel);
    birimfiyat = new NumberBox(amountPanel);
    indirimoran = baslik(QStringLiteral("İndirim:"), amountPanel);
    indtutar = new NumberBox(amountPanel);
    kdvdahiltutar = new NumberBox(amountPanel);
    geneltutar = new NumberBox(amountPanel);
    tutarDuzen->addWidget(baslik(QStringLiteral("Adet:"), amountPanel), 0, 0);
    tutarDuzen->addWidget(adet, 0, 1);
    tutarDuzen->addWidget(priceLabel, 1, 0);
    tutarDuzen->addWidget(birimfiyat, 1, 1);
    tutarDuzen->addWidget(indirimoran, 2, 0);
    tutarDuzen->addWidget(indtutar, 2, 1);
    tutarDuzen->addWidget(baslik(QStringLiteral("KDV Dahil:"), amountPanel), 3, 0);
    tutarDuzen->addWidget(kdvdahiltutar, 3, 1);
    tutarDuzen->addWidget(baslik(QStringLiteral("Tutar:"), amountPanel), 4, 0);
    tutarDuzen->addWidget(geneltutar, 4, 1);
    tutarDuzen->setColumnStretch(1, 1);
    QFont buyuk = font();
    buyuk.setPixelSize(18);
    amountPanel->setFont(buyuk);
    ana->addWidget(amountPanel);

    // Buttons
    auto *tuslar = new QHBoxLayout;
    addButton = new QPushButton(QStringLiteral("Sipariş ekle"), this);
    cancelButton = new QPushButton(QStringLiteral("Vazgeç"), this);
    for (QPushButton *t : {addButton, cancelButton}) {
        // No auto-default, so Enter in a box never turns into a button press; eventFilter alone
        // decides what Enter does.
        t->setAutoDefault(false);
        t->setMinimumHeight(40);
        tuslar->addWidget(t, 1);
    }
    ana->addLayout(tuslar);
    connect(addButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Quantity edits recompute through textChanged; the other boxes recompute on key release in
    // eventFilter.
    connect(adet->lineEdit(), &QLineEdit::textChanged, this, [this] { TutarlariHesapla(); });
    adet->installEventFilter(this);
    adet->lineEdit()->installEventFilter(this);
    for (NumberBox *k :
         {birimfiyat, indtutar, kdvdahiltutar, geneltutar, discountRate1, discountRate2, discountRate3, discountRate4})
        k->installEventFilter(this);
    adet->setFocus();
}

// Only dialogs made here get a stock number; one built directly keeps 0, and prepareOnShow still
// appends that 0 to the picture address.
AddToBasketDialog *AddToBasketDialog::Ac(QWidget *sahip, int stokno)
{
    auto *d = new AddToBasketDialog(sahip);
    d->stokno = stokno;
    return d;
}

void AddToBasketDialog::DuzenlenebilirYap(bool indirimPaneliGorunur)
{
    // Clears read-only on the price and the four rates only; the discount amount, VAT-inclusive
    // and total boxes are left as they are.
    for (NumberBox *k : {birimfiyat, discountRate1, discountRate2, discountRate3, discountRate4})
        k->setReadOnly(false);
    discountPanel->setVisible(indirimPaneliGorunur);
}

// Gross is unit price times quantity; NetHesapla turns it and the four rates into the discount
// amount and net unit price. VAT is added to that net unit price with this item's kdvoran, and the
// total is the result times quantity, rounded to two decimals: 11.8 × 3 gives 35.4.
void AddToBasketDialog::TutarlariHesapla()
{
    const double miktar = adet->yazilan();
    const double brut = birimfiyat->deger() * miktar;
    const rules::TNetSonuc r = rules::NetHesapla(
        brut, {discountRate1->deger(), discountRate2->deger(), discountRate3->deger(), discountRate4->deger()}, miktar);
    indtutar->setDeger(r.IndirimTutari);
    const double kdvli = rules::KdvDahil(r.NetBirimFiyat, kdvoran);
    kdvdahiltutar->setDeger(kdvli);
    geneltutar->setDeger(rules::IkiHaneYuvarla(kdvli * miktar));
}

bool AddToBasketDialog::IndirimVarmi() const
{
    // The sum must exceed 1: rates 0.5 and 0.5 count as no discount, a single rate of 2 counts.
    return discountRate1->deger() + discountRate2->deger() + discountRate3->deger() + discountRate4->deger() > 1;
}

void AddToBasketDialog::KdvCikar()
{
    // Divides by the fixed VAT factor, not by this item's kdvoran, and each F4 release divides
    // again.
    birimfiyat->setDeger(birimfiyat->deger() / rules::kSabitKdvCarpani);
}

// Runs once, from the first showEvent, so it sees everything the caller set between construction
// and exec; the discount caption and amount hide when IndirimVarmi is false.
void AddToBasketDialog::prepareOnShow()
{
    TutarlariHesapla();
    const bool indirim = IndirimVarmi();
    indirimoran->setVisible(indirim);
    indtutar->setVisible(indirim);
    webPicture->setUrl(ResimAdresi() + QString::number(stokno));
}

void AddToBasketDialog::showEvent(QShowEvent *olay)
{
    QDialog::showEvent(olay);
    if (!gosterildi_) {
        gosterildi_ = true;
        prepareOnShow();
        adet->setFocus();
        adet->selectAll();
    }
}

void AddToBasketDialog::changeEvent(QEvent *olay)
{
    QDialog::changeEvent(olay);
    // Each time the dialog becomes active again the quantity is selected, so the next digit typed
    // replaces it.
    if (olay->type() == QEvent::ActivationChange && isActiveWindow())
        adet->selectAll();
}

bool AddToBasketDialog::eventFilter(QObject *nesne, QEvent *olay)
{
    if (olay->type() != QEvent::KeyPress && olay->type() != QEvent::KeyRelease)
        return QDialog::eventFilter(nesne, olay);
    const int tus = static_cast<QKeyEvent *>(olay)->key();
    const bool enter = tus == Qt::Key_Return || tus == Qt::Key_Enter;
    // In the quantity box Enter accepts on press and its release is swallowed too; other keys
    // return false so the box still edits.
    if (nesne == adet || nesne == adet->lineEdit()) {
        if (enter && olay->type() == QEvent::KeyPress) {
            accept();
            return true;
        }
        return enter;
    }
    if (enter) {
        // Consumed in the price box; the other boxes have no use for it either.
        return true;
    }
    // Any other key release recomputes after the box has taken the key, so typed price and rate
    // edits show at once; F4 first removes VAT from the price.
    if (olay->type() == QEvent::KeyRelease) {
        if (tus == Qt::Key_F4)
            KdvCikar();
        TutarlariHesapla();
    }
    return QDialog::eventFilter(nesne, olay);
}

}  // namespace orvel
