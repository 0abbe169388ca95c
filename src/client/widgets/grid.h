#pragma once
// The one grid of every window: a table view over a Dataset (or over rows of its
// own), configured by a column table. A page declares its columns and look and
// connects the events it needs; sorting, header filters, incremental search, the
// column chooser, footers, grouping, the weight layout and export live here.
//
//   using C = orvel::GridColumn;
//   grid->setColumns({
//       C("SEC", "Seç").checkBox().fixed(),
//       C("DURUM", "Durum").pictured(durumResimleri).centred(),
//       C("BARKOD", "Barkod").weighted(2).footer(orvel::Summary::Count),
//       C("STOKADI", "Stok Açıklama").weighted(3),
//       C("NETTUTAR", "Net Tutar").footer(orvel::Summary::Sum),
//       C("SIRANO").hidden().fixed().weighted(0),
//       C({}, "Fiyat Bilgisi").weighted(2).drawn(fiyatCiz),
//   });
//   grid->setDataset(&sepet);
//   grid->setRowHeight(60);
//   connect(grid, &orvel::Grid::recordDoubleClicked, this, &Sayfa::satirDegistir);
//   connect(grid, &orvel::Grid::resized, this, [=] { KolonGenislikAyarla(*grid, ekranGenisligi()); });
//
// A background load: grid->detach() on the UI thread, the worker fills the
// dataset, then grid->attach() on the UI thread draws the new rows once.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <vector>

class QFontMetrics;
class QMenu;
class QTableView;
class QLabel;

namespace orvel {
namespace wire {
struct Table;
}

class Dataset;
class GridModel;
class GridView;
class GridFooter;

enum class ColumnKind {
    Text,         // read-only label, word-wrapped, vertically centred
    PictureList,  // value -> picture of an image list; descriptions serve filters and export
    CheckBox,     // 1 ticked, anything else not
    Custom,       // drawn by the page's paint function
    Image,        // the cell value itself is a picture (rows of the grid's own)
};

enum class Summary { None, Count, Sum, Average };

// One value of a picture-list column.
struct PictureValue {
    QString value;        // the field's value as text ("1", "VAR")
    int picture = -1;     // index into the images; -1 draws nothing
    QString description;  // shown in filters and written by the export
};

struct PictureList {
    QList<QPixmap> images;
    QList<PictureValue> values;
};

// What a custom paint function gets for one cell. The background is already
// chosen (selection, even or odd row) but not yet filled.
struct CellPaint {
    QRect rect;
    const Dataset *dataset = nullptr;  // null for rows of the grid's own
    int record = -1;                   // dataset record, or own row
    bool selected = false;
    QColor background;
    QColor text;
    QFont font;
};
using CellPainter = std::function<void(QPainter &, const CellPaint &)>;
// Text of a custom column for filters, search and export.
using CellText = std::function<QString(const Dataset *, int record)>;

struct GridColumn {
    QString field;    // dataset field; empty for a column the page draws
    QString caption;  // header text; the field name when empty
    int weight = 1;   // share of the width in the weight layout
    bool shown = true;
    bool offered = true;           // listed in the column chooser
    int width = 0;                 // design width in pixels; 0 = the grid's default
    Qt::Alignment alignment = {};  // horizontal; default: numbers right, others left
    ColumnKind kind = ColumnKind::Text;
    PictureList pictures;
    CellPainter painter;
    CellText text;
    Summary footerSummary = Summary::None;
    Summary groupSummary = Summary::None;
    bool filterable = true;
    bool focusable = true;
    // Per user kind (bit k for kind k): kinds in `kindsOn` show the column and
    // offer it in the chooser, kinds in `kindsOff` hide and withdraw it; the
    // other kinds keep the declaration. Applied by Grid::applyUserKind.
    unsigned kindsOn = 0;
    unsigned kindsOff = 0;

    GridColumn(QString field = {}, QString caption = {}) : field(std::move(field)), caption(std::move(caption)) {}
    QString title() const { return caption.isEmpty() ? field : caption; }

    GridColumn &weighted(int w)
    {
        weight = w;
        return *this;
    }
    GridColumn &hidden()
    {
        shown = false;
        return *this;
    }
    GridColumn &fixed()
    {
        offered = false;
        return *this;
    }  // never in the chooser
    GridColumn &sized(int px)
    {
        width = px;
        return *this;
    }
    GridColumn &aligned(Qt::Alignment a)
    {
        alignment = a;
        return *this;
    }
    GridColumn &centred()
    {
        alignment = Qt::AlignHCenter;
        return *this;
    }
    GridColumn &pictured(PictureList list)
    {
        kind = ColumnKind::PictureList;
        pictures = std::move(list);
        return *this;
    }
    GridColumn &checkBox()
    {
        kind = ColumnKind::CheckBox;
        alignment = Qt::AlignHCenter;
        return *this;
    }
    GridColumn &drawn(CellPainter p, CellText t = {})
    {
        kind = ColumnKind::Custom;
        painter = std::move(p);
        text = std::move(t);
        return *this;
    }
    GridColumn &image()
    {
        kind = ColumnKind::Image;
        return *this;
    }
    GridColumn &footer(Summary s)
    {
        footerSummary = s;
        return *this;
    }
    GridColumn &groupFooter(Summary s)
    {
        groupSummary = s;
        return *this;
    }
    GridColumn &unfilterable()
    {
        filterable = false;
        return *this;
    }
    GridColumn &unfocusable()
    {
        focusable = false;
        return *this;
    }
    GridColumn &onFor(std::initializer_list<int> kinds)
    {
        kindsOn |= kindBits(kinds);
        return *this;
    }
    GridColumn &offFor(std::initializer_list<int> kinds)
    {
        kindsOff |= kindBits(kinds);
        return *this;
    }

private:
    static unsigned kindBits(std::initializer_list<int> kinds)
    {
        unsigned bits = 0;
        for (int k : kinds)
            bits |= 1u << k;
        return bits;
    }
};

// Look-and-feel of a grid; the defaults are the shared grid style of the main window.
struct GridLook {
    QFont font;        // the application's font unless a page sets one
    QFont headerFont;  // bold Arial 13 px
    QColor headerBackground = Qt::black;
    QColor headerText = Qt::white;
    QColor evenRow = QColor(239, 239, 239);
    QColor oddRow = Qt::white;
    QColor selectedRow = QColor(210, 240, 249);
    QColor selectedText = Qt::black;
    QColor text = Qt::black;
    QColor gridLine = Qt::white;
    QColor indicator = QColor(66, 66, 66);
    QColor groupRow = QColor(222, 226, 232);
    QColor footer = QColor(245, 245, 245);
    int indicatorWidth = 5;  // 0 hides the row indicator
    int rowHeight = 40;
    int headerHeight = 40;  // 0 hides the header
    GridLook();
};

// The lines a cell shows: its text wrapped at blanks into at most maxLines
// lines of the given width; a word or last line that does not fit is elided.
QStringList wrappedCellLines(const QFontMetrics &fm, const QString &text, int width, int maxLines);

class Grid : public QWidget {
    Q_OBJECT
public:
    explicit Grid(QWidget *parent = nullptr);
    ~Grid() override;

    // ---- configuration ----
    void setColumns(QList<GridColumn> columns);
    const QList<GridColumn> &columns() const;
    int columnIndex(QStringView fieldOrCaption) const;  // field first, then caption; -1
    void setLook(const GridLook &look);
    const GridLook &look() const { return look_; }
    void setRowHeight(int px);
    void setHeaderHeight(int px);
    void setSortingAllowed(bool on) { sortingAllowed_ = on; }
    void setFilterButtons(bool on);
    void setIncrementalSearch(bool on) { incrementalSearch_ = on; }
    void setFooterShown(bool on);  // setColumns shows it exactly when a column has a summary
    bool isFooterShown() const;
    void setAutoWidth(bool on);                                  // columns always fill the width
    void setGroupingAllowed(bool on) { groupingAllowed_ = on; }  // header menu offers grouping
    void setContextMenu(QMenu *menu) { contextMenu_ = menu; }
    void setWholeRowSelection(bool on);  // on by default; off selects single cells
    void setPixelScrolling(bool on);     // for very tall rows (announcement pictures)

    // ---- data ----
    void setDataset(Dataset *dataset);  // bound mode; the grid does not own it
    Dataset *dataset() const;
    // Rows of the grid's own (unbound mode): values in column order.
    void clearRows();
    void addRow(const QVariantList &values);
    QVariant rowValue(int row, QStringView field) const;
    // A detached grid shows nothing and never reads its dataset, so a worker may
    // refill it; attach() takes the new contents and draws once.
    void detach();
    void attach();
    bool isAttached() const;

    // ---- columns ----
    void setColumnShown(QStringView field, bool shown);
    bool isColumnShown(QStringView field) const;
    void setColumnOffered(QStringView field, bool offered);
    void setColumnWidth(QStringView field, int px);
    // Shows and offers, or hides and withdraws, the columns declared for this
    // user kind (GridColumn::onFor / offFor). Made once, after the login.
    void applyUserKind(int kind);
    int columnWidth(QStringView field) const;
    QStringList chooserFields() const;  // offered columns, in column order
    QMenu *createColumnChooser(QWidget *parent);
    // The header's popup: the chooser, best fit and, where allowed, grouping by `column`.
    QMenu *createHeaderMenu(int column, QWidget *parent);
    // Unit = (grid width - 30) / sum of the weights of visible columns, truncated;
    // each visible column gets weight x unit. Columns named in `fixedWidths`
    // (field or caption) get their width first and the rest share what is left,
    // so the visible columns still fit the grid.
    void setWidthsFromWeights(const QHash<QString, int> &fixedWidths = {});
    void bestFit();
    // Best fit, then the visible columns scaled in proportion so that together
    // they take exactly the view's width: widened when they leave room, narrowed
    // when they would need sideways scrolling.
    void bestFitFilled();

    // ---- rows: filter, sort, group, search ----
    QStringList filterValues(QStringView field) const;
    void setFilter(QStringView field, const QStringList &accepted);
    void clearFilter();
    bool isFiltered() const;
    void sortBy(QStringView field, Qt::SortOrder order = Qt::AscendingOrder);
    void groupBy(QStringView field);  // empty: no grouping
    void collapseAll();
    void expandAll();
    // Appends typed text to the search and focuses the next row (from the focused
    // one, wrapping) whose focused column starts with it; false and unchanged
    // search when no row does.
    bool searchIncremental(const QString &typed);
    void clearSearch() { searchText_.clear(); }
    QString searchText() const { return searchText_; }

    int visibleRowCount() const;      // rows of the view, group rows included
    int visibleRecordCount() const;   // records that pass the filter
    int recordAt(int viewRow) const;  // -1 for a group row
    QString cellText(int viewRow, QStringView field) const;
    bool isChecked(int viewRow, QStringView field) const;
    QString footerText(QStringView field) const;

    int focusedRecord() const;  // dataset record (or own row), -1 when none
    void setFocusedRecord(int record);
    int focusedColumn() const;  // index into columns(), -1 when none
    QString focusedField() const;

    QTableView *view() const;
    GridModel *model() const { return model_; }

signals:
    void recordDoubleClicked(int record);
    void focusedRecordChanged(int record);
    void resized();
    // The user showed or hid a column in the column chooser.
    void columnsChosen();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void keepFiguresWhole(std::vector<int> &widths) const;
    friend class GridView;
    friend class GridHeader;
    friend class GridFooter;
    void applyLook();
    void applyColumnState();
    void afterReset();
    void showFilterPopup(int column, const QPoint &globalPos);
    void headerClicked(int column);
    void fillWidth();
    void updateFilterBar();
    int column(QStringView field) const;

    GridLook look_;
    GridModel *model_ = nullptr;
    GridView *view_ = nullptr;
    GridFooter *footer_ = nullptr;
    QWidget *filterBar_ = nullptr;
    QLabel *filterLabel_ = nullptr;
    QMenu *contextMenu_ = nullptr;
    QString searchText_;
    bool sortingAllowed_ = true;
    bool filterButtons_ = true;
    bool incrementalSearch_ = true;
    bool autoWidth_ = false;
    bool groupingAllowed_ = false;
};

// Proportional widths above the threshold width (of the screen unless a page
// declares otherwise), best fit otherwise.
void KolonGenislikAyarla(Grid &grid, int width, int threshold = 1152);

// Replaces the dataset's contents with `table` in the number format, the grid
// detached meanwhile so that it draws the new rows once.
void loadTable(Grid &grid, Dataset &dataset, wire::Table &&table);

}  // namespace orvel
