/*
 * Builds a dialog whose grid sits over the dialog's own dataset, with a bottom-right button bar,
 * and reloads that dataset while the grid is detached so it draws once. Two helpers place the
 * window: sized against its screen, or centred over its owner.
 */
#include "client/widgets/grid_dialog.h"

#include "client/widgets/grid_export.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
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

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    bar->addStretch(1);
    // Only ExportAndClose creates exportButton; otherwise it stays null and the loop below skips
    // it.
    if (buttons == Buttons::ExportAndClose) {
        exportButton = new QPushButton(QStringLiteral("Excel Kaydet"), this);
        connect(exportButton, &QPushButton::clicked, this, [this] { ExcelKaydet(*grid, this); });
    }
    closeButton = new QPushButton(QStringLiteral("Kapat"), this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    for (QPushButton *b : {exportButton, closeButton}) {
        if (!b)
            continue;
        b->setMinimumSize(120, 36);
        // With auto-default off, a focused button does not become the dialog's default, so Enter
        // does not press it.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    layout->addLayout(bar);
}

void GridDialog::load(wire::Table &&table)
{
    // Order matters: detach first so the grid never reads the dataset mid-load, and attach last so
    // the new rows are drawn once, number format included.
    grid->detach();
    dataset.disableControls();
    dataset.load(std::move(table));
    SayiFormatiAyarla(dataset);
    dataset.enableControls();
    grid->attach();
}

void GridDialog::fitToScreen()
{
    // Falls back to the primary screen, then to 1280x800 when no screen is known; a 1920x1080
    // screen gives 1820x930 at (50, 50).
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize size = s ? s->size() : QSize(1280, 800);
    setGeometry(50, 50, size.width() - 100, size.height() - 150);
}

void GridDialog::centreOverOwner()
{
    // Without an owner the dialog stays where it is.
    if (!parentWidget())
        return;
    QRect area = geometry();
    // Keeps the dialog's size and centres it over the owner's top-level window, not over the owner
    // widget itself.
    area.moveCenter(parentWidget()->window()->geometry().center());
    move(area.topLeft());
}

}  // namespace orvel
