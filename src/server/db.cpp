#include "db.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <atomic>

namespace orvel::server {

bool DbLocation::isPostgres() const
{
    return url.startsWith(QLatin1String("postgresql://")) || url.startsWith(QLatin1String("postgres://"));
}

namespace {
std::atomic<int> connectionCounter{0};

}  // namespace

void Db::fail(const QString &what, const QSqlError &e)
{
    // The PostgreSQL driver reports a lost server as a plain statement error, so
    // any failure there gets a fresh connection for the next call.
    if (postgres_ || e.type() == QSqlError::ConnectionError || !db_.isOpen())
        broken_ = true;
    throw DbError((what + QStringLiteral(": ") + e.text()).toStdString());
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
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(where.url);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db_.open())
        throw DbError((QStringLiteral("Veritabanı açılamadı: ") + db_.lastError().text()).toStdString());
    if (!postgres_) {
        execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        execute(QStringLiteral("PRAGMA foreign_keys=ON"));
        execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // Pages through a shared mapping instead of one read call each.
        execute(QStringLiteral("PRAGMA mmap_size=1073741824"));
        execute(QStringLiteral("PRAGMA cache_size=-16000"));
    } else {
        execute(QStringLiteral("SET client_min_messages TO WARNING"));
    }
}

Db::~Db()
{
    cache_.clear();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

Db &Db::forThread(const DbLocation &where)
{
    thread_local std::unique_ptr<Db> db;
    thread_local QString url;
    if (!db || url != where.url || db->broken_) {
        db.reset();
        db = std::make_unique<Db>(where);
        url = where.url;
    }
    return *db;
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

void Db::begin()
{
    release();
    // SQLite: take the write lock at the start, so that two writers never
    // deadlock upgrading read locks (the busy timeout then orders them).
    execute(postgres_ ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    inTx_ = true;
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

wire::ColumnInfo columnInfo(const char *name, wire::FieldType type, int size)
{
    wire::ColumnInfo info;
    info.name = name;
    info.type = type;
    info.size = size ? size
                     : (wire::storageOf(type) == wire::Storage::Text && type != wire::FieldType::Date
                                && type != wire::FieldType::DateTime
                            ? 100
                            : 0);
    return info;
}

void appendValue(wire::Column &c, const QVariant &v)
{
    if (v.isNull()) {
        c.appendNull();
        return;
    }
    switch (c.storage()) {
    case wire::Storage::Integer: c.appendInt(v.toLongLong()); break;
    case wire::Storage::Real: c.appendReal(v.toDouble()); break;
    case wire::Storage::Boolean: c.appendBool(v.toLongLong() != 0); break;
    case wire::Storage::Bytes: {
        const QByteArray b = v.toByteArray();
        c.appendText(std::string_view(b.constData(), std::size_t(b.size())));
        break;
    }
    case wire::Storage::Text: {
        QByteArray u = v.toString().toUtf8();
        if (c.info().type == wire::FieldType::Date) {
            u = u.left(10);
        } else if (c.info().type == wire::FieldType::DateTime || c.info().type == wire::FieldType::TimeStamp) {
            if (u.size() == 10)
                u += " 00:00:00.000";
            else if (u.size() == 19)
                u += ".000";
        }
        c.appendText(std::string_view(u.constData(), std::size_t(u.size())));
        break;
    }
    }
}

}  // namespace orvel::server
