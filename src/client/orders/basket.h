#pragma once
// The basket: the server holds it, the client keeps a copy in the dataset
// `sepet`, replaced whole at every load.
#include "client/remote/connection.h"
#include "client/widgets/dataset.h"
#include "wire/session_objects.h"

#include <atomic>

namespace orvel {

class Basket {
public:
    Dataset sepet;

    // True once a load has filled the dataset (the stock grids load it on demand).
    bool yuklendi() const { return yuklendi_.load(); }

private:
    friend bool SepetYukle(Basket &, Connection &, const TSonucBilgisi &);
    std::atomic<bool> yuklendi_{false};
};

// Loads the basket of the session's customer into `sepet`: a private copy of
// `bagc` opened with BaglantiAc (with the final message), SepetVer2(CARINO), the
// packet as the whole contents, then the number format. When the connection
// cannot be opened the dataset keeps its old contents and false is returned.
// Runs on whichever thread calls it; an error of the call propagates.
bool SepetYukle(Basket &sepet, Connection &bagc, const TSonucBilgisi &sbilgi);

}  // namespace orvel
