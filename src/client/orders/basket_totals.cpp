/*
 * Computes basket or detail totals from a dataset's TUTAR, INDIRIMTUTAR and VERGITUTARI columns
 * and can write them into labels. In Sepet mode only lines with SEC exactly 1 count, and the tax
 * is the sum of the lines' tax. In Ayrinti mode every line counts, and the tax is derived from the
 * net amount with kSabitKdvCarpani.
 */
#include "client/orders/basket_totals.h"

#include "client/widgets/dataset.h"
#include "rules/line_amounts.h"
#include "rules/rounding.h"

#include <QLabel>

namespace orvel {

namespace {

double deger(const Dataset &veri, int satir, int alan)
{
    // A missing field or a null cell counts as 0.
    return alan < 0 || veri.isNull(satir, alan) ? 0.0 : veri.asDouble(satir, alan);
}

bool secili(const Dataset &veri, int satir, int alan)
{
    // A line counts as selected only when its SEC is exactly 1.0; a null or any other value does
    // not.
    return alan >= 0 && !veri.isNull(satir, alan) && veri.asDouble(satir, alan) == 1.0;
}

}  // namespace

QString GenelToplamFormati(ToplamTuru tur)
{
    // Only Ayrinti uses its own pattern for the grand total; every other kind uses kSayiFormati.
    return QString::fromLatin1(tur == ToplamTuru::Ayrinti ? "#,###,##00.00" : kSayiFormati);
}

BasketTotals SepetHesapla(Dataset &veri, ToplamTuru tur)
{
    const int sec = veri.fieldIndex(u"SEC");
    const int tutar = veri.fieldIndex(u"TUTAR");
    const int indirim = veri.fieldIndex(u"INDIRIMTUTAR");
    const int vergi = veri.fieldIndex(u"VERGITUTARI");

    // The walk reads cells by record index, so the current record (and with it
    // the grid's focused line) stays where the user left it.
    veri.disableControls();
    BasketTotals t;
    for (int satir = 0; satir < veri.recordCount(); ++satir) {
        if (tur == ToplamTuru::Sepet && !secili(veri, satir, sec))
            continue;
        // Each running sum goes through IkiHaneYuvarla after every addition, not only once at the
        // end.
        t.Toplam = rules::IkiHaneYuvarla(t.Toplam + deger(veri, satir, tutar));
        t.IndirimToplam = rules::IkiHaneYuvarla(t.IndirimToplam + deger(veri, satir, indirim));
        if (tur == ToplamTuru::Sepet)
            t.Vergi = rules::IkiHaneYuvarla(t.Vergi + deger(veri, satir, vergi));
    }
    veri.enableControls();

    // For example, Toplam 100 and IndirimToplam 10 give AraToplam 90.
    t.AraToplam = rules::IkiHaneYuvarla(t.Toplam - t.IndirimToplam);
    if (tur == ToplamTuru::Ayrinti)
        t.Vergi = rules::IkiHaneYuvarla(t.AraToplam * rules::kSabitKdvCarpani) - t.AraToplam;
    t.GenelToplam = rules::IkiHaneYuvarla(t.AraToplam + t.Vergi);
    return t;
}

BasketTotals SepetHesapla(Dataset &veri, ToplamTuru tur, const ToplamEtiketleri &etiketler)
{
    const BasketTotals t = SepetHesapla(veri, tur);
    const QLocale &yerel = veri.locale();
    const QString bicim = QString::fromLatin1(kSayiFormati);
    auto yaz = [&](QLabel *etiket, double sayi, const QString &desen) {
        // Null labels are skipped, so a caller may pass only some of them.
        if (etiket)
            etiket->setText(formatNumber(sayi, desen, yerel));
    };
    yaz(etiketler.aratoplaml, t.Toplam, bicim);
    yaz(etiketler.indiriml, t.IndirimToplam, bicim);
    yaz(etiketler.vergil, t.Vergi, bicim);
    yaz(etiketler.nettutarl, t.AraToplam, bicim);
    yaz(etiketler.geneltoplaml, t.GenelToplam, GenelToplamFormati(tur));
    return t;
}

}  // namespace orvel
