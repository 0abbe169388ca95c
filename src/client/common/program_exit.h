#pragma once
// Ending the program: one routine ends the process at once with exit code 0,
// without clean-up. Tests replace the action to observe the exit.
#include <functional>

namespace orvel {

// Ends the process (exit code 0). When a test hook is installed, it is called
// instead and then a ProgramExit exception unwinds the caller.
[[noreturn]] void ProgramiBitir();

struct ProgramExit {};  // thrown after a test hook has observed the end

std::function<void()> ProgramSonuAyarla(std::function<void()> kanca);

}  // namespace orvel
