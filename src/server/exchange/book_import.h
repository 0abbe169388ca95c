#pragma once
// The ERP's books read into the store: order states, deliveries of order
// lines, account movements and the lines of invoices and collections.
#include <QStringList>

#include "server/exchange/csv_import.h"

namespace orvel::server {

// order-states, deliveries, movements, invoice-lines, collection-lines.
QStringList bookKinds();

// Applies a file of one of those kinds in the caller's transaction; a line
// that cannot be applied throws ImportError.
void importBooks(Db &db, const QString &kind, const CsvDosyasi &dosya, const ImportSource &kaynak,
                 ImportReport &rapor);

}  // namespace orvel::server
