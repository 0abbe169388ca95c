#include "server/exchange/exchange_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "server/exchange/csv_import.h"
#include "server/exchange/order_export.h"
#include "server/exchange/whole_file.h"
#include "server/log/server_log.h"

namespace orvel::server {
namespace {

void log(const QString &line)
{
    logLine(("exchange: " + line).toStdString());
}

// The import kind a file name starts with ("movements-2026-12.csv",
// "order-states.csv"); empty when none.
QString kindOf(const QString &name)
{
    QString best;
    for (const QString &kind : importKinds()) {
        if (!name.startsWith(kind, Qt::CaseInsensitive) || kind.size() <= best.size())
            continue;
        const QChar next = name.size() > kind.size() ? name[kind.size()] : QChar(u'.');
        if (next == u'-' || next == u'_' || next == u'.')
            best = kind;
    }
    return best;
}

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
}

// Moves `from` into `folder` under its own name, or with a time stamp before
// its suffix when a file of that name is there already. Returns the new path.
QString moveInto(const QString &from, const QDir &folder)
{
    const QFileInfo f(from);
    QString to = folder.filePath(f.fileName());
    if (QFileInfo::exists(to))
        to = folder.filePath(f.completeBaseName() + u'-' + stamp()
                             + (f.suffix().isEmpty() ? QString() : u'.' + f.suffix()));
    if (!QFile::rename(from, to))
        throw std::runtime_error(("cannot move " + from + " to " + to).toStdString());
    return to;
}

}  // namespace

ExchangeFolder::ExchangeFolder(DbLocation where, ExchangeSettings settings)
    : where_(std::move(where)), s_(std::move(settings))
{}

ExchangeFolder::~ExchangeFolder()
{
    stop();
}

void ExchangeFolder::prepare()
{
    for (const char *sub : {"in", "done", "failed", "out"})
        if (!QDir().mkpath(QDir(s_.dir).filePath(QLatin1String(sub))))
            throw std::runtime_error(("cannot create " + QDir(s_.dir).filePath(QLatin1String(sub))).toStdString());
}

void ExchangeFolder::start()
{
    prepare();
    log(QStringLiteral("watching %1").arg(QDir(s_.dir).absolutePath()));
    thread_ = std::thread([this] { run(); });
}

void ExchangeFolder::stop()
{
    {
        std::lock_guard<std::mutex> l(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ExchangeFolder::run()
{
    std::unique_lock<std::mutex> l(mutex_);
    while (!stopping_) {
        l.unlock();
        try {
            Db &db = Db::forThread(where_);
            round(db);
            db.release();
        } catch (const std::exception &e) {
            log(QStringLiteral("round failed: %1").arg(QString::fromUtf8(e.what())));
        }
        l.lock();
        wake_.wait_for(l, s_.poll, [this] { return stopping_; });
    }
}

void ExchangeFolder::round(Db &db)
{
    // Another server on the same folder (same machine) may be applying the files.
    struct FolderLock {
        int fd;
        ~FolderLock()
        {
            if (fd >= 0)
                ::close(fd);  // and with it the lock
        }
    } lock{::open(QFile::encodeName(QDir(s_.dir).filePath(QStringLiteral(".lock"))).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
    if (lock.fd >= 0 && ::flock(lock.fd, LOCK_EX | LOCK_NB) == 0)
        applyWaiting(db);
    exportNew(db);
}

void ExchangeFolder::applyWaiting(Db &db)
{
    const QDir in(QDir(s_.dir).filePath(QStringLiteral("in")));
    QHash<QString, std::pair<qint64, QDateTime>> now;
    for (const QFileInfo &f : in.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString name = f.fileName();
        if (name.endsWith(QLatin1String(".part"), Qt::CaseInsensitive))
            continue;  // still being written under its temporary name
        const std::pair<qint64, QDateTime> state{f.size(), f.lastModified()};
        now.insert(name, state);
        if (seen_.value(name) == state)
            apply(db, name);
    }
    seen_ = now;
}

void ExchangeFolder::apply(Db &db, const QString &name)
{
    const QDir base(s_.dir);
    const QString path = base.filePath(QStringLiteral("in/") + name);
    QString reason;
    try {
        const QString kind = kindOf(name);
        if (kind.isEmpty())
            throw ImportError(QStringLiteral("the file name does not start with an import kind (%1)")
                                  .arg(importKinds().join(QStringLiteral(", ")))
                                  .toStdString());
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw ImportError(("cannot read: " + f.errorString()).toStdString());
        const ImportReport report =
            importCsv(db, kind, f.readAll(), false, {QStringLiteral("in/") + name, QFileInfo(f).lastModified()});
        f.close();
        moveInto(path, QDir(base.filePath(QStringLiteral("done"))));
        for (const QString &w : report.warnings)
            log(QStringLiteral("%1: warning: %2").arg(name, w));
        log(QStringLiteral("%1: %2").arg(name, report.text(kind, false).trimmed()));
        return;
    } catch (const ImportError &e) {
        reason = QString::fromUtf8(e.what());
    }
    // The file changed nothing: it goes aside with its reason.
    const QString moved = moveInto(path, QDir(base.filePath(QStringLiteral("failed"))));
    try {
        writeFileWhole(moved + QStringLiteral(".err"), (reason + u'\n').toUtf8());
    } catch (const std::exception &e) {
        log(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(e.what())));
    }
    log(QStringLiteral("%1: failed, nothing applied: %2").arg(name, reason));
}

void ExchangeFolder::exportNew(Db &db)
{
    ExportOptions o;
    o.json = s_.json;
    o.windows1254 = s_.windows1254;
    o.to = QDir(s_.dir).filePath(QStringLiteral("out/orders-") + stamp()
                                 + (s_.json ? QStringLiteral(".jsonl") : QStringLiteral(".csv")));
    const ExportResult r = exportOrders(db, o);
    if (r.orders > 0)
        log(QStringLiteral("out/%1: %2 orders, %3 lines").arg(QFileInfo(o.to).fileName()).arg(r.orders).arg(r.lines));
}

}  // namespace orvel::server
