#pragma once
// The row that explains the status pictures of the "Durum" columns: the caption
// "Durum Açıklaması:" and six picture and text pairs, as under the main
// window's pages and under the balances grid.
#include <QPixmap>
#include <vector>

class QFrame;
class QWidget;

namespace orvel {

// `durumResimleri` is the status picture list in the order of rules::DurumResmiNo.
QFrame *DurumAciklamasiOlustur(const std::vector<QPixmap> &durumResimleri, QWidget *ebeveyn);

}  // namespace orvel
