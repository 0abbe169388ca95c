/*
 * Edits an ordered list of grid columns in place, finding each column by its field name through
 * indexOf. Each editing method returns the set itself, so calls chain.
 */
#include "client/widgets/column_set.h"

#include <stdexcept>

namespace orvel {

qsizetype ColumnSet::indexOf(const QString &field) const
{
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        if (columns_[i].field == field)
            return i;
    }
    // A missing field throws instead of returning -1, so every caller can use the index directly.
    throw std::logic_error("no column " + field.toStdString());
}

GridColumn &ColumnSet::operator[](const QString &field)
{
    return columns_[indexOf(field)];
}

ColumnSet &ColumnSet::without(std::initializer_list<const char *> fields)
{
    // Each name is looked up after the previous removal, so a name the set no longer holds throws
    // part way through the list.
    for (const char *field : fields)
        columns_.removeAt(indexOf(QString::fromLatin1(field)));
    return *this;
}

ColumnSet &ColumnSet::insertAfter(const QString &field, GridColumn column)
{
    // The new column goes directly after the named one.
    columns_.insert(indexOf(field) + 1, std::move(column));
    return *this;
}

ColumnSet &ColumnSet::prepend(GridColumn column)
{
    columns_.prepend(std::move(column));
    return *this;
}

ColumnSet &ColumnSet::operator<<(GridColumn column)
{
    columns_.append(std::move(column));
    return *this;
}

}  // namespace orvel
