#pragma once
// Store access: one database connection per thread (Qt SQL connections are
// bound to the thread that opened them), prepared statements cached per
// connection, explicit transactions, and conversion of rows into wire tables.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "wire/table.h"

namespace orvel::server {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

    bool postgres() const { return postgres_; }
    QSqlDatabase &handle() { return db_; }

    // Prepares (once per connection) and runs a statement with positional
    // parameters; throws DbError with the driver's text on failure.
    QSqlQuery &run(const char *sql, std::initializer_list<QVariant> binds = {});
    QSqlQuery &run(const char *sql, const QVariantList &binds);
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

private:
    QSqlQuery &prepared(const char *sql);
    [[noreturn]] void fail(const QString &what, const QSqlError &e);
    QString name_;
    bool broken_ = false;  // the server went away: the next call opens a new connection
    QSqlDatabase db_;
    bool postgres_ = false;
    bool inTx_ = false;
    std::unordered_map<const char *, std::unique_ptr<QSqlQuery>> cache_;
};

// Begins on construction, rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Db &db) : db_(db) { db_.begin(); }
    ~Transaction() {
        if (!done_) db_.rollback();
    }
    void commit() {
        db_.commit();
        done_ = true;
    }

private:
    Db &db_;
    bool done_ = false;
};

// Column declaration of a result table.
struct Col {
    const char *name;
    wire::FieldType type;
    int size = 0;
};
constexpr auto Int = wire::FieldType::Int32;
constexpr auto Dbl = wire::FieldType::Double;
constexpr auto Str = wire::FieldType::WideString;
constexpr auto Day = wire::FieldType::Date;
constexpr auto Stamp = wire::FieldType::DateTime;

wire::Table makeTable(std::initializer_list<Col> cols);
// Appends one value to a column, converting from what the store returned.
void appendValue(wire::Column &c, const QVariant &v);
// Runs `sql` and appends every row by position to `t` (same column order).
void fillTable(wire::Table &t, QSqlQuery &q);

}  // namespace orvel::server
