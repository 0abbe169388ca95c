#pragma once
// Data import from a distributor's ERP: CSV files of items, stock levels,
// customers and salespeople, upserted by code, and of its books (order states,
// deliveries, account movements, document lines); each file in one transaction.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "server/exchange/csv_reader.h"
#include "server/store/db.h"

namespace orvel::server {

struct ImportReport {
    int added = 0, changed = 0, unchanged = 0;
    int skipped = 0;       // lines left out with a warning (an order state older than its order's)
    QStringList changes;   // "new CODE" or "changed CODE: COLUMN, ..." in file order
    QStringList warnings;  // applied or skipped, but worth a look (an invoice whose lines miss its total)
    // The summary line; a dry run lists the changes before it.
    QString text(const QString &kind, bool dryRun) const;
};

// Who brings a file: Kayıt names it, and an order state older than the
// order's last change is skipped.
struct ImportSource {
    QString name;       // e.g. "in/order-states.csv" or "import command"
    QDateTime written;  // the file's modification time; invalid: now
};

// The kinds `importCsv` knows: items, stock, customers, salespeople,
// order-states, deliveries, movements, invoice-lines, collection-lines.
QStringList importKinds();

// Decodes `data` (UTF-8 or Windows-1254; ';' or ',' between fields, taken from
// the header row), checks every line and upserts them by code. With `dryRun`
// the store is left as it was and the report says what would change.
ImportReport importCsv(Db &db, const QString &kind, const QByteArray &data, bool dryRun, const ImportSource &source);

}  // namespace orvel::server
