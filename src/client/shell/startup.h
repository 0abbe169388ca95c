#pragma once
// The program's opening after the main window is built: the login (with the
// customer selection for staff), the start-up notices and task, the main window
// shown maximized. The program runs it with the real surroundings.
#include "login_dialog.h"

namespace orvel {

class MainWindow;

// Returns with the main window shown and the start-up task running; a failed
// or cancelled login has ended the program before.
void ProgramiAc(MainWindow &pencere, GirisOrtami ortam);

}  // namespace orvel
