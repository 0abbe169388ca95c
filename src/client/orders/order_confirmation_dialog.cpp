/*
 * Builds the order confirmation dialog and turns the user's choices into td, kt and KN. The
 * constructor lays out the widgets, connects the signals and fills the delivery and cargo kind
 * groups from the server through TurleriDoldur. Clicking a cargo kind reloads that kind's firms
 * into `kargo` and the combo, and choosing a firm shows its UYARI text. yesClicked checks that a
 * delivery kind, a cargo kind and a non-blank firm are chosen, looks up the firm's SIRANO and
 * accepts. showEvent centres the dialog over its owner's window.
 */
#include "client/orders/order_confirmation_dialog.h"

#include "client/common/client_context.h"
#include "client/common/message_dialog.h"
#include "client/remote/call_frames.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <stdexcept>

namespace orvel {

namespace {

// The summary and warning labels share this monospaced bold font; the summary's padded captions
// such as "Cari     : " line up only in a fixed-width font.
QFont sabitAralikliYazi()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(16);
    f.setBold(true);
    return f;
}

}  // namespace

OrderConfirmationDialog::OrderConfirmationDialog(QWidget *sahip, ClientContext &ctx, const QString &uyari,
                                                 const QString &toplamYazi)
    : QDialog(sahip), toplam(toplamYazi), bagc_(ctx.bagc), sbilgi_(ctx.sbilgi), sahip_(sahip)
{
    setWindowTitle(QStringLiteral("Sipariş Onay"));
    // A tool window with only a title bar and a close button, so it has no minimise or maximise
    // buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(894, 526);

    teslimbox = new RadioGroup(QStringLiteral("Teslim Durumu"), this);
    boxkargo = new RadioGroup(QStringLiteral("Kargo Türleri"), this);

    auto *kargoKutusu = new QGroupBox(QStringLiteral("Kargo"), this);
    kargocombo = new QComboBox(kargoKutusu);
    kargocombo->setEditable(false);
    uyarikargo = new QLabel(kargoKutusu);
    uyarikargo->setWordWrap(true);
    uyarikargo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *kargoDuzen = new QVBoxLayout(kargoKutusu);
    kargoDuzen->addWidget(kargocombo);
    kargoDuzen->addWidget(uyarikargo, 1);

    auto *mesajKutusu = new QGroupBox(QStringLiteral("Mesaj"), this);
    aciklamagir = new QPlainTextEdit(mesajKutusu);
    auto *mesajDuzen = new QVBoxLayout(mesajKutusu);
    mesajDuzen->addWidget(aciklamagir);

    // The four boxes share the row width by stretch 3:3:3:4, so the message box gets 4 of the 13
    // shares.
    auto *ust = new QHBoxLayout;
    ust->addWidget(teslimbox, 3);
    ust->addWidget(boxkargo, 3);
    ust->addWidget(kargoKutusu, 3);
    ust->addWidget(mesajKutusu, 4);

    summaryLabel = new QLabel(this);
    summaryLabel->setFont(sabitAralikliYazi());
    // Plain text, so names from the session record are shown literally and never read as markup.
    summaryLabel->setTextFormat(Qt::PlainText);
    warningLabel = new QLabel(this);
    warningLabel->setFont(sabitAralikliYazi());
    warningLabel->setTextFormat(Qt::PlainText);
    warningLabel->setWordWrap(true);
    // Only this label's palette is changed, so only the warning text turns red.
    QPalette kirmizi = warningLabel->palette();
    kirmizi.setColor(QPalette::WindowText, Qt::red);
    warningLabel->setPalette(kirmizi);

    soru = new QLabel(QStringLiteral("Yukarıda bilgileri verilen siparişi onaylıyor musunuz ?"), this);
    QFont soruYazisi = soru->font();
    soruYazisi.setBold(true);
    soruYazisi.setPixelSize(20);
    soru->setFont(soruYazisi);
    soru->setAlignment(Qt::AlignCenter);
    soru->setWordWrap(true);

    yesButton = new QPushButton(QStringLiteral("Evet"), this);
    noButton = new QPushButton(QStringLiteral("Hayır"), this);
    for (QPushButton *b : {yesButton, noButton}) {
        b->setAutoDefault(false);  // Enter in the note must not send the order
        b->setMinimumSize(160, 44);
    }
    auto *alt = new QHBoxLayout;
    alt->addWidget(yesButton);
    alt->addStretch(1);
    alt->addWidget(noButton);

    // The choice row has stretch 5 and the warning stretch 2, so spare height goes mostly to the
    // choices.
    auto *duzen = new QVBoxLayout(this);
    duzen->addLayout(ust, 5);
    duzen->addWidget(summaryLabel);
    duzen->addWidget(warningLabel, 2);
    duzen->addWidget(soru);
    duzen->addLayout(alt);

    connect(boxkargo, &RadioGroup::Click, this, &OrderConfirmationDialog::boxkargoClick);
    // QComboBox::activated is emitted only on a user's choice, not on setCurrentIndex;
    // boxkargoClick therefore calls kargocomboChange itself when it preselects a firm.
    connect(kargocombo, &QComboBox::activated, this, &OrderConfirmationDialog::kargocomboChange);
    connect(yesButton, &QPushButton::clicked, this, &OrderConfirmationDialog::yesClicked);
    connect(noButton, &QPushButton::clicked, this, &QDialog::reject);

    warningLabel->setText(uyari);
    summaryLabel->setText(QStringLiteral("Kullanıcı: ") + sbilgi_.ADI() + QStringLiteral("\r\n")
                          + QStringLiteral("Cari     : ") + sbilgi_.CariAdi() + QStringLiteral("\r\n")
                          + QStringLiteral("Tutar    : ") + toplam);
    // This runs after every widget exists, because the lambda in TurleriDoldur writes into
    // teslimbox and boxkargo.
    TurleriDoldur();
}

// Both kind lists come through one ArayuzCagrisi on a clone of the connection: delivery kinds
// first, then cargo kinds. Each table is loaded into a Dataset, ID is parsed as the int value and
// ADI becomes the caption.
void OrderConfirmationDialog::TurleriDoldur()
{
    // Columns are found by name: an id that does not read as one is an error,
    // never a silent 0 sent with the order.
    auto doldur = [](RadioGroup &grup, wire::Table &&tablo) {
        Dataset satirlar;
        satirlar.load(std::move(tablo));
        const auto hata = [](const QString &neden) {
            return std::runtime_error((QStringLiteral("Teslim ve kargo türleri okunamadı: ") + neden).toStdString());
        };
        const int id = satirlar.fieldIndex(u"ID");
        const int adi = satirlar.fieldIndex(u"ADI");
        if (id < 0 || adi < 0)
            throw hata((id < 0 ? QStringLiteral("ID") : QStringLiteral("ADI")) + QStringLiteral(" kolonu yok"));
        grup.Temizle();
        for (int r = 0; r < satirlar.recordCount(); ++r) {
            // A null ID becomes an empty string, which toInt rejects, so a null ID also throws.
            // For example, " 12 " trims to "12" and gives 12, while "12a" fails and throws.
            const QString metin = satirlar.isNull(r, id) ? QString() : satirlar.value(r, id).toString().trimmed();
            bool tamam = false;
            const int deger = metin.toInt(&tamam);
            if (!tamam)
                throw hata(QStringLiteral("ID kolonunda geçersiz değer \"%1\"").arg(metin));
            grup.Ekle(satirlar.asText(r, adi), deger);
        }
    };
    ArayuzCagrisi(bagc_.Clone(), [&](TServerMethods1Client &p) {
        doldur(*teslimbox, p.TeslimVer());
        // With more than one delivery kind, the second one (index 1) is preselected; otherwise
        // index 0 is set.
        teslimbox->setItemIndex(teslimbox->Adet() > 1 ? 1 : 0);
        doldur(*boxkargo, p.KargoVer());
    });
}

// Reloads the firms of the clicked cargo kind and clears the previous firm's warning first.
void OrderConfirmationDialog::boxkargoClick()
{
    uyarikargo->clear();
    if (boxkargo->ItemIndex() < 0)
        return;
    // The old firms belong to the previous kind: they go whatever the lookup
    // brings, so that no firm of another kind can be sent.
    kargocombo->clear();
    kargo.empty();
    const int tur = boxkargo->SeciliId();
    // When the call fails, the combo and `kargo` stay empty, so no firm from the previous kind can
    // be chosen.
    if (!ArayuzCagrisi(bagc_, [&](TServerMethods1Client &p) { kargo.load(p.KargolarVer(tur)); }))
        return;

    const int adi = kargo.fieldIndex(u"ADI");
    // The blank first entry stands for "no firm"; yesClicked rejects it through its trimmed-empty
    // check.
    kargocombo->addItem(QStringLiteral(" "));
    for (int r = 0; r < kargo.recordCount(); ++r)
        kargocombo->addItem(adi < 0 ? QString() : kargo.asText(r, adi));
    // A count of 2 means exactly one firm besides the blank entry. It is selected and its warning
    // shown here, because setCurrentIndex does not emit activated.
    if (kargocombo->count() == 2) {
        kargocombo->setCurrentIndex(1);
        kargocomboChange();
    }
}

// Shows the UYARI of the first firm whose ADI equals the combo text. When no row matches, as with
// the blank entry or a missing ADI column, the warning is cleared.
void OrderConfirmationDialog::kargocomboChange()
{
    const int adi = kargo.fieldIndex(u"ADI");
    const int uyari = kargo.fieldIndex(u"UYARI");
    const QString secilen = kargocombo->currentText();
    for (int r = 0; adi >= 0 && r < kargo.recordCount(); ++r)
        if (kargo.asText(r, adi) == secilen) {
            uyarikargo->setText(uyari < 0 ? QString() : kargo.asText(r, uyari));
            return;
        }
    uyarikargo->clear();
}

// The checks run in screen order, delivery, kind and then firm, and the first gap found shows a
// message and returns without closing the dialog.
void OrderConfirmationDialog::yesClicked()
{
    if (teslimbox->ItemIndex() < 0) {
        MesajGoster(QStringLiteral("Lütfen Teslim Durumu Seçiniz !"), Uyari, DugmeTamam, 2);
        return;
    }
    if (boxkargo->ItemIndex() < 0) {
        MesajGoster(QStringLiteral("Lütfen Kargo Türünü Seçiniz !"), Uyari, DugmeTamam, 2);
        return;
    }
    const QString firma = kargocombo->currentText();
    if (firma.trimmed().isEmpty()) {
        MesajGoster(QStringLiteral("Lütfen Kargo  Seçiniz !"), Uyari, DugmeTamam, 2);
        kargocombo->setFocus();
        return;
    }
    // Two firms may share a name: the first of them in the server's order counts.
    if (kargo.locate(u"ADI", firma))
        KN = static_cast<int>(kargo.field(u"SIRANO").asInteger());
    // td and kt are written only here, just before accept, so a rejected dialog leaves them
    // unchanged.
    td = teslimbox->SeciliId();
    kt = boxkargo->SeciliId();
    accept();
}

// The dialog is moved only on a show the application caused (not a spontaneous one from the window
// system) and only when it has an owner; its frame is then centred on the owner's top-level
// window.
void OrderConfirmationDialog::showEvent(QShowEvent *olay)
{
    QDialog::showEvent(olay);
    if (!olay->spontaneous() && sahip_) {
        QRect alan = frameGeometry();
        alan.moveCenter(sahip_->window()->frameGeometry().center());
        move(alan.topLeft());
    }
}

}  // namespace orvel
