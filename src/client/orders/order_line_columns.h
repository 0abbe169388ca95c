#pragma once
// The columns of an order line, shared by the basket, the order detail, the
// balances and the order lines windows; each window states its differences.
#include <QPixmap>
#include <vector>

#include "client/widgets/column_set.h"

namespace orvel {

// The stock status codes of the "Durum" columns of the basket-like grids
// (rules::SepetDurumKodlari), over the main window's status pictures. Only
// pictures are drawn; the descriptions serve the filters and the export.
PictureList StokDurumListesi(const std::vector<QPixmap> &durumResimleri);

// An order line as "Sipariş Ayrıntısı" shows it.
ColumnSet orderLineColumns();

// An order line with its open balance ("Bakiye Siparişler", "Sipariş
// Hareketleri"): the first price, the line number and the stock state.
ColumnSet balanceLineColumns(const std::vector<QPixmap> &stateImages);

}  // namespace orvel
