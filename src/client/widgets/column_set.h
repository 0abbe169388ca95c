#pragma once
// A column declaration that a window derives from a shared one by stating only
// its differences: a column changed, left out, or added next to another.
//
//   ColumnSet k = orderLineColumns();
//   k["NETTUTAR"].footer(Summary::Sum);
//   k.without({"CARINO"}).insertAfter("BIRIMFIYAT", GridColumn("ILKFIYAT", "İlk Fiyat").hidden());
#include <QList>
#include <initializer_list>

#include "client/widgets/grid.h"

namespace orvel {

class ColumnSet {
public:
    ColumnSet(std::initializer_list<GridColumn> columns) : columns_(columns) {}

    // The column of a field; a field the set does not hold is a programming
    // error and throws std::logic_error.
    GridColumn &operator[](const QString &field);

    ColumnSet &without(std::initializer_list<const char *> fields);
    ColumnSet &insertAfter(const QString &field, GridColumn column);
    ColumnSet &prepend(GridColumn column);
    ColumnSet &operator<<(GridColumn column);

    const QList<GridColumn> &columns() const { return columns_; }
    operator QList<GridColumn>() const { return columns_; }

private:
    qsizetype indexOf(const QString &field) const;
    QList<GridColumn> columns_;
};

}  // namespace orvel
