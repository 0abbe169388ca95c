#pragma once
// The unattended ERP exchange: the files the ERP drops into DIR/in/ are applied
// as a set, kinds in dependency order, and moved to DIR/done/, or to
// DIR/failed/ with a NAME.err beside them; new orders are written to DIR/out/.
// Runs on a background thread of the server, every second.
#include <QHash>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/exchange/csv_import.h"
#include "server/exchange/write_watch.h"
#include "server/store/db.h"

namespace orvel::server {

struct ExchangeSettings {
    QString dir;
    std::chrono::milliseconds poll{1000};
    bool json = false, windows1254 = false;  // of the order files
    qint64 maxFileBytes = 64LL << 20;        // a larger file in in/ is refused
};

// How many rounds a file waits for the records it names (a customer, a
// movement) before it goes to failed/: five minutes at one round a second.
constexpr int kRoundsToWait = 300;

class ExchangeFolder {
public:
    ExchangeFolder(DbLocation where, ExchangeSettings settings);
    ~ExchangeFolder();  // stops
    // Creates in/, done/, failed/ and out/; throws when it cannot.
    void prepare();
    void start();
    void stop();

    // One round: the files of in/ that stood still since the last round and
    // nobody writes any more, then the orders not yet exported. Each file and
    // the export are steps of their own: none stops the others. Says what it
    // did on the server log.
    void round(Db &db);

    // What a file of in/ looked like (lstat).
    struct Stand {
        qint64 size = -1, mtimeNs = 0, inode = 0;
        bool operator==(const Stand &) const = default;
    };

private:
    void run();
    void applyWaiting(Db &db);
    void apply(Db &db, const QString &name);
    void applied(const QString &name, const QByteArray &bytes, const ImportReport &report, const QString &kind);
    QString moveApplied(const QString &name);
    void fail(Db &db, const QString &name, const QString &reason);
    void exportNew(Db &db);
    QString path(const char *sub, const QString &name = {}) const;

    DbLocation where_;
    ExchangeSettings s_;
    WriteWatch writers_;
    QHash<QString, Stand> seen_;     // each file of in/ at the last round
    QHash<QString, int> waiting_;    // rounds a file has waited for records it names
    QHash<QString, Stand> unmoved_;  // applied, but done/ refused it: not applied again
    QHash<QString, QString> told_;   // the last log line about each file
    QString roundError_, exportError_;
    qint64 beatAt_ = 0;  // when the back office was last told the folder is read
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

}  // namespace orvel::server
