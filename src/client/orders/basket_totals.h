#pragma once
// Totals of a basket-like dataset (the basket, an order's lines, an order's
// open balances): Toplam, İndirim Toplam, Ara Toplam, Vergi and Genel Toplam.
// Every running sum is rounded to two decimals before the next line is added,
// so that the figures match what the server and the printed documents show.
#include <QString>

class QLabel;

namespace orvel {

class Dataset;

enum class ToplamTuru {
    Sepet,    // lines whose SEC is 1; Vergi summed from VERGITUTARI
    Ayrinti,  // every line; Vergi derived from Ara Toplam at the fixed factor 1.18
};

struct BasketTotals {
    double Toplam = 0;         // sum of TUTAR
    double IndirimToplam = 0;  // sum of INDIRIMTUTAR
    double AraToplam = 0;      // Toplam less İndirim Toplam
    double Vergi = 0;
    double GenelToplam = 0;  // Ara Toplam plus Vergi
};

// The five value labels of a totals panel.
struct ToplamEtiketleri {
    QLabel *aratoplaml = nullptr;    // Toplam
    QLabel *indiriml = nullptr;      // İndirim Toplam
    QLabel *nettutarl = nullptr;     // Ara Toplam
    QLabel *vergil = nullptr;        // Vergi
    QLabel *geneltoplaml = nullptr;  // Genel Toplam
};

// Walks the dataset (its current record is kept) and computes the totals. A
// missing field or an empty value counts as 0.
BasketTotals SepetHesapla(Dataset &veri, ToplamTuru tur);

// The same, and writes the five values into the labels: "#,###,##0.00" under
// the dataset's locale; Genel Toplam of the detail mode with "#,###,##00.00".
BasketTotals SepetHesapla(Dataset &veri, ToplamTuru tur, const ToplamEtiketleri &etiketler);

// The display pattern of Genel Toplam in a mode.
QString GenelToplamFormati(ToplamTuru tur);

}  // namespace orvel
