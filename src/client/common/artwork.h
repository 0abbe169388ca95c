#pragma once
// The program's own artwork, compiled in as resources.
#include <QIcon>
#include <QPixmap>

#include "rules/stock_status.h"

class QMovie;
class QObject;

namespace orvel {

// The status picture list of the "Durum" columns and the legend: 24x24
// pictures in the order of rules::DurumResmiNo.
constexpr int DurumResmiSayisi = rules::DurumResmiSayisi;
QPixmap DurumResmi(int indeks);  // null outside the list

// The tab picture list (32x32). Indices used by the main window's pages:
// 1 statement, 3 previous orders, 5 announcements, 6 campaign, 7 balances,
// 8 basket, 10 new stock. Other indices give a null icon.
QIcon SekmeResmi(int indeks);

QPixmap LogoResmi(const QSize &boyut);  // the distributor's logo, drawn at this size
QIcon MenuResmi();                      // the general menu button's picture (48x48)
QIcon AraResmi();                       // search
QIcon TemizleResmi();                   // clear
QPixmap ParcaResmi();                   // the search bar's emblem (28x28)

// The busy animation (not started).
QMovie *MesgulFilmi(QObject *sahip);

// Any SVG resource of the artwork drawn at a size.
QPixmap SvgCiz(const QString &yol, const QSize &boyut);

}  // namespace orvel
