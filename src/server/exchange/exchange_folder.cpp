#include "server/exchange/exchange_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <ranges>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "server/exchange/exchange_record.h"
#include "server/exchange/order_export.h"
#include "server/exchange/whole_file.h"
#include "server/log/server_log.h"

namespace orvel::server {
namespace {

void log(const QString &line)
{
    logLine(("exchange: " + line).toStdString());
}

// Logs `what` unless `last` says it was the last thing logged about the same
// thing: a folder that stays broken is not reported every second.
void logOnce(QString &last, const QString &what)
{
    if (last != what)
        log(what);
    last = what;
}

// Servers on other machines share the store, not the folder's lock file: on
// PostgreSQL a session lock of the store lets one of them apply at a time.
class StoreLock {
public:
    explicit StoreLock(Db &db) : db_(db)
    {
        if (!db.postgres()) {
            held_ = true;
            return;
        }
        QSqlQuery &q = db.run("SELECT pg_try_advisory_lock(?)", {kKey});
        held_ = q.next() && q.value(0).toBool();
    }
    ~StoreLock()
    {
        if (!held_ || !db_.postgres())
            return;
        try {
            db_.run("SELECT pg_advisory_unlock(?)", {kKey}).finish();
        } catch (const std::exception &) {
            // the connection is gone, and the lock with it
        }
    }
    bool held() const { return held_; }

private:
    static constexpr qint64 kKey = 0x6f7276656c2d78;  // the exchange folder's, within the store's database
    Db &db_;
    bool held_ = false;
};

// The kinds in the order one drop applies them: what a line names comes first
// (a customer its salesperson, a movement its customer, an invoice line its
// movement and item, a delivery its order line).
const char *const kDependencyOrder[] = {"salespeople",   "customers",        "items",
                                        "stock",         "movements",        "invoice-lines",
                                        "collection-lines", "order-states",  "deliveries"};

int rank(const QString &kind)
{
    const auto *it = std::find_if(std::begin(kDependencyOrder), std::end(kDependencyOrder),
                                  [&](const char *k) { return kind == QLatin1String(k); });
    return int(it - std::begin(kDependencyOrder));  // an unknown kind last: it fails anyway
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

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::optional<ExchangeFolder::Stand> standOf(const QString &path, mode_t *mode = nullptr)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    if (mode)
        *mode = st.st_mode;
    return ExchangeFolder::Stand{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                                 qint64(st.st_ino)};
}

// The bytes of a regular file, opened without following a link, up to `limit`.
// A link, a device or a pipe put into in/ is refused, never read.
QByteArray readRegular(const QString &path, qint64 limit)
{
    mode_t mode = 0;
    const std::optional<ExchangeFolder::Stand> stand = standOf(path, &mode);
    if (!stand)
        throw ImportError(("cannot read: " + errnoText()).toStdString());
    if (!S_ISREG(mode))
        throw ImportError(S_ISLNK(mode) ? "a symbolic link, not a file: links are not followed"
                                        : "not a regular file (a device, a pipe or a socket)");
    if (stand->size > limit)
        throw ImportError(QStringLiteral("%1 bytes, more than the limit of %2 (--exchange-max-mb)")
                              .arg(stand->size)
                              .arg(limit)
                              .toStdString());
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw ImportError(("cannot read: " + errnoText()).toStdString());
    QFile f;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ImportError("not a regular file");
    }
    QByteArray bytes = f.read(limit + 1);
    if (bytes.size() > limit)
        throw ImportError(QStringLiteral("more than the limit of %1 bytes (--exchange-max-mb)").arg(limit).toStdString());
    if (f.error() != QFileDevice::NoError)
        throw ImportError(("cannot read: " + f.errorString()).toStdString());
    return bytes;
}

QDateTime writtenAt(const QString &path)
{
    const std::optional<ExchangeFolder::Stand> stand = standOf(path);
    return stand ? QDateTime::fromMSecsSinceEpoch(stand->mtimeNs / 1000000) : QDateTime();
}

// A reason as it goes into the log and NAME.err: one line, escaped, short,
// whatever bytes of the file it quotes.
QString excerpt(const QString &reason)
{
    constexpr qsizetype kMost = 300;
    const QString one = QString::fromStdString(logText(reason.toStdString()));
    return one.size() <= kMost ? one : one.left(kMost) + QStringLiteral("…");
}

// Moves `from` into `folder` under its own name, or with a time stamp before
// its suffix when a file of that name is there already. Returns the new path.
QString moveInto(const QString &from, const QString &folder)
{
    const QFileInfo f(from);
    const QDir to(folder);
    QString target = to.filePath(f.fileName());
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        target = to.filePath(f.completeBaseName() + u'-' + stamp()
                             + (f.suffix().isEmpty() ? QString() : u'.' + f.suffix()));
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(target).constData(),
                    RENAME_NOREPLACE)
        != 0)
        throw std::runtime_error(("cannot move " + from + " to " + target + ": " + errnoText()).toStdString());
    return target;
}

// After a failed import: was it the file, or is the store away?
bool storeAnswers(Db &db)
{
    try {
        db.run("SELECT 1").finish();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

}  // namespace

ExchangeFolder::ExchangeFolder(DbLocation where, ExchangeSettings settings)
    : where_(std::move(where)), s_(std::move(settings)), writers_(QDir(s_.dir).filePath(QStringLiteral("in")))
{}

ExchangeFolder::~ExchangeFolder()
{
    stop();
}

QString ExchangeFolder::path(const char *sub, const QString &name) const
{
    const QString folder = QDir(s_.dir).filePath(QLatin1String(sub));
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

void ExchangeFolder::prepare()
{
    for (const char *sub : {"in", "done", "failed", "out"})
        if (!QDir().mkpath(path(sub)))
            throw std::runtime_error(("cannot create " + path(sub)).toStdString());
}

void ExchangeFolder::start()
{
    prepare();
    writers_.update();  // watching in/ before saying so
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
            roundError_.clear();
        } catch (const std::exception &e) {
            logOnce(roundError_, QStringLiteral("round failed: %1").arg(QString::fromUtf8(e.what())));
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
    if (lock.fd >= 0 && ::flock(lock.fd, LOCK_EX | LOCK_NB) == 0) {
        const StoreLock store(db);
        if (store.held()) {
            applyWaiting(db);
            aktarimNabzi(db, s_.dir, beatAt_);  // for the back office
        }
    }
    try {
        exportNew(db);
        exportError_.clear();
    } catch (const std::exception &e) {
        logOnce(exportError_,
                QStringLiteral("export failed, tried again next round: %1").arg(QString::fromUtf8(e.what())));
    }
}

void ExchangeFolder::applyWaiting(Db &db)
{
    writers_.update();
    const QDir in(path("in"));
    QHash<QString, Stand> now;
    QList<std::pair<int, QString>> ready;
    for (const QString &name : in.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.endsWith(QLatin1String(".part"), Qt::CaseInsensitive))
            continue;  // still being written under its temporary name
        mode_t mode = 0;
        const std::optional<Stand> stand = standOf(in.filePath(name), &mode);
        if (!stand || S_ISDIR(mode))
            continue;
        now.insert(name, *stand);
        if (unmoved_.value(name) == *stand)
            moveApplied(name);
        else if (seen_.value(name) == *stand && !writers_.open(name))
            ready.append({rank(kindOf(name)), name});
    }
    std::stable_sort(ready.begin(), ready.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });  // names stay in order
    for (const QString &name : ready | std::views::values) {
        try {
            apply(db, name);
        } catch (const std::exception &e) {
            logOnce(told_[name], QStringLiteral("%1: not applied, tried again next round: %2")
                                     .arg(name, excerpt(QString::fromUtf8(e.what()))));
        }
    }
    // What is known of files that left in/ or changed is forgotten.
    for (auto it = unmoved_.begin(); it != unmoved_.end();)
        it = now.value(it.key()) == *it ? std::next(it) : unmoved_.erase(it);
    waiting_.removeIf([&](auto it) { return !now.contains(it.key()); });
    told_.removeIf([&](auto it) { return !now.contains(it.key()); });
    seen_ = now;
}

void ExchangeFolder::apply(Db &db, const QString &name)
{
    const QString kind = kindOf(name);
    if (kind.isEmpty())
        return fail(db, name, QStringLiteral("the file name does not start with an import kind (%1)")
                              .arg(importKinds().join(QStringLiteral(", "))));
    QByteArray bytes;
    ImportReport report;
    try {
        bytes = readRegular(path("in", name), s_.maxFileBytes);
        report = importCsv(db, kind, bytes, false, {QStringLiteral("in/") + name, writtenAt(path("in", name))});
    } catch (const MissingRecord &e) {
        if (!storeAnswers(db))
            throw;
        const int rounds = ++waiting_[name];
        if (rounds == 1)  // for the back office
            aktarimKaydet(db, name, kind, kBekliyor, excerpt(QString::fromUtf8(e.what())));
        if (rounds < kRoundsToWait) {
            logOnce(told_[name], QStringLiteral("%1: waits for what it names (up to %2 rounds): %3")
                                     .arg(name)
                                     .arg(kRoundsToWait)
                                     .arg(excerpt(QString::fromUtf8(e.what()))));
            return;
        }
        return fail(db, name, QStringLiteral("%1 (still after %2 rounds)").arg(QString::fromUtf8(e.what())).arg(rounds));
    } catch (const ImportError &e) {
        if (!storeAnswers(db))
            throw;  // the store is away: the file waits in in/
        return fail(db, name, QString::fromUtf8(e.what()));
    }
    applied(name, bytes, report, kind);
    // For the back office: the counts and the warnings.
    aktarimKaydet(db, name, kind, kUygulandi,
                  (QStringList{report.text(kind, false).trimmed()} + report.warnings).join(u'\n'));
}

// Says what the file did and moves it to done/, unless it changed while it was
// applied: then it goes back to in/ and is applied again, whole, when it
// stands still (the imports are idempotent).
void ExchangeFolder::applied(const QString &name, const QByteArray &bytes, const ImportReport &report,
                             const QString &kind)
{
    waiting_.remove(name);
    for (const QString &w : report.warnings)
        log(QStringLiteral("%1: warning: %2").arg(name, excerpt(w)));
    log(QStringLiteral("%1: %2").arg(name, report.text(kind, false).trimmed()));
    const std::optional<Stand> before = standOf(path("in", name));
    const QString done = moveApplied(name);
    if (done.isEmpty()) {
        if (before)
            unmoved_.insert(name, *before);
        return;
    }
    QByteArray now;
    try {
        now = readRegular(done, s_.maxFileBytes);
    } catch (const ImportError &) {
    }
    if (now != bytes)
        log(QStringLiteral("%1: changed while it was applied; back in in/ as %2, to be applied whole")
                .arg(name, QFileInfo(moveInto(done, path("in"))).fileName()));
}

// Moves an applied file to done/; its new path, or empty when it stays in in/
// (said once; tried again each round without applying it again).
QString ExchangeFolder::moveApplied(const QString &name)
{
    try {
        const QString done = moveInto(path("in", name), path("done"));
        unmoved_.remove(name);
        return done;
    } catch (const std::exception &e) {
        logOnce(told_[name],
                QStringLiteral("%1: applied, but left in in/: %2").arg(name, QString::fromUtf8(e.what())));
        return {};
    }
}

// The file cannot be applied as it is: it goes aside with its reason.
void ExchangeFolder::fail(Db &db, const QString &name, const QString &reason)
{
    waiting_.remove(name);
    const QString why = excerpt(reason);
    const QString moved = moveInto(path("in", name), path("failed"));
    try {
        writeFileWhole(moved + QStringLiteral(".err"), (why + u'\n').toUtf8());
    } catch (const std::exception &e) {
        log(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(e.what())));
    }
    log(QStringLiteral("%1: failed, nothing applied: %2").arg(name, why));
    aktarimKaydet(db, QFileInfo(moved).fileName(), kindOf(name), kBasarisiz, why);  // for the back office
}

void ExchangeFolder::exportNew(Db &db)
{
    ExportOptions o;
    o.json = s_.json;
    o.windows1254 = s_.windows1254;
    o.to = path("out", QStringLiteral("orders-") + stamp() + (s_.json ? QStringLiteral(".jsonl") : QStringLiteral(".csv")));
    const ExportResult r = exportOrders(db, o);
    if (r.orders > 0) {
        log(QStringLiteral("out/%1: %2 orders, %3 lines").arg(QFileInfo(o.to).fileName()).arg(r.orders).arg(r.lines));
        aktarimKaydet(db, QFileInfo(o.to).fileName(), QStringLiteral("orders"), kDisari,  // for the back office
                      QStringLiteral("%1 sipariş, %2 satır").arg(r.orders).arg(r.lines));
    }
}

}  // namespace orvel::server
