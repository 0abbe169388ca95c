/*
 * Fills the basket dataset from the SepetVer2 packet for the session's customer and marks it
 * loaded; when the connection fails, the old contents remain.
 */
#include "client/orders/basket.h"

#include "client/remote/call_frames.h"

namespace orvel {

bool SepetYukle(Basket &s, Connection &bagc, const TSonucBilgisi &sbilgi)
{
    wire::Table tablo;
    if (!ArayuzCagrisi(bagc.Clone(), [&](TServerMethods1Client &p) { tablo = p.SepetVer2(sbilgi.CARINO()); }))
        return false;
    s.sepet.load(std::move(tablo));
    SayiFormatiAyarla(s.sepet);
    s.yuklendi_ = true;
    return true;
}

}  // namespace orvel
