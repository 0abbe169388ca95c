#pragma once
// The unattended ERP exchange: files the ERP drops into DIR/in/ are imported
// in name order and moved to DIR/done/, or to DIR/failed/ with a NAME.err
// beside them; new orders are written to DIR/out/. Runs on a background thread
// of the server, every second.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/store/db.h"

namespace orvel::server {

struct ExchangeSettings {
    QString dir;
    std::chrono::milliseconds poll{1000};
    bool json = false, windows1254 = false;  // of the order files
};

class ExchangeFolder {
public:
    ExchangeFolder(DbLocation where, ExchangeSettings settings);
    ~ExchangeFolder();  // stops
    // Creates in/, done/, failed/ and out/; throws when it cannot.
    void prepare();
    void start();
    void stop();

    // One round: the files of in/ that stood still since the last round, then
    // the orders not yet exported. Says what it did on the server log.
    void round(Db &db);

private:
    void run();
    void applyWaiting(Db &db);
    void apply(Db &db, const QString &name);
    void exportNew(Db &db);
    DbLocation where_;
    ExchangeSettings s_;
    // Size and time of each file of in/ at the last round: a file is read only
    // when both are unchanged, so a file still being written is left alone.
    QHash<QString, std::pair<qint64, QDateTime>> seen_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

}  // namespace orvel::server
