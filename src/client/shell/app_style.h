#pragma once
// The program's look: the Fusion style with the distributor's colours, in
// place of the platform's own style; layout and colours of the windows stay.
class QApplication;

namespace orvel {

class MainWindow;

void GorunumUygula(QApplication &uygulama);

// The main window's own colours (header, search bar, tabs, legend). Colours go
// through palettes; style sheets only on leaf controls, so that fonts still
// pass from the window to the controls that pages add later.
void AnaPencereGorunumu(MainWindow &pencere);

}  // namespace orvel
