#pragma once
// Stock status codes: how the server derives them from the stock facts, and
// which codes each kind of grid knows, in their order, with the picture and
// the description each one shows.
#include <QStringView>
#include <span>

namespace orvel::rules {

// The status pictures, in the order of the client's picture list.
enum class DurumResmiNo : int {
    Var = 0,
    OzelSiparis = 1,
    Yolda = 2,
    Bilgi = 3,
    Yok = 4,
    TedarikSurecinde = 5,
    Kampanya = 6,
    Yeni = 7,
    TelefonAciniz = 8,
    Soru = 9,
    Kritik = 10,
};
inline constexpr int DurumResmiSayisi = 11;

// One code of a "DURUM" column.
struct DurumTanimi {
    QStringView kod;  // the column's value as text
    DurumResmiNo resim;
    QStringView aciklama;  // what filters show and the export writes
};

// The text codes of the stock list: "0" none, "1" in stock, "2" ask, "3" on the
// way, "4" special order, "6" critical, "10" being procured.
std::span<const DurumTanimi> StokListesiKodlari();
// The integer codes of the basket-like grids (basket, order lines): 0 none,
// 1 in stock, 2 call us, 3 on the way, 4 special order, 5 being procured.
std::span<const DurumTanimi> SepetDurumKodlari();

// Stock facts that decide the codes.
struct StokDurumu {
    double miktar = 0, kritik = 0, yolda = 0;
    bool tedarik = false, ozelSiparis = false, telefon = false;
};
// The code of the basket-like grids.
int DurumKodu(const StokDurumu &s);
// The code of the stock list; unlike DurumKodu it tells a stock at or below
// its critical level apart.
const char *StokListesiDurumu(const StokDurumu &s);

}  // namespace orvel::rules
