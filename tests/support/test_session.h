#pragma once
// What the suites of the pages that talk to a real server share: a connection
// logged in to it, and its SQLite database opened beside it for setting data
// up and reading expectations.
#include "client/remote/call_frames.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvel::test {

// Logs `istasyon` in over `bagc`: its session record. Throws when the call
// fails or the server answers no record.
inline TSonucBilgisi OturumAc(Connection &bagc, const QString &istasyon)
{
    std::optional<TSonucBilgisi> kayit;
    if (!ArayuzCagrisi(bagc, [&](TServerMethods1Client &p) { kayit = p.BuyukGetir(istasyon); }) || !kayit)
        throw std::runtime_error("the login of " + istasyon.toStdString() + " failed");
    return *kayit;
}

// Points `bagc` at the loopback `port` first.
inline TSonucBilgisi OturumAc(Connection &bagc, int port, const QString &istasyon)
{
    bagc.setHostName(QStringLiteral("127.0.0.1"));
    bagc.setPort(QString::number(port));
    return OturumAc(bagc, istasyon);
}

// The server's database file, open for as long as the object lives. A failed
// statement throws with the database's message.
class SunucuVeritabani {
public:
    explicit SunucuVeritabani(const QString &dosya) : ad_(QStringLiteral("sunucu-vt-%1").arg(++sayac()))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ad_);
        db_.setDatabaseName(dosya);
        if (!db_.open())
            throw std::runtime_error("cannot open " + dosya.toStdString());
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
        if (!q.prepare(sql))
            throw std::runtime_error(hata(sql, q));
        for (const QVariant &d : degerler)
            q.addBindValue(d);
        if (!q.exec())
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
