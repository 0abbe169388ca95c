/*
 * Fills and runs the add-to-basket dialog for a line from a stock, new-stock or campaign dataset,
 * or for an existing basket line, and sends the accepted values to the server. kaynaktanEkle and
 * SepetSatirDuzenle share doldur for the header, picture and staff rights, then differ in where
 * price and rates come from and in which server call follows. The editor holds references to the
 * context's connection, session info and basket, so the context must outlive it. A successful add
 * and every edit end in SepetYukle, which reloads and then calls sepetYenilendi.
 */
#include "client/catalogue/basket_line_editor.h"

#include "client/catalogue/add_to_basket_dialog.h"
#include "client/common/client_context.h"
#include "client/common/message_dialog.h"
#include "client/orders/basket.h"
#include "client/remote/call_frames.h"
#include "client/widgets/dataset.h"
#include "client/widgets/number_box.h"
#include "client/widgets/quantity_box.h"

namespace orvel {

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
    // A failing call shows its error type and text; then, as with an answer that does not decode,
    // the target keeps its current picture.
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

// `adAlani` names the item's name field, ADI in the lists and STOKADI in the basket; `panel` only
// matters for customer types 1 and 2, whose price and rates are made editable.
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
    NumberBox *kutular[] = {d.discountRate1, d.discountRate2, d.discountRate3, d.discountRate4};
    for (int i = 0; i < 4; ++i)
        kutular[i]->setDeger(kaynak.field(alanlar[i]).asDouble());
}

const char16_t *const kIndAlanlari[4] = {u"IND1", u"IND2", u"IND3", u"IND4"};
const char16_t *const kSepetOranlari[4] = {u"INDIRIMORANI1", u"INDIRIMORANI2", u"INDIRIMORANI3", u"INDIRIMORANI4"};

}  // namespace

void BasketLineEditor::kaynaktanEkle(Kaynak tur, Dataset &kaynak, int stokno)
{
    // Only a stock-list line goes through Ac and keeps its stock number for the web picture;
    // new-stock and campaign lines open with 0.
    std::unique_ptr<AddToBasketDialog> d(tur == Kaynak::Stok ? AddToBasketDialog::Ac(sahip_, stokno)
                                                             : new AddToBasketDialog(sahip_));
    // The discount panel stays hidden for campaign lines, even for staff.
    doldur(*d, kaynak, QStringLiteral("ADI"), stokno, tur != Kaynak::Kampanya);
    // K picks the captions: 0 gives the plain discount caption, above 0 the campaign ones; in the
    // stock list a negative K leaves price, rates and captions as the dialog builds them.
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
        // The plain caption is set first and replaced only when K is above 0, so a negative K
        // reads like 0 here.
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
    // Cancelling sends nothing; the unique_ptr destroys the dialog on every return.
    if (d->exec() != QDialog::Accepted)
        return;
    SepetEkleGonder(kaynak, d->adet->yazilan(), d->birimfiyat->deger(), d->discountRate1->deger(),
                    d->discountRate2->deger(), d->discountRate3->deger(), d->discountRate4->deger());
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
    // locate makes the found row current, which doldur and the field reads below rely on; without
    // a SIRANO field or a matching row no dialog opens.
    if (sepet.fieldIndex(u"SIRANO") < 0 || !sepet.locate(u"SIRANO", sirano))
        return;
    std::unique_ptr<AddToBasketDialog> d(new AddToBasketDialog(sahip_));
    doldur(*d, sepet, QStringLiteral("STOKADI"), int(sepet.field(u"STOKNO").asInteger()), true);
    oranlariYaz(*d, sepet, kSepetOranlari);
    d->birimfiyat->setDeger(sepet.field(u"BIRIMFIYAT").asDouble());
    // The quantity box takes a whole number, so a stored 2.7 shows as 2.
    d->adet->setValue(int(sepet.field(u"MIKTAR").asDouble()));
    if (d->exec() != QDialog::Accepted)
        return;
    // Only quantity and price are read back; SepetGuncelleGonder sends the four rates from the
    // basket row.
    const double miktar = d->adet->yazilan();
    const double fiyat = d->birimfiyat->deger();
    d.reset();
    SepetGuncelleGonder(sirano, miktar, fiyat);
    // The basket reloads whether or not the update went through.
    SepetYukle();
}

void BasketLineEditor::SepetYoksaYukle()
{
    // Loads only when the basket has not been loaded yet, so repeated double clicks do not refetch
    // it.
    if (!sepet_.yuklendi())
        SepetYukle();
}

void BasketLineEditor::SepettekiniDegistirVeyaEkle(int stokno, const std::function<void()> &yeniSatir)
{
    Dataset &sepet = sepet_.sepet;
    // locate makes the matching row current, so the SIRANO read next is that item's line.
    if (sepet.fieldIndex(u"STOKNO") >= 0 && sepet.locate(u"STOKNO", stokno))
        SepetSatirDuzenle(int(sepet.field(u"SIRANO").asInteger()));
    else
        yeniSatir();
}

void BasketLineEditor::SepetEkleGonder(Dataset &kaynak, double miktar, double fiyat, double r1, double r2, double r3,
                                       double r4)
{
    // The session info goes as a copy in the first argument, while CARINO and Sirano are read from
    // the live one.
    const TSonucBilgisi kopya = sbilgi_;
    int cevap = 0;
    const bool yapildi = ArayuzCagrisi(bagc_, [&](TServerMethods1Client &p) {
        cevap = p.SepetEkle2(kopya, sbilgi_.CARINO(), int(kaynak.field(u"STOK_STOKNO").asInteger()),
                             kaynak.field(u"BARKOD").asText(), kaynak.field(u"ADI").asText(), miktar,
                             double(kaynak.field(u"KDV").asInteger()), fiyat, r1, sbilgi_.Sirano(),
                             int(kaynak.field(u"K").asInteger()), r2, r3, r4);
    });
    // Reloads only when the call completed and the server answered 1; any other answer leaves the
    // basket as it was, with no message here.
    if (yapildi && cevap == 1)
        SepetYukle();
}

void BasketLineEditor::SepetGuncelleGonder(int sirano, double miktar, double fiyat)
{
    Dataset &s = sepet_.sepet;
    // Locating again makes the fields below read this line; a SIRANO no longer in the basket sends
    // nothing.
    if (!s.locate(u"SIRANO", sirano))
        return;
    const TSonucBilgisi kopya = sbilgi_;
    ArayuzCagrisi(bagc_, [&](TServerMethods1Client &p) {
        // The stock number goes as 0 and the line is named by sirano; barcode, name, VAT and the
        // four rates come from the basket row.
        p.SepetGuncelle2(kopya, sbilgi_.CARINO(), 0, s.field(u"BARKOD").asText(), s.field(u"STOKADI").asText(), miktar,
                         double(s.field(u"KDV").asInteger()), fiyat, s.field(u"INDIRIMORANI1").asDouble(),
                         sbilgi_.Sirano(), sirano, s.field(u"INDIRIMORANI2").asDouble(),
                         s.field(u"INDIRIMORANI3").asDouble(), s.field(u"INDIRIMORANI4").asDouble());
    });
}

}  // namespace orvel
