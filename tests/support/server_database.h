#pragma once
// The server's store opened beside a running server, for the data a case needs
// and the expectations it reads.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <stdexcept>
#include <vector>

namespace orvel::test {

// The server's database file, open for as long as the object lives. A failed
// statement throws with the database's message.
class SunucuVeritabani {
public:
    // `konum`: an SQLite file or postgresql://user@host:port/db; `sqliteSecenekleri`
    // are Qt's connect options of an SQLite file (read-only, busy time-out).
    explicit SunucuVeritabani(const QString &konum, const QString &sqliteSecenekleri = {})
        : ad_(QStringLiteral("sunucu-vt-%1").arg(++sayac()))
    {
        if (konum.startsWith(QLatin1String("postgresql://"))) {
            const QUrl u(konum);
            db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), ad_);
            db_.setHostName(u.host());
            db_.setPort(u.port(5432));
            db_.setUserName(u.userName());
            db_.setDatabaseName(u.path().mid(1));
        } else {
            db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ad_);
            db_.setDatabaseName(konum);
            db_.setConnectOptions(sqliteSecenekleri);
        }
        if (!db_.open())
            throw std::runtime_error("cannot open " + konum.toStdString() + ": "
                                     + db_.lastError().text().toStdString());
    }
    ~SunucuVeritabani()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(ad_);
    }
    SunucuVeritabani(const SunucuVeritabani &) = delete;
    SunucuVeritabani &operator=(const SunucuVeritabani &) = delete;

    QSqlDatabase &db() { return db_; }

    // Runs a statement; the query, positioned before its first row.
    QSqlQuery calistir(const QString &sql, const QVariantList &degerler = {})
    {
        QSqlQuery q(db_);
        // Without values the statement runs as it is: PostgreSQL prepares no DDL
        // such as DROP DATABASE.
        bool tamam = degerler.isEmpty() ? q.exec(sql) : q.prepare(sql);
        if (tamam && !degerler.isEmpty()) {
            for (const QVariant &d : degerler)
                q.addBindValue(d);
            tamam = q.exec();
        }
        if (!tamam)
            throw std::runtime_error(hata(sql, q));
        return q;
    }
    // The first row's values; empty when there is no row.
    std::vector<QVariant> satir(const QString &sql, const QVariantList &degerler = {})
    {
        QSqlQuery q = calistir(sql, degerler);
        std::vector<QVariant> v;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                v.push_back(q.value(i));
        return v;
    }
    // The first row's first value; invalid when there is no row.
    QVariant deger(const QString &sql, const QVariantList &degerler = {})
    {
        const std::vector<QVariant> v = satir(sql, degerler);
        return v.empty() ? QVariant() : v.front();
    }

private:
    static int &sayac()
    {
        static int n = 0;
        return n;
    }
    static std::string hata(const QString &sql, const QSqlQuery &q)
    {
        return (sql + QStringLiteral(": ") + q.lastError().text()).toStdString();
    }
    QString ad_;
    QSqlDatabase db_;
};

}  // namespace orvel::test
