#include "server/exchange/csv_field.h"

namespace orvel::server {

QString csvMetinAlani(QString metin)
{
    if (!metin.isEmpty() && QStringView(u"=+-@\t\r").contains(metin.front()))
        metin.prepend(u'\'');
    return u'"' + metin.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

}  // namespace orvel::server
