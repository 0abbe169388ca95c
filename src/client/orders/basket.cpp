#include "client/orders/basket.h"

#include "client/remote/server_proxy.h"

namespace orvel {

bool SepetYukle(Sepet &s, Baglanti &bagc, const TSonucBilgisi &sbilgi)
{
    Baglanti kopya = bagc.Clone();
    if (!BaglantiAc(kopya, 1))
        return false;
    wire::Table tablo;
    {
        TServerMethods1Client proxy(kopya);
        tablo = proxy.SepetVer2(sbilgi.CARINO());
    }
    kopya.Close();
    s.sepet.load(std::move(tablo));
    SayiFormatiAyarla(s.sepet);
    s.yuklendi_ = true;
    return true;
}

}  // namespace orvel
