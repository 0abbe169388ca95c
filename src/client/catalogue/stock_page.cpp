/*
 * Runs the stock list page and supplies the column helpers that the other stock pages reuse. A
 * search from the box loads matching items on a worker through the page loader. A UI callback then
 * refocuses the box and writes the caption with the count, or empties the list on failure.
 * applyWidths switches between separate price columns and one drawn price-text column by window
 * width. The context menu and double click turn the focused row into a basket edit, a movements
 * dialog or an order-lines dialog.
 */
#include "client/catalogue/stock_page.h"

#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/stock_movements_dialog.h"
#include "client/common/background_task.h"
#include "client/common/message_dialog.h"
#include "client/orders/basket.h"
#include "client/orders/basket_page.h"
#include "client/orders/order_lines_dialog.h"
#include "client/remote/call_frames.h"
#include "rules/stock_status.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace orvel {

// Anything at or below the space code counts as blank, including tab, newline and NUL. So "  ab\t"
// gives "ab", and a string of only blanks gives an empty string.
QString KirpilmisMetin(const QString &metin)
{
    qsizetype bas = 0, son = metin.size();
    while (bas < son && metin[bas].unicode() <= u' ')
        ++bas;
    while (son > bas && metin[son - 1].unicode() <= u' ')
        --son;
    return metin.mid(bas, son - bas);
}

// Writes one CRLF-ended line per price and reads a missing field as 0. The campaign line appears
// only when KAMPFIYAT is above zero, so an item without a campaign gets three lines and one with a
// campaign gets four.
QString FiyatBilgisiMetni(const Dataset &stok, int kayit)
{
    auto deger = [&](const char16_t *alan) {
        const int f = stok.fieldIndex(alan);
        return f < 0 ? 0.0 : stok.asDouble(kayit, f);
    };
    auto bicim = [&](double v) { return formatNumber(v, QString::fromLatin1(kSayiFormati), stok.locale()); };
    const QString satir = QStringLiteral("\r\n");
    QString metin = QStringLiteral("Liste Fiyatı: ") + bicim(deger(u"LISTEFIYAT1")) + satir;
    const double kampanya = deger(u"KAMPFIYAT");
    if (kampanya > 0)
        metin += QStringLiteral("Kampanyalı Fiyat: ") + bicim(kampanya) + satir;
    metin += QStringLiteral("NetFiyat: ") + bicim(deger(u"NETFIYAT")) + satir;
    metin += QStringLiteral("KDV li Fiyat: ") + bicim(deger(u"KDVDAHIL")) + satir;
    return metin;
}

// The pictures keep their order, and each status code from the rules list is mapped to its picture
// index and description.
PictureList StokListesiDurumlari(const std::vector<QPixmap> &durumResimleri)
{
    PictureList l;
    l.images = QList<QPixmap>(durumResimleri.begin(), durumResimleri.end());
    for (const rules::DurumTanimi &d : rules::StokListesiKodlari())
        l.values.push_back({d.kod.toString(), int(d.resim), d.aciklama.toString()});
    return l;
}

namespace {

// The two pictures of the yes/no columns: 0 a muted dot, 1 a green tick.
QList<QPixmap> evetHayirResimleri()
{
    QPixmap hayir(24, 24), evet(24, 24);
    hayir.fill(Qt::transparent);
    evet.fill(Qt::transparent);
    {
        // Each painter lives in its own block, so it has finished before the pixmap is copied into
        // the list.
        QPainter p(&hayir);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 200, 200));
        p.drawEllipse(QRectF(8, 8, 8, 8));
    }
    {
        QPainter p(&evet);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 150, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5, 12), QPointF(10, 17), QPointF(19, 7)}));
    }
    return {hayir, evet};
}

}  // namespace

// With sifirResimli false, value "0" gets picture -1. Zero cells then show nothing but still carry
// their description, while "1" always maps to the tick.
PictureList EvetHayirResimleri(const QString &sifirAciklama, const QString &birAciklama, bool sifirResimli)
{
    return {evetHayirResimleri(),
            {{QStringLiteral("0"), sifirResimli ? 0 : -1, sifirAciklama}, {QStringLiteral("1"), 1, birAciklama}}};
}

// STOK_STOKNO stays hidden and fixed, because the pages read it to find the item and other columns
// are inserted relative to it. KALAN and the two order columns are switched on only for 1 and 2
// through onFor.
ColumnSet StokKodKolonlari()
{
    using C = GridColumn;
    ColumnSet k{
        C("OEM1", "Oem1").weighted(2).hidden().sized(136).footer(Summary::Count),
        C("OEM2", "Oem2").weighted(2).hidden().sized(125),
        C("OEM3", "Oem3").weighted(2).hidden().sized(139),
        C("BARKOD", "Barkod").weighted(2).sized(199),
        C("ADI", "Açıklama").weighted(3).sized(291),
        C("OEM4", "Oem4").weighted(2).hidden().sized(244),
        C("STOK_STOKNO").hidden().fixed().sized(84),
    };
    k << C("FINISHKOD", "Finish Kod").weighted(2).sized(404)
      << C("URETICIKODU", "Üretici Kod").weighted(2).hidden().sized(404)
      << C("BARKOD_BARKODNO").hidden().fixed().sized(84) << C("DIGERADI", "Diğer Adı").weighted(3).hidden().sized(404)
      << C("DPKOD").weighted(2).hidden().fixed().sized(404) << C("OEMNO", "Oem No").weighted(2).hidden().sized(404)
      << C("BIRIM", "Birim").sized(84) << C("MARKA", "Marka").weighted(2).sized(404)
      << C("MODEL", "Model").weighted(2).sized(404) << C("ANAGRUP", "Ana Grup").weighted(2).hidden().sized(404)
      << C("OZELKOD", "Özel Kod").weighted(2).hidden().sized(204) << C("KALAN").hidden().fixed().sized(84).onFor({1, 2})
      << C("PKOD").hidden().fixed().sized(404) << C("KDV").hidden().sized(84)
      << C("ALINANSIPARIS").hidden().fixed().sized(84).onFor({1, 2})
      << C("VERILENSIPARIS").hidden().fixed().sized(84).onFor({1, 2});
    return k;
}

GridColumn ResimKolonu()
{
    return GridColumn("RESIM", "Resim")
        .pictured(EvetHayirResimleri(QStringLiteral("Yok"), QStringLiteral("Var"), false))
        .centred();
}

GridColumn YeniKolonu()
{
    return GridColumn("Y", "Yeni")
        .pictured(EvetHayirResimleri(QStringLiteral("Hayır"), QStringLiteral("Evet")))
        .centred()
        .sized(84);
}

GridColumn KampanyaKolonu()
{
    // The empty description for 0, with the default sifirResimli, draws the muted dot on
    // non-campaign rows but gives them no text.
    return GridColumn("K", "Kampanyalı")
        .pictured(EvetHayirResimleri(QString(), QStringLiteral("Evet")))
        .centred()
        .sized(84);
}

namespace {

// Paints the price column used in narrow windows: the lines of FiyatBilgisiMetni, right-aligned
// inside a 10 px margin and centred vertically.
void fiyatBilgisiCiz(QPainter &p, const CellPaint &h, const GridLook &gorunum)
{
    // The stripe comes from the view row, as for every other cell, not from the record.
    p.fillRect(h.rect, h.background);
    QString metin = FiyatBilgisiMetni(*h.dataset, h.record);
    // Drawing needs plain newlines, and the final line end would otherwise add an empty line that
    // pushes the block off centre.
    metin.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (metin.endsWith(u'\n'))
        metin.chop(1);
    p.setFont(h.font);
    // Selected rows use the selected-text colour taken from the look when the column was built;
    // other rows use the cell's own text colour.
    p.setPen(h.selected ? gorunum.selectedText : h.text);
    // A line too long for the cell gives up its caption's start, never its figure.
    const QRect alan = h.rect.adjusted(10, 0, -10, 0);
    QStringList satirlar = metin.split(u'\n');
    for (QString &satir : satirlar)
        satir = p.fontMetrics().elidedText(satir, Qt::ElideLeft, alan.width());
    p.drawText(alan, Qt::AlignRight | Qt::AlignVCenter, satirlar.join(u'\n'));
}

// These are the separate price columns that applyWidths shows in wide windows and hides in narrow
// ones in favour of the drawn column.
const char16_t *const kFiyatKolonlari[] = {u"KDVDAHIL", u"NETFIYAT", u"KAMPFIYAT", u"LISTEFIYAT1"};
const QString kFiyatBilgisi = QStringLiteral("Fiyat Bilgisi");
const QString kStokListesi = QStringLiteral("Stok Listesi");

}  // namespace

StockPage::StockPage(ClientContext &ctx, SearchBox &aramaKutusu, BasketLineEditor &ekleme, QWidget *parent)
    : GridPage(ctx, parent), stok(dataset()), aramaKutusu_(aramaKutusu), ekleme_(ekleme)
{
    setTitle(kStokListesi);
    setLoadControl(&aramaKutusu_);
    // The loader's end signal is forwarded as aramaBitti.
    connect(&loader(), &SayfaYukleyici::bitti, this, &StockPage::aramaBitti);
    connect(&aramaKutusu_, &SearchBox::searchRequested, this, &StockPage::AramaYap);

    Grid *grid = this->grid();
    using C = GridColumn;
    const GridLook gorunum = grid->look();
    ColumnSet kodlar = StokKodKolonlari();
    // StokKodKolonlari returns a fresh set, so these changes stay on this page and leave the new
    // and campaign pages untouched.
    kodlar["STOK_STOKNO"].unfocusable().unfilterable();
    kodlar["FINISHKOD"].hidden();
    kodlar["BIRIM"].hidden();
    kodlar["OZELKOD"].shown = true;
    kodlar.insertAfter("URETICIKODU", ResimKolonu());
    // DEPO2 maps VAR to picture 0 and YOK to picture 4 of the context's status pictures.
    QList<GridColumn> k{
        C("DURUM", "Durum").pictured(StokListesiDurumlari(ctx.durumResimleri)).centred(),
        C("DEPO2", "Depo")
            .pictured({QList<QPixmap>(ctx.durumResimleri.begin(), ctx.durumResimleri.end()),
                       {{QStringLiteral("VAR"), 0, QStringLiteral("VAR")},
                        {QStringLiteral("YOK"), 4, QStringLiteral("YOK")}}})
            .centred(),
    };
    k << kodlar.columns();
    // The last column has no field: it paints FiyatBilgisiMetni itself, and its second function
    // returns the same text as the cell's value, or an empty string without a dataset.
    k << C("LISTEFIYAT1", "Liste Fiyatı").weighted(2) << C("KAMPFIYAT", "Kampanyalı Fiyat").weighted(2).offFor({4})
      << C("FIYAT", "Liste Fiyatı").weighted(2).hidden().sized(84) << YeniKolonu() << KampanyaKolonu().offFor({4})
      << C("INDIRIMYAZI", "İndirim Oran").weighted(2).centred() << C("NETFIYAT", "Net Fiyatı").weighted(2)
      << C("KDVDAHIL", "KDV Dahil Fiyat").weighted(3)
      << C({}, kFiyatBilgisi)
             .weighted(2)
             .drawn([gorunum](QPainter &p, const CellPaint &h) { fiyatBilgisiCiz(p, h, gorunum); },
                    [](const Dataset *d, int kayit) { return d ? FiyatBilgisiMetni(*d, kayit) : QString(); });
    grid->setColumns(k);
    grid->setRowHeight(40);
    grid->setHeaderHeight(40);
    grid->setFilterButtons(true);
    grid->setIncrementalSearch(true);
    grid->setFooterShown(true);
    grid->setWholeRowSelection(true);

    addToBasketAction = addMenuItem(QStringLiteral("Sepete Ekle"), [this] { recordDoubleClicked(); });
    addMenuSeparator();
    orderBalancesAction = addMenuItem(QStringLiteral("Sipariş Bakiyeleriniz"), {});
    addMenuSeparator();
    orderLinesAction = addMenuItem(QStringLiteral("Siparişleri Göster"), [this] { showOrderLines(); });
    addMenuSeparator();
    stockMovementsAction = addMenuItem(QStringLiteral("Stok Hareketleri"), [this] { StokHareketGoster(); });
    setDoubleClick([this] { recordDoubleClicked(); });
}

StockPage::~StockPage() = default;

void StockPage::beginLoad()
{
    // Filters from the previous result are cleared at each load so they cannot hide the new rows.
    GridPage::beginLoad();
    grid()->clearFilter();
}

// Input shorter than three characters after trimming only shows a warning and leaves the list as
// it is. The count and the error flag are shared pointers because the worker writes them and the
// later UI callback reads them.
void StockPage::AramaYap()
{
    emit showRequested();
    const QString aranan = aramaKutusu_.text();
    if (KirpilmisMetin(aranan).size() < 3) {
        MesajGoster(QStringLiteral("Lütfen en az 3 harf giriniz !"), Uyari, DugmeTamam, 2);
        return;
    }
    auto sayi = std::make_shared<int>(0);
    auto hata = std::make_shared<bool>(false);
    loader().Yukle([this, aranan, sayi, hata] { return *hata = StokListesiGetir(aranan, sayi.get()); },
                   [this, sayi, hata] {
                       aramaKutusu_.selectAll();
                       aramaKutusu_.setFocus();
                       // On failure any remaining rows are removed and the caption is written
                       // without a count; on success it shows the number of records found.
                       if (*hata) {
                           if (!stok.isEmpty())
                               stok.empty();
                           writeCaption();
                       } else {
                           writeCaption(*sayi);
                       }
                   });
}

bool StockPage::StokListesiGetir(const QString &aranan, int *sayi)
{
    // Runs on a worker while the grid is detached; any failure, also an answer
    // that lacks the discount column, empties the list on the UI thread. The
    // previous rows go first, so that they and the new answer are never held
    // together.
    stok.empty();
    try {
        const TSonucBilgisi kopya = ctx.sbilgi;
        // Retry messages are not shown for a search, and a true return means the call failed.
        if (IsciCagrisi(
                ctx.bagc, [&](TServerMethods1Client &p) { stok.load(p.StokAraGetirOrvelOto(aranan, kopya)); },
                DenemeMesajlari::Gosterme))
            return true;
        if (stok.fieldIndex(u"IND1") < 0)
            throw std::runtime_error("Field 'IND1' not found");
        *sayi = stok.recordCount();
        SayiFormatiAyarla(stok);
        return false;
    } catch (const std::exception &) {
        return true;
    }
}

// Search and clear do nothing while the box is disabled, which is while a search runs.
void StockPage::searchClicked()
{
    if (aramaKutusu_.isEnabled())
        AramaYap();
}

void StockPage::ListeyiBosalt()
{
    if (!stok.isEmpty())
        stok.empty();
    writeCaption(0);
}

void StockPage::clearClicked()
{
    if (!aramaKutusu_.isEnabled())
        return;
    // The caption is rewritten only when rows were removed, but the filter, the text and the focus
    // are reset every time.
    if (!stok.isEmpty()) {
        stok.empty();
        writeCaption();
    }
    emit showRequested();
    grid()->clearFilter();
    aramaKutusu_.clear();
    aramaKutusu_.selectAll();
    aramaKutusu_.setFocus();
}

// Returns at once during a search. Painting is held off during the switch and turned back on only
// if the grid is attached, because a running load keeps it detached.
void StockPage::applyWidths()
{
    if (!aramaKutusu_.isEnabled())
        return;
    Grid *grid = this->grid();
    QTableView *gorunum = grid->view();
    gorunum->setUpdatesEnabled(false);
    // A 1280 px window is wide: the four price columns show, the drawn column hides and rows are
    // 60 px. At 1024 px it is the reverse, with 100 px rows for up to four text lines.
    const bool genis = GenisMi(window()->width());
    for (const char16_t *alan : kFiyatKolonlari)
        grid->setColumnShown(alan, genis);
    grid->setColumnShown(kFiyatBilgisi, !genis);
    grid->setRowHeight(genis ? 60 : 100);
    if (genis) {
        grid->setWidthsFromWeights();
    } else {
        // The OEM numbers get 80 px and the price text 150 px, or what its longest line
        // with a five-digit price needs in the font at hand; the rest share what is left.
        const int fiyatGenisligi = std::max(
            150, gorunum->fontMetrics().horizontalAdvance(QStringLiteral("Kampanyalı Fiyat: 99.999,99")) + 20);
        grid->setWidthsFromWeights({{QStringLiteral("OEM1"), 80},
                                    {QStringLiteral("OEM2"), 80},
                                    {QStringLiteral("OEM3"), 80},
                                    {kFiyatBilgisi, fiyatGenisligi}});
    }
    gorunum->setUpdatesEnabled(grid->isAttached());
}

int StockPage::odaktakiStokNo() const
{
    const int kayit = grid()->focusedRecord();
    return kayit < 0 ? -1 : int(stok.asInteger(kayit, stok.fieldIndex(u"STOK_STOKNO")));
}

// Unlike the promoted pages, this page always loads the basket after making the record current,
// and it uses the plain stock add dialog.
void StockPage::recordDoubleClicked()
{
    const int stokno = odaktakiStokNo();
    if (stokno < 0)
        return;
    stok.locate(u"STOK_STOKNO", stokno);
    ekleme_.SepetYoksaYukle();
    ekleme_.SepettekiniDegistirVeyaEkle(stokno, [&] { ekleme_.StokSepeteEkle(stok, stokno); });
}

void StockPage::StokHareketGoster()
{
    const int stokno = odaktakiStokNo();
    // The qualified call reaches the free function, not this member of the same name.
    if (stokno >= 0)
        orvel::StokHareketGoster(window(), ctx, stokno);
}

void StockPage::showOrderLines()
{
    const int stokno = odaktakiStokNo();
    if (stokno >= 0)
        SiparisHareketleriGoster(window(), ctx, stokno);
}

}  // namespace orvel
