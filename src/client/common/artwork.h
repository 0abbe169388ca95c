#pragma once
// The program's own artwork, compiled in as resources. Every picture is drawn
// once and then shared: Qt caches what it derives from a picture (scaled,
// greyed for a disabled button) under the picture's own key, so a picture drawn
// anew for each window would leave a new entry in Qt's pixmap cache each time.
#include <QIcon>
#include <QPixmap>
#include <QStyle>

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
QIcon StilResmi(QStyle::StandardPixmap resim);  // one of the application style's own icons

// The busy animation (not started).
QMovie *MesgulFilmi(QObject *sahip);

// Any SVG resource of the artwork drawn at a size.
QPixmap SvgCiz(const QString &yol, const QSize &boyut);

}  // namespace orvel
