/*
 * Builds a dialog around one Grid bound to the dialog's own dataset, with a bottom button bar
 * whose leading stretch keeps the buttons on the right until setFooter puts a panel in its place.
 * The width mode chosen by setWidths is kept in widths_ and applied again after each load, on the
 * first event-loop pass after the window is shown, and (for ContentsFilled) whenever the grid
 * resizes. fitToScreen and centreOverOwner each work out a wanted rectangle and pass it through
 * fitInto. The area they fit into is the screen's available area less the owner's window frame, so
 * the dialog's client area stays on screen.
 */
#include "client/pages/grid_dialog.h"

#include "client/widgets/grid_export.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace orvel {

GridDialog::GridDialog(QWidget *owner, const QString &title, Buttons buttons) : QDialog(owner)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid = new Grid(this);
    grid->setRowHeight(40);
    grid->setHeaderHeight(40);
    grid->setIncrementalSearch(true);
    grid->setFilterButtons(true);
    grid->setFooterShown(true);
    grid->setDataset(&dataset);
    layout->addWidget(grid, 1);

    auto *bar = buttonBar_ = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    bar->addStretch(1);
    if (buttons == Buttons::ExportAndClose) {
        exportButton = new QPushButton(QStringLiteral("Excel Kaydet"), this);
        connect(exportButton, &QPushButton::clicked, this, [this] { ExcelKaydet(*grid, this); });
    }
    closeButton = new QPushButton(QStringLiteral("Kapat"), this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // exportButton is null for Buttons::Close, so the loop skips it. autoDefault is off so that
    // Enter in the grid does not press a button.
    for (QPushButton *b : {exportButton, closeButton}) {
        if (!b)
            continue;
        b->setMinimumSize(120, 36);
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    layout->addLayout(bar);
    // Only ContentsFilled is refitted on resize. Fill relies on the grid's own auto width, and
    // Design leaves the widths alone.
    connect(grid, &Grid::resized, this, [this] {
        if (widths_ == Widths::ContentsFilled)
            grid->bestFitFilled();
    });
}

void GridDialog::setWidths(Widths widths)
{
    widths_ = widths;
    // Auto width is set to true or false here, so leaving Fill turns it off; applyWidths itself
    // only ever turns it on.
    grid->setAutoWidth(widths == Widths::Fill);
    applyWidths();
}

void GridDialog::applyWidths()
{
    if (widths_ == Widths::Fill)
        grid->setAutoWidth(true);
    else if (widths_ == Widths::ContentsFilled)
        grid->bestFitFilled();
}

void GridDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The grid's view learns its final width only once the window is on screen.
    QTimer::singleShot(0, this, [this] { applyWidths(); });
}

QPushButton *GridDialog::addButton(const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    b->setMinimumSize(120, 36);
    b->setAutoDefault(false);
    // Index 0 is the stretch, so each new button lands left of those added before it: a second
    // addButton call puts its button left of the first one's.
    buttonBar_->insertWidget(1, b);  // right after the stretch
    return b;
}

void GridDialog::setFooter(QWidget *panel)
{
    // The stretch is removed only when item 0 is a spacer, so a second call keeps the earlier
    // panel and inserts the new one to its left.
    if (QLayoutItem *first = buttonBar_->itemAt(0); first && first->spacerItem())
        delete buttonBar_->takeAt(0);  // the stretch that kept the buttons on the right
    buttonBar_->insertWidget(0, panel, 1);
    // The buttons stack beside the panel, which leaves it the width.
    auto *column = new QVBoxLayout;
    column->addStretch(1);
    // Only "Excel Kaydet" and "Kapat" move into the column; buttons from addButton stay in the
    // horizontal bar.
    for (QPushButton *b : {exportButton, closeButton})
        if (b) {
            buttonBar_->removeWidget(b);
            column->addWidget(b);
        }
    buttonBar_->addLayout(column);
}

void GridDialog::load(wire::Table &&table)
{
    // New rows change content widths, so the width mode is applied again after every load.
    loadTable(*grid, dataset, std::move(table));
    applyWidths();
}

QRect GridDialog::fitInto(QRect window, const QRect &available)
{
    // Example: a window at (600,300) sized 800×600 in an available area (0,0,1280,720) keeps its
    // size. Its right edge 1399 passes 1279, so it moves left to x=480; its bottom 899 passes 719,
    // so it moves up to y=120. Because the size was bounded first, moving right or down cannot
    // push it past the left or top.
    window.setSize(window.size().boundedTo(available.size()));
    if (window.right() > available.right())
        window.moveRight(available.right());
    if (window.bottom() > available.bottom())
        window.moveBottom(available.bottom());
    if (window.left() < available.left())
        window.moveLeft(available.left());
    if (window.top() < available.top())
        window.moveTop(available.top());
    return window;
}

QRect GridDialog::centredOver(QSize size, const QRect &owner, const QRect &available)
{
    QRect window(QPoint(0, 0), size);
    // An empty owner rectangle (no owner window) centres the window on the available area instead.
    window.moveCenter(owner.isEmpty() ? available.center() : owner.center());
    return fitInto(window, available);
}

namespace {

// The screen area free of task bars, less the window frame, for the client area
// of a window on `screen`. The frame is taken from the owner's window, which is
// decorated the same way; an unshown dialog does not know its own yet.
QRect clientArea(QScreen *screen, const QWidget *owner)
{
    // Without a screen, a fixed 1280×800 area is used.
    if (!screen)
        return QRect(0, 0, 1280, 800);
    QRect area = screen->availableGeometry();
    if (owner) {
        const QRect inner = owner->geometry(), outer = owner->frameGeometry();
        // The frame margins are the differences between the owner's frame and inner geometry. For
        // example, a 30-pixel title bar gives a top margin of 30.
        area = area.marginsRemoved(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                            outer.right() - inner.right(), outer.bottom() - inner.bottom()));
    }
    return area;
}

}  // namespace

void GridDialog::fitToScreen(int side)
{
    // The owner is the parent's top-level window, so a dialog created over a nested widget still
    // takes the main window's screen and frame.
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *s = owner && owner->screen() ? owner->screen() : screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    const QRect whole = s ? s->geometry() : QRect(0, 0, 1280, 800);
    // Example: a 1920×1080 screen at the origin with side 50 asks for a 1820×930 rectangle at
    // (50,50), which is then fitted into the client area.
    const QRect wanted(whole.topLeft() + QPoint(side, 50), QSize(whole.width() - 2 * side, whole.height() - 150));
    setGeometry(fitInto(wanted, clientArea(s, owner)));
}

void GridDialog::centreOverOwner()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *s = owner && owner->screen() ? owner->screen() : screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    // The current size is kept; centredOver shrinks it only when it exceeds the client area.
    setGeometry(centredOver(size(), owner ? owner->geometry() : QRect(), clientArea(s, owner)));
}

}  // namespace orvel
