/*
 * Builds the grid widget from a QTableView over a GridModel, with its own header, row indicator,
 * cell delegate and footer. All of these reach the shared GridLook and the model through their
 * Grid pointer. Grid owns the model and forwards data, filter, sort and group calls to it by
 * column index, resolved from a field name or a caption. Each time the model rebuilds its rows,
 * afterReset restores the spans, the current row and the filter bar. Column widths come from
 * design widths, weights or contents. detach and attach freeze the view while a dataset is
 * refilled, and typing in the view searches the focused column.
 */
#include "grid.h"

#include "client/widgets/dataset.h"
#include "grid_model.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace orvel {

namespace {

// The header keeps this much room at a section's right edge for the filter glyph, which is itself
// 12 pixels square.
constexpr int kFilterButton = 16;  // width of a header's filter button
constexpr int kTextPadding = 4;

// Letter folding for incremental search: Turkish letters and case do not matter.
QString fold(const QString &text)
{
    QString out = text;
    for (QChar &ch : out) {
        // Each character maps to exactly one character, so lengths never change: dotted, dotless
        // and plain i all become I, and every other letter takes toUpper.
        switch (ch.unicode()) {
        case u'ç':
        case u'Ç': ch = u'C'; break;
        case u'ğ':
        case u'Ğ': ch = u'G'; break;
        case u'ı':
        case u'İ':
        case u'i': ch = u'I'; break;
        case u'ö':
        case u'Ö': ch = u'O'; break;
        case u'ş':
        case u'Ş': ch = u'S'; break;
        case u'ü':
        case u'Ü': ch = u'U'; break;
        default: ch = ch.toUpper(); break;
        }
    }
    return out;
}

QRect filterButtonRect(const QRect &section)
{
    // A 12 by 12 square that sits 16 pixels in from the section's right edge and is centred
    // vertically.
    return QRect(section.right() - kFilterButton, section.top() + (section.height() - 12) / 2, 12, 12);
}

void drawFilterGlyph(QPainter &p, const QRect &r, const QColor &colour, bool active)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // An active filter gets a yellow backing and a black triangle; an inactive one is drawn as a
    // triangle in the given colour only.
    if (active) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 0));
        p.drawRoundedRect(r.adjusted(-1, -1, 1, 1), 2, 2);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(active ? QColor(Qt::black) : colour);
    const QPointF pts[3] = {QPointF(r.left() + 2, r.top() + 4), QPointF(r.right() - 1, r.top() + 4),
                            QPointF(r.center().x() + 0.5, r.bottom() - 2)};
    p.drawPolygon(pts, 3);
    p.restore();
}

// Texts wrap at blanks only: a word that does not fit its line (a number such
// as 1.258,86, a date) and the last line that fits are elided, never broken or
// clipped, so a cut value always shows its ellipsis.
}  // namespace

QStringList wrappedCellLines(const QFontMetrics &fm, const QString &text, int width, int maxLines)
{
    QStringList lines;
    QString line;
    // Greedy fill: a word joins the line while the joined text fits. The first word of a line is
    // always taken, even when it alone is too wide, and is elided later.
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (line.isEmpty() || fm.horizontalAdvance(joined) <= width) {
            line = joined;
            continue;
        }
        lines << line;
        line = word;
    }
    // An empty or all-blank text still gives one empty line.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    // Lines past maxLines are joined onto the last allowed line, which the eliding below then
    // cuts: with maxLines 2, the lines A, B and C become A and "B C". maxLines must be at least 1.
    if (lines.size() > maxLines) {
        const QString rest = lines.mid(maxLines - 1).join(QLatin1Char(' '));
        lines = lines.mid(0, maxLines - 1);
        lines << rest;
    }
    for (QString &l : lines)
        l = fm.elidedText(l, Qt::ElideRight, width);
    return lines;
}

namespace {

void drawWrappedText(QPainter *p, const QRect &r, Qt::Alignment align, const QString &text)
{
    const QFontMetrics fm = p->fontMetrics();
    // At least one line, even when the rect is shorter than a line spacing.
    const int maxLines = std::max(1, r.height() / fm.lineSpacing());
    const QStringList lines = wrappedCellLines(fm, text, r.width(), maxLines);
    // drawText lays the '\n'-separated lines out under the given alignment.
    p->drawText(r, int(align), lines.join(QLatin1Char('\n')));
}

}  // namespace

// ---- header with filter buttons, sort marks and the column chooser ----

class GridHeader : public QHeaderView {
public:
    GridHeader(Grid *grid) : QHeaderView(Qt::Horizontal), grid_(grid)
    {
        // Sections are clickable for sorting and movable. The zero minimum size lets fillWidth and
        // the weighted widths shrink a column completely, and mouse tracking delivers hover moves
        // without a pressed button.
        setSectionsClickable(true);
        setSectionsMovable(true);
        setHighlightSections(false);
        setMinimumSectionSize(0);
        setMouseTracking(true);
    }

    // The height comes from the look, not the style; applyLook hides the header when headerHeight
    // is 0.
    QSize sizeHint() const override { return QSize(QHeaderView::sizeHint().width(), grid_->look().headerHeight); }

protected:
    bool hasButton(int logical) const
    {
        const GridColumn &col = grid_->model_->columns()[logical];
        // Image columns, and custom columns without a text, never get a filter button.
        const bool hasText = col.kind != ColumnKind::Image && (col.kind != ColumnKind::Custom || col.text);
        return grid_->filterButtons_ && col.filterable && hasText;
    }

    // The button takes a caption's room only while the mouse is over its
    // section or while its filter is active, so narrow captions stay readable.
    bool showsButton(int logical) const
    {
        return hasButton(logical) && (logical == hovered_ || grid_->model_->hasFilter(logical));
    }

    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        const GridLook &look = grid_->look();
        p->fillRect(rect, look.headerBackground);
        // Room is taken from the caption's right side in order: first the filter button, then 10
        // pixels for the sort mark. The caption then wraps, centred, in what is left.
        QRect textRect = rect.adjusted(kTextPadding, 0, -kTextPadding, 0);
        if (showsButton(logical)) {
            textRect.setRight(textRect.right() - kFilterButton);
            drawFilterGlyph(*p, filterButtonRect(rect), look.headerText, grid_->model_->hasFilter(logical));
        }
        if (grid_->model_->sortColumn() == logical) {
            // The sort triangle is 8 pixels wide and ends at the text rect's right edge; it points
            // up for ascending and down for descending.
            const int x = textRect.right() - 8, cy = rect.center().y();
            const bool up = grid_->model_->sortOrder() == Qt::AscendingOrder;
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(look.headerText);
            const QPointF pts[3] = {QPointF(x, up ? cy + 3 : cy - 3), QPointF(x + 8, up ? cy + 3 : cy - 3),
                                    QPointF(x + 4, up ? cy - 3 : cy + 3)};
            p->drawPolygon(pts, 3);
            p->restore();
            textRect.setRight(textRect.right() - 10);
        }
        p->setFont(look.headerFont);
        p->setPen(look.headerText);
        drawWrappedText(p, textRect, Qt::AlignCenter, grid_->model_->columns()[logical].title());
        p->setPen(look.gridLine);
        // The header draws its own divider at each section's right edge, in the grid-line colour.
        p->drawLine(rect.topRight(), rect.bottomRight());
    }

    QSize sectionSizeFromContents(int logical) const override
    {
        const QFontMetrics fm(grid_->look().headerFont);
        // The width for resize-to-contents is the caption on one line plus padding. Button room is
        // added only while a filter is active, because otherwise the button shows only on hover.
        int w = fm.horizontalAdvance(grid_->model_->columns()[logical].title()) + 2 * kTextPadding + 2;
        if (grid_->model_->hasFilter(logical))
            w += kFilterButton;
        return QSize(w, grid_->look().headerHeight);
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        setHovered(logicalIndexAt(e->pos()));
        QHeaderView::mouseMoveEvent(e);
    }

    void leaveEvent(QEvent *e) override
    {
        setHovered(-1);
        QHeaderView::leaveEvent(e);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        const int logical = logicalIndexAt(e->pos());
        if (logical >= 0 && e->button() == Qt::LeftButton && hasButton(logical)) {
            // The section is rebuilt in viewport coordinates, as painting receives it, so the hit
            // test matches the drawn glyph.
            const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), height());
            // The hit area is the glyph grown by 2 pixels sideways and 4 pixels vertically. A
            // press there opens the popup under the section and is not passed to QHeaderView, so
            // no sort or drag starts.
            if (filterButtonRect(section).adjusted(-2, -4, 2, 4).contains(e->pos())) {
                grid_->showFilterPopup(logical, mapToGlobal(QPoint(section.left(), section.bottom())));
                return;
            }
        }
        QHeaderView::mousePressEvent(e);
    }

    void contextMenuEvent(QContextMenuEvent *e) override
    {
        // The menu deletes itself on close. logicalIndexAt gives -1 outside every section, and
        // createHeaderMenu takes that as no column.
        QMenu *menu = grid_->createHeaderMenu(logicalIndexAt(e->pos()), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(e->globalPos());
    }

private:
    void setHovered(int logical)
    {
        // Every mouse move arrives here, so the header repaints only when the hovered section
        // actually changes.
        if (logical == hovered_)
            return;
        hovered_ = logical;
        viewport()->update();
    }

    Grid *grid_;
    int hovered_ = -1;
};

// Row indicator: a narrow coloured strip left of the rows.
class GridIndicator : public QHeaderView {
public:
    GridIndicator(Grid *grid) : QHeaderView(Qt::Vertical), grid_(grid)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setMinimumSectionSize(1);
        setSectionsClickable(false);
    }
    // The width is the look's indicatorWidth; applyLook hides this header when that width is 0.
    QSize sizeHint() const override { return QSize(grid_->look().indicatorWidth, 0); }

protected:
    void paintSection(QPainter *p, const QRect &rect, int) const override
    {
        // Every row section is filled with the same colour; the section index is not used.
        p->fillRect(rect, grid_->look().indicator);
    }

private:
    Grid *grid_;
};

// ---- cell painting ----

class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(Grid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) const override
    {
        const GridLook &look = grid_->look();
        const GridModel &model = *grid_->model();
        // The model gives each row's kind through RowKindRole. Group and group-footer rows are
        // painted whole here, and record cells are painted by column kind.
        const auto kind = static_cast<GridModel::RowKind>(idx.data(GridModel::RowKindRole).toInt());
        const QRect r = opt.rect;
        if (kind == GridModel::GroupRow) {
            p->fillRect(r, look.groupRow);
            // The sign before a group caption shows whether the group is open. afterReset spans
            // group rows across all columns, so this one cell covers the whole row.
            const bool open = model.group(model.rowAt(idx.row()).index).expanded;
            QFont f = opt.font;
            f.setBold(true);
            p->setFont(f);
            p->setPen(look.text);
            p->drawText(r.adjusted(kTextPadding, 0, -kTextPadding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        (open ? QStringLiteral("− ") : QStringLiteral("+ ")) + idx.data().toString());
        } else if (kind == GridModel::GroupFooterRow) {
            p->fillRect(r, look.footer);
            p->setFont(opt.font);
            p->setPen(look.text);
            p->drawText(r.adjusted(kTextPadding, 0, -kTextPadding, 0), Qt::AlignRight | Qt::AlignVCenter,
                        idx.data().toString());
        } else {
            paintRecordCell(p, opt, idx, model.columns()[idx.column()]);
        }
        // The view's own grid is off, so each cell draws its right and bottom edges.
        p->setPen(look.gridLine);
        p->drawLine(r.topRight(), r.bottomRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
    }

    QSize sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &idx) const override
    {
        const GridColumn &col = grid_->model()->columns()[idx.column()];
        const int h = grid_->look().rowHeight;
        // These sizes feed resizeColumnToContents in bestFit. Check boxes are 24 pixels wide,
        // custom columns take their design width or 150, picture lists take their picture's width
        // plus 8 (at least 24), and text is measured on one line.
        switch (col.kind) {
        case ColumnKind::CheckBox: return QSize(24, h);
        case ColumnKind::PictureList: {
            const int pic = idx.data(GridModel::PictureRole).toInt();
            const QPixmap pm = col.pictures.images.value(pic);
            return QSize(std::max(24, pm.width() + 8), h);
        }
        case ColumnKind::Custom: return QSize(col.width > 0 ? col.width : 150, h);
        case ColumnKind::Image: return QSize(qvariant_cast<QPixmap>(idx.data(Qt::DecorationRole)).width(), h);
        case ColumnKind::Text: break;
        }
        return QSize(QFontMetrics(opt.font).horizontalAdvance(idx.data().toString()) + 2 * kTextPadding + 2, h);
    }

private:
    void paintRecordCell(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx,
                         const GridColumn &col) const
    {
        const GridLook &look = grid_->look();
        const bool selected = opt.state & QStyle::State_Selected;
        // The stripes follow the view row, so a group row in between shifts the stripes of the
        // records after it.
        const QColor background = selected ? look.selectedRow : (idx.row() % 2 == 0 ? look.evenRow : look.oddRow);
        const QColor textColour = selected ? look.selectedText : look.text;
        const QRect r = opt.rect;
        const auto align = Qt::Alignment(idx.data(Qt::TextAlignmentRole).toInt());
        // A custom column paints itself from the cell rectangle, the dataset, the record index
        // from RecordRole, the selection state, the colours and the font. The painter state is
        // saved around the call so its changes stay inside this cell; without a painter only the
        // background is filled.
        if (col.kind == ColumnKind::Custom) {
            if (col.painter) {
                CellPaint cell{r,        grid_->dataset(), idx.data(GridModel::RecordRole).toInt(),
                               selected, background,       textColour,
                               opt.font};
                p->save();
                col.painter(*p, cell);
                p->restore();
            } else {
                p->fillRect(r, background);
            }
            return;
        }
        p->fillRect(r, background);
        switch (col.kind) {
        case ColumnKind::Text:
            p->setFont(opt.font);
            p->setPen(textColour);
            drawWrappedText(p, r.adjusted(kTextPadding, 0, -kTextPadding, 0), align, idx.data().toString());
            break;
        case ColumnKind::PictureList: {
            const int pic = idx.data(GridModel::PictureRole).toInt();
            // A picture index outside the column's list draws nothing over the background.
            if (pic >= 0 && pic < col.pictures.images.size())
                drawPicture(p, r, col.pictures.images[pic], align);
            break;
        }
        case ColumnKind::Image: {
            const QVariant v = idx.data(Qt::DecorationRole);
            // DecorationRole may hold either a QPixmap or a QImage; an image is converted on every
            // paint.
            QPixmap pm = v.canConvert<QPixmap>() ? qvariant_cast<QPixmap>(v)
                                                 : QPixmap::fromImage(qvariant_cast<QImage>(v));
            if (!pm.isNull())
                drawPicture(p, r, pm, Qt::AlignHCenter);
            break;
        }
        case ColumnKind::CheckBox: {
            QStyleOptionButton box;
            const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
            // The check box takes the style's indicator size, centred in the cell, and always has
            // the enabled look.
            const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, &box, opt.widget);
            box.rect = QRect(r.center().x() - size / 2, r.center().y() - size / 2, size, size);
            box.state = QStyle::State_Enabled
                        | (idx.data(GridModel::CheckedRole).toBool() ? QStyle::State_On : QStyle::State_Off);
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, opt.widget);
            break;
        }
        case ColumnKind::Custom: break;
        }
    }

    static void drawPicture(QPainter *p, const QRect &r, const QPixmap &pm, Qt::Alignment align)
    {
        // Only a picture larger than the cell is scaled down, keeping its aspect ratio: a 40x20
        // pixmap in a 30x24 cell becomes 30x15 and sits 4 pixels from the top. Left alignment
        // indents by the text padding; centring ignores it.
        QSize size = pm.size();
        if (size.width() > r.width() || size.height() > r.height())
            size.scale(r.size(), Qt::KeepAspectRatio);
        int x = r.left() + kTextPadding;
        if (align & Qt::AlignHCenter)
            x = r.left() + (r.width() - size.width()) / 2;
        else if (align & Qt::AlignRight)
            x = r.right() - kTextPadding - size.width();
        p->drawPixmap(QRect(QPoint(x, r.top() + (r.height() - size.height()) / 2), size), pm);
    }

    Grid *grid_;
};

// ---- the table view: keys, clicks, focus ----

class GridView : public QTableView {
public:
    GridView(Grid *grid) : QTableView(grid), grid_(grid) {}

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        const int row = currentIndex().row();
        const int group = row >= 0 && grid_->model_->rowAt(row).kind == GridModel::GroupRow
                              ? grid_->model_->rowAt(row).index
                              : -1;
        // On a group row, + opens the group and - closes it. Both keys are consumed even when the
        // group already is in that state.
        if (group >= 0 && (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Minus)) {
            if (grid_->model_->group(group).expanded != (e->key() == Qt::Key_Plus))
                grid_->model_->toggleGroup(group);
            return;
        }
        const QString text = e->text();
        // Printable text counts as typing unless Ctrl or Alt is held; Shift is allowed, so
        // capitals search too.
        const bool typing = !text.isEmpty() && text.at(0).isPrint()
                            && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (grid_->incrementalSearch_ && typing) {
            grid_->searchIncremental(text);
            return;
        }
        if (grid_->incrementalSearch_ && e->key() == Qt::Key_Backspace && !grid_->searchText_.isEmpty()) {
            // Backspace shortens the search by one character and searches again from the current
            // row. The text is cleared first because searchIncremental appends to it, and an
            // emptied search simply ends.
            QString shorter = grid_->searchText_.chopped(1);
            grid_->searchText_.clear();
            if (!shorter.isEmpty())
                grid_->searchIncremental(shorter);
            return;
        }
        if (!isModifierOnly(e->key()))  // Shift for a capital letter must not end the search
            grid_->clearSearch();
        QTableView::keyPressEvent(e);
    }

    static bool isModifierOnly(int key)
    {
        switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R: return true;
        default: return false;
        }
    }

    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        const QModelIndex idx = indexAt(e->pos());
        // Only left double clicks on a cell count. A group row toggles, a record row reports its
        // record index, and any other row kind does nothing.
        if (!idx.isValid() || e->button() != Qt::LeftButton)
            return;
        const GridModel::Row &row = grid_->model_->rowAt(idx.row());
        if (row.kind == GridModel::GroupRow)
            grid_->model_->toggleGroup(row.index);
        else if (row.kind == GridModel::RecordRow)
            emit grid_->recordDoubleClicked(row.index);
    }

    void contextMenuEvent(QContextMenuEvent *e) override
    {
        // Without a context menu the event is consumed without showing anything.
        if (grid_->contextMenu_)
            grid_->contextMenu_->popup(e->globalPos());
    }

    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QTableView::currentChanged(current, previous);
        // Moving to another column ends the incremental search, which applies to one column.
        if (current.column() != previous.column())
            grid_->clearSearch();
        // A column that may not take focus passes the focus on to the next visible, focusable
        // column in the direction of travel, by visual order. The move is made with NoUpdate, so
        // the selection stays as it is; when no such column exists, the cell stays where it
        // landed.
        if (current.isValid() && !grid_->model_->columns()[current.column()].focusable) {
            const int target = nextFocusable(current.column(), current.column() >= previous.column() ? 1 : -1);
            if (target >= 0) {
                selectionModel()->setCurrentIndex(model()->index(current.row(), target), QItemSelectionModel::NoUpdate);
                return;
            }
        }
        // Moves within one row change neither the dataset's current record nor the signal.
        if (current.row() == previous.row() && previous.isValid())
            return;
        // Rows without a record give -1: the dataset is left alone, but the signal still goes out
        // with -1. A detached grid does not move the dataset either.
        const int record = grid_->model_->recordAt(current.row());
        if (record >= 0 && grid_->dataset() && grid_->model_->isAttached())
            grid_->dataset()->moveTo(record);
        emit grid_->focusedRecordChanged(record);
    }

private:
    int nextFocusable(int from, int step) const
    {
        const auto &cols = grid_->model_->columns();
        // The search first goes in step's direction, then in the other direction from the same
        // start; it gives -1 when no visible focusable column exists.
        for (int pass = 0; pass < 2; ++pass, step = -step) {
            for (int v = horizontalHeader()->visualIndex(from) + step; v >= 0 && v < cols.size(); v += step) {
                const int c = horizontalHeader()->logicalIndex(v);
                if (!isColumnHidden(c) && cols[c].focusable)
                    return c;
            }
        }
        return -1;
    }

    Grid *grid_;
};

// ---- footer under the rows, aligned with the columns ----

class GridFooter : public QWidget {
public:
    GridFooter(Grid *grid, GridView *view) : QWidget(grid), grid_(grid), view_(view) {}
    // One text line in the look's font, plus 12 pixels.
    QSize sizeHint() const override { return QSize(100, QFontMetrics(grid_->look().font).height() + 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const GridLook &look = grid_->look();
        p.fillRect(rect(), look.footer);
        p.setFont(look.font);
        // x0 is the view's viewport origin in this footer's coordinates. sectionViewportPosition
        // already includes horizontal scrolling, so each footer cell lines up under its column.
        const int x0 = view_->viewport()->mapTo(grid_, QPoint(0, 0)).x() - x();
        const QHeaderView *header = view_->horizontalHeader();
        const GridModel &model = *grid_->model_;
        // Columns are walked in logical order, but their positions come from the header, so moved
        // columns still line up.
        for (int c = 0; c < model.columnCount(); ++c) {
            if (view_->isColumnHidden(c))
                continue;
            const QString text = model.footerText(c);
            const QRect cell(x0 + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
            p.setPen(QColor(200, 200, 200));
            p.drawLine(cell.topRight(), cell.bottomRight());
            if (text.isEmpty())
                continue;
            p.setPen(look.text);
            // Elided, never clipped: a clipped sum would read as a different number.
            const QRect inner = cell.adjusted(kTextPadding, 0, -kTextPadding, 0);
            p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
        }
    }

private:
    Grid *grid_;
    GridView *view_;
};

// ---- Grid ----

GridLook::GridLook()
{
    headerFont = QFont(QStringLiteral("Arial"));
    headerFont.setPixelSize(13);
    headerFont.setBold(true);
}

Grid::Grid(QWidget *parent) : QWidget(parent)
{
    model_ = new GridModel(this);
    view_ = new GridView(this);
    // Header and indicator reach the look and the model through Grid; the view reparents both.
    view_->setHorizontalHeader(new GridHeader(this));
    view_->setVerticalHeader(new GridIndicator(this));
    view_->setModel(model_);
    view_->setItemDelegate(new GridDelegate(this));
    // The view never opens editors, and only one row is selected at a time.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setShowGrid(false);
    view_->setWordWrap(true);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Tab leaves the grid instead of moving from cell to cell.
    view_->setTabKeyNavigation(false);

    footer_ = new GridFooter(this, view_);
    // The footer shows when setColumns finds a column with a summary, or when setFooterShown turns
    // it on. The filter bar shows only while a filter is on, through updateFilterBar.
    footer_->hide();
    filterBar_ = new QWidget(this);
    auto *barLayout = new QHBoxLayout(filterBar_);
    barLayout->setContentsMargins(4, 2, 4, 2);
    auto *clear = new QPushButton(QStringLiteral("Filtreyi Temizle"), filterBar_);
    filterLabel_ = new QLabel(filterBar_);
    barLayout->addWidget(clear);
    barLayout->addWidget(filterLabel_, 1);
    connect(clear, &QPushButton::clicked, this, &Grid::clearFilter);
    filterBar_->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
    layout->addWidget(filterBar_);

    QHeaderView *header = view_->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, &Grid::headerClicked);
    // The footer paints under the view's columns, so it repaints after any change of section size,
    // section order, header geometry, horizontal scroll or model data.
    auto repaintFooter = [this] { footer_->update(); };
    connect(header, &QHeaderView::sectionResized, footer_, repaintFooter);
    connect(header, &QHeaderView::sectionMoved, footer_, repaintFooter);
    connect(header, &QHeaderView::geometriesChanged, footer_, repaintFooter);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, repaintFooter);
    connect(model_, &GridModel::dataChanged, footer_, repaintFooter);
    // Every row rebuild of the model ends in afterReset.
    connect(model_, &GridModel::rowsRebuilt, this, &Grid::afterReset);
    applyLook();
}

Grid::~Grid()
{
    // The view and footer read the look and the model while they go down.
    delete view_;
    delete footer_;
}

QTableView *Grid::view() const
{
    return view_;
}
const QList<GridColumn> &Grid::columns() const
{
    return model_->columns();
}

int Grid::columnIndex(QStringView name) const
{
    // Field names are matched before captions, so a caption that equals another column's field
    // loses to that column; -1 when neither matches.
    const auto &cols = model_->columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].field == name)
            return c;
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].title() == name)
            return c;
    return -1;
}

int Grid::column(QStringView field) const
{
    const int c = columnIndex(field);
    // Every field-named public method goes through here, so an unknown field throws instead of
    // acting on column -1.
    if (c < 0)
        throw std::out_of_range("grid has no column " + field.toString().toStdString());
    return c;
}

void Grid::setColumns(QList<GridColumn> columns)
{
    // The footer is shown exactly when at least one column declares a summary.
    bool footers = false;
    for (const auto &col : columns)
        footers |= col.footerSummary != Summary::None;
    model_->setColumns(std::move(columns));
    // After the model has the columns, each column's hidden flag and design width (100 when it has
    // none) are put on the header.
    applyColumnState();
    footer_->setVisible(footers);
}

void Grid::applyColumnState()
{
    const auto &cols = model_->columns();
    for (int c = 0; c < cols.size(); ++c) {
        view_->setColumnHidden(c, !cols[c].shown);
        view_->horizontalHeader()->resizeSection(c, cols[c].width > 0 ? cols[c].width : 100);
    }
    if (autoWidth_)
        fillWidth();
}

void Grid::setLook(const GridLook &look)
{
    look_ = look;
    applyLook();
}

void Grid::applyLook()
{
    view_->setFont(look_.font);
    // Only a look with its own base colour gets a palette of its own: each one
    // set is a new cache key for the style's pixmaps of the view and its headers.
    if (view_->palette().color(QPalette::Base) != look_.oddRow) {
        QPalette pal = view_->palette();
        pal.setColor(QPalette::Base, look_.oddRow);
        view_->setPalette(pal);
    }
    // A row height below 1 is raised to 1; a 0 indicator width or a 0 header height hides that
    // header.
    view_->verticalHeader()->setDefaultSectionSize(std::max(1, look_.rowHeight));
    view_->verticalHeader()->setVisible(look_.indicatorWidth > 0);
    view_->horizontalHeader()->setVisible(look_.headerHeight > 0);
    view_->horizontalHeader()->updateGeometry();
    view_->verticalHeader()->updateGeometry();
    view_->viewport()->update();
    footer_->updateGeometry();
}

void Grid::setRowHeight(int px)
{
    look_.rowHeight = px;
    // Only the row height is applied; the rest of the look is not re-applied as it is by
    // applyLook.
    view_->verticalHeader()->setDefaultSectionSize(std::max(1, px));
}

void Grid::setHeaderHeight(int px)
{
    look_.headerHeight = px;
    applyLook();
}

void Grid::setFilterButtons(bool on)
{
    filterButtons_ = on;
    // The filter buttons are painted, not widgets, so repainting the header's viewport is enough.
    view_->horizontalHeader()->viewport()->update();
}

void Grid::setWholeRowSelection(bool on)
{
    view_->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void Grid::setPixelScrolling(bool on)
{
    view_->setVerticalScrollMode(on ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem);
}

void Grid::setFooterShown(bool on)
{
    footer_->setVisible(on);
}

bool Grid::isFooterShown() const
{
    // isVisibleTo is true when the footer would show with the grid, even while the grid itself is
    // hidden.
    return footer_->isVisibleTo(this);
}

void Grid::setAutoWidth(bool on)
{
    autoWidth_ = on;
    // With auto width the columns always fill the view, so the horizontal scroll bar is turned
    // off.
    view_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (on)
        fillWidth();
}

// Scales the visible columns' design widths so that together they fill the view.
void Grid::fillWidth()
{
    const auto &cols = model_->columns();
    int total = 0, last = -1;
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].shown) {
            total += cols[c].width > 0 ? cols[c].width : 100;
            last = c;
        }
    const int available = view_->viewport()->width();
    // There is nothing to scale before the view has a width, or when no column is shown.
    if (total <= 0 || available <= 0)
        return;
    int used = 0;
    for (int c = 0; c < cols.size(); ++c) {
        if (!cols[c].shown)
            continue;
        // Each column gets a share of the viewport in proportion to its design width, rounded
        // down, and the last shown column takes the rest so the sum is exact: widths 100 and 200
        // in 400 pixels give 133 and 267.
        const int w = c == last ? available - used
                                : static_cast<int>(qint64(cols[c].width > 0 ? cols[c].width : 100) * available / total);
        view_->horizontalHeader()->resizeSection(c, std::max(0, w));
        used += w;
    }
}

void Grid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (autoWidth_) {
        // The layout is activated first, so the viewport already has its new width when the widths
        // are worked out.
        layout()->activate();
        fillWidth();
    }
    emit resized();
}

// ---- data ----

void Grid::setDataset(Dataset *dataset)
{
    model_->setDataset(dataset);
}

Dataset *Grid::dataset() const
{
    return model_->dataset();
}

void Grid::clearRows()
{
    model_->clearRows();
}
void Grid::addRow(const QVariantList &values)
{
    model_->addRow(values);
}

QVariant Grid::rowValue(int row, QStringView field) const
{
    return model_->ownValue(column(field), row);
}

void Grid::detach()
{
    // While detached, currentChanged and afterReset leave the dataset's current record out of the
    // focus handling, and the view does not paint.
    model_->setAttached(false);
    view_->setUpdatesEnabled(false);
}

void Grid::attach()
{
    model_->setAttached(true);
    view_->setUpdatesEnabled(true);
}

bool Grid::isAttached() const
{
    return model_->isAttached();
}

void Grid::afterReset()
{
    // Spans carry the group rows across the width; the first row gets the focus
    // as a freshly loaded dataset's first record is current.
    view_->clearSpans();
    // Spans are set only while grouping; the row indices change with every rebuild, so the spans
    // of the old layout are cleared first.
    if (model_->groupColumn() >= 0)
        for (int r = 0; r < model_->rowCount(); ++r)
            if (model_->rowAt(r).kind == GridModel::GroupRow)
                view_->setSpan(r, 0, 1, model_->columnCount());
    if (model_->rowCount() > 0) {
        // On an attached dataset the focus goes to the view row of its current record; without a
        // dataset, while detached, or when that record has no view row, it goes to the first row.
        int row = dataset() && model_->isAttached() ? model_->viewRowOf(dataset()->recNo()) : -1;
        if (row < 0)
            row = 0;
        int col = 0;
        // The column is the first visible, focusable one in visual order, or 0 when there is none.
        for (int v = 0; v < model_->columnCount(); ++v) {
            const int c = view_->horizontalHeader()->logicalIndex(v);
            if (!view_->isColumnHidden(c) && model_->columns()[c].focusable) {
                col = c;
                break;
            }
        }
        // The new index goes through GridView::currentChanged just as a user's move would.
        view_->selectionModel()->setCurrentIndex(model_->index(row, col),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The filter bar, the footer sums and the header glyphs all depend on the rebuilt rows and
    // filters.
    updateFilterBar();
    footer_->update();
    view_->horizontalHeader()->viewport()->update();
}

void Grid::updateFilterBar()
{
    filterBar_->setVisible(model_->isFiltered());
    filterLabel_->setText(model_->filterDescription());
}

// ---- columns ----

void Grid::setColumnShown(QStringView field, bool shown)
{
    const int c = column(field);
    // The model's shown flag is kept in step with the view, because fillWidth and applyColumnState
    // read that flag.
    model_->columnAt(c).shown = shown;
    view_->setColumnHidden(c, !shown);
    if (autoWidth_)
        fillWidth();
    footer_->update();
}

bool Grid::isColumnShown(QStringView field) const
{
    return !view_->isColumnHidden(column(field));
}

void Grid::setColumnOffered(QStringView field, bool offered)
{
    model_->columnAt(column(field)).offered = offered;
}

void Grid::applyUserKind(int kind)
{
    // A kind is a bit position in the columns' kindsOn and kindsOff masks, so only 0 to 31 exist;
    // kind 3 is bit 8. A column named in neither mask is left alone. Otherwise the kindsOn bit
    // alone decides both whether it shows and whether the chooser offers it, so a column in both
    // masks is shown.
    if (kind < 0 || kind >= 32)
        return;
    const unsigned bit = 1u << kind;
    for (const GridColumn &c : columns()) {
        const bool on = c.kindsOn & bit, off = c.kindsOff & bit;
        if (!on && !off)
            continue;
        setColumnShown(c.field, on);
        setColumnOffered(c.field, on);
    }
}

void Grid::setColumnWidth(QStringView field, int px)
{
    view_->horizontalHeader()->resizeSection(column(field), px);
}

int Grid::columnWidth(QStringView field) const
{
    return view_->horizontalHeader()->sectionSize(column(field));
}

QStringList Grid::chooserFields() const
{
    QStringList fields;
    for (const auto &col : model_->columns())
        if (col.offered)
            fields << (col.field.isEmpty() ? col.caption : col.field);
    return fields;
}

QMenu *Grid::createColumnChooser(QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("Kolon Seçici"), parent);
    for (const QString &field : chooserFields()) {
        const int c = columnIndex(field);
        QAction *a = menu->addAction(model_->columns()[c].title());
        a->setCheckable(true);
        a->setChecked(!view_->isColumnHidden(c));
        // Each action carries its field, not a column index, and resolves it again when toggled.
        connect(a, &QAction::toggled, this, [this, field](bool on) {
            setColumnShown(field, on);
            emit columnsChosen();
        });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("En Uygun Genişlik")), &QAction::triggered, this, &Grid::bestFit);
    return menu;
}

QMenu *Grid::createHeaderMenu(int c, QWidget *parent)
{
    QMenu *menu = createColumnChooser(parent);
    // Without grouping, the header menu is just the column chooser.
    if (!groupingAllowed_)
        return menu;
    menu->addSeparator();
    // A right click outside every section (c < 0) offers no grouping item for a column.
    if (c >= 0) {
        QAction *group = menu->addAction(QStringLiteral("Bu Kolona Göre Grupla"));
        connect(group, &QAction::triggered, this, [this, c] { model_->groupBy(c); });
    }
    if (model_->groupColumn() >= 0) {
        connect(menu->addAction(QStringLiteral("Gruplamayı Kaldır")), &QAction::triggered, this,
                [this] { model_->groupBy(-1); });
        connect(menu->addAction(QStringLiteral("Tümünü Daralt")), &QAction::triggered, this, &Grid::collapseAll);
        connect(menu->addAction(QStringLiteral("Tümünü Genişlet")), &QAction::triggered, this, &Grid::expandAll);
    }
    return menu;
}

void Grid::setWidthsFromWeights(const QHash<QString, int> &fixedWidths)
{
    const auto &cols = model_->columns();
    std::vector<int> widths(cols.size(), 0), fixed(cols.size(), 0);
    // 30 pixels of the grid width are held back. Fixed widths, counted only for visible columns,
    // come off the room first, and a fixed width of 0 counts as not fixed.
    int room = width() - 30;
    for (auto it = fixedWidths.begin(); it != fixedWidths.end(); ++it) {
        const int c = columnIndex(it.key());
        if (c >= 0 && !view_->isColumnHidden(c)) {
            fixed[c] = it.value();
            room -= it.value();
        }
    }
    int sum = 0;
    for (int c = 0; c < cols.size(); ++c)
        if (!view_->isColumnHidden(c) && !fixed[c])
            sum += cols[c].weight;
    if (sum <= 0)
        return;  // nothing weighted: the widths stay as they are
    // Every weight point gets the same whole number of pixels and the remainder stays unused: room
    // 500 over weights 2 and 3 gives a unit of 100, so 200 and 300, while room 510 leaves 10
    // pixels over.
    const int unit = std::max(0, room / sum);
    for (int c = 0; c < cols.size(); ++c)
        widths[c] = view_->isColumnHidden(c) || fixed[c] ? 0 : cols[c].weight * unit;
    keepFiguresWhole(widths);  // among the weighted columns only
    // Painting pauses while the sections resize and resumes only when the grid is attached, so a
    // detached grid stays frozen.
    view_->setUpdatesEnabled(false);
    for (int c = 0; c < cols.size(); ++c)
        if (!view_->isColumnHidden(c))
            view_->horizontalHeader()->resizeSection(c, fixed[c] ? fixed[c] : widths[c]);
    view_->setUpdatesEnabled(isAttached());
}

namespace {

bool isFigure(wire::FieldType t)
{
    using T = wire::FieldType;
    // Dates, times and numbers count as figures, which read wrong when cut; every other type does
    // not.
    switch (t) {
    case T::Date:
    case T::Time:
    case T::DateTime:
    case T::TimeStamp:
    case T::Int16:
    case T::Int32:
    case T::Int64:
    case T::Double:
    case T::BCD:
    case T::Currency:
    case T::Single: return true;
    default: return false;
    }
}

}  // namespace

// Weights were made for narrower fonts than some machines have. A number or a
// date column whose widest value (its widest word, where the cell wraps) does
// not fit its weighted width (nor its footer) takes the difference from columns with room to
// spare, in proportion; the total never grows. The first 200 rows are measured.
void Grid::keepFiguresWhole(std::vector<int> &widths) const
{
    const Dataset *data = model_->dataset();
    if (!data)
        return;
    const QFontMetrics fm = view_->fontMetrics();
    const int rows = std::min(model_->rowCount(), 200);
    std::vector<int> need(widths.size(), 0);
    for (int c = 0; c < int(widths.size()); ++c) {
        if (widths[c] <= 0)
            continue;
        // The footer text is measured along with the cells, and each text by its widest
        // blank-separated word, since cells wrap at blanks. The need includes padding plus 2
        // pixels, as the delegate's size hint does.
        QStringList texts{footerText(model_->columns()[c].field)};
        for (int r = 0; r < rows; ++r)
            texts << model_->index(r, c).data().toString();
        for (const QString &text : texts)
            for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
                need[c] = std::max(need[c], fm.horizontalAdvance(word) + 2 * kTextPadding + 2);
    }
    std::vector<bool> figure(widths.size(), false);
    qint64 deficit = 0, spare = 0;
    for (int c = 0; c < int(widths.size()); ++c) {
        const GridColumn &col = model_->columns()[c];
        const int f = col.field.isEmpty() ? -1 : data->fieldIndex(col.field);
        // Only text-kind columns bound to a dataset field of a figure type can claim width. Only
        // other text columns give width up, and only down to their own need; image, check box and
        // custom columns neither take nor give.
        figure[c] = f >= 0 && col.kind == ColumnKind::Text && isFigure(data->fieldType(f));
        if (widths[c] <= 0)
            continue;
        if (figure[c] && need[c] > widths[c])
            deficit += need[c] - widths[c];
        else if (col.kind == ColumnKind::Text && !figure[c] && need[c] < widths[c])
            spare += widths[c] - need[c];
    }
    const qint64 moved = std::min(deficit, spare);
    if (moved <= 0)
        return;
    for (int c = 0; c < int(widths.size()); ++c) {
        if (widths[c] <= 0)
            continue;
        // Each short figure column gets its shortfall times moved/deficit, rounded down, and each
        // donor loses its spare times moved/spare, rounded up, so donors never give less than the
        // receivers take. Shortfalls of 30 and 10 against 20 spare pixels become +15 and +5.
        if (figure[c] && need[c] > widths[c])
            widths[c] += int((need[c] - widths[c]) * moved / deficit);
        else if (model_->columns()[c].kind == ColumnKind::Text && !figure[c] && need[c] < widths[c])
            widths[c] -= int(((widths[c] - need[c]) * moved + spare - 1) / spare);
    }
}

void Grid::bestFit()
{
    // A footer sum is often wider than every cell above it; it is not cut either.
    const QFontMetrics metrik(footer_->font());
    QHeaderView *header = view_->horizontalHeader();
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (view_->isColumnHidden(c))
            continue;
        // resizeColumnToContents takes the widest of the delegate's size hints and the header's
        // sectionSizeFromContents.
        view_->resizeColumnToContents(c);
        // The footer text counts only while the footer would show. It is measured in the footer's
        // font, plus 12 pixels.
        const QString altYazi = footer_->isVisibleTo(this) ? model_->footerText(c) : QString();
        const int gerekli = altYazi.isEmpty() ? 0 : metrik.horizontalAdvance(altYazi) + 12;
        if (gerekli > header->sectionSize(c))
            header->resizeSection(c, gerekli);
    }
}

void Grid::bestFitFilled()
{
    // After the best fit, the visible columns are scaled together to the viewport width, growing
    // or shrinking, with the last one taking the rounding remainder; an exact fit is left alone.
    bestFit();
    QHeaderView *header = view_->horizontalHeader();
    int total = 0, last = -1;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!view_->isColumnHidden(c)) {
            total += header->sectionSize(c);
            last = c;
        }
    const int available = view_->viewport()->width();
    if (total <= 0 || available <= 0 || total == available)
        return;
    int used = 0;
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (view_->isColumnHidden(c))
            continue;
        const int w = c == last ? std::max(0, available - used)
                                : int(qint64(header->sectionSize(c)) * available / total);
        header->resizeSection(c, w);
        used += w;
    }
}

void loadTable(Grid &grid, Dataset &dataset, wire::Table &&table)
{
    // The grid is detached and the dataset's notifications are held for the whole reload. The
    // single reloaded signal therefore comes at enableControls, after the number formats are set,
    // and the view paints again only at attach.
    grid.detach();
    dataset.disableControls();
    dataset.load(std::move(table));
    SayiFormatiAyarla(dataset);
    dataset.enableControls();
    grid.attach();
}

void KolonGenislikAyarla(Grid &grid, int width, int threshold)
{
    // When width exceeds threshold the width is shared out by weights; at or below it, the columns
    // fit their contents.
    if (width > threshold)
        grid.setWidthsFromWeights();
    else
        grid.bestFit();
}

// ---- filter, sort, group ----

QStringList Grid::filterValues(QStringView field) const
{
    return model_->filterValues(column(field));
}

void Grid::setFilter(QStringView field, const QStringList &accepted)
{
    model_->setFilter(column(field), accepted);
}

void Grid::clearFilter()
{
    model_->clearFilter();
}

bool Grid::isFiltered() const
{
    return model_->isFiltered();
}

void Grid::sortBy(QStringView field, Qt::SortOrder order)
{
    model_->sortBy(column(field), order);
}

void Grid::headerClicked(int c)
{
    if (!sortingAllowed_)
        return;
    // A first click sorts ascending, a second click on the ascending column sorts descending, and
    // a click on a descending column returns to ascending.
    const bool again = model_->sortColumn() == c && model_->sortOrder() == Qt::AscendingOrder;
    model_->sortBy(c, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void Grid::groupBy(QStringView field)
{
    // An empty field removes the grouping.
    model_->groupBy(field.isEmpty() ? -1 : column(field));
}
void Grid::collapseAll()
{
    model_->setAllExpanded(false);
}
void Grid::expandAll()
{
    model_->setAllExpanded(true);
}

void Grid::showFilterPopup(int c, const QPoint &globalPos)
{
    // The popup deletes itself when it closes, so every click builds a fresh list from the current
    // values.
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popup);
    auto *list = new QListWidget(popup);
    auto *all = new QListWidgetItem(QStringLiteral("(Tümü)"), list);
    all->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // acceptedValues gives null for a column without a filter, and then every value shows checked.
    const QStringList values = model_->filterValues(c);
    const QSet<QString> *accepted = model_->acceptedValues(c);
    bool everything = true;
    for (const QString &v : values) {
        auto *item = new QListWidgetItem(v.isEmpty() ? QStringLiteral("(Boş)") : v, list);
        // The raw value travels in UserRole, because an empty value is shown under a placeholder
        // caption.
        item->setData(Qt::UserRole, v);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const bool on = !accepted || accepted->contains(v);
        everything &= on;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    all->setCheckState(everything ? Qt::Checked : Qt::Unchecked);
    // Toggling the first item sets every value to its state. Signals are blocked meanwhile, so
    // those changes do not come back into this handler.
    connect(list, &QListWidget::itemChanged, popup, [list, all](QListWidgetItem *item) {
        if (item != all)
            return;
        QSignalBlocker block(list);
        for (int i = 1; i < list->count(); ++i)
            list->item(i)->setCheckState(all->checkState());
    });
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("Tamam"), popup);
    auto *clear = new QPushButton(QStringLiteral("Filtreyi Temizle"), popup);
    buttons->addWidget(ok);
    buttons->addWidget(clear);
    layout->addWidget(list);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, popup, [this, c, list, popup] {
        QStringList chosen;
        for (int i = 1; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                chosen << list->item(i)->data(Qt::UserRole).toString();
        // With every value checked the column's filter is cleared instead of storing a filter that
        // accepts all values; with none checked, an empty list is passed on.
        if (chosen.size() == list->count() - 1)
            model_->clearFilter(c);
        else
            model_->setFilter(c, chosen);
        popup->close();
    });
    connect(clear, &QPushButton::clicked, popup, [this, c, popup] {
        model_->clearFilter(c);
        popup->close();
    });
    // The popup is at least 220 pixels wide, or the column's width when that is wider.
    popup->resize(std::max(220, view_->horizontalHeader()->sectionSize(c)), 320);
    popup->move(globalPos);
    popup->show();
}

// ---- search and focus ----

bool Grid::searchIncremental(const QString &typed)
{
    const int c = focusedColumn();
    const int n = model_->rowCount();
    if (c < 0 || n == 0)
        return false;
    // The typed text is appended to the running search and folded. The scan starts at the current
    // row, so a longer prefix that still matches stays on that row, and it wraps past the end to
    // the top.
    const QString wanted = fold(searchText_ + typed);
    const int start = std::max(0, view_->currentIndex().row());
    for (int k = 0; k < n; ++k) {
        const int row = (start + k) % n;
        const int record = model_->recordAt(row);
        // Rows without a record, such as group rows, are skipped.
        if (record < 0)
            continue;
        const QString text = model_->cellText(c, record);
        // The prefix test compares folded texts; fold keeps lengths, so left(wanted.size()) cuts
        // the same number of characters on both sides.
        if (text.size() >= wanted.size() && fold(text.left(wanted.size())) == wanted) {
            // Only a match extends searchText_, so a key that finds nothing is dropped and the
            // earlier search stays.
            searchText_ += typed;
            const QString keep = searchText_;
            view_->selectionModel()->setCurrentIndex(model_->index(row, c),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view_->scrollTo(model_->index(row, c));
            searchText_ = keep;  // moving the focus must not end the search
            return true;
        }
    }
    return false;
}

int Grid::visibleRowCount() const
{
    // Counts view rows, group rows and group footer rows included.
    return model_->rowCount();
}
int Grid::visibleRecordCount() const
{
    return model_->filteredCount();
}
int Grid::recordAt(int viewRow) const
{
    return model_->recordAt(viewRow);
}

QString Grid::cellText(int viewRow, QStringView field) const
{
    const int record = model_->recordAt(viewRow);
    // A view row without a record gives an empty text, but an unknown field still throws.
    return record < 0 ? QString() : model_->cellText(column(field), record);
}

bool Grid::isChecked(int viewRow, QStringView field) const
{
    const int record = model_->recordAt(viewRow);
    return record >= 0 && model_->isChecked(column(field), record);
}

QString Grid::footerText(QStringView field) const
{
    return model_->footerText(column(field));
}

int Grid::focusedRecord() const
{
    return model_->recordAt(view_->currentIndex().row());
}

void Grid::setFocusedRecord(int record)
{
    const int row = model_->viewRowOf(record);
    // A record that has no view row leaves the focus where it is.
    if (row < 0)
        return;
    // The focused column is kept, or column 0 is used when no cell is current.
    const int c = std::max(0, view_->currentIndex().column());
    view_->selectionModel()->setCurrentIndex(model_->index(row, c),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(model_->index(row, c));
}

int Grid::focusedColumn() const
{
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? current.column() : -1;
}

QString Grid::focusedField() const
{
    const int c = focusedColumn();
    // Empty both when no cell is current and for a column without a field.
    return c < 0 ? QString() : model_->columns()[c].field;
}

}  // namespace orvel
