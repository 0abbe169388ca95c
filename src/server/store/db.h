#pragma once
// Store access: one database connection per thread (Qt SQL connections are
// bound to the thread that opened them), prepared statements cached per
// connection, explicit transactions. Rows become wire tables in table_answer.h.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "wire/table.h"

namespace orvel::server {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database server could not be reached, or the connection to it was lost
// (PostgreSQL restarting or down). Whether the failed statement took effect is
// for the caller to judge from Db::changes().
class DbUnavailable : public DbError {
public:
    using DbError::DbError;
};

// The database went away after the work had begun to change it: whether the
// change took effect is unknown, so it is not repeated.
class DbCutMidChange : public DbUnavailable {
public:
    using DbUnavailable::DbUnavailable;
};

class Db;

// The rows of a statement run through the store's own C interface (sqlite3 or
// libpq on the connection Qt SQL opened): values are read typed, straight from
// the driver's buffers, without a QVariant or a UTF-16 copy per cell. Forward
// only; a text stays valid until the next call of next(). Reading ends the
// statement on destruction, so no read snapshot outlives it.
class Rows {
public:
    Rows(Rows &&other) noexcept;
    Rows &operator=(Rows &&) = delete;
    ~Rows();

    bool next();
    bool isNull(int i) const;
    std::int64_t int64(int i) const;  // a PostgreSQL boolean is 1 or 0
    double real(int i) const;
    std::string_view text(int i) const;  // UTF-8; null is empty

private:
    friend class Db;
    Rows(Db &db, void *statement, bool postgres);
    Db *db_;
    void *statement_;  // sqlite3_stmt, or the PGresult holding every row
    bool postgres_;
    int row_ = -1;
    int rowCount_ = 0;
    bool done_ = false;
};

// "postgresql://user[:password]@host[:port]/database" or a file name.
struct DbLocation {
    QString url;
    bool isPostgres() const;
};

class Db {
public:
    explicit Db(const DbLocation &where);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // The calling thread's connection to `where` (opened on first use).
    static Db &forThread(const DbLocation &where);
    // Statements that may have changed the store on the calling thread's
    // connections, old and new: unchanged across failed work means it changed nothing.
    static std::uint64_t threadChanges();
    // When the calling thread's connection was opened; none before its first use.
    static std::optional<std::chrono::steady_clock::time_point> threadConnectedAt();

    bool postgres() const { return postgres_; }
    QSqlDatabase &handle() { return db_; }

    // Prepares (once per connection) and runs a statement with positional
    // parameters; throws DbError with the driver's text on failure.
    QSqlQuery &run(const char *sql, std::initializer_list<QVariant> binds = {});
    QSqlQuery &run(const char *sql, const QVariantList &binds);
    // The same for a hot read, through the driver's own interface: the
    // statement is prepared once per connection and its rows read typed.
    Rows select(const char *sql, std::initializer_list<QVariant> binds = {});
    // A statement for one-off text (schema); not cached.
    void execute(const QString &sql);

    // Resets every statement left open, so that this connection holds no read
    // snapshot between calls (an open SQLite statement pins an old snapshot and
    // makes the next write transaction fail as busy).
    void release();

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return inTx_; }
    // Counts the statements that may have changed the store (transactions
    // begun, writes outside one): a call that failed with the count unchanged
    // changed nothing and may run again.
    std::uint64_t changes() const { return changes_; }
    std::chrono::steady_clock::time_point connectedAt() const { return connectedAt_; }

private:
    friend class Rows;
    QSqlQuery &prepared(const char *sql);
    [[noreturn]] void fail(const QString &what, const QSqlError &e);
    [[noreturn]] void failNative(const QString &what);
    void *nativeHandle(std::initializer_list<const char *> typeNames);
    bool connectionLost(const QSqlError &e);
    QString sqliteCause(int code);
    void countIfWrite(const char *sql);
    void noteChange();
    Rows selectSqlite(const char *sql, std::initializer_list<QVariant> binds);
    Rows selectPostgres(const char *sql, std::initializer_list<QVariant> binds);
    QString name_;
    bool broken_ = false;  // the server went away: the next call opens a new connection
    QSqlDatabase db_;
    bool postgres_ = false;
    bool inTx_ = false;
    std::uint64_t changes_ = 0;
    std::chrono::steady_clock::time_point connectedAt_;
    std::unordered_map<const char *, std::unique_ptr<QSqlQuery>> cache_;
    // select(): sqlite3_stmt pointers, or the names of PostgreSQL prepared statements.
    std::unordered_map<const char *, void *> sqliteCache_;
    std::unordered_map<const char *, std::string> postgresCache_;
};

// Begins on construction, rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Db &db) : db_(db) { db_.begin(); }
    ~Transaction()
    {
        if (!done_)
            db_.rollback();
    }
    void commit()
    {
        db_.commit();
        done_ = true;
    }

private:
    Db &db_;
    bool done_ = false;
};

}  // namespace orvel::server
