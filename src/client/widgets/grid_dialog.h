#pragma once
// The modal window of one grid over its own dataset, with "Excel Kaydet" (where
// the window offers it) and "Kapat" at the bottom right. A window declares its
// columns and look on `grid` and fills it with load().
#include "client/widgets/dataset.h"
#include "client/widgets/grid.h"
#include "wire/table.h"

#include <QDialog>

class QPushButton;

namespace orvel {

class GridDialog : public QDialog {
    Q_OBJECT
public:
    enum class Buttons { Close, ExportAndClose };

    GridDialog(QWidget *owner, const QString &title, Buttons buttons);

    // Replaces the contents: the grid detached, the table loaded with the
    // number format, the grid attached and drawn once.
    void load(wire::Table &&table);
    // Left 50, top 50, the screen less 100 wide and less 150 high.
    void fitToScreen();
    // Centred over the owner's window.
    void centreOverOwner();

    Dataset dataset;
    Grid *grid = nullptr;
    QPushButton *exportButton = nullptr;  // null without "Excel Kaydet"
    QPushButton *closeButton = nullptr;
};

}  // namespace orvel
