#pragma once
// The grid's table model: maps view rows to dataset records (or own rows)
// through the filter, the sort order and the groups. Cells are read straight
// from the dataset's columns; a QString is made only for what is drawn.
#include "grid.h"

#include <QAbstractTableModel>
#include <QSet>
#include <map>
#include <vector>

namespace orvel {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { RowKindRole = Qt::UserRole + 1, RecordRole, PictureRole, CheckedRole };
    enum RowKind { RecordRow, GroupRow, GroupFooterRow };

    struct Row {
        RowKind kind;
        int index;  // record for RecordRow, group for the others
    };
    struct Group {
        QString key;
        int begin = 0, end = 0;  // range in the sorted record order
        bool expanded = true;
        std::vector<QString> summaries;  // per column
    };

    explicit GridModel(QObject *parent = nullptr);

    void setColumns(QList<GridColumn> columns);
    const QList<GridColumn> &columns() const { return columns_; }
    GridColumn &columnAt(int c) { return columns_[c]; }
    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return dataset_; }
    void clearRows();
    void addRow(const QVariantList &values);
    const QVariantList &ownRow(int row) const { return ownRows_[row]; }

    void setAttached(bool attached);
    bool isAttached() const { return attached_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    const Row &rowAt(int viewRow) const { return rows_[viewRow]; }
    int recordAt(int viewRow) const;
    int viewRowOf(int record) const;  // -1 when filtered out or collapsed
    int recordCount() const;          // all records of the source
    int filteredCount() const { return static_cast<int>(order_.size()); }
    const Group &group(int g) const { return groups_[g]; }
    int groupColumn() const { return groupColumn_; }

    // Cell values of a source record.
    QString cellText(int column, int record) const;  // what filters, search and export see
    bool isChecked(int column, int record) const;
    int pictureIndex(int column, int record) const;
    bool isNumeric(int column) const;
    double number(int column, int record) const;
    bool isNull(int column, int record) const;
    QString numberFormat(int column) const;  // the field's display format, or empty
    QVariant ownValue(int column, int record) const;
    int fieldOf(int column) const { return fieldOf_[column]; }  // -1 when absent or unbound

    QStringList filterValues(int column) const;
    void setFilter(int column, const QStringList &accepted);
    void clearFilter(int column = -1);  // -1: every column
    bool isFiltered() const { return !filters_.empty(); }
    QString filterDescription() const;
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    bool hasFilter(int column) const { return filters_.count(column) > 0; }
    const QSet<QString> *acceptedValues(int column) const
    {
        const auto it = filters_.find(column);
        return it == filters_.end() ? nullptr : &it->second;
    }
    void groupBy(int column);
    void setAllExpanded(bool expanded);
    void toggleGroup(int g);

    // Summary of a column over records [begin, end) of `order`.
    double summaryValue(int column, Summary s, const std::vector<int> &order, int begin, int end) const;
    QString summaryText(int column, Summary s, double value) const;
    QString footerText(int column) const;

    // Export order: every record, all groups expanded, in the current sort.
    std::vector<Row> exportRows(std::vector<int> &order, std::vector<Group> &groups) const;

signals:
    void rowsRebuilt();

private:
    void rebuild();
    void resolveFields();
    void sourceReloaded();
    void sourceRecordChanged(int record);
    std::vector<int> sortedRecords(bool filtered) const;
    void sortRecords(std::vector<int> &order, int column, bool ascending) const;
    std::vector<Group> makeGroups(const std::vector<int> &order) const;
    std::vector<Row> layoutRows(const std::vector<int> &order, const std::vector<Group> &groups) const;
    bool lessThan(int column, int a, int b) const;

    QList<GridColumn> columns_;
    std::vector<int> fieldOf_;  // dataset field per column, -1 when absent
    Dataset *dataset_ = nullptr;
    std::vector<QVariantList> ownRows_;
    bool attached_ = true;

    std::map<int, QSet<QString>> filters_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    int groupColumn_ = -1;
    bool allExpanded_ = true;
    QSet<QString> toggled_;  // group keys opened or closed against allExpanded_

    std::vector<int> order_;  // filtered, sorted records
    std::vector<Group> groups_;
    std::vector<Row> rows_;
    std::vector<int> rowOfRecord_;
    mutable std::vector<QString> footerCache_;
    mutable bool footerDirty_ = true;
};

}  // namespace orvel
