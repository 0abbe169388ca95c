/*
 * Two code tables, one for the stock list and one for the basket, pair each status code text with
 * its picture and caption; the same picture can carry different codes (TedarikSurecinde is "10" in
 * one table and "5" in the other). DurumKodu and StokListesiDurumu reduce a StokDurumu to a code
 * by testing its fields in a fixed priority.
 */
#include "rules/stock_status.h"

namespace orvel::rules {

namespace {

using R = DurumResmiNo;

constexpr DurumTanimi kStokListesi[] = {
    {u"0", R::Yok, u"Yok"},
    {u"1", R::Var, u"Var"},
    {u"2", R::TelefonAciniz, u"Ara"},
    {u"3", R::Yolda, u"Yolda"},
    {u"4", R::OzelSiparis, u"Özel Sipariş"},
    {u"6", R::Kritik, u"Kritik"},
    {u"10", R::TedarikSurecinde, u"Tedarik Sürecinde"},
};

constexpr DurumTanimi kSepet[] = {
    {u"0", R::Yok, u"Yok"},
    {u"1", R::Var, u"Var"},
    {u"2", R::TelefonAciniz, u"Telefon Açınız"},
    {u"3", R::Yolda, u"Yolda"},
    {u"4", R::OzelSiparis, u"Özel Sipariş"},
    {u"5", R::TedarikSurecinde, u"Tedarik Sürecinde"},
};

}  // namespace

std::span<const DurumTanimi> StokListesiKodlari()
{
    return kStokListesi;
}

std::span<const DurumTanimi> SepetDurumKodlari()
{
    return kSepet;
}

int DurumKodu(const StokDurumu &s)
{
    // The numbers match the kSepet codes. Earlier tests win: miktar 0, yolda 3 and tedarik set
    // gives 3, because goods on the way come before supply.
    if (s.miktar > 0)
        return 1;
    if (s.yolda > 0)
        return 3;
    if (s.tedarik)
        return 5;
    if (s.ozelSiparis)
        return 4;
    if (s.telefon)
        return 2;
    return 0;
}

const char *StokListesiDurumu(const StokDurumu &s)
{
    // Stock above the critical level gives "1"; positive stock at or below it gives "6": miktar 5
    // with kritik 5 is "6".
    if (s.miktar > s.kritik && s.miktar > 0)
        return "1";
    if (s.miktar > 0)
        return "6";
    if (s.yolda > 0)
        return "3";
    if (s.tedarik)
        return "10";
    if (s.ozelSiparis)
        return "4";
    if (s.telefon)
        return "2";
    return "0";
}

}  // namespace orvel::rules
