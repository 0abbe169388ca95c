#pragma once
// Which files of a folder a program still holds open for writing, as far as
// the kernel says (inotify): an ERP that writes a file slowly, pausing between
// lines, holds it open until the last line is written.
#include <QHash>
#include <QString>
#include <chrono>

namespace orvel::server {

class WriteWatch {
public:
    explicit WriteWatch(QString folder);
    ~WriteWatch();
    WriteWatch(const WriteWatch &) = delete;
    WriteWatch &operator=(const WriteWatch &) = delete;

    // Reads what happened in the folder since the last call, without waiting.
    void update();
    // True while `name` was created or written and not yet closed, for up to
    // `quiet` after its last write (a hard link is created without a close). A
    // file the watch did not see being written (it was there before, or a
    // network share writes it) is never "open": the caller's stand-still rule
    // covers those.
    bool open(const QString &name, std::chrono::seconds quiet = std::chrono::minutes(5)) const;

private:
    void watch();
    QString folder_;
    int fd_ = -1, wd_ = -1;
    QHash<QString, std::chrono::steady_clock::time_point> open_;  // name: its last write
};

}  // namespace orvel::server
