#pragma once
// The modal window of one grid over its own dataset, with "Excel Kaydet" (where
// the window offers it) and "Kapat" at the bottom right. A window declares its
// columns and look on `grid` and fills it with load().
#include "client/widgets/dataset.h"
#include "client/widgets/grid.h"
#include "wire/table.h"

#include <QDialog>

class QHBoxLayout;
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
    // Puts a panel of the window's own (an order's details and totals) on the
    // left of the buttons, taking the free width; the buttons stack.
    void setFooter(QWidget *panel);
    // How the columns take the grid's width, applied again once the window is
    // shown (only then does the grid know its width): their design widths,
    // scaled to fill the width, or fitted to their contents and scaled to fill it.
    enum class Widths { Design, Fill, ContentsFilled };
    void setWidths(Widths widths);
    // A button of the window's own, left of "Excel Kaydet" and "Kapat".
    QPushButton *addButton(const QString &caption);
    // Left `side`, top 50, the screen less twice `side` wide and less 150 high;
    // kept within the screen's available area.
    void fitToScreen(int side = 50);
    // Centred over the owner's window, no larger than the screen's available
    // area and within it, so that the buttons at the bottom stay on screen.
    void centreOverOwner();

    // The geometry rule of both: `window` shrunk to at most the size of
    // `available` and moved the least that puts it inside.
    static QRect fitInto(QRect window, const QRect &available);
    // A window of `size` centred over `owner` (over `available` when owner is
    // empty), then fitted into `available`.
    static QRect centredOver(QSize size, const QRect &owner, const QRect &available);

    Dataset dataset;
    Grid *grid = nullptr;
    QPushButton *exportButton = nullptr;  // null without "Excel Kaydet"
    QPushButton *closeButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QHBoxLayout *buttonBar_ = nullptr;
    void applyWidths();
    Widths widths_ = Widths::Design;
};

}  // namespace orvel
