/*
 * Each Kopyala overwrites every field of the object with those of kaynak through default
 * assignment.
 */
#include "session_objects.h"

namespace orvel {

void TSonucBilgisi::Kopyala(const TSonucBilgisi &kaynak)
{
    *this = kaynak;
}
void TSiparisDipAyrinti::Kopyala(const TSiparisDipAyrinti &kaynak)
{
    *this = kaynak;
}
void TTusSonuclari::Kopyala(const TTusSonuclari &kaynak)
{
    *this = kaynak;
}

}  // namespace orvel
