/*
 * Each Kopyala overwrites every field with the source's fields through plain member-wise
 * assignment.
 */
#include "customer_objects.h"

namespace orvel {

void TMobilCariBilgisi::Kopyala(const TMobilCariBilgisi &kaynak)
{
    *this = kaynak;
}
void TAcilisEkran::Kopyala(const TAcilisEkran &kaynak)
{
    *this = kaynak;
}
void TAcilisEkranlariki::Kopyala(const TAcilisEkranlariki &kaynak)
{
    *this = kaynak;
}

}  // namespace orvel
