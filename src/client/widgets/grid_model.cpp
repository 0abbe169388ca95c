/*
 * Maps the view's rows to source records, which are dataset records when a dataset is set and
 * ownRows_ otherwise. Every change of columns, source, attachment, filter, sort, grouping or
 * expansion resets the model and calls rebuild. rebuild filters and sorts record numbers into
 * order_, cuts that order into groups by the group column's text, and lays out rows_ as group
 * headers, records and group footers. It then inverts rows_ into rowOfRecord_. fieldOf_ must be
 * refreshed by resolveFields before rebuild reads any cell, and footer totals are cached until
 * footerDirty_ is set.
 */
#include "grid_model.h"

#include "client/widgets/dataset.h"

#include <QCollator>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace orvel {

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridModel::setColumns(QList<GridColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    // Filters and the sort and group columns hold column indices, so they are dropped with the old
    // columns; resolveFields must run before rebuild, because cellText reads fieldOf_.
    filters_.clear();
    sortColumn_ = groupColumn_ = -1;
    resolveFields();
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

void GridModel::setDataset(Dataset *dataset)
{
    // Drops the old dataset's connections so that its reload and change signals no longer reach
    // this model.
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    beginResetModel();
    dataset_ = dataset;
    if (dataset_) {
        connect(dataset_, &Dataset::reloaded, this, &GridModel::sourceReloaded);
        connect(dataset_, &Dataset::recordChanged, this, &GridModel::sourceRecordChanged);
        // Clears the pointer when the dataset is deleted, so that no later call reads a destroyed
        // dataset.
        connect(dataset_, &QObject::destroyed, this, [this] { setDataset(nullptr); });
    }
    resolveFields();
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

void GridModel::clearRows()
{
    beginResetModel();
    ownRows_.clear();
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

void GridModel::addRow(const QVariantList &values)
{
    ownRows_.push_back(values);
    // While detached, rows pile up without a reset; the next setAttached rebuilds once for all of
    // them.
    if (!attached_)
        return;
    beginResetModel();
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

void GridModel::setAttached(bool attached)
{
    // Only a repeated attach is skipped; detaching always resets, and while detached recordCount
    // is 0, so the view is empty.
    if (attached == attached_ && attached)
        return;
    beginResetModel();
    attached_ = attached;
    resolveFields();
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

void GridModel::sourceReloaded()
{
    if (!attached_)
        return;
    beginResetModel();
    resolveFields();
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

void GridModel::sourceRecordChanged(int record)
{
    // The footer totals are marked stale even when the record is not shown, because they cover
    // every filtered record, collapsed ones included. The record is not filtered or sorted again;
    // only its row is repainted, and that row is -1 when it is filtered out or collapsed.
    footerDirty_ = true;
    if (!attached_ || record < 0 || record >= static_cast<int>(rowOfRecord_.size()))
        return;
    const int row = rowOfRecord_[record];
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void GridModel::resolveFields()
{
    // Every column gets an entry of -1 first, so fieldOf_[c] can be indexed for each column even
    // with no dataset or while detached.
    fieldOf_.assign(columns_.size(), -1);
    if (!dataset_ || !attached_)
        return;
    for (int c = 0; c < columns_.size(); ++c)
        if (!columns_[c].field.isEmpty())
            fieldOf_[c] = dataset_->fieldIndex(columns_[c].field);
}

int GridModel::recordCount() const
{
    if (!attached_)
        return 0;
    return dataset_ ? dataset_->recordCount() : static_cast<int>(ownRows_.size());
}

// ---- cell values ----

QVariant GridModel::ownValue(int column, int record) const
{
    // record must be a valid index into ownRows_; a row shorter than the column list yields a null
    // QVariant for the missing cells.
    const QVariantList &row = ownRows_[record];
    return column < row.size() ? row[column] : QVariant();
}

bool GridModel::isNull(int column, int record) const
{
    if (!dataset_)
        return ownValue(column, record).isNull();
    const int f = fieldOf_[column];
    // A column with no field counts as null, so sums and averages skip it.
    return f < 0 || dataset_->isNull(record, f);
}

bool GridModel::isNumeric(int column) const
{
    if (!dataset_ || !attached_)
        return false;
    const int f = fieldOf_[column];
    return f >= 0 && dataset_->isNumeric(f);
}

double GridModel::number(int column, int record) const
{
    if (!dataset_)
        return ownValue(column, record).toDouble();
    const int f = fieldOf_[column];
    return f < 0 ? 0.0 : dataset_->asDouble(record, f);
}

QString GridModel::numberFormat(int column) const
{
    const int f = dataset_ && attached_ ? fieldOf_[column] : -1;
    return f < 0 ? QString() : dataset_->displayFormat(f);
}

int GridModel::pictureIndex(int column, int record) const
{
    // Compares the cell's text with each picture value of the column; the first match wins, and -1
    // means none matched.
    const QString value = dataset_ ? (fieldOf_[column] < 0 ? QString() : dataset_->asText(record, fieldOf_[column]))
                                   : ownValue(column, record).toString();
    for (const auto &p : columns_[column].pictures.values)
        if (p.value == value)
            return p.picture;
    return -1;
}

bool GridModel::isChecked(int column, int record) const
{
    if (!dataset_) {
        const QVariant v = ownValue(column, record);
        // For own rows, an integer 2 is checked through toBool; for dataset fields only exactly 1
        // is checked, and null is unchecked.
        return v.toInt() == 1 || v.toBool();
    }
    const int f = fieldOf_[column];
    return f >= 0 && !dataset_->isNull(record, f) && dataset_->asInteger(record, f) == 1;
}

QString GridModel::cellText(int column, int record) const
{
    const GridColumn &col = columns_[column];
    // The text that filters and export see depends on the column kind. Custom columns call their
    // callback with dataset_ and the record, and dataset_ may be null. Image columns have no text.
    // Check boxes give "1" or "0", and picture lists give the matched description.
    switch (col.kind) {
    case ColumnKind::Custom: return col.text ? col.text(dataset_, record) : QString();
    case ColumnKind::Image: return QString();
    case ColumnKind::CheckBox: return isChecked(column, record) ? QStringLiteral("1") : QStringLiteral("0");
    case ColumnKind::PictureList: {
        const QString value = dataset_ ? (fieldOf_[column] < 0 ? QString() : dataset_->asText(record, fieldOf_[column]))
                                       : ownValue(column, record).toString();
        for (const auto &p : col.pictures.values)
            if (p.value == value)
                return p.description;
        return QString();
    }
    case ColumnKind::Text: break;
    }
    if (!dataset_)
        return ownValue(column, record).toString();
    const int f = fieldOf_[column];
    return f < 0 ? QString() : dataset_->displayText(record, f);
}

// ---- Qt model ----

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int GridModel::recordAt(int viewRow) const
{
    if (viewRow < 0 || viewRow >= static_cast<int>(rows_.size()))
        return -1;
    return rows_[viewRow].kind == RecordRow ? rows_[viewRow].index : -1;
}

int GridModel::viewRowOf(int record) const
{
    return record >= 0 && record < static_cast<int>(rowOfRecord_.size()) ? rowOfRecord_[record] : -1;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const Row &row = rows_[index.row()];
    const int c = index.column();
    // The row kind is answered for every kind of row, so the delegate can choose how to draw a
    // header or a footer.
    if (role == RowKindRole)
        return row.kind;
    if (row.kind == GroupRow) {
        if (role != Qt::DisplayRole)
            return {};
        const Group &g = groups_[row.index];
        // A group header reads as caption, key and record count, e.g. "Şehir : Ankara (12)" when
        // end - begin is 12.
        return QStringLiteral("%1 : %2 (%3)").arg(columns_[groupColumn_].title(), g.key).arg(g.end - g.begin);
    }
    if (row.kind == GroupFooterRow) {
        if (role == Qt::DisplayRole)
            return groups_[row.index].summaries[c];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    const int record = row.index;
    const GridColumn &col = columns_[c];
    switch (role) {
    // Only Text columns give display text; check boxes, pictures and images are drawn from
    // CheckedRole, PictureRole and DecorationRole.
    case Qt::DisplayRole: return col.kind == ColumnKind::Text ? cellText(c, record) : QVariant();
    case RecordRole: return record;
    case PictureRole: return col.kind == ColumnKind::PictureList ? pictureIndex(c, record) : -1;
    case CheckedRole: return col.kind == ColumnKind::CheckBox && isChecked(c, record);
    case Qt::DecorationRole: return col.kind == ColumnKind::Image && !dataset_ ? ownValue(c, record) : QVariant();
    case Qt::TextAlignmentRole: {
        Qt::Alignment h = col.alignment;
        // With no alignment set on the column, numeric fields are aligned right and all else left.
        if (!h)
            h = isNumeric(c) ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    default: return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < columns_.size())
        return columns_[section].title();
    return {};
}

// ---- filter, sort, group ----

bool GridModel::lessThan(int column, int a, int b) const
{
    const GridColumn &col = columns_[column];
    if (dataset_ && col.kind == ColumnKind::Text && fieldOf_[column] >= 0) {
        const int f = fieldOf_[column];
        const bool na = dataset_->isNull(a, f), nb = dataset_->isNull(b, f);
        // Nulls come before any value in ascending order, and two nulls compare equal.
        if (na || nb)
            return na && !nb;
        const wire::Column &wc = dataset_->table().columns[f];
        // Numeric fields compare by stored double and text fields by their raw stored text. Other
        // storages and other column kinds fall through to a locale-aware comparison of cellText.
        if (dataset_->isNumeric(f))
            return wc.realAt(a) < wc.realAt(b);
        if (wc.storage() == wire::Storage::Text)
            return wc.textAt(a) < wc.textAt(b);
    }
    if (col.kind == ColumnKind::CheckBox)
        return isChecked(column, a) < isChecked(column, b);
    return QString::localeAwareCompare(cellText(column, a), cellText(column, b)) < 0;
}

void GridModel::sortRecords(std::vector<int> &order, int column, bool ascending) const
{
    const int f = dataset_ && columns_[column].kind == ColumnKind::Text ? fieldOf_[column] : -1;
    // Text fields sort by collator keys built once for every record of the column, with no regard
    // to case, instead of being collated again in each comparison.
    if (f >= 0 && dataset_->table().columns[f].storage() == wire::Storage::Text) {
        // Texts sort by the user's alphabet (Ç after C, İ after I); keys are made once per record.
        const wire::Column &wc = dataset_->table().columns[f];
        QCollator collator(dataset_->locale());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(wc.size());
        for (std::size_t r = 0; r < wc.size(); ++r) {
            const auto t = wc.textAt(r);
            keys.push_back(collator.sortKey(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()))));
        }
        auto less = [&](int a, int b) {
            const bool na = wc.isNull(a), nb = wc.isNull(b);
            if (na || nb)
                return na && !nb;
            return keys[a].compare(keys[b]) < 0;
        };
        if (ascending)
            std::stable_sort(order.begin(), order.end(), less);
        else
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
        return;
    }
    if (ascending)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lessThan(column, a, b); });
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lessThan(column, b, a); });
}

std::vector<int> GridModel::sortedRecords(bool filtered) const
{
    const int n = recordCount();
    std::vector<int> order;
    order.reserve(n);
    // A record passes only when its cellText is in the accepted set of every filtered column.
    if (filtered && !filters_.empty()) {
        for (int r = 0; r < n; ++r) {
            bool pass = true;
            for (const auto &[c, accepted] : filters_)
                if (!accepted.contains(cellText(c, r))) {
                    pass = false;
                    break;
                }
            if (pass)
                order.push_back(r);
        }
    } else {
        order.resize(n);
        std::iota(order.begin(), order.end(), 0);
    }
    // The group column is sorted last and stably, so the user's sort holds inside each group. E.g.
    // with amounts sorted descending and grouped by city, the cities come in ascending order, each
    // with its amounts descending.
    if (sortColumn_ >= 0)
        sortRecords(order, sortColumn_, sortOrder_ == Qt::AscendingOrder);
    if (groupColumn_ >= 0)
        sortRecords(order, groupColumn_, true);
    return order;
}

std::vector<GridModel::Group> GridModel::makeGroups(const std::vector<int> &order) const
{
    std::vector<Group> groups;
    if (groupColumn_ < 0)
        return groups;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        const QString key = cellText(groupColumn_, order[i]);
        // A group is a run of equal key texts in the sorted order; a new run starts a new group.
        if (groups.empty() || groups.back().key != key) {
            Group g;
            g.key = key;
            g.begin = i;
            // A toggled key inverts the default state: with allExpanded_ true a toggled group is
            // collapsed, and with allExpanded_ false it is open.
            g.expanded = allExpanded_ != toggled_.contains(key);
            groups.push_back(std::move(g));
        }
        groups.back().end = i + 1;
    }
    for (Group &g : groups) {
        // Group summaries cover the whole range of the group, whether it is expanded or not.
        g.summaries.assign(columns_.size(), QString());
        for (int c = 0; c < columns_.size(); ++c) {
            const Summary s = columns_[c].groupSummary;
            if (s != Summary::None)
                g.summaries[c] = summaryText(c, s, summaryValue(c, s, order, g.begin, g.end));
        }
    }
    return groups;
}

std::vector<GridModel::Row> GridModel::layoutRows(const std::vector<int> &order, const std::vector<Group> &groups) const
{
    std::vector<Row> rows;
    if (groups.empty()) {
        rows.reserve(order.size());
        for (int r : order)
            rows.push_back({RecordRow, r});
        return rows;
    }
    // Footer rows are added only when some column has a group summary. E.g. two groups with a
    // footer, the first collapsed and the second holding 2 records, give G0, F0, G1, R, R, F1.
    bool groupFooters = false;
    for (const auto &col : columns_)
        groupFooters |= col.groupSummary != Summary::None;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        rows.push_back({GroupRow, g});
        if (groups[g].expanded)
            for (int i = groups[g].begin; i < groups[g].end; ++i)
                rows.push_back({RecordRow, order[i]});
        if (groupFooters)
            rows.push_back({GroupFooterRow, g});
    }
    return rows;
}

void GridModel::rebuild()
{
    order_ = sortedRecords(true);
    groups_ = makeGroups(order_);
    rows_ = layoutRows(order_, groups_);
    // Records that are filtered out or collapsed keep -1, which is what viewRowOf reports for
    // them.
    rowOfRecord_.assign(recordCount(), -1);
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        if (rows_[i].kind == RecordRow)
            rowOfRecord_[rows_[i].index] = i;
    footerDirty_ = true;
}

std::vector<GridModel::Row> GridModel::exportRows(std::vector<int> &order, std::vector<Group> &groups) const
{
    // Unfiltered, and with every group open in the local copies, so the user's toggles and filters
    // stay as they are.
    order = sortedRecords(false);
    groups = makeGroups(order);
    for (Group &g : groups)
        g.expanded = true;
    return layoutRows(order, groups);
}

QStringList GridModel::filterValues(int column) const
{
    // Distinct values are found on the stored values; only they become texts.
    const int n = recordCount();
    const int f = dataset_ && attached_ ? fieldOf_[column] : -1;
    const bool plainField = f >= 0 && columns_[column].kind == ColumnKind::Text;
    QStringList values;
    if (plainField && dataset_->isNumeric(f)) {
        const wire::Column &wc = dataset_->table().columns[f];
        // The map keeps the first row of each distinct stored number, in ascending numeric order;
        // blanks are offered first, as an empty string.
        std::map<double, int> firstRow;  // in numeric order
        bool blank = false;
        for (int r = 0; r < n; ++r) {
            if (wc.isNull(r))
                blank = true;
            else
                firstRow.emplace(wc.realAt(r), r);
        }
        if (blank)
            values << QString();
        for (const auto &[number, row] : firstRow) {
            QString text = dataset_->displayText(row, f);
            // Adjacent values that display alike collapse into one entry; the texts come from
            // displayText, which is also what cellText gives Text columns, so the filter can match
            // them.
            if (values.isEmpty() || values.back() != text)  // 1.001 and 1.004 both show 1,00
                values << std::move(text);
        }
        return values;
    }
    // Anything that is not a plain field gets a non-string type here, so it goes to the cellText
    // path.
    const auto type = plainField ? dataset_->fieldType(f) : wire::FieldType::Date;
    if (type == wire::FieldType::WideString || type == wire::FieldType::AnsiString) {
        const wire::Column &wc = dataset_->table().columns[f];
        std::unordered_set<std::string_view> distinct;
        for (int r = 0; r < n; ++r)
            distinct.insert(wc.textAt(r));
        for (std::string_view v : distinct)
            values << QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
    } else {
        QSet<QString> seen;
        for (int r = 0; r < n; ++r)
            seen.insert(cellText(column, r));
        values = QStringList(seen.begin(), seen.end());
    }
    // Text values are listed in the user's alphabetical order; the numeric list returns before
    // this and keeps its numeric order.
    std::sort(values.begin(), values.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    return values;
}

void GridModel::setFilter(int column, const QStringList &accepted)
{
    beginResetModel();
    // Replaces any earlier set for this column; an empty list hides every record, because no text
    // is in an empty set.
    filters_[column] = QSet<QString>(accepted.begin(), accepted.end());
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

void GridModel::clearFilter(int column)
{
    beginResetModel();
    if (column < 0)
        filters_.clear();
    else
        filters_.erase(column);
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

QString GridModel::filterDescription() const
{
    QStringList parts;
    for (const auto &[c, accepted] : filters_) {
        QStringList values(accepted.begin(), accepted.end());
        // A plain sort gives the same text for the same set. An empty value is shown as "(Boş)",
        // e.g. "[Şehir] = Ankara, İzmir ve [Durum] = (Boş)".
        values.sort();
        for (QString &v : values)
            if (v.isEmpty())
                v = QStringLiteral("(Boş)");
        parts << QStringLiteral("[%1] = %2").arg(columns_[c].title(), values.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral(" ve "));
}

void GridModel::sortBy(int column, Qt::SortOrder order)
{
    beginResetModel();
    sortColumn_ = column;
    sortOrder_ = order;
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

void GridModel::groupBy(int column)
{
    beginResetModel();
    groupColumn_ = column;
    // A new grouping forgets the toggled keys and opens every group.
    toggled_.clear();
    allExpanded_ = true;
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

void GridModel::setAllExpanded(bool expanded)
{
    beginResetModel();
    allExpanded_ = expanded;
    toggled_.clear();
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

void GridModel::toggleGroup(int g)
{
    // The key is copied before the reset, because groups_ is rebuilt. Toggles are kept by key, so
    // they survive rebuilds in which group indices shift.
    const QString key = groups_[g].key;
    beginResetModel();
    if (!toggled_.remove(key))
        toggled_.insert(key);
    rebuild();
    endResetModel();
    emit rowsRebuilt();
}

// ---- summaries ----

double GridModel::summaryValue(int column, Summary s, const std::vector<int> &order, int begin, int end) const
{
    // Count includes null cells, while sum and average skip them. E.g. 10, null and 20 give a sum
    // of 30 and an average of 30 / 2 = 15; a range with no values averages to 0.
    if (s == Summary::Count)
        return end - begin;
    double sum = 0;
    int count = 0;
    for (int i = begin; i < end; ++i) {
        if (isNull(column, order[i]))
            continue;
        sum += number(column, order[i]);
        ++count;
    }
    if (s == Summary::Average)
        return count ? sum / count : 0.0;
    return sum;
}

QString GridModel::summaryText(int column, Summary s, double value) const
{
    if (s == Summary::None)
        return {};
    // Counts are printed as whole numbers.
    if (s == Summary::Count)
        return QString::number(static_cast<qint64>(value));
    const QString pattern = numberFormat(column);
    const QLocale locale = dataset_ ? dataset_->locale() : QLocale();
    if (!pattern.isEmpty())
        return formatNumber(value, pattern, locale);
    // Without a display format the value is printed with no group separator and up to 15
    // significant digits, e.g. 1234.5 becomes "1234,5" in a comma-decimal locale.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', 15);
}

QString GridModel::footerText(int column) const
{
    // Totals are taken over order_, all filtered records, collapsed ones included. They are cached
    // in mutable members, so a const call can fill them; while detached every footer is empty.
    if (footerDirty_) {
        footerCache_.assign(columns_.size(), QString());
        for (int c = 0; c < columns_.size(); ++c) {
            const Summary s = columns_[c].footerSummary;
            if (s != Summary::None && attached_)
                footerCache_[c] = summaryText(c, s, summaryValue(c, s, order_, 0, static_cast<int>(order_.size())));
        }
        footerDirty_ = false;
    }
    return column < static_cast<int>(footerCache_.size()) ? footerCache_[column] : QString();
}

}  // namespace orvel
