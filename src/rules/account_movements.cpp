/*
 * Maps a movement kind name to the document it opens, and gives the side letter of a running
 * balance.
 */
#include "account_movements.h"

namespace orvel::rules {

EvrakTuru EvrakTuruBul(QStringView turAdi)
{
    if (turAdi == u"Tediye" || turAdi == u"Tahsilat")
        return TahsilatEvraki;
    if (turAdi.contains(u"Fatura", Qt::CaseSensitive))
        return FaturaEvraki;
    return EvrakYok;
}

QString BakiyeYonu(double bakiye)
{
    if (bakiye > 0)
        return QStringLiteral("B");
    if (bakiye < 0)
        return QStringLiteral("A");
    // NaN compares false both ways and also gets the blank.
    return QStringLiteral(" ");
}

}  // namespace orvel::rules
