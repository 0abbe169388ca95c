/*
 * Ends the process through ProgramiBitir, or through a hook installed with ProgramSonuAyarla.
 */
#include "program_exit.h"

#include <cstdlib>
#include <mutex>

namespace orvel {

namespace {
std::mutex kancaKilidi;
std::function<void()> kanca;
}  // namespace

void ProgramiBitir()
{
    std::function<void()> k;
    {
        std::lock_guard lock(kancaKilidi);
        k = kanca;
    }
    // The hook is copied under the lock and called outside it, so the hook may itself call
    // ProgramSonuAyarla.
    if (k) {
        k();
        throw ProgramExit{};
    }
    std::_Exit(0);
}

std::function<void()> ProgramSonuAyarla(std::function<void()> yeni)
{
    std::lock_guard lock(kancaKilidi);
    std::swap(kanca, yeni);
    return yeni;
}

}  // namespace orvel
