#include "server/store/db.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <charconv>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace orvel::server {

bool DbLocation::isPostgres() const
{
    return url.startsWith(QLatin1String("postgresql://")) || url.startsWith(QLatin1String("postgres://"));
}

namespace {
std::atomic<int> connectionCounter{0};

}  // namespace

// Whether a failure means the server is gone: the connection is down, or the
// server ended the session (SQLSTATE class 08, or 57P: shutting down, starting up).
bool Db::connectionLost(const QSqlError &e)
{
    if (!postgres_)
        return false;
    if (e.type() == QSqlError::ConnectionError || !db_.isOpen())
        return true;
    const QString state = e.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return true;
    const QVariant h = db_.driver()->handle();
    if (h.isValid() && h.constData()) {
        auto *conn = *static_cast<PGconn *const *>(h.constData());
        return conn && PQstatus(conn) != CONNECTION_OK;
    }
    return false;
}

// The SQLite failures a user can act on, said plainly; the driver's text follows.
QString Db::sqliteCause(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL: return QStringLiteral("Sunucunun diski dolu, değişiklik kaydedilmedi");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        // A connection opened on a write-protected file stays read-only: the
        // next call opens a new one, so writes work again once it is fixed.
        broken_ = true;
        return QStringLiteral("Veritabanı dosyasına yazılamıyor (salt okunur ya da izin yok), değişiklik kaydedilmedi");
    case SQLITE_CANTOPEN:
        broken_ = true;
        return QStringLiteral("Veritabanı dosyası açılamıyor (salt okunur ya da izin yok)");
    case SQLITE_IOERR:
        broken_ = true;
        return QStringLiteral("Veritabanı dosyası okunamadı ya da yazılamadı (disk hatası)");
    default: return QString();
    }
}

void Db::fail(const QString &what, const QSqlError &e)
{
    // The PostgreSQL driver reports a lost server as a plain statement error, so
    // any failure there gets a fresh connection for the next call.
    if (postgres_ || e.type() == QSqlError::ConnectionError || !db_.isOpen())
        broken_ = true;
    const QString cause = postgres_ ? QString() : sqliteCause(e.nativeErrorCode().toInt());
    const std::string text = ((cause.isEmpty() ? what : cause) + QStringLiteral(": ") + e.text()).toStdString();
    if (connectionLost(e))
        throw DbUnavailable(text);
    throw DbError(text);
}

namespace {

// libpq's answer to "is a server accepting connections there?", for telling a
// server that is down or restarting from a wrong user, password or database.
bool postgresAnswers(const QUrl &u)
{
    const QByteArray host = u.host().isEmpty() ? QByteArray("127.0.0.1") : u.host().toUtf8();
    const QByteArray port = QByteArray::number(u.port(5432));
    const char *keys[] = {"host", "port", "connect_timeout", nullptr};
    const char *values[] = {host.constData(), port.constData(), "5", nullptr};
    return PQpingParams(keys, values, 0) == PQPING_OK;
}

bool isRead(const char *sql)
{
    while (*sql == ' ' || *sql == '\n')
        ++sql;
    return qstrnicmp(sql, "SELECT", 6) == 0;
}

}  // namespace

void Db::countIfWrite(const char *sql)
{
    if (!isRead(sql))
        noteChange();
}

Db::Db(const DbLocation &where) : postgres_(where.isPostgres())
{
    name_ = QStringLiteral("orvel-%1").arg(++connectionCounter);
    if (postgres_) {
        const QUrl u(where.url);
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db_.setHostName(u.host().isEmpty() ? QStringLiteral("127.0.0.1") : u.host());
        db_.setPort(u.port(5432));
        db_.setUserName(u.userName());
        db_.setPassword(u.password());
        db_.setDatabaseName(u.path().mid(1));
        // A server that does not answer fails the call within bounds instead of
        // holding a worker: connecting, and a connection whose peer vanished.
        db_.setConnectOptions(QStringLiteral(
            "connect_timeout=5;keepalives=1;keepalives_idle=10;keepalives_interval=2;keepalives_count=3"));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(where.url);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db_.open()) {
        const std::string why = (QStringLiteral("Veritabanı açılamadı: ") + db_.lastError().text()).toStdString();
        if (postgres_ && !postgresAnswers(QUrl(where.url)))
            throw DbUnavailable(why);
        // A server that answers now may have been starting up a moment ago.
        if (!postgres_ || !db_.open())
            throw DbError(why);
    }
    connectedAt_ = std::chrono::steady_clock::now();
    if (!postgres_) {
        execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        execute(QStringLiteral("PRAGMA foreign_keys=ON"));
        execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // Pages through a shared mapping instead of one read call each.
        execute(QStringLiteral("PRAGMA mmap_size=1073741824"));
        execute(QStringLiteral("PRAGMA cache_size=-16000"));
        // A large result sorts in memory, not through temporary files.
        execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
    } else {
        execute(QStringLiteral("SET client_min_messages TO WARNING"));
    }
}

Db::~Db()
{
    cache_.clear();
    for (auto &[sql, s] : sqliteCache_)
        sqlite3_finalize(static_cast<sqlite3_stmt *>(s));
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

namespace {
thread_local std::unique_ptr<Db> threadDb;
thread_local QString threadUrl;
thread_local std::uint64_t threadChangeCount = 0;
}  // namespace

Db &Db::forThread(const DbLocation &where)
{
    if (!threadDb || threadUrl != where.url || threadDb->broken_) {
        threadDb.reset();
        threadDb = std::make_unique<Db>(where);
        threadUrl = where.url;
    }
    return *threadDb;
}

void Db::noteChange()
{
    ++changes_;
    ++threadChangeCount;
}

std::uint64_t Db::threadChanges()
{
    return threadChangeCount;
}

std::optional<std::chrono::steady_clock::time_point> Db::threadConnectedAt()
{
    if (!threadDb)
        return std::nullopt;
    return threadDb->connectedAt_;
}

QSqlQuery &Db::prepared(const char *sql)
{
    auto it = cache_.find(sql);
    if (it != cache_.end())
        return *it->second;
    auto q = std::make_unique<QSqlQuery>(db_);
    q->setForwardOnly(true);
    if (!q->prepare(QString::fromUtf8(sql)))
        fail(QString::fromUtf8(sql).left(60), q->lastError());
    return *cache_.emplace(sql, std::move(q)).first->second;
}

namespace {
// A null QString would bind as SQL NULL; texts are never NULL in this store.
QVariant bindable(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QVariant(QStringLiteral(""));
    return v;
}
}  // namespace

QSqlQuery &Db::run(const char *sql, std::initializer_list<QVariant> binds)
{
    countIfWrite(sql);
    QSqlQuery &q = prepared(sql);
    int i = 0;
    for (const auto &b : binds)
        q.bindValue(i++, bindable(b));
    if (!q.exec())
        fail(QStringLiteral("Sorgu hatası"), q.lastError());
    return q;
}

QSqlQuery &Db::run(const char *sql, const QVariantList &binds)
{
    countIfWrite(sql);
    QSqlQuery &q = prepared(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, bindable(binds[i]));
    if (!q.exec())
        fail(QStringLiteral("Sorgu hatası"), q.lastError());
    return q;
}

void Db::execute(const QString &sql)
{
    QSqlQuery q(db_);
    if (!q.exec(sql))
        fail(sql.left(60), q.lastError());
}

void Db::release()
{
    for (auto &[sql, q] : cache_)
        if (q->isActive())
            q->finish();
}

void Db::failNative(const QString &what)
{
    if (postgres_)
        broken_ = true;
    QString cause;
    const QVariant h = db_.driver()->handle();
    if (!postgres_ && h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 && h.constData())
        cause = sqliteCause(sqlite3_extended_errcode(*static_cast<sqlite3 *const *>(h.constData())));
    const std::string text =
        ((cause.isEmpty() ? QStringLiteral("Sorgu hatası") : cause) + QStringLiteral(": ") + what).toStdString();
    if (connectionLost(QSqlError()))
        throw DbUnavailable(text);
    throw DbError(text);
}

// The driver's connection handle, checked by its type's name (PGconn is
// registered under its struct's name).
void *Db::nativeHandle(std::initializer_list<const char *> typeNames)
{
    const QVariant h = db_.driver()->handle();
    for (const char *name : typeNames)
        if (h.isValid() && qstrcmp(h.typeName(), name) == 0 && h.constData())
            return *static_cast<void *const *>(h.constData());
    failNative(QStringLiteral("the driver gives no %1").arg(QLatin1String(*typeNames.begin())));
}

namespace {

// PostgreSQL numbers its parameters: each ? outside a quoted text becomes $n.
std::string numberedParameters(const char *sql)
{
    std::string out;
    int n = 0;
    bool quoted = false;
    for (const char *p = sql; *p; ++p) {
        if (*p == '\'')
            quoted = !quoted;
        if (*p == '?' && !quoted)
            out += '$' + std::to_string(++n);
        else
            out += *p;
    }
    return out;
}

// A parameter's text for libpq; numbers in their shortest exact form.
std::string parameterText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? "1" : "0";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return std::to_string(v.toLongLong());
    case QMetaType::Double: {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.toDouble());
        return std::string(buf, r.ptr);
    }
    default: return v.toString().toStdString();
    }
}

}  // namespace

Rows Db::select(const char *sql, std::initializer_list<QVariant> binds)
{
    // No Qt statement stays open underneath (a PostgreSQL connection runs one
    // statement at a time; an SQLite one would pin an old snapshot).
    release();
    return postgres_ ? selectPostgres(sql, binds) : selectSqlite(sql, binds);
}

Rows Db::selectSqlite(const char *sql, std::initializer_list<QVariant> binds)
{
    auto *h = static_cast<sqlite3 *>(nativeHandle({"sqlite3*"}));
    auto it = sqliteCache_.find(sql);
    if (it == sqliteCache_.end()) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            failNative(QString::fromUtf8(sqlite3_errmsg(h)));
        it = sqliteCache_.emplace(sql, s).first;
    }
    auto *s = static_cast<sqlite3_stmt *>(it->second);
    sqlite3_reset(s);
    int i = 0;
    for (const QVariant &given : binds) {
        const QVariant v = bindable(given);
        int rc;
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: rc = sqlite3_bind_int64(s, ++i, v.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(s, ++i, v.toDouble()); break;
        default: {
            const QByteArray u = v.toString().toUtf8();
            rc = sqlite3_bind_text(s, ++i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            failNative(QString::fromUtf8(sqlite3_errmsg(h)));
    }
    return Rows(*this, s, false);
}

Rows Db::selectPostgres(const char *sql, std::initializer_list<QVariant> binds)
{
    auto *conn = static_cast<PGconn *>(nativeHandle({"PGconn*", "pg_conn*"}));
    auto it = postgresCache_.find(sql);
    if (it == postgresCache_.end()) {
        const std::string name = "orvel_rows_" + std::to_string(postgresCache_.size() + 1);
        PGresult *r = PQprepare(conn, name.c_str(), numberedParameters(sql).c_str(), 0, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            failNative(QString::fromUtf8(PQerrorMessage(conn)));
        it = postgresCache_.emplace(sql, name).first;
    }
    std::vector<std::string> texts;
    texts.reserve(binds.size());
    for (const QVariant &v : binds)
        texts.push_back(parameterText(bindable(v)));
    std::vector<const char *> values;
    for (const std::string &t : texts)
        values.push_back(t.c_str());
    PGresult *r = PQexecPrepared(conn, it->second.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const QString why = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        failNative(why);
    }
    return Rows(*this, r, true);
}

Rows::Rows(Db &db, void *statement, bool postgres) : db_(&db), statement_(statement), postgres_(postgres)
{
    if (postgres_)
        rowCount_ = PQntuples(static_cast<PGresult *>(statement_));
}

Rows::Rows(Rows &&other) noexcept
    : db_(other.db_), statement_(other.statement_), postgres_(other.postgres_), row_(other.row_),
      rowCount_(other.rowCount_), done_(other.done_)
{
    other.statement_ = nullptr;
}

Rows::~Rows()
{
    if (!statement_)
        return;
    if (postgres_)
        PQclear(static_cast<PGresult *>(statement_));
    else
        sqlite3_reset(static_cast<sqlite3_stmt *>(statement_));
}

bool Rows::next()
{
    if (postgres_)
        return ++row_ < rowCount_;
    if (done_)
        return false;  // stepping again would start the statement over
    auto *s = static_cast<sqlite3_stmt *>(statement_);
    switch (sqlite3_step(s)) {
    case SQLITE_ROW: return true;
    case SQLITE_DONE: done_ = true; return false;
    default: db_->failNative(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(s))));
    }
}

bool Rows::isNull(int i) const
{
    if (postgres_)
        return PQgetisnull(static_cast<const PGresult *>(statement_), row_, i);
    return sqlite3_column_type(static_cast<sqlite3_stmt *>(statement_), i) == SQLITE_NULL;
}

std::string_view Rows::text(int i) const
{
    if (postgres_) {
        auto *r = static_cast<const PGresult *>(statement_);
        return std::string_view(PQgetvalue(r, row_, i), std::size_t(PQgetlength(r, row_, i)));
    }
    auto *s = static_cast<sqlite3_stmt *>(statement_);
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
    return t ? std::string_view(t, std::size_t(sqlite3_column_bytes(s, i))) : std::string_view();
}

std::int64_t Rows::int64(int i) const
{
    if (!postgres_)
        return sqlite3_column_int64(static_cast<sqlite3_stmt *>(statement_), i);
    const std::string_view t = text(i);
    if (t == "t")
        return 1;
    std::int64_t v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

double Rows::real(int i) const
{
    if (!postgres_)
        return sqlite3_column_double(static_cast<sqlite3_stmt *>(statement_), i);
    const std::string_view t = text(i);
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

void Db::begin()
{
    release();
    // SQLite: take the write lock at the start, so that two writers never
    // deadlock upgrading read locks (the busy timeout then orders them).
    execute(postgres_ ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    inTx_ = true;
    noteChange();
}

void Db::commit()
{
    release();
    execute(QStringLiteral("COMMIT"));
    inTx_ = false;
}

void Db::rollback()
{
    release();
    inTx_ = false;
    QSqlQuery q(db_);
    q.exec(QStringLiteral("ROLLBACK"));
}

}  // namespace orvel::server
