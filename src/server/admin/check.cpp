/*
 * Finds store faults by running queries in which every result row is one fault, and turns each row
 * into a line of text. storeFaults runs the file and foreign-key checks only on SQLite, then runs
 * the order checks on both kinds of store, gathering all lines into one list. checkCommand opens
 * the store, prints that list and turns it into an exit status.
 */
#include "server/admin/check.h"

#include <QFileInfo>
#include <QSqlRecord>
#include <cstdio>

namespace orvel::server {

namespace {

constexpr int kShownPerKind = 20;  // a store damaged throughout need not print every row

// One fault line per row of `sql` (its columns fill %1, %2, ...).
void collect(Db &db, const char *sql, const QString &form, QStringList &faults)
{
    QSqlQuery &q = db.run(sql);
    int n = 0;
    while (q.next()) {
        // Rows past the cap are still read, only so that the summary line can count them.
        if (++n > kShownPerKind)
            continue;
        QString line = form;
        // Each arg() fills the lowest-numbered marker left, so the columns fill %1, %2 and so on
        // in order. The four columns of foreign_key_check fill its four markers.
        for (int i = 0; i < q.record().count(); ++i)
            line = line.arg(q.value(i).toString());
        faults << line;
    }
    q.finish();
    if (n > kShownPerKind)
        faults << QStringLiteral("... and %1 more like the above").arg(n - kShownPerKind);
}

}  // namespace

QStringList storeFaults(Db &db)
{
    QStringList faults;
    if (!db.postgres()) {
        QSqlQuery &q = db.run("PRAGMA integrity_check");
        // integrity_check answers a single row 'ok' when the file is sound, so any other row is a
        // fault.
        while (q.next())
            if (q.value(0).toString() != QLatin1String("ok"))
                faults << QStringLiteral("file: %1").arg(q.value(0).toString());
        q.finish();
        collect(db, "PRAGMA foreign_key_check",
                QStringLiteral("table %1 row %2 refers to a missing row of %3 (key %4)"), faults);
    }
    collect(db,
            "SELECT o.idno FROM siparis o WHERE NOT EXISTS (SELECT 1 FROM siparis_satir l WHERE l.idno = o.idno) "
            "ORDER BY o.idno",
            QStringLiteral("order %1 has no lines"), faults);
    collect(db,
            "SELECT l.idno, b.sirano FROM siparis_satir l JOIN siparis o ON o.idno = l.idno "
            "JOIN sepet b ON b.sirano = l.sepetsirano AND b.carino = o.carino AND b.stokno = l.stokno "
            "ORDER BY l.idno, b.sirano",
            QStringLiteral("order %1 holds basket line %2, which is still in the basket"), faults);
    collect(db,
            "SELECT idno, stokhar_no FROM siparis_satir WHERE miktar IS NULL OR teslimedilen IS NULL "
            "OR iptal IS NULL OR miktar < 0 OR teslimedilen < 0 OR iptal < 0 ORDER BY idno, stokhar_no",
            QStringLiteral("order %1 line %2 has lost its quantities (ordered, delivered, cancelled)"), faults);
    return faults;
}

int checkCommand(const DbLocation &where)
{
    // Checked before Db opens the store, because opening a missing SQLite file would create an
    // empty one.
    if (!where.isPostgres() && !QFileInfo::exists(where.url))
        throw DbError("no store at " + where.url.toStdString());
    Db db(where);
    const QStringList faults = storeFaults(db);
    for (const QString &f : faults)
        std::printf("%s\n", f.toUtf8().constData());
    if (faults.isEmpty())
        std::printf("store is sound\n");
    return faults.isEmpty() ? 0 : 1;
}

}  // namespace orvel::server
