#pragma once
// What the pages and windows of a session work with, handed down by the main
// window instead of loose parameters.
#include "client/common/endpoints.h"
#include "wire/session_objects.h"

#include <QPixmap>
#include <vector>

namespace orvel {

class Connection;
class Basket;

struct ClientContext {
    TSonucBilgisi &sbilgi;  // the session record; written and copied on the UI thread only
    Connection &bagc;       // the main connection; background work uses its clones
    Basket &sepet;          // the basket, shared by the stock grids and the basket page
    Endpoints uclar;
    std::vector<QPixmap> durumResimleri;  // the status pictures, in the order of DurumResmi

    int musteriTipi() const { return sbilgi.MusteriTipi(); }
};

}  // namespace orvel
