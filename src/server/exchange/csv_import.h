#pragma once
// Data import from a distributor's ERP: CSV files of items, stock levels,
// customers and salespeople, upserted by code in one transaction.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "server/store/db.h"

namespace orvel::server {

// A line of the file that cannot be applied: nothing of the file was.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ImportReport {
    int added = 0, changed = 0, unchanged = 0;
    QStringList changes;  // "new CODE" or "changed CODE: COLUMN, ..." in file order
    // The summary line; a dry run lists the changes before it.
    QString text(const QString &kind, bool dryRun) const;
};

// The kinds `importCsv` knows: items, stock, customers, salespeople.
QStringList importKinds();

// Decodes `data` (UTF-8 or Windows-1254; ';' or ',' between fields, taken from
// the header row), checks every line and upserts them by code. With `dryRun`
// the store is left as it was and the report says what would change.
ImportReport importCsv(Db &db, const QString &kind, const QByteArray &data, bool dryRun);

}  // namespace orvel::server
