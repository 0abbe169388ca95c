#pragma once
// The program's look: the Fusion style with the distributor's colours, in
// place of the original visual style; layout and colours of the windows stay.
class QApplication;
class QWidget;

namespace orvel {

void GorunumUygula(QApplication &uygulama);

// The main window's own colours (header, search bar, tabs, legend).
void AnaPencereGorunumu(QWidget &pencere);

}  // namespace orvel
