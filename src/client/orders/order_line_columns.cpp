/*
 * Defines the column sets of the order-line grids. orderLineColumns lists each field of an order
 * line with its caption, visibility, fixed flag, width weight and footer summary.
 * balanceLineColumns starts from that set, drops CARINO, marks SIPARISNO fixed, inserts ILKFIYAT
 * after BIRIMFIYAT and appends the balance fields, including a DURUM column drawn from
 * StokDurumListesi.
 */
#include "client/orders/order_line_columns.h"

#include "rules/stock_status.h"

namespace orvel {

PictureList StokDurumListesi(const std::vector<QPixmap> &durumResimleri)
{
    PictureList liste;
    // The status pictures are copied into the list in their given order.
    liste.images = QList<QPixmap>(durumResimleri.begin(), durumResimleri.end());
    for (const rules::DurumTanimi &d : rules::SepetDurumKodlari())
        liste.values.push_back({d.kod.toString(), int(d.resim), d.aciklama.toString()});
    return liste;
}

ColumnSet orderLineColumns()
{
    using C = GridColumn;
    ColumnSet k{
        C("VERILISTARIHI", "Sipariş Tarihi").footer(Summary::Count),
        C("SIRANO").hidden().fixed().weighted(0),
        C("SIPARISNO", "Sipariş No").hidden().weighted(0),
        C("CARINO").hidden().fixed().weighted(0),
        C("TARIH", "Tarih").hidden(),
        C("AKTAR").hidden().fixed().weighted(0),
        C("STOKNO").hidden().fixed().weighted(0),
        C("BARKOD", "Barkod").weighted(2),
        C("FINISHKOD", "FinishKod").weighted(2),
        C("OEMNO", "OEMNo").weighted(2),
        C("STOKADI", "Stok Açıklama").weighted(3),
        C("MIKTAR", "Miktar").footer(Summary::Sum),
        C("BIRIMFIYAT", "Birim Fiyat"),
        C("TUTAR", "Tutar"),
        C("INDIRIMYAZI", "İn.Oranı%").weighted(2).centred(),
        C("INDIRIMORANI1", "İn.Oranı%").hidden(),
        C("INDIRIMORANI2").hidden(),
        C("INDIRIMORANI3").hidden(),
        C("INDIRIMORANI4").hidden(),
        C("INDIRIMTUTAR", "İndirim Tutar").hidden().fixed(),
        C("NETBIRIMFIYAT", "Net Fiyat"),
        C("KDV"),
        C("VERGITUTARI", "Vergi Tutarı"),
        C("NETTUTAR", "Net Tutar"),
        C("KUR", "Kur").hidden(),
    };
    // Hidden, fixed fields that the grid still carries, so they can be shown or exported by name.
    for (const char *alan :
         {"KURTL", "VERENIDNO", "TESLIMID", "KARGOID", "IDNO", "VERENSIRANO", "STOK_STOKNO", "URETICIKODU"})
        k << C(alan).hidden().fixed();
    k << C("SAAT", "Saat").hidden() << C("ACIKLAMA", "Açıklama").hidden() << C("VEREN", "Veren")
      << C("CARIKOD", "Cari Kod").hidden().fixed() << C("CARIADI", "Cari Adı").hidden().fixed();
    for (const char *alan : {"OEM1", "OEM2", "OEM3", "OEM4", "DIGERADI", "DPKOD", "PKOD"})
        k << C(alan).hidden();
    k << C("MARKA", "Marka").hidden() << C("MODEL", "Model").hidden() << C("ANAGRUP", "Ana Grup").hidden()
      << C("OZELKOD", "Özel Kod").hidden() << C("TESLIM").hidden().fixed().weighted(0)
      << C("KARGO").hidden().fixed().weighted(0) << C("TESLIMEDILEN", "Teslim Edilen")
      << C("KALAN", "Kalan Bakiye").footer(Summary::Sum);
    return k;
}

ColumnSet balanceLineColumns(const std::vector<QPixmap> &stateImages)
{
    using C = GridColumn;
    ColumnSet k = orderLineColumns();
    // CARINO is removed before the insertions below.
    k.without({"CARINO"});
    k["SIPARISNO"].fixed();
    // ILKFIYAT is inserted right after BIRIMFIYAT rather than at the end.
    k.insertAfter("BIRIMFIYAT", C("ILKFIYAT", "İlk Fiyat").hidden().fixed());
    k << C("STOKHAR_NO").hidden().fixed().weighted(0) << C("ELDEKI", "Eldeki").hidden().fixed()
      << C("DURUM", "Durum").pictured(StokDurumListesi(stateImages)).centred() << C("ALINANSIPARIS").hidden().fixed()
      << C("VERILENSIPARIS").hidden().fixed();
    return k;
}

}  // namespace orvel
