#pragma once
// A tab page that shows one grid. It owns the grid, the busy indicator, the
// loader and (unless it shows a shared one) the dataset, and is declared by:
// its columns (with per-kind visibility), the remote call that fills it, its
// title (the tab caption "N=Title" after a load), its context menu, its
// double-click action and its column-width rule. A new page is a subclass
// that declares these in its constructor and adds its own handlers:
//
//   NewStockPage::NewStockPage(ClientContext &ctx) : GridPage(ctx)
//   {
//       grid()->setColumns({GridColumn("BARKOD", "Barkod").weighted(2), ...});
//       setTitle(QStringLiteral("Yeni Stoklar"));
//       setFill([](TServerMethods1Client &p, const TSonucBilgisi &s) { return p.YenilerVer2(s.CARINO()); });
//       addMenuItem(QStringLiteral("Sepete Ekle"), [this] { sepeteEkle(); });
//       setDoubleClick([this] { sepeteEkle(); });
//       setWidthRule({WidthRule::WeightsAboveThreshold, WidthRule::Screen, 1152});
//   }
//
// The main window adds pages with SayfaEkle, tells each the user kind and
// calls shown()/hidden() as its tab is entered and left.
#include "client/common/artwork.h"
#include "client/common/background_task.h"
#include "client/common/busy_indicator.h"
#include "client/common/client_context.h"
#include "client/common/page_loader.h"
#include "client/pages/tab_page.h"
#include "client/widgets/dataset.h"
#include "client/widgets/grid.h"
#include "wire/table.h"

#include <QPointer>
#include <functional>
#include <initializer_list>
#include <vector>

class QAction;
class QMenu;
class QTabWidget;
class QVBoxLayout;

namespace orvel {

class TServerMethods1Client;

struct WidthRule {
    enum Mode { WeightsAboveThreshold, Fill, Design };
    enum Basis { Screen, Window };
    Mode mode = WeightsAboveThreshold;  // weights above the threshold, best fit otherwise;
                                        // Fill: the grid's width; Design: the declared widths
    Basis basis = Screen;               // whose width is held against the threshold
    int threshold = 1152;
};

class GridPage : public TabPage {
    Q_OBJECT
public:
    explicit GridPage(ClientContext &ctx, QWidget *parent = nullptr);
    ~GridPage() override;

    // ---- declaration ----
    // The tab caption before the first load; `counterTitle` (the title unless
    // given) follows the count after a load: "N=counterTitle".
    void setTitle(const QString &title, const QString &counterTitle = {});
    using Fill = std::function<wire::Table(TServerMethods1Client &, const TSonucBilgisi &)>;
    void setFill(Fill fill);
    // A menu entry hidden for the given user kinds; separators go between entries.
    QAction *addMenuItem(const QString &caption, std::function<void()> handler,
                         std::initializer_list<int> hiddenForKinds = {});
    void addMenuSeparator();
    void setDoubleClick(std::function<void()> action);
    void setWidthRule(WidthRule rule);
    // Whether the page loads afresh each time its tab is shown.
    void setReloadOnShow(bool on) { reloadOnShow_ = on; }
    // Whether a load writes "N=Title" (the default) or keeps the title alone.
    void setCountInCaption(bool on) { countInCaption_ = on; }
    // Whether an error of the call itself fails the load like a connection that
    // cannot be opened (the shared message) instead of reaching the general
    // error display (the default).
    void setCallErrorFailsLoad(bool on) { callErrorFailsLoad_ = on; }
    // Whether a failed load leaves the page empty under its bare title. The
    // previous rows then go before the call, so that they and a new answer are
    // never held together.
    void setEmptyOnFailure(bool on) { emptyOnFailure_ = on; }
    // Shows a dataset the page does not own (the shared basket).
    void setSharedDataset(Dataset *shared);

    // ---- parts ----
    Grid *grid() const { return grid_; }
    Dataset &dataset() { return *dataset_; }
    BusyIndicator *busyIndicator() const { return busy_; }  // placed by the main window
    PageLoader &loader() { return *loader_; }
    QMenu *contextMenu() const { return menu_; }
    const QString &title() const { return title_; }
    QString caption() const { return caption_; }

    // ---- behaviour ----
    // Columns and menu entries for the user kind; made once, after the login.
    virtual void setUserKind(int kind);
    // The declared fill on a worker: busy indicator, grid detached, number
    // format, caption "N=Title"; a connection failure shows the shared message.
    void reload();
    // The same with a fill for this load only (a search with its text).
    void load(Fill fill);
    // Column widths by the declared rule.
    virtual void applyWidths();
    // Reloads when so declared.
    void shown() override;

signals:
    void captionChanged(const QString &caption);
    // The page asks to become the current tab (a search started from elsewhere).
    void showRequested();

protected:
    // Extra panels go below the grid.
    QVBoxLayout *pageLayout() const { return layout_; }
    // Writes the caption: the title alone, or "N=counterTitle".
    void writeCaption(int count = -1);
    // Load hooks on the UI thread: before the worker starts, after it ended.
    virtual void beginLoad();
    virtual void endLoad();
    // The page's own UI work after a load (totals and the like).
    virtual void afterLoad() {}
    // The control disabled while a load runs (the grid unless set).
    void setLoadControl(QWidget *control);

    ClientContext &ctx;

private:
    struct MenuEntry {
        QAction *action;
        unsigned hiddenForKinds;
    };
    void resizeGrid();

    Grid *grid_ = nullptr;
    Dataset ownDataset_;
    Dataset *dataset_ = &ownDataset_;
    QPointer<BusyIndicator> busy_;  // owned by whoever places it, else by the page
    PageLoader *loader_ = nullptr;
    QMenu *menu_ = nullptr;
    QVBoxLayout *layout_ = nullptr;
    QString title_, counterTitle_, caption_;
    Fill fill_;
    std::function<void()> doubleClick_;
    WidthRule widthRule_;
    bool reloadOnShow_ = false;
    bool countInCaption_ = true;
    bool callErrorFailsLoad_ = false;
    bool emptyOnFailure_ = false;
    std::vector<MenuEntry> menuEntries_;
};

// Adds a page as a tab (at `sira`, or last): its caption and its requests to
// be shown reach the tabs.
void SayfaEkle(QTabWidget &sekmeler, GridPage &sayfa, const QIcon &simge = {}, int sira = -1);

}  // namespace orvel
