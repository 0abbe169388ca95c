/*
 * Shows one invoice: its lines in a grid, five header values above it and five totals below it.
 * The constructor builds the grid's columns from kFaturaKolonlari, then the header group box and
 * the totals panel, and places both in the dialog's layout. Getir loads the lines into `dataset`
 * and the totals into `alt` with two separate calls. EnIyile fills every label from the first
 * record of each dataset, so it must run after Getir; FaturaAyrintiGoster keeps that order and
 * runs the dialog modally.
 */
#include "client/account/invoice_dialog.h"

#include "client/remote/call_frames.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

namespace orvel {

namespace {

// Shown, offered in the chooser but hidden, or hidden and withheld.
enum Baslangic { Gorunur, Secicide, Gizli };

// One column of the grid: the field name, its header and how it starts out.
struct FaturaKolonu {
    const char *alan;
    const char *baslik;  // empty: no header of its own
    Baslangic baslangic;
};

// The grid's columns follow this order; a Gorunur entry is shown, a Secicide entry is only hidden,
// and a Gizli entry is hidden and also marked fixed.
const FaturaKolonu kFaturaKolonlari[] = {
    {"OEMNO", "Oem No", Gorunur},
    {"STOKADI", "Açıklama", Gorunur},
    {"FINISHKOD", "Finish Kod", Gorunur},
    {"MARKA", "Marka", Gorunur},
    {"MODEL", "Model", Gorunur},
    {"ANAGRUP", "Ana Grup", Gorunur},
    {"OZELKOD", "Özel Kod", Secicide},
    {"BIRIM", "Birim", Gorunur},
    {"BARKOD", "Barkod", Secicide},
    {"STOKHAR_HAREKETTARIHI", "Tarih", Secicide},
    {"STOKHAR_HAREKETTIPI2", "Türü", Secicide},
    {"EVRAKNO", "Evrak No", Secicide},
    {"STOKHAR_MIKTAR", "Miktar", Gorunur},
    {"STOKHAR_TLBIRIMFIYATI", "Birim Fiyat", Gorunur},
    {"STOKHAR_TLVERGI", "Vergi", Secicide},
    {"STOKHAR_TLTUTAR", "Tutar", Gorunur},
    {"STOKHAR_INDIRIM1", "%İnd1 ", Gorunur},
    {"STOKHAR_INDIRIM2", "%İnd2", Gorunur},
    {"STOKHAR_INDIRIM3", "%İnd3", Gizli},
    {"STOKHAR_INDIRIM4", "%İnd4", Gizli},
    {"STOKHAR_INDIRIM5", "%İnd5", Gizli},
    {"STOKHAR_INDIRIM6", "%İnd6", Gizli},
    {"STOKHAR_INDIRIM7", "%İnd7", Gizli},
    {"STOKHAR_INDIRIM8", "%İnd8", Gizli},
    {"STOKHAR_DOVIZBIRIMFIYATI", "Döviz Birim Fiyat", Gizli},
    {"STOKHAR_DOVIZVERGI", "Döviz Vergi", Gizli},
    {"STOKHAR_DOVIZTUTAR", "Döviz Tutar", Gizli},
    {"IRSALIYEEVRAKNO", "İrsaliye No", Secicide},
    {"STOKHAR_IRSTARIHI", "İrsaliye Tarihi", Secicide},
    {"KDV", "Kdv", Gorunur},
    {"STOKHAR_PARTI", "Parti", Gizli},
    {"STOKHAR_BEDEN", "Beden", Gizli},
    {"STOKHAR_RENK", "Renk", Gizli},
    {"SATIRACIKLMASI", "Açıklama", Secicide},
    {"STOKHAR_TOPLAMINDIRIM", "İndirim Tutarı", Gorunur},
    {"STOKHAR_MASRAF1", "%Masraf1", Gizli},
    {"STOKHAR_MASRAF2", "%Masraf2", Gizli},
    {"STOKHAR_TOPLAMMASRAF", "Masraf Toplamı", Gorunur},
    {"STOKHAR_DOVIZTOPLAMINDIRIM", "Döviz İndirim Tutar", Gizli},
    {"STOKHAR_DOVIZTOPLAMMASRAF", "Döviz Masraf Tutarı", Gizli},
    {"STOKHAR_SAAT", "Saat", Secicide},
    {"STOKHAR_NETTLBIRIMFIYATI", "Net Birim Fiyat", Gorunur},
    {"STOKHAR_NETDOVIZBIRIMFIYATI", "Net Döviz Birim Fiyat", Gizli},
    {"STOKHAR_NETTLTUTAR", "Net Tutar", Gorunur},
    {"STOKHAR_NETDOVIZTUTAR", "Net Döviz Tutar", Gizli},
    {"STOKHAR_KURTL", "KurTL", Gizli},
    {"STOKHAR_VADE", "Vade(Gün)", Secicide},
    {"SIPARISTIPI", "", Gizli},
    {"SIPARISEVRAKNO", "Sipariş EvrakNo", Secicide},
    {"SIPARISTARIHI", "Sipariş Tarihi", Secicide},
    {"IRSALIYETIPINO", "", Gizli},
    {"IRSALIYETIP2", "İrsaliye Tipi", Secicide},
    {"STOKCARIKOD", "", Gizli},
    {"SUBE_NO", "", Gizli},
    {"STOKHAR_CARINO", "", Gizli},
    {"KUR_KURSIMGE", "", Gizli},
    {"SATICIADI", "Satıcısı", Gizli},
    {"URETICIKODU", "", Gizli},
    {"DPKOD", "", Gizli},
    {"ENADI", "", Gizli},
    {"PKOD", "", Gizli},
    {"BELGENO", "", Gizli},
    {"IDNO", "", Gizli},
};

// Plain text keeps field values from being read as rich text; the mouse can select them for
// copying, and vertical centring is added to whatever alignment is given.
QLabel *degerEtiketi(QWidget *ebeveyn, Qt::Alignment hiza)
{
    auto *l = new QLabel(ebeveyn);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(hiza | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The display text of a field at the current record; empty when absent.
QString gosterim(Dataset &d, QStringView alan)
{
    // An absent field (index below 0) or a negative record number gives an empty text rather than
    // a lookup.
    const int f = d.fieldIndex(alan);
    return f >= 0 && d.recNo() >= 0 ? d.displayText(d.recNo(), f) : QString();
}

}  // namespace

InvoiceDialog::InvoiceDialog(QWidget *owner)
    : GridDialog(owner, QStringLiteral("Evrak Ayrıntısı"), Buttons::ExportAndClose)
{
    QList<GridColumn> kolonlar;
    for (const FaturaKolonu &k : kFaturaKolonlari) {
        GridColumn c(QString::fromLatin1(k.alan), QString::fromUtf8(k.baslik));
        // Secicide and Gizli entries are both hidden here; only Gizli also gets fixed below.
        if (k.baslangic != Gorunur)
            c.hidden();
        if (k.baslangic == Gizli)
            c.fixed();
        kolonlar << c;
    }
    // Footers are set in a second pass by field name: a count under OEMNO and a sum under
    // STOKHAR_MIKTAR.
    for (GridColumn &c : kolonlar) {
        if (c.field == u"OEMNO")
            c.footer(Summary::Count);
        if (c.field == u"STOKHAR_MIKTAR")
            c.footer(Summary::Sum);
    }
    grid->setColumns(kolonlar);
    setWidths(Widths::ContentsFilled);

    auto *bilgiler = new QGroupBox(QStringLiteral("Evrak Bilgileri"), this);
    auto *bilgiDuzeni = new QGridLayout(bilgiler);
    bilgiDuzeni->setHorizontalSpacing(8);
    const struct {
        const char *baslik;
        QLabel **deger;
    } basliklar[] = {
        {"Tarih:", &tarihl},      {"Evrak Cinsi:", &evrakCinsil}, {"Temsilci:", &temsilcil},
        {"Evrak No:", &evrakNol}, {"Vade (Gün):", &vadel},
    };
    // Two columns of caption and value pairs.
    int i = 0;
    for (const auto &b : basliklar) {
        *b.deger = degerEtiketi(bilgiler, Qt::AlignLeft);
        // Three rows per column pair: i = 0..2 fill columns 0 and 1, then i = 3 goes to row 0 and
        // i = 4 to row 1 in columns 2 and 3, so "Evrak No" sits beside "Tarih".
        const int satir = i % 3, sutun = (i / 3) * 2;
        bilgiDuzeni->addWidget(new QLabel(QString::fromUtf8(b.baslik), bilgiler), satir, sutun);
        bilgiDuzeni->addWidget(*b.deger, satir, sutun + 1);
        ++i;
    }
    // Only the value columns (1 and 3) take extra width; the captions stay at their natural size.
    bilgiDuzeni->setColumnStretch(1, 1);
    bilgiDuzeni->setColumnStretch(3, 1);

    auto *toplamlar = new QWidget(this);
    auto *toplamDuzeni = new QGridLayout(toplamlar);
    toplamDuzeni->setContentsMargins(8, 4, 8, 4);
    toplamDuzeni->setVerticalSpacing(2);
    toplamDuzeni->setHorizontalSpacing(16);
    const struct {
        const char *baslik;
        QLabel **deger;
    } toplamSatirlari[] = {
        {"Toplam:", &toplaml}, {"İndirim Toplam:", &indirimToplaml}, {"Ara Toplam:", &araToplaml},
        {"Vergi:", &vergil},   {"Genel Toplam:", &genelToplaml},
    };
    i = 0;
    // Each total is one caption and value row; the 150-pixel minimum keeps the value column from
    // resizing as the numbers change.
    for (const auto &t : toplamSatirlari) {
        *t.deger = degerEtiketi(toplamlar, Qt::AlignRight);
        (*t.deger)->setMinimumWidth(150);
        auto *baslik = new QLabel(QString::fromUtf8(t.baslik), toplamlar);
        baslik->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        toplamDuzeni->addWidget(baslik, i, 0);
        toplamDuzeni->addWidget(*t.deger, i, 1);
        ++i;
    }
    QFont kalin = genelToplaml->font();
    kalin.setBold(true);
    genelToplaml->setFont(kalin);

    // The cast assumes the base dialog's layout is a QVBoxLayout; the totals row goes in at
    // position 2, counted after the group box has taken position 0.
    auto *duzen = static_cast<QVBoxLayout *>(layout());
    duzen->insertWidget(0, bilgiler);
    auto *alt = new QHBoxLayout;
    alt->addStretch(1);
    alt->addWidget(toplamlar);
    duzen->insertLayout(2, alt);
}

bool InvoiceDialog::Getir(ClientContext &ctx, int idno)
{
    wire::Table satirlar, toplam;
    // If the lines cannot be fetched, nothing is loaded and the caller opens no window.
    if (!ArayuzCagrisi(ctx.bagc,
                       [&](TServerMethods1Client &p) { satirlar = p.FaturaGetir(ctx.sbilgi.CARINO(), idno); }))
        return false;
    load(std::move(satirlar));
    // The totals try again on their own; without them the lines still show.
    if (ArayuzCagrisi(ctx.bagc, [&](TServerMethods1Client &p) { toplam = p.FaturaAltGetir(idno); }))
        alt.load(std::move(toplam));
    return true;
}

void InvoiceDialog::EnIyile()
{
    // The header values are all taken from the first line of the document.
    dataset.first();
    tarihl->setText(gosterim(dataset, u"STOKHAR_HAREKETTARIHI"));
    evrakCinsil->setText(gosterim(dataset, u"STOKHAR_HAREKETTIPI2"));
    temsilcil->setText(gosterim(dataset, u"SATICIADI"));
    evrakNol->setText(gosterim(dataset, u"EVRAKNO"));
    vadel->setText(gosterim(dataset, u"STOKHAR_VADE"));

    alt.first();
    const struct {
        QLabel *etiket;
        const char16_t *alan;
    } toplamlar[] = {
        {toplaml, u"TOPLAM"},  {indirimToplaml, u"TOPLAMINDIRIM"}, {araToplaml, u"MATRAH"},
        {vergil, u"KDVTUTAR"}, {genelToplaml, u"KDVDAHIL"},
    };
    for (const auto &t : toplamlar) {
        const int f = alt.fieldIndex(t.alan);
        // A total is formatted with kSayiFormati in the dataset's locale; a missing field or an
        // empty totals set leaves the label blank.
        t.etiket->setText(f >= 0 && alt.recNo() >= 0 ? formatNumber(alt.asDouble(alt.recNo(), f),
                                                                    QString::fromLatin1(kSayiFormati), alt.locale())
                                                     : QString());
    }
    // Runs after all labels are filled, so the size it fits to includes their texts.
    fitToScreen(40);
}

void FaturaAyrintiGoster(QWidget *sahip, ClientContext &ctx, int idno)
{
    // The unique_ptr frees the dialog whether or not Getir succeeds.
    auto pencere = std::make_unique<InvoiceDialog>(sahip);
    if (!pencere->Getir(ctx, idno))
        return;
    // EnIyile reads both datasets, so it must come after Getir has loaded them.
    pencere->EnIyile();
    pencere->exec();
}

}  // namespace orvel
