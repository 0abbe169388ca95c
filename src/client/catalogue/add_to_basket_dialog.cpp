#include "client/catalogue/add_to_basket_dialog.h"

#include "client/common/artwork.h"
#include "client/common/client_context.h"
#include "client/common/endpoints.h"
#include "client/common/message_dialog.h"
#include "client/orders/basket.h"
#include "client/remote/call_frames.h"
#include "client/widgets/dataset.h"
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

// ---- boxes ----

SayiKutusu::SayiKutusu(QWidget *ebeveyn) : QLineEdit(ebeveyn)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setReadOnly(true);
    setDeger(0);
}

double SayiKutusu::deger() const
{
    if (text() == gosterilen_)
        return deger_;
    const QLocale yerel;
    QString metin = text().trimmed();
    metin.remove(yerel.groupSeparator());
    bool tamam = false;
    const double v = yerel.toDouble(metin, &tamam);
    return tamam ? v : 0;
}

void SayiKutusu::setDeger(double v)
{
    deger_ = v;
    gosterilen_ = formatNumber(v, QString::fromLatin1(kSayiFormati));
    setText(gosterilen_);
}

AdetKutusu::AdetKutusu(QWidget *ebeveyn) : QSpinBox(ebeveyn)
{
    setRange(1, 10000);
    setValue(1);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

int AdetKutusu::yazilan() const
{
    return lineEdit()->text().trimmed().toInt();
}

// ---- dialog ----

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
    SayiKutusu **oranlar[] = {&edindirim1, &edindirim2, &edindirim3, &edindirim4};
    const char *oranBasliklari[] = {"İsk", "İsk2", "İsk3", "İsk4"};
    for (int i = 0; i < 4; ++i) {
        indDuzen->addWidget(baslik(QString::fromUtf8(oranBasliklari[i]), discountPanel));
        *oranlar[i] = new SayiKutusu(discountPanel);
        indDuzen->addWidget(*oranlar[i], 1);
    }
    discountPanel->hide();
    ana->addWidget(discountPanel);

    // Amounts
    amountPanel = new QWidget(this);
    auto *tutarDuzen = new QGridLayout(amountPanel);
    adet = new AdetKutusu(amountPanel);
    priceLabel = baslik(QStringLiteral("Fiyat:"), amountPanel);
    birimfiyat = new SayiKutusu(amountPanel);
    indirimoran = baslik(QStringLiteral("İndirim:"), amountPanel);
    indtutar = new SayiKutusu(amountPanel);
    kdvdahiltutar = new SayiKutusu(amountPanel);
    geneltutar = new SayiKutusu(amountPanel);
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
        t->setAutoDefault(false);
        t->setMinimumHeight(40);
        tuslar->addWidget(t, 1);
    }
    ana->addLayout(tuslar);
    connect(addButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    connect(adet->lineEdit(), &QLineEdit::textChanged, this, [this] { TutarlariHesapla(); });
    adet->installEventFilter(this);
    adet->lineEdit()->installEventFilter(this);
    for (SayiKutusu *k :
         {birimfiyat, indtutar, kdvdahiltutar, geneltutar, edindirim1, edindirim2, edindirim3, edindirim4})
        k->installEventFilter(this);
    adet->setFocus();
}

AddToBasketDialog *AddToBasketDialog::Ac(QWidget *sahip, int stokno)
{
    auto *d = new AddToBasketDialog(sahip);
    d->stokno = stokno;
    return d;
}

void AddToBasketDialog::DuzenlenebilirYap(bool indirimPaneliGorunur)
{
    for (SayiKutusu *k : {birimfiyat, edindirim1, edindirim2, edindirim3, edindirim4})
        k->setReadOnly(false);
    discountPanel->setVisible(indirimPaneliGorunur);
}

void AddToBasketDialog::TutarlariHesapla()
{
    const double miktar = adet->yazilan();
    const double brut = birimfiyat->deger() * miktar;
    const rules::TNetSonuc r = rules::NetHesapla(
        brut, {edindirim1->deger(), edindirim2->deger(), edindirim3->deger(), edindirim4->deger()}, miktar);
    indtutar->setDeger(r.IndirimTutari);
    const double kdvli = rules::KdvDahil(r.NetBirimFiyat, kdvoran);
    kdvdahiltutar->setDeger(kdvli);
    geneltutar->setDeger(rules::IkiHaneYuvarla(kdvli * miktar));
}

bool AddToBasketDialog::IndirimVarmi() const
{
    return edindirim1->deger() + edindirim2->deger() + edindirim3->deger() + edindirim4->deger() > 1;
}

void AddToBasketDialog::KdvCikar()
{
    birimfiyat->setDeger(birimfiyat->deger() / rules::kSabitKdvCarpani);
}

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
    if (olay->type() == QEvent::ActivationChange && isActiveWindow())
        adet->selectAll();
}

bool AddToBasketDialog::eventFilter(QObject *nesne, QEvent *olay)
{
    if (olay->type() != QEvent::KeyPress && olay->type() != QEvent::KeyRelease)
        return QDialog::eventFilter(nesne, olay);
    const int tus = static_cast<QKeyEvent *>(olay)->key();
    const bool enter = tus == Qt::Key_Return || tus == Qt::Key_Enter;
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
    if (olay->type() == QEvent::KeyRelease) {
        if (tus == Qt::Key_F4)
            KdvCikar();
        TutarlariHesapla();
    }
    return QDialog::eventFilter(nesne, olay);
}

// ---- operations of the main window ----

BasketLineEditor::BasketLineEditor(ClientContext &ctx, QWidget *sahip)
    : bagc_(ctx.bagc), sbilgi_(ctx.sbilgi), sepet_(ctx.sepet), sahip_(sahip)
{}

void BasketLineEditor::SepetYukle()
{
    orvel::SepetYukle(sepet_, bagc_, sbilgi_);
    if (sepetYenilendi)
        sepetYenilendi();
}

void BasketLineEditor::ResimGetir(int stokno, OrantiliResim *hedef)
{
    ArayuzCagrisi(bagc_, [&](TServerMethods1Client &p) {
        try {
            qint64 boy = 0;
            const QByteArray veri = p.ResimVer5(stokno, boy);
            if (auto resim = SunucuResmiCoz(veri, boy))
                hedef->setResim(QPixmap::fromImage(*resim));
        } catch (const std::exception &e) {
            DuzMesaj(HataTuruVeMetni(e));
        }
    });
}

void BasketLineEditor::doldur(AddToBasketDialog &d, Dataset &kaynak, const QString &adAlani, int resimNo, bool panel)
{
    ResimGetir(resimNo, d.serverPicture);
    d.barkod->setText(kaynak.field(u"BARKOD").asText());
    d.adi->setText(kaynak.field(adAlani).asText());
    d.marka->setText(kaynak.field(u"MARKA").asText());
    d.finishkod->setText(kaynak.field(u"FINISHKOD").asText());
    d.model->setText(kaynak.field(u"MODEL").asText());
    d.kdvoran = kaynak.field(u"KDV").asDouble();
    const int tip = sbilgi_.MusteriTipi();
    if (tip == 1 || tip == 2)
        d.DuzenlenebilirYap(panel);
}

namespace {

void oranlariYaz(AddToBasketDialog &d, Dataset &kaynak, const char16_t *const alanlar[4])
{
    SayiKutusu *kutular[] = {d.edindirim1, d.edindirim2, d.edindirim3, d.edindirim4};
    for (int i = 0; i < 4; ++i)
        kutular[i]->setDeger(kaynak.field(alanlar[i]).asDouble());
}

const char16_t *const kIndAlanlari[4] = {u"IND1", u"IND2", u"IND3", u"IND4"};
const char16_t *const kSepetOranlari[4] = {u"INDIRIMORANI1", u"INDIRIMORANI2", u"INDIRIMORANI3", u"INDIRIMORANI4"};

}  // namespace

void BasketLineEditor::kaynaktanEkle(Kaynak tur, Dataset &kaynak, int stokno)
{
    std::unique_ptr<AddToBasketDialog> d(tur == Kaynak::Stok ? AddToBasketDialog::Ac(sahip_, stokno)
                                                             : new AddToBasketDialog(sahip_));
    doldur(*d, kaynak, QStringLiteral("ADI"), stokno, tur != Kaynak::Kampanya);
    const qint64 k = kaynak.field(u"K").asInteger();
    const QString yazi = kaynak.field(u"INDIRIMYAZI").asText();
    const QString kampanyali = QStringLiteral("Kampanyalı ") + yazi;
    switch (tur) {
    case Kaynak::Stok:
        if (k < 0)
            break;
        d->birimfiyat->setDeger(kaynak.field(u"FIYAT").asDouble());
        oranlariYaz(*d, kaynak, kIndAlanlari);
        if (k == 0) {
            d->indirimoran->setText(QStringLiteral("İndirim: %") + yazi);
        } else {
            d->priceLabel->setText(QStringLiteral("Kampanyalı Fiyat:"));
            d->indirimoran->setText(kampanyali);
        }
        break;
    case Kaynak::Yeni:
        oranlariYaz(*d, kaynak, kIndAlanlari);
        d->birimfiyat->setDeger(kaynak.field(u"FIYAT").asDouble());
        d->indirimoran->setText(QStringLiteral("İndirim:  % ") + yazi);
        if (k > 0) {
            d->priceLabel->setText(QStringLiteral("Kampanyalı Fiyat:"));
            d->indirimoran->setText(kampanyali);
        }
        break;
    case Kaynak::Kampanya:
        oranlariYaz(*d, kaynak, kIndAlanlari);
        d->birimfiyat->setDeger(kaynak.field(u"FIYAT").asDouble());
        d->priceLabel->setText(QStringLiteral("Kampanyalı Fiyat:"));
        d->indirimoran->setText(kampanyali);
        break;
    }
    if (d->exec() != QDialog::Accepted)
        return;
    SepetEkleGonder(kaynak, d->adet->yazilan(), d->birimfiyat->deger(), d->edindirim1->deger(), d->edindirim2->deger(),
                    d->edindirim3->deger(), d->edindirim4->deger());
}

void BasketLineEditor::StokSepeteEkle(Dataset &stok, int stokno)
{
    kaynaktanEkle(Kaynak::Stok, stok, stokno);
}

void BasketLineEditor::YeniStokSepeteEkle(Dataset &yeniler, int stokno)
{
    kaynaktanEkle(Kaynak::Yeni, yeniler, stokno);
}

void BasketLineEditor::KampanyaliSepeteEkle(Dataset &kampstok, int stokno)
{
    kaynaktanEkle(Kaynak::Kampanya, kampstok, stokno);
}

void BasketLineEditor::SepetSatirDuzenle(int sirano)
{
    Dataset &sepet = sepet_.sepet;
    if (sepet.fieldIndex(u"SIRANO") < 0 || !sepet.locate(u"SIRANO", sirano))
        return;
    std::unique_ptr<AddToBasketDialog> d(new AddToBasketDialog(sahip_));
    doldur(*d, sepet, QStringLiteral("STOKADI"), int(sepet.field(u"STOKNO").asInteger()), true);
    oranlariYaz(*d, sepet, kSepetOranlari);
    d->birimfiyat->setDeger(sepet.field(u"BIRIMFIYAT").asDouble());
    d->adet->setValue(int(sepet.field(u"MIKTAR").asDouble()));
    if (d->exec() != QDialog::Accepted)
        return;
    const double miktar = d->adet->yazilan();
    const double fiyat = d->birimfiyat->deger();
    d.reset();
    SepetGuncelleGonder(sirano, miktar, fiyat);
    SepetYukle();
}

void BasketLineEditor::SepetYoksaYukle()
{
    if (!sepet_.yuklendi())
        SepetYukle();
}

void BasketLineEditor::SepettekiniDegistirVeyaEkle(int stokno, const std::function<void()> &yeniSatir)
{
    Dataset &sepet = sepet_.sepet;
    if (sepet.fieldIndex(u"STOKNO") >= 0 && sepet.locate(u"STOKNO", stokno))
        SepetSatirDuzenle(int(sepet.field(u"SIRANO").asInteger()));
    else
        yeniSatir();
}

void BasketLineEditor::SepetEkleGonder(Dataset &kaynak, double miktar, double fiyat, double r1, double r2, double r3,
                                       double r4)
{
    const TSonucBilgisi kopya = sbilgi_;
    int cevap = 0;
    const bool yapildi = ArayuzCagrisi(bagc_, [&](TServerMethods1Client &p) {
        cevap = p.SepetEkle2(kopya, sbilgi_.CARINO(), int(kaynak.field(u"STOK_STOKNO").asInteger()),
                             kaynak.field(u"BARKOD").asText(), kaynak.field(u"ADI").asText(), miktar,
                             double(kaynak.field(u"KDV").asInteger()), fiyat, r1, sbilgi_.Sirano(),
                             int(kaynak.field(u"K").asInteger()), r2, r3, r4);
    });
    if (yapildi && cevap == 1)
        SepetYukle();
}

void BasketLineEditor::SepetGuncelleGonder(int sirano, double miktar, double fiyat)
{
    Dataset &s = sepet_.sepet;
    if (!s.locate(u"SIRANO", sirano))
        return;
    const TSonucBilgisi kopya = sbilgi_;
    ArayuzCagrisi(bagc_, [&](TServerMethods1Client &p) {
        p.SepetGuncelle2(kopya, sbilgi_.CARINO(), 0, s.field(u"BARKOD").asText(), s.field(u"STOKADI").asText(), miktar,
                         double(s.field(u"KDV").asInteger()), fiyat, s.field(u"INDIRIMORANI1").asDouble(),
                         sbilgi_.Sirano(), sirano, s.field(u"INDIRIMORANI2").asDouble(),
                         s.field(u"INDIRIMORANI3").asDouble(), s.field(u"INDIRIMORANI4").asDouble());
    });
}

}  // namespace orvel
