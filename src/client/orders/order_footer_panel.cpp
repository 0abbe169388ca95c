/*
 * Builds the footer panel shown under order lines and fills it. The constructor creates the info
 * labels, two read-only memos and the totals labels from tables of captions and label-member
 * pointers, so each loop stores the label it creates in the member it points at. DipBilgiYaz
 * copies a TSiparisDipAyrinti into the labels and memos. SepetHesapla hands the five totals labels
 * to the detail-mode totals calculation.
 */
#include "client/orders/order_footer_panel.h"

#include "client/orders/basket_totals.h"
#include "client/widgets/dataset.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvel {

// For example, a receiving-side note "Tamam" with the seller's note "Acil" gives
// "Tamam\n----------------------\nSatıcı Notu:\nAcil". An empty receiving-side note gets no
// leading newline, and a note already ending in '\n' gets no second one.
QString AlaninNotuMetni(const TSiparisDipAyrinti &dip, bool saticiNotuyla)
{
    QString metin = dip.BizimMesaj();
    // A seller's note of only whitespace counts as blank and appends nothing.
    if (saticiNotuyla && !dip.SaticiNotu().trimmed().isEmpty()) {
        // Appended as lines of the memo, as the memo's own line breaks would.
        if (!metin.isEmpty() && !metin.endsWith(QLatin1Char('\n')))
            metin += QLatin1Char('\n');
        metin += QStringLiteral("----------------------\nSatıcı Notu:\n") + dip.SaticiNotu();
    }
    return metin;
}

namespace {

QLabel *degerEtiketi(QWidget *ebeveyn)
{
    auto *e = new QLabel(ebeveyn);
    e->setTextFormat(Qt::PlainText);  // server texts, shown as they are
    // Selectable, so the user can copy a value without being able to edit it.
    e->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return e;
}

// A caption above a read-only memo.
QWidget *notAlani(const QString &baslik, QPlainTextEdit *&memo, QWidget *ebeveyn)
{
    auto *alan = new QWidget(ebeveyn);
    auto *duzen = new QVBoxLayout(alan);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(2);
    duzen->addWidget(new QLabel(baslik, alan));
    memo = new QPlainTextEdit(alan);
    memo->setReadOnly(true);
    memo->setMinimumWidth(100);
    duzen->addWidget(memo, 1);
    return alan;
}

}  // namespace

OrderFooterPanel::OrderFooterPanel(QWidget *parent) : QWidget(parent)
{
    // The fixed height keeps the panel from taking height away from the lines grid above it.
    setFixedHeight(150);
    auto *duzen = new QHBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(8);

    orderInfoGroup = new QGroupBox(QStringLiteral("Sipariş Bilgileri"), this);
    auto *bilgi = new QGridLayout(orderInfoGroup);
    bilgi->setVerticalSpacing(2);
    // Caption and member-pointer pairs: the loop below writes each new label into the member it
    // points at, so the row order here is the order shown on screen.
    const struct {
        const char *baslik;
        QLabel **deger;
    } satirlar[] = {
        {"Sipariş Durumu:", &_sipdurun},
        {"Teslim Cinsi:", &_teslimcinsi},
        {"Kargo Cinsi:", &_kargocinsi},
        {"Kargo:", &_kargo},
        {"Veren:", &_veren},
    };
    int i = 0;
    for (const auto &s : satirlar) {
        // Captions sit right-aligned in column 0, against their values in column 1.
        bilgi->addWidget(new QLabel(QString::fromUtf8(s.baslik), orderInfoGroup), i, 0, Qt::AlignRight);
        *s.deger = degerEtiketi(orderInfoGroup);
        // A long server text is cut rather than widening the window.
        (*s.deger)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        bilgi->addWidget(*s.deger, i++, 1);
    }
    // Only the value column stretches, so extra width goes to the texts.
    bilgi->setColumnStretch(1, 1);
    // The stretch factors are 3 for the info group, 2 for each memo and 0 for the totals, so the
    // totals group keeps its size hint.
    duzen->addWidget(orderInfoGroup, 3);

    duzen->addWidget(notAlani(QStringLiteral("Mesajınız:"), _sizin, this), 2);
    duzen->addWidget(notAlani(QStringLiteral("Siparişi Alanın Notu:"), _bizim, this), 2);

    totalsGroup = new QGroupBox(QStringLiteral("Tutar"), this);
    auto *toplamlar = new QGridLayout(totalsGroup);
    toplamlar->setVerticalSpacing(2);
    toplamlar->setHorizontalSpacing(16);
    const struct {
        const char *baslik;
        QLabel **deger;
        bool kalin;
    } tutarlar[] = {
        {"Toplam:", &aratoplaml, false}, {"İndirim Toplam:", &indiriml, false},  {"Ara Toplam:", &nettutarl, false},
        {"Vergi:", &vergil, false},      {"Genel Toplam:", &geneltoplaml, true},
    };
    i = 0;
    for (const auto &t : tutarlar) {
        auto *b = new QLabel(QString::fromUtf8(t.baslik), totalsGroup);
        *t.deger = degerEtiketi(totalsGroup);
        (*t.deger)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*t.deger)->setMinimumWidth(100);
        // Only Genel Toplam is marked bold, and its caption and value both use the bold font.
        if (t.kalin) {
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
            (*t.deger)->setFont(f);
        }
        toplamlar->addWidget(b, i, 0);
        toplamlar->addWidget(*t.deger, i++, 1);
    }
    duzen->addWidget(totalsGroup, 0);
}

void OrderFooterPanel::DipBilgiYaz(const TSiparisDipAyrinti &dip, bool saticiNotuyla)
{
    _sipdurun->setText(dip.Durumu());
    _teslimcinsi->setText(dip.TeslimCinsi());
    _kargocinsi->setText(dip.KargoCinsi());
    _kargo->setText(dip.Kargo());
    _veren->setText(dip.Veren());
    _sizin->setPlainText(dip.SizinMesaj());
    // With `saticiNotuyla` the seller's note is added below the receiving side's note, as
    // AlaninNotuMetni builds it.
    _bizim->setPlainText(AlaninNotuMetni(dip, saticiNotuyla));
}

void OrderFooterPanel::SepetHesapla(Dataset &satirlar)
{
    // The labels are passed in ToplamEtiketleri's field order (Toplam, İndirim Toplam, Ara Toplam,
    // Vergi, Genel Toplam); Ayrinti mode counts every line.
    orvel::SepetHesapla(satirlar, ToplamTuru::Ayrinti,
                        ToplamEtiketleri{aratoplaml, indiriml, nettutarl, vergil, geneltoplaml});
}

}  // namespace orvel
