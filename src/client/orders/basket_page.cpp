/*
 * The basket page works on the session's shared basket dataset. The constructor builds the grid
 * columns, the menu, the selection bar and the totals panel. shown() starts the overdue-balance
 * warning and the background load. Every load ends in yuklendi, which lays out the widths once,
 * writes the caption and recomputes the totals through SepetHesapla. Selection flags are changed
 * in the dataset first and then sent line by line with SecimGuncelle. Deletions and the order send
 * call the server on ctx.bagc and then reload on the calling thread.
 */
#include "client/orders/basket_page.h"

#include "client/common/background_task.h"
#include "client/common/message_dialog.h"
#include "client/orders/basket.h"
#include "client/orders/basket_totals.h"
#include "client/orders/order_confirmation_dialog.h"
#include "client/orders/order_line_columns.h"
#include "client/remote/call_frames.h"
#include "client/widgets/grid_export.h"
#include "rules/stock_status.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

namespace orvel {

BasketPage::BasketPage(ClientContext &ctx, QLineEdit *aramaKutusu, QWidget *parent)
    : GridPage(ctx, parent), aramaKutusu_(aramaKutusu)
{
    // The grid shows ctx.sepet.sepet itself, so whatever SepetYukle puts in ctx.sepet is what this
    // page shows.
    setSharedDataset(&ctx.sepet.sepet);
    setTitle(QStringLiteral("Sepet"));
    kurGrid();
    kurAltPanel();
    pageLayout()->addWidget(panelsec);
    pageLayout()->addWidget(Mesaj);
    // Fills the totals from whatever the shared dataset already holds, so the labels are not empty
    // before the first load of this page.
    SepetHesapla();
}

BasketPage::~BasketPage() = default;

// The selection bar and the buttons read the dataset too: they wait with the grid.
void BasketPage::beginLoad()
{
    panelsec->setEnabled(false);
    sendButton->setEnabled(false);
    exportButton->setEnabled(false);
    GridPage::beginLoad();
}

void BasketPage::endLoad()
{
    GridPage::endLoad();
    panelsec->setEnabled(true);
    sendButton->setEnabled(true);
    exportButton->setEnabled(true);
}

void BasketPage::kurGrid()
{
    using C = GridColumn;
    Grid *grid = this->grid();
    ColumnSet k = orderLineColumns();
    // SEC becomes the first column, a check box; changeLine recognises it by its title "Seç", so
    // renaming that caption changes what a double click does.
    k.prepend(C("SEC", "Seç").checkBox().fixed());
    k["INDIRIMYAZI"].caption = QStringLiteral("İndirim Oran");
    k["INDIRIMORANI1"].fixed().caption = QStringLiteral("İndirim Oranı %");
    k["INDIRIMORANI2"].fixed();
    k["INDIRIMORANI3"].fixed();
    k["INDIRIMORANI4"].weighted(0);
    // The footer sums NETTUTAR over all lines shown, unlike the totals panel, which counts only
    // the selected lines.
    k["NETTUTAR"].footer(Summary::Sum);
    // A basket line is not delivered yet.
    k.without({"TESLIM", "KARGO", "TESLIMEDILEN"});
    // KALAN stays in the set but hidden, with no footer summary.
    k["KALAN"].hidden().fixed().footer(Summary::None).onFor({1, 2}).caption = QStringLiteral("Kalan");
    // DURUM is placed right after OZELKOD and draws its pictures from ctx.durumResimleri through
    // StokDurumListesi.
    k.insertAfter("OZELKOD", C("DURUM", "Durum").pictured(StokDurumListesi(ctx.durumResimleri)).centred().offFor({3}));
    grid->setColumns(k);
    grid->setRowHeight(60);
    grid->setHeaderHeight(40);
    grid->setFilterButtons(true);
    grid->setIncrementalSearch(true);
    grid->setFooterShown(true);

    // A double click goes to changeLine too, which toggles SEC when the focused column is "Seç"
    // and otherwise opens the line edit.
    changeLineAction = addMenuItem(QStringLiteral("Satır Değiştir"), [this] { changeLine(); });
    addMenuSeparator();
    deleteLineAction = addMenuItem(QStringLiteral("Satır Sil"), [this] { deleteLine(); });
    addMenuSeparator();
    deleteAllAction = addMenuItem(QStringLiteral("Hepsini Sil"), [this] { deleteAll(); });
    setDoubleClick([this] { changeLine(); });
}

void BasketPage::kurAltPanel()
{
    panelsec = new QWidget(this);
    panelsec->setObjectName(QStringLiteral("panelsec"));
    panelsec->setFixedHeight(35);
    selectAllButton = new QPushButton(QStringLiteral("Hepsini Seç"), panelsec);
    clearSelectionButton = new QPushButton(QStringLiteral("Seçimleri Kaldır"), panelsec);
    lbluyarbakiye = new QLabel(panelsec);
    lbluyarbakiye->setTextFormat(Qt::PlainText);
    lbluyarbakiye->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont uyariYazisi = lbluyarbakiye->font();
    uyariYazisi.setBold(true);
    uyariYazisi.setPixelSize(16);
    lbluyarbakiye->setFont(uyariYazisi);
    // A style sheet keeps the red whatever the visual style does to palettes.
    lbluyarbakiye->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    auto *secDuzen = new QHBoxLayout(panelsec);
    secDuzen->setContentsMargins(4, 2, 4, 2);
    secDuzen->addWidget(selectAllButton);
    secDuzen->addWidget(clearSelectionButton);
    secDuzen->addSpacing(12);
    // Stretch factor 1 gives the warning label all the width the two buttons leave.
    secDuzen->addWidget(lbluyarbakiye, 1);
    connect(selectAllButton, &QPushButton::clicked, this, &BasketPage::selectAll);
    connect(clearSelectionButton, &QPushButton::clicked, this, &BasketPage::clearSelection);

    Mesaj = new QGroupBox(QStringLiteral("Mesaj"), this);
    sendButton = new QPushButton(QStringLiteral("Gönder"), Mesaj);
    exportButton = new QPushButton(QStringLiteral("Excel Kaydet"), Mesaj);
    sendButton->setMinimumSize(160, 56);
    exportButton->setMinimumSize(160, 56);
    connect(sendButton, &QPushButton::clicked, this, &BasketPage::sendClicked);
    connect(exportButton, &QPushButton::clicked, this, &BasketPage::exportClicked);

    auto *toplamlar = new QGridLayout;
    toplamlar->setVerticalSpacing(2);
    toplamlar->setHorizontalSpacing(16);
    // Adds row i as a caption and a right-aligned value label; the value label is created into the
    // referenced member pointer, so these calls are what set aratoplaml and the others. kalin
    // bolds both labels.
    auto satir = [&](int i, const QString &baslik, QLabel *&deger, bool kalin) {
        auto *b = new QLabel(baslik, Mesaj);
        deger = new QLabel(Mesaj);
        deger->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        deger->setMinimumWidth(150);
        if (kalin) {
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
            deger->setFont(f);
        }
        toplamlar->addWidget(b, i, 0);
        toplamlar->addWidget(deger, i, 1);
    };
    // The row "Toplam:" is aratoplaml and "Ara Toplam:" is nettutarl; SepetHesapla writes Toplam
    // into the first and AraToplam into the second.
    satir(0, QStringLiteral("Toplam:"), aratoplaml, false);
    satir(1, QStringLiteral("İndirim Toplam:"), indiriml, false);
    satir(2, QStringLiteral("Ara Toplam:"), nettutarl, false);
    satir(3, QStringLiteral("Vergi:"), vergil, false);
    satir(4, QStringLiteral("Genel Toplam:"), geneltoplaml, true);

    auto *altDuzen = new QHBoxLayout(Mesaj);
    altDuzen->addWidget(sendButton, 0, Qt::AlignVCenter);
    altDuzen->addWidget(exportButton, 0, Qt::AlignVCenter);
    // The stretch pushes the totals grid to the right edge, away from the buttons.
    altDuzen->addStretch(1);
    altDuzen->addLayout(toplamlar);
}

// ---- loading ----

void BasketPage::shown()
{
    // Clears the previous warning at once, so an old text is not shown, or passed to the order
    // dialog, while the new answer is on its way.
    lbluyarbakiye->clear();
    CariBakiyeUyariBak();
    SepetiYukle();
}

void BasketPage::SepetiYukle()
{
    // SepetYukle reports its own connection failure with the final message,
    // so the task carries no failure flag.
    const TSonucBilgisi kopya = ctx.sbilgi;
    loader().Yukle(
        [this, kopya] {
            SepetYukle(ctx.sepet, ctx.bagc, kopya);
            return false;
        },
        [this] { yuklendi(); });
}

void BasketPage::CariBakiyeUyariBak()
{
    // The task may outlive the page and its context: it calls through its own copy.
    auto kopya = std::make_shared<Connection>(ctx.bagc.Clone());
    auto metin = std::make_shared<QString>();
    const int carino = ctx.sbilgi.CARINO();
    // Each call takes a new number, and the finisher writes only when no later call has started.
    // For example, with two showings numbered 1 and 2, the answer for 1 is dropped even if it
    // arrives after the answer for 2.
    const int sira = ++uyariSirasi_;
    GorevBaslat(
        [kopya, metin, carino] {
            try {
                IsciCagrisi(
                    *kopya, [&](TServerMethods1Client &p) { *metin = p.CariVadeGunGecmismiBul(carino); },
                    DenemeMesajlari::Gosterme);
            } catch (...) {
                metin->clear();  // the warning is a courtesy: no text rather than an error box
            }
        },
        [this, metin, sira] {
            if (sira != uyariSirasi_)
                return;  // a later showing asked again; its answer counts
            lbluyarbakiye->setText(*metin);
            emit uyariYazildi();
        },
        this);
}

void BasketPage::yenidenYukle()
{
    // Unlike SepetiYukle, this load runs synchronously on the calling thread before the caption
    // and totals are updated.
    SepetYukle(ctx.sepet, ctx.bagc, ctx.sbilgi);
    yuklendi();
}

void BasketPage::yuklendi()
{
    // Later loads keep the user's widths; the first one lays the columns out
    // again now that amounts and dates can be measured.
    if (!sutunlarOlculdu_ && dataset().recordCount() > 0) {
        sutunlarOlculdu_ = true;
        applyWidths();
    }
    // The caption carries the number of basket lines.
    writeCaption(dataset().recordCount());
    SepetHesapla();
}

void BasketPage::SepetHesapla()
{
    // In ToplamTuru::Sepet mode only lines whose SEC is exactly 1 enter the totals.
    orvel::SepetHesapla(dataset(), ToplamTuru::Sepet,
                        ToplamEtiketleri{aratoplaml, indiriml, nettutarl, vergil, geneltoplaml});
}

// ---- selection ----

bool BasketPage::SecimGuncelle(int sirano, int secim)
{
    try {
        // Each call uses a fresh clone of ctx.bagc; an exception is turned into false.
        return ArayuzCagrisi(ctx.bagc.Clone(), [&](TServerMethods1Client &p) { p.SepetSecimGuncelle(sirano, secim); });
    } catch (...) {
        return false;  // the grid keeps the flag the user chose
    }
}

void BasketPage::secimleriYaz(int secim)
{
    Dataset &d = dataset();
    const int sec = d.fieldIndex(u"SEC");
    const int no = d.fieldIndex(u"SIRANO");
    // When SEC or SIRANO is missing, no flag is set and no call is made, but the totals are still
    // recomputed and the search box is still refocused.
    if (sec >= 0 && no >= 0)
        for (int r = 0; r < d.recordCount(); ++r) {
            d.setValue(r, sec, secim);
            // One server call per line, so ten lines make ten calls; a failed call is ignored and
            // the dataset keeps the new flag.
            SecimGuncelle(static_cast<int>(d.asInteger(r, no)), secim);
        }
    SepetHesapla();
    // The search box gets its text selected and the focus back only when it exists and is enabled.
    if (aramaKutusu_ && aramaKutusu_->isEnabled()) {
        aramaKutusu_->selectAll();
        aramaKutusu_->setFocus();
    }
}

void BasketPage::selectAll()
{
    secimleriYaz(1);
}
void BasketPage::clearSelection()
{
    secimleriYaz(0);
}

bool BasketPage::SecimKontrol()
{
    const Dataset &d = dataset();
    const int sec = d.fieldIndex(u"SEC");
    // The loop condition ends at once when there is no SEC field, so the result is false.
    for (int r = 0; sec >= 0 && r < d.recordCount(); ++r)
        if (!d.isNull(r, sec) && d.asDouble(r, sec) == 1.0)
            return true;
    return false;
}

// ---- line commands ----

bool BasketPage::odaktakiSatir(int &sirano)
{
    Dataset &d = dataset();
    const int kayit = grid()->focusedRecord();
    const int no = d.fieldIndex(u"SIRANO");
    // With no focused record, a record out of range or no SIRANO field, the line commands do
    // nothing.
    if (kayit < 0 || no < 0 || kayit >= d.recordCount())
        return false;
    sirano = static_cast<int>(d.asInteger(kayit, no));
    // Moving the current record to the focused line is what makes the later d.field and
    // dataset().field reads in deleteLine and changeLine refer to that line.
    d.locate(u"SIRANO", sirano);
    return true;
}

void BasketPage::changeLine()
{
    int sirano = 0;
    if (!odaktakiSatir(sirano))
        return;
    const int sutun = grid()->focusedColumn();
    // Any column but "Seç", or no focused column, opens the line edit; when SepetSatirDuzenle is
    // not set, nothing happens.
    if (sutun < 0 || grid()->columns()[sutun].title() != QStringLiteral("Seç")) {
        if (SepetSatirDuzenle) {
            SepetSatirDuzenle(sirano);
            SepetHesapla();
        }
        return;
    }
    Field sec = dataset().field(u"SEC");
    // A 0 becomes 1; a 1, a null or any other value becomes 0.
    const int yeni = !sec.isNull() && sec.asDouble() == 0.0 ? 1 : 0;
    sec.setValue(yeni);
    // The result of the call is ignored, so the dataset keeps the new flag even if the server did
    // not take it.
    SecimGuncelle(sirano, yeni);
    SepetHesapla();
}

void BasketPage::deleteLine()
{
    int sirano = 0;
    if (!odaktakiSatir(sirano))
        return;
    if (MesajGoster(QStringLiteral("Satırı silmek istiyor musunuz "), Soru, DugmeEvet | DugmeHayir, 1) != SonucEvet)
        return;
    Dataset &d = dataset();
    // The description is "BARKOD-STOKADI", read from the current record that odaktakiSatir
    // located.
    const QString aciklama = d.field(u"BARKOD").asText() + QStringLiteral("-") + d.field(u"STOKADI").asText();
    const TSonucBilgisi kopya = ctx.sbilgi;
    // This call runs on ctx.bagc itself, not on a clone; when it fails, there is no reload and no
    // message.
    if (!ArayuzCagrisi(ctx.bagc, [&](TServerMethods1Client &p) { p.SepetSatirSil(kopya, sirano, aciklama); }))
        return;
    yenidenYukle();
    MesajGoster(QStringLiteral("Satır silindi !"), Bilgi, DugmeTamam, 2);
}

void BasketPage::deleteAll()
{
    // An empty basket does nothing, without asking.
    if (dataset().isEmpty())
        return;
    if (MesajGoster(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz "), Soru, DugmeEvet | DugmeHayir, 1) != SonucEvet)
        return;
    const TSonucBilgisi kopya = ctx.sbilgi;
    if (!ArayuzCagrisi(ctx.bagc, [&](TServerMethods1Client &p) { p.SepetHepsiniSil(kopya); }))
        return;
    MesajGoster(QStringLiteral("Sepet Silindi !"), Bilgi, DugmeTamam, 2);
    yenidenYukle();
}

// ---- widths, export ----

void BasketPage::KolonGenislikAyarla(int ekranGenisligi)
{
    // Passes the screen width to the shared width routine for this page's grid.
    orvel::KolonGenislikAyarla(*grid(), ekranGenisligi);
}

void BasketPage::exportClicked()
{
    ExcelKaydet(*grid(), this);
}

// ---- order ----

bool BasketPage::SiparisGonder(int KN, int kt, int td, const QString &aciklama)
{
    const TSonucBilgisi kopya = ctx.sbilgi;
    bool kaydedildi = false;
    // The result of ArayuzCagrisi is not checked; if the lambda never runs, kaydedildi stays false
    // and the send counts as failed.
    ArayuzCagrisi(ctx.bagc, [&](TServerMethods1Client &p) {
        // SiparisKaydet receives the record's CARINO, then td before kt, the text, the record's
        // Sirano and KN last.
        kaydedildi = p.SiparisKaydet(kopya, kopya.CARINO(), td, kt, aciklama, kopya.Sirano(), KN);
    });
    return kaydedildi;
}

void BasketPage::sendClicked()
{
    // With no selected line, only a warning is shown and the dialog is not opened.
    if (!SecimKontrol()) {
        MesajGoster(QStringLiteral("Gönderilecek Parça Yok "), Uyari, DugmeTamam, 2);
        return;
    }
    // The dialog receives the current warning text and the grand total exactly as formatted in its
    // label.
    OrderConfirmationDialog onay(window(), ctx, lbluyarbakiye->text(), geneltoplaml->text());
    onay.warningLabel->setText(lbluyarbakiye->text());
    if (onay.exec() != QDialog::Accepted)
        return;
    if (SiparisGonder(onay.KN, onay.kt, onay.td, onay.aciklamagir->toPlainText())) {
        MesajGoster(QStringLiteral("Siparişiniz Gönderildi !"), Bilgi, DugmeTamam, 2);
        yenidenYukle();
    } else {
        MesajGoster(QStringLiteral("Sipariş Göndermede Hata"), Hata, DugmeTamam, 2);
    }
}

}  // namespace orvel
