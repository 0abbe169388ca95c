/*
 * Implements a tab page that shows one Grid over its own dataset or a shared one, with a
 * PageLoader running the fills. load copies the session record on the UI thread and runs the
 * remote call through IsciCagrisi inside the worker part. It shares a row count and a failure flag
 * with the UI-thread completion, which writes the caption, applies the width rule and calls
 * afterLoad. The loader's two hooks go through the virtual beginLoad and endLoad, so subclasses
 * can extend them. Each menu entry keeps a bit mask of user kinds, which setUserKind applies.
 */
#include "client/pages/grid_page.h"

#include "client/common/artwork.h"
#include "client/common/busy_indicator.h"
#include "client/remote/call_frames.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace orvel {

// The loader gets the busy indicator, the grid as its control and the two hooks.
GridPage::GridPage(ClientContext &ctx_, QWidget *parent) : TabPage(parent), ctx(ctx_)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    grid_ = new Grid(this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setDataset(dataset_);
    layout_->addWidget(grid_, 1);

    // The indicator has no parent here, so the destructor deletes it only if nobody has reparented
    // it.
    busy_ = new BusyIndicator;  // the main window takes it into its search bar
    busy_->hide();

    PageLoader::Parcalar parts;
    parts.mesgul = busy_;
    parts.denetim = grid_;
    parts.ayir = [this] { beginLoad(); };
    parts.bagla = [this] { endLoad(); };
    loader_ = new PageLoader(std::move(parts), this);

    connect(grid_, &Grid::recordDoubleClicked, this, [this] {
        if (doubleClick_)
            doubleClick_();
    });
    connect(grid_, &Grid::resized, this, &GridPage::resizeGrid);
    // A column the user shows or hides changes what the width rule shares out.
    connect(grid_, &Grid::columnsChosen, this, &GridPage::resizeGrid);
}

GridPage::~GridPage()
{
    // QPointer turns null if the indicator's placer already deleted it. A parent means that parent
    // will delete it.
    if (busy_ && !busy_->parent())
        delete busy_.data();
}

void GridPage::shown()
{
    if (reloadOnShow_)
        reload();
}

void GridPage::setTitle(const QString &title, const QString &counterTitle)
{
    title_ = title;
    // Example: setTitle("Yeni Stoklar") with no counter title, followed by a load of 12 rows,
    // gives the caption "12=Yeni Stoklar".
    counterTitle_ = counterTitle.isEmpty() ? title : counterTitle;
    writeCaption();
}

void GridPage::setFill(Fill fill)
{
    fill_ = std::move(fill);
}

QAction *GridPage::addMenuItem(const QString &caption, std::function<void()> handler,
                               std::initializer_list<int> hiddenForKinds)
{
    if (!menu_) {
        menu_ = new QMenu(grid_);
        grid_->setContextMenu(menu_);
    }
    QAction *action = menu_->addAction(caption);
    // A null handler makes the entry do nothing when triggered.
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] {
        if (handler)
            handler();
    });
    // One bit per kind: kinds {1, 3} give the mask 0b1010.
    unsigned bits = 0;
    for (int k : hiddenForKinds)
        bits |= 1u << k;
    menuEntries_.push_back({action, bits});
    return action;
}

void GridPage::addMenuSeparator()
{
    if (menu_)
        menu_->addSeparator();
}

void GridPage::setDoubleClick(std::function<void()> action)
{
    doubleClick_ = std::move(action);
}

void GridPage::setWidthRule(WidthRule rule)
{
    widthRule_ = rule;
}

void GridPage::setSharedDataset(Dataset *shared)
{
    // Passing null returns the page to its own dataset.
    dataset_ = shared ? shared : &ownDataset_;
    grid_->setDataset(dataset_);
}

void GridPage::setLoadControl(QWidget *control)
{
    loader_->setDenetim(control);
}

void GridPage::setUserKind(int kind)
{
    grid_->applyUserKind(kind);
    // Entries are only hidden here, never shown again. With the mask 0b1010, kind 3 hides the
    // entry and kind 2 leaves it visible.
    for (const MenuEntry &e : menuEntries_)
        if (kind >= 0 && kind < 32 && (e.hiddenForKinds & (1u << kind)))
            e.action->setVisible(false);
}

void GridPage::writeCaption(int count)
{
    // A negative count means no count, so the caption is the bare title.
    caption_ = count < 0 ? title_ : QString::number(count) + QStringLiteral("=") + counterTitle_;
    emit captionChanged(caption_);
}

void GridPage::beginLoad()
{
    dataset_->disableControls();
    grid_->detach();
}

void GridPage::endLoad()
{
    dataset_->enableControls();
    grid_->attach();
}

void GridPage::reload()
{
    if (fill_)
        load(fill_);
}

void GridPage::load(Fill fill)
{
    // The copy is made on the UI thread and captured by value, so the worker never reads
    // ctx.sbilgi itself.
    const TSonucBilgisi kopya = ctx.sbilgi;
    // Both lambdas capture these shared pointers, so they outlive load's frame. The worker writes
    // them and the completion reads them.
    auto count = std::make_shared<int>(-1);
    auto failed = std::make_shared<bool>(false);
    loader_->Yukle(
        [this, kopya, count, failed, fill = std::move(fill)] {
            if (emptyOnFailure_)
                dataset_->empty();
            wire::Table table;
            try {
                // IsciCagrisi returns true when no connection could be opened. The lambda then
                // returns true as the task's failure flag; Gosterme suppresses the per-attempt
                // messages.
                if (IsciCagrisi(
                        ctx.bagc, [&](TServerMethods1Client &p) { table = fill(p, kopya); }, DenemeMesajlari::Gosterme))
                    return *failed = true;
            } catch (...) {
                // Otherwise the call's exception is rethrown out of the worker part.
                if (callErrorFailsLoad_)
                    return *failed = true;
                throw;
            }
            dataset_->load(std::move(table));
            SayiFormatiAyarla(*dataset_);
            *count = countInCaption_ ? dataset_->recordCount() : -1;
            return false;
        },
        [this, count, failed] {
            // A failure without emptyOnFailure keeps the old rows and caption, since the count
            // stayed -1.
            if (*failed && emptyOnFailure_) {
                if (!dataset_->isEmpty())
                    dataset_->empty();
                writeCaption();
            } else if (*count >= 0) {
                writeCaption(*count);
            }
            applyWidths();
            afterLoad();
        });
}

void GridPage::resizeGrid()
{
    // Resizes are skipped while the grid is disabled, as during a load with the default load
    // control. The completion applies the widths after each load anyway.
    if (grid_->isEnabled())
        applyWidths();
}

void GridPage::applyWidths()
{
    if (widthRule_.mode == WidthRule::Design)
        return;
    if (widthRule_.mode == WidthRule::Fill) {
        grid_->setAutoWidth(true);
        return;
    }
    int width = 0;
    // The chosen width is handed to KolonGenislikAyarla with the threshold. Without a screen, the
    // width stays 0.
    if (widthRule_.basis == WidthRule::Window) {
        width = window()->width();
    } else if (const QScreen *s = grid_->screen()) {
        width = s->geometry().width();
    }
    KolonGenislikAyarla(*grid_, width, widthRule_.threshold);
}

void SayfaEkle(QTabWidget &sekmeler, GridPage &sayfa, const QIcon &simge, int sira)
{
    // With sira = -1 the index is out of range, so QTabWidget appends the tab.
    sekmeler.insertTab(sira, &sayfa, simge, sayfa.caption());
    QObject::connect(&sayfa, &GridPage::captionChanged, &sekmeler, [&sekmeler, &sayfa](const QString &baslik) {
        // The index is looked up on each change because tabs may have moved. The tab widget is the
        // connection's context, so the connection ends with it.
        sekmeler.setTabText(sekmeler.indexOf(&sayfa), baslik);
    });
    QObject::connect(&sayfa, &GridPage::showRequested, &sekmeler, [&sekmeler, &sayfa] {
        // The tab switches only when another tab is current.
        if (sekmeler.currentWidget() != &sayfa)
            sekmeler.setCurrentWidget(&sayfa);
    });
}

}  // namespace orvel
