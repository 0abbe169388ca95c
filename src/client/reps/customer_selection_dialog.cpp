/*
 * Builds and runs the customer-picking dialog. CariSecimiGoster fills the board's counters and
 * then runs the dialog modally. The search box and "Tümü" lead to CariListele, and the state
 * buttons lead to DurumListele. Both hand their server table to listele, which loads CARILER,
 * focuses the first row and refreshes the details panel; after that the panel follows grid focus.
 * Server calls that take the session record get a Kopyala copy of it, and only CariSecimYap writes
 * bilgim_, just before accepting.
 */
#include "client/reps/customer_selection_dialog.h"

#include "client/common/artwork.h"
#include "client/common/folders.h"
#include "client/common/program_exit.h"
#include "client/orders/balances_window.h"
#include "client/remote/call_frames.h"
#include "client/remote/document_download.h"
#include "client/reps/report_date_dialog.h"
#include "client/widgets/grid.h"
#include "client/widgets/turkish_upper_case_edit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace orvel {

namespace {

// The object name and tooltip of one board button.
struct DurumTusu {
    const char *ad;
    const char *ipucu;
};

// Left to right after "Tüm Carileri Listeler"; the code a button sends is its index + 1.
constexpr DurumTusu kDurumTuslari[CustomerSelectionDialog::kDurumSayisi] = {
    {"sepettus", "Sipariş sepetinde \r\nstok olan carileri listeler."},
    {"alinditus", "Yeni Alınan \r\nSiparişleri Listeler"},
    {"onaylanditus", "Onaylanan Siparişler"},
    {"goruldutus", "Görülen Siparişler"},
    {"parcalihazirlandi", "Eksik Hazırlanan siparişler"},
    {"hazirlanditus", "Hazırlanan Siparişler"},
    {"sevktus", "Sevk Edilen Siparişler"},
};

}  // namespace

// The build order matters. The QVBoxLayout made first becomes the dialog's layout, which
// kurUstCubuk reaches through layout(). kurAyrintilar must run before its panel is added, and
// kurMenu needs the grid to exist.
CustomerSelectionDialog::CustomerSelectionDialog(QWidget *sahip, Connection &bag, TSonucBilgisi &bilgim,
                                                 std::vector<QPixmap> durumResimleri)
    : QDialog(sahip), bag_(bag), bilgim_(bilgim), durumResimleri_(std::move(durumResimleri))
{
    setWindowTitle(QStringLiteral("Cari Seçimi"));
    setObjectName(QStringLiteral("customerSelectionDialog"));
    auto *duzen = new QVBoxLayout(this);
    kurUstCubuk();

    grid = new Grid(this);
    grid->setObjectName(QStringLiteral("cariGrid"));
    using C = GridColumn;
    // CARINO stays hidden but is what odaktakiCarino reads; ayrintilariYaz reads the hidden
    // address, tax and contact columns for the details panel.
    QList<C> sutunlar{C("CARINO").hidden(), C("CARIKOD").footer(Summary::Count),
                      C("CARIADI"),         C("SATICISI"),
                      C("TLBAKIYE"),        C("DURUM")};
    for (const char *alan : {"OZELKOD", "KOD1", "KOD2", "KOD3", "KOD4", "KOD5", "TEL1", "TEL2", "ILCE", "IL", "GSM"})
        sutunlar.append(C(QString::fromLatin1(alan)).hidden());
    sutunlar.append(C("SEPET"));
    for (const char *alan : {"YETKILI", "INDIRIM", "VADE", "VADEKONTROLGUN", "VADEKONTROLAY", "VERGIDAIRESI", "VERGINO",
                             "ADRES1", "ADRES2", "ANAGRUP", "ALTGRUP", "FAX1", "FAX2", "EMAIL"})
        sutunlar.append(C(QString::fromLatin1(alan)).hidden());
    for (const char *alan : {"ALINDI", "ONAYLANDI", "GORULDU", "HAZIRLANDI", "PARCALIHAZIRLANDI"})
        sutunlar.append(C(QString::fromLatin1(alan)));
    grid->setColumns(sutunlar);
    grid->setIncrementalSearch(true);
    grid->setFooterShown(true);
    // The grid shows CARILER, which listele refills for every list.
    grid->setDataset(&CARILER);

    auto *orta = new QHBoxLayout;
    orta->addWidget(grid, 1);
    kurAyrintilar();
    orta->addWidget(detailsPanel);
    duzen->addLayout(orta, 1);

    auto *alt = new QHBoxLayout;
    selectButton = new QPushButton(QStringLiteral("Seç"), this);
    cancelButton = new QPushButton(QStringLiteral("Vazgeç"), this);
    for (QPushButton *d : {selectButton, cancelButton}) {
        // The buttons are not auto-default, so pressing Enter in the search box is not taken as a
        // click on Seç.
        d->setAutoDefault(false);
        d->setMinimumWidth(120);
    }
    alt->addWidget(selectButton);
    alt->addStretch(1);
    alt->addWidget(cancelButton);
    duzen->addLayout(alt);
    kurMenu();

    connect(selectButton, &QPushButton::clicked, this, &CustomerSelectionDialog::secClicked);
    connect(cancelButton, &QPushButton::clicked, this, &CustomerSelectionDialog::vazgecClicked);
    // A double click chooses a customer the same way Seç does.
    connect(grid, &Grid::recordDoubleClicked, this, [this](int) { CariSecimYap(); });
    connect(grid, &Grid::focusedRecordChanged, this, &CustomerSelectionDialog::ayrintilariYaz);
    aramaKutusu->setFocus();
}

void CustomerSelectionDialog::kurUstCubuk()
{
    auto *cubuk = new QHBoxLayout;
    aramaKutusu = new TurkishUpperCaseEdit(this);
    aramaKutusu->setObjectName(QStringLiteral("customerSearchBox"));
    aramaKutusu->setMinimumWidth(260);
    QFont yazi = aramaKutusu->font();
    yazi.setPixelSize(18);
    aramaKutusu->setFont(yazi);
    connect(aramaKutusu, &QLineEdit::returnPressed, this, &CustomerSelectionDialog::CariListele);
    cubuk->addWidget(aramaKutusu);

    auto tus = [this, cubuk](const QString &ad, const QString &ipucu, const QIcon &resim) {
        auto *t = new QToolButton(this);
        t->setObjectName(ad);
        t->setToolTip(ipucu);
        t->setIcon(resim);
        t->setIconSize(QSize(28, 28));
        t->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        t->setMinimumSize(72, 40);
        cubuk->addWidget(t);
        return t;
    };
    tumCarilerButton = tus(QStringLiteral("allCustomersButton"), QStringLiteral("Tüm Carileri Listeler"), AraResmi());
    tumCarilerButton->setText(QStringLiteral("Tümü"));
    // Clearing the box first makes CariListele send an empty search text.
    connect(tumCarilerButton, &QToolButton::clicked, this, [this] {
        aramaKutusu->clear();
        CariListele();
    });
    for (int i = 0; i < kDurumSayisi; ++i) {
        // Index 0, the basket button, uses a tab image; each other button i takes state image i.
        const QIcon resim = i == 0 ? SekmeResmi(8) : QIcon(DurumResmi(i));
        durumTuslari[i] = tus(QString::fromLatin1(kDurumTuslari[i].ad), QString::fromUtf8(kDurumTuslari[i].ipucu),
                              resim);
        // The code is the index plus one: the third button (i = 2) lists code 3.
        connect(durumTuslari[i], &QToolButton::clicked, this, [this, i] { DurumListele(i + 1); });
    }
    cubuk->addStretch(1);
    // The bar is added to the constructor's layout before the grid row, so it sits on top.
    static_cast<QVBoxLayout *>(layout())->addLayout(cubuk);
}

void CustomerSelectionDialog::kurAyrintilar()
{
    detailsPanel = new QFrame(this);
    detailsPanel->setObjectName(QStringLiteral("detailsPanel"));
    detailsPanel->setFrameShape(QFrame::StyledPanel);
    detailsPanel->setFixedWidth(320);
    auto *form = new QFormLayout(detailsPanel);
    auto *baslik = new QLabel(QStringLiteral("Cari Bilgileri"), detailsPanel);
    QFont kalin = baslik->font();
    kalin.setBold(true);
    baslik->setFont(kalin);
    form->addRow(baslik);
    auto cizgi = [this, form] {
        auto *c = new QFrame(detailsPanel);
        c->setFrameShape(QFrame::HLine);
        c->setFrameShadow(QFrame::Sunken);
        form->addRow(c);
    };
    // A separator follows the captions marked so.
    const struct {
        const char *baslik;
        bool cizgiSonra;
    } satirlar[] = {{"CariKod:", false},   {"Cari Adı:", false},  {"Yetkili:", true}, {"Özel Kod:", false},
                    {"Ana Grup:", false},  {"Alt Grup:", true},   {"Adres:", false},  {"Vergi D.:", false},
                    {"Telefon:", false},   {"Fax:", false},       {"Gsm:", false},    {"E-mail:", true},
                    {"İndirim %:", false}, {"Vade (Gün):", true}, {"Bakiye:", false}};
    // Captions are stored in this order, and ayrintilariYaz fills them by position from a parallel
    // list of 15 values, so both lists must change together.
    for (const auto &s : satirlar) {
        const QString ad = QString::fromUtf8(s.baslik);
        auto *deger = new QLabel(detailsPanel);
        deger->setWordWrap(true);
        deger->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (ad == QLatin1String("Bakiye:"))
            deger->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->addRow(ad, deger);
        ayrintilar_.emplace_back(ad, deger);
        if (s.cizgiSonra)
            cizgi();
    }
    // The panel stays hidden until ayrintilariYaz gets a valid row.
    detailsPanel->setVisible(false);
}

void CustomerSelectionDialog::kurMenu()
{
    menu = new QMenu(this);
    summaryAction = menu->addAction(QStringLiteral("Cari Özeti Göster"));
    menu->addSeparator();
    balancesAction = menu->addAction(QStringLiteral("Bakiyelerini Göster"));
    menu->addSeparator();
    salesTableAction = menu->addAction(QStringLiteral("Cari Alış Satış Tablosu (Satıcılı)"));
    receivablesAction = menu->addAction(QStringLiteral("Cari Toplu Alacak Vadeleri"));
    connect(summaryAction, &QAction::triggered, this, &CustomerSelectionDialog::CariOzetiGoster);
    connect(balancesAction, &QAction::triggered, this, &CustomerSelectionDialog::BakiyeleriGoster);
    connect(salesTableAction, &QAction::triggered, this, &CustomerSelectionDialog::AlisSatisTablosuGoster);
    connect(receivablesAction, &QAction::triggered, this, &CustomerSelectionDialog::TopluAlacakVadeleriGoster);
    grid->setContextMenu(menu);
}

void CustomerSelectionDialog::showEvent(QShowEvent *olay)
{
    QDialog::showEvent(olay);
    // This runs on every show. The dialog fills the screen's available area less 50 pixels on each
    // side: a 1920×1040 area gives 1820×940, placed 50 pixels in from the area's corner.
    if (const QScreen *ekran = screen()) {
        const QRect alan = ekran->availableGeometry();
        setGeometry(alan.left() + 50, alan.top() + 50, alan.width() - 100, alan.height() - 100);
    }
}

// ---- the board ----

void CustomerSelectionDialog::SepetSayisiYaz()
{
    int sayi = 0;
    TSonucBilgisi kopya;
    kopya.Kopyala(bilgim_);
    DuzCagri(bag_, [&](TServerMethods1Client &p) { sayi = p.SepetSayisi(kopya); });
    // A count of 0 or below leaves the basket button without a number instead of showing 0.
    durumTuslari[0]->setText(sayi < 1 ? QString() : QString::number(sayi));
}

void CustomerSelectionDialog::TusSonuclari()
{
    std::optional<TTusSonuclari> s;
    TSonucBilgisi kopya;
    kopya.Kopyala(bilgim_);
    DuzCagri(bag_, [&](TServerMethods1Client &p) { s = p.TusSonuclariVer(kopya); });
    // A missing answer shows the counters of a default TTusSonuclari.
    const TTusSonuclari t = s.value_or(TTusSonuclari());
    // This order matches the buttons at indexes 1 to 6 of kDurumTuslari, from alinditus to
    // sevktus.
    const int sayilar[] = {t.Alindi(),     t.Onaylandi(), t.Goruldu(), t.ParcaliHazirlandi(),
                           t.Hazirlandi(), t.SevkEdildi()};
    for (int i = 0; i < 6; ++i)
        durumTuslari[i + 1]->setText(QString::number(sayilar[i]));
}

// ---- lists ----

QString CustomerSelectionDialog::AramaMetni(const QString &kutu)
{
    QString metin = kutu;
    // Example: " ışık " becomes "işik".
    return metin.replace(QChar(0x0131), QLatin1Char('i')).trimmed();
}

void CustomerSelectionDialog::CariListele()
{
    const QString aranan = AramaMetni(aramaKutusu->text());
    TSonucBilgisi kopya;
    kopya.Kopyala(bilgim_);
    wire::Table tablo;
    DuzCagri(bag_, [&](TServerMethods1Client &p) { tablo = p.CariAra(kopya, aranan); });
    listele(std::move(tablo));
    // The text is selected so that typing the next search replaces it.
    aramaKutusu->selectAll();
    aramaKutusu->setFocus();
}

void CustomerSelectionDialog::DurumListele(int kod)
{
    TSonucBilgisi kopya;
    kopya.Kopyala(bilgim_);
    wire::Table tablo;
    DuzCagri(bag_, [&](TServerMethods1Client &p) { tablo = p.CariSepetVer(kopya, kod); });
    listele(std::move(tablo));
    // Only the basket list returns focus to the search box.
    if (kod == 1) {
        aramaKutusu->selectAll();
        aramaKutusu->setFocus();
    }
}

void CustomerSelectionDialog::listele(wire::Table &&tablo)
{
    loadTable(*grid, CARILER, std::move(tablo));
    grid->bestFit();
    if (CARILER.recordCount() > 0)
        grid->setFocusedRecord(0);
    // This is called directly so the panel matches the new rows even when the focused index is the
    // same number as before. With no rows, any index fails the range check and the panel hides.
    ayrintilariYaz(grid->focusedRecord());
}

// ---- details ----

QString CustomerSelectionDialog::odaktaki(QStringView alan) const
{
    const int kayit = grid->focusedRecord();
    const int sutun = CARILER.fieldIndex(alan);
    // An unfocused grid, or a column absent from the answer, gives empty text.
    if (kayit < 0 || sutun < 0)
        return {};
    return CARILER.asText(kayit, sutun);
}

void CustomerSelectionDialog::ayrintilariYaz(int kayit)
{
    if (kayit < 0 || kayit >= CARILER.recordCount()) {
        detailsPanel->setVisible(false);
        return;
    }
    const auto a = [this](const char *alan) { return odaktaki(QString::fromLatin1(alan)); };
    // The balance is printed with two decimals in CARILER's locale; without a TLBAKIYE column,
    // only DURUM follows the leading space.
    const int bakiyeSutunu = CARILER.fieldIndex(u"TLBAKIYE");
    const QString bakiye = bakiyeSutunu < 0 ? QString()
                                            : CARILER.locale().toString(CARILER.asDouble(kayit, bakiyeSutunu), 'f', 2);
    const QString satirSonu = QStringLiteral("\n");
    // Example: ADRES1 "A", ADRES2 "B", ILCE "X" and IL "Y" give "A\nB\nX/Y"; empty fields still
    // leave their line breaks.
    const QString degerler[] = {
        a("CARIKOD"),
        a("CARIADI"),
        a("YETKILI"),
        a("OZELKOD"),
        a("ANAGRUP"),
        a("ALTGRUP"),
        a("ADRES1") + satirSonu + a("ADRES2") + satirSonu + a("ILCE") + QLatin1Char('/') + a("IL"),
        a("VERGIDAIRESI") + QLatin1Char('/') + a("VERGINO"),
        a("TEL1") + satirSonu + a("TEL2"),
        a("FAX1") + satirSonu + a("FAX2"),
        a("GSM"),
        a("EMAIL"),
        a("INDIRIM"),
        a("VADE"),
        bakiye + QLatin1Char(' ') + a("DURUM"),
    };
    for (size_t i = 0; i < ayrintilar_.size(); ++i)
        ayrintilar_[i].second->setText(degerler[i]);
    detailsPanel->setVisible(true);
}

QString CustomerSelectionDialog::ayrinti(const QString &baslik) const
{
    // The first caption that matches wins; an unknown caption gives empty text.
    for (const auto &[ad, etiket] : ayrintilar_)
        if (ad == baslik)
            return etiket->text();
    return {};
}

// ---- choosing ----

int CustomerSelectionDialog::odaktakiCarino() const
{
    // toInt gives 0 for empty or non-numeric text, which is how having no focused row yields 0.
    return odaktaki(u"CARINO").toInt();
}

bool CustomerSelectionDialog::CariSecimYap()
{
    const int carino = odaktakiCarino();
    // The dialog stays open when the row has no usable CARINO.
    if (carino <= 0)
        return false;
    bilgim_.setCARINO(carino);
    bilgim_.setcarikod(odaktaki(u"CARIKOD"));
    bilgim_.setCariAdi(odaktaki(u"CARIADI"));
    // accept() comes after the writes, so a true from CariSecimiGoster means bilgim_ already holds
    // the new account.
    accept();
    return true;
}

void CustomerSelectionDialog::secClicked()
{
    CariSecimYap();
}

void CustomerSelectionDialog::vazgecClicked()
{
    ProgramiBitir();
}

void CustomerSelectionDialog::BakiyeleriGoster()
{
    const int carino = odaktakiCarino();
    // Only a focused row is required here. The window gets a copy whose CARINO is the row's, which
    // leaves bilgim_ unchanged.
    if (grid->focusedRecord() < 0)
        return;
    TSonucBilgisi kopya;
    kopya.Kopyala(bilgim_);
    kopya.setCARINO(carino);
    auto pencere = std::make_unique<BalancesWindow>(this, bag_, kopya, durumResimleri_);
    // For a session with MusteriTipi 2, the window also shows price changing.
    if (bilgim_.MusteriTipi() == 2)
        pencere->FiyatDegistirmeyiGoster(true);
    pencere->StokSutunlariniGoster(true);
    pencere->BakiyeAlalim();
    pencere->setWindowState(pencere->windowState() | Qt::WindowMaximized);
    // The window runs modally, and the unique_ptr deletes it once exec returns.
    pencere->exec();
}

// ---- PDF reports ----

QString CustomerSelectionDialog::RaporDosyasi(int raporno, int carino)
{
    // The file name adds the two numbers: report 6 for customer 120 is written to rapor126.pdf.
    return QDir(BelgelerKlasoru()).filePath(QStringLiteral("rapor%1.pdf").arg(raporno + carino));
}

void CustomerSelectionDialog::RaporAl(int raporno, int carino, const QString &saticiadi, const QDate &tarih1,
                                      const QDate &tarih2)
{
    const int idno = bilgim_.Sirano();
    BelgeIndirVeAc(bag_, RaporDosyasi(raporno, carino), [&](TServerMethods1Client &p, qint64 &boy) {
        // raporno also goes as bolum, idno is the session's Sirano, and each QDate is sent as the
        // start of that day.
        return p.RaporGetir(raporno, raporno, idno, carino, saticiadi, tarih1.startOfDay(), tarih2.startOfDay(), boy);
    });
}

void CustomerSelectionDialog::CariOzetiGoster()
{
    const int carino = odaktakiCarino();
    if (carino <= 0)
        return;
    // t holds the chosen start and end dates; nothing is fetched when RaporTarihiSor gives no
    // dates.
    if (const auto t = RaporTarihiSor(this, false))
        RaporAl(6, carino, odaktaki(u"SATICISI"), t->first, t->second);
}

void CustomerSelectionDialog::AlisSatisTablosuGoster()
{
    // A focused row with CARINO above 0 is still required, although the report itself uses the
    // session's account.
    if (odaktakiCarino() <= 0)
        return;
    // The table is drawn for the session's account, with the row's salesperson.
    if (const auto t = RaporTarihiSor(this, true))
        RaporAl(7, bilgim_.CARINO(), odaktaki(u"SATICISI"), t->first, t->second);
}

void CustomerSelectionDialog::TopluAlacakVadeleriGoster()
{
    // A kind-1 representative sees only his own customers' receivables.
    const QString satici = bilgim_.MusteriTipi() == 1 ? bilgim_.ADI() : QStringLiteral(".");
    // This is sent for customer 0; sessions of other kinds send "." as the salesperson.
    if (const auto t = RaporTarihiSor(this, false))
        RaporAl(6, 0, satici, t->first, t->second);
}

bool CariSecimiGoster(QWidget *sahip, Connection &bag, TSonucBilgisi &bilgim,
                      const std::vector<QPixmap> &durumResimleri)
{
    // Counters are fetched before exec so the board is filled when the dialog first appears; only
    // an accept by CariSecimYap returns true.
    CustomerSelectionDialog pencere(sahip, bag, bilgim, durumResimleri);
    pencere.SepetSayisiYaz();
    pencere.TusSonuclari();
    return pencere.exec() == QDialog::Accepted;
}

}  // namespace orvel
