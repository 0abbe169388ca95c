#pragma once
// The orders dealers send, written to a file for the distributor's ERP. Each
// order goes out once: it is marked exported (siparis.aktarildi) only after a
// file holding it was written whole.
#include <QDate>
#include <QList>
#include <QString>
#include <stdexcept>

#include "server/store/db.h"

namespace orvel::server {

class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ExportOptions {
    QString to;                // the file; an existing one is never replaced
    bool json = false;         // JSON lines, one order a line; else CSV, one order line a line
    bool windows1254 = false;  // else UTF-8
    QList<qint64> again;       // these orders, exported or not, in any state; empty: every order not yet
                               // exported (with the setting onay_gerekli on: from Onaylandı on)
};

struct ExportResult {
    int orders = 0, lines = 0;  // 0 orders: no file was written
    QString text(const QString &file) const;
};

// Claims the orders in one transaction (PostgreSQL: row locks that a
// concurrent export skips; SQLite: the write lock), writes them under a
// temporary name, renames it to `to` and marks them. A failure before the
// rename writes no file and marks nothing; a crash after it leaves the
// orders unmarked, so they are exported again rather than lost.
ExportResult exportOrders(Db &db, const ExportOptions &options);

// Marks the orders dated before `day` that have not been exported as exported,
// writing nothing: a site whose ERP already holds its history starts the
// bridge with this. Returns how many were marked.
int markExportedBefore(Db &db, const QDate &day);

}  // namespace orvel::server
