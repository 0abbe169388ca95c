/*
 * Tells, through inotify on a single folder, which file names are still being written. The
 * constructor opens a non-blocking inotify descriptor and adds the watch. `update` drains the
 * pending events into `open_`, which maps a name to its last write, and `open` answers from that
 * map alone. If `inotify_init1` fails, `fd_` stays -1: `update` reads nothing and `open` is always
 * false.
 */
#include "server/exchange/write_watch.h"

#include <QDir>
#include <QFile>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel::server {

WriteWatch::WriteWatch(QString folder) : folder_(std::move(folder))
{
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watch();
}

WriteWatch::~WriteWatch()
{
    if (fd_ >= 0)
        ::close(fd_);  // and with it the watch
}

void WriteWatch::watch()
{
    // The watch is added only while none is held, as after IN_IGNORED.
    if (fd_ >= 0 && wd_ < 0)
        wd_ = ::inotify_add_watch(fd_, QFile::encodeName(folder_).constData(),
                                  IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE);
}

bool WriteWatch::open(const QString &name, std::chrono::seconds quiet) const
{
    const auto it = open_.constFind(name);
    // A name whose last write is older than `quiet` counts as closed: with 5 minutes and a write 6
    // minutes ago, the result is false.
    return it != open_.cend() && std::chrono::steady_clock::now() - *it < quiet;
}

void WriteWatch::update()
{
    watch();  // again, when the folder was removed and made anew
    // The buffer is aligned so that events can be read in place. The loop ends when `read` returns
    // nothing or -1, which it does on the non-blocking descriptor once the queue is empty.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = fd_ >= 0 ? ::read(fd_, buffer, sizeof buffer) : -1;
        if (n <= 0)
            return;
        for (const char *p = buffer; p < buffer + n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(p);
            // Each event is a header followed by `len` bytes of name.
            p += sizeof(inotify_event) + e->len;
            if (e->mask & IN_Q_OVERFLOW) {
                open_.clear();  // events were lost: the stand-still rule alone decides
                continue;
            }
            // The watch is gone, for example because the folder was removed; resetting `wd_` lets
            // the next `update` add it again.
            if (e->mask & IN_IGNORED) {
                wd_ = -1;
                open_.clear();
                continue;
            }
            if (e->len == 0)
                continue;
            const QString name = QFile::decodeName(e->name);
            // A close after writing, a move in or out, or a delete ends the writing; a
            // modification restarts the quiet period.
            if (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE)) {
                open_.remove(name);
            } else if (e->mask & IN_MODIFY) {
                open_.insert(name, std::chrono::steady_clock::now());
            } else if (e->mask & IN_CREATE) {
                // Links, folders and device nodes are created without being opened.
                struct stat st {};
                if (::lstat(QFile::encodeName(QDir(folder_).filePath(name)).constData(), &st) == 0
                    && S_ISREG(st.st_mode))
                    open_.insert(name, std::chrono::steady_clock::now());
            }
        }
    }
}

}  // namespace orvel::server
