#include "server/auth/sessions.h"

#include <QDateTime>
#include <QSqlQuery>

#include "server/auth/passwords.h"

namespace orvel::server {

namespace {

QString zaman(qint64 saniyeSonra = 0)
{
    return QDateTime::currentDateTime().addSecs(saniyeSonra).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// The last use is written at most once a minute, so that reads stay reads.
constexpr qint64 kDokunmaSaniye = 60;

}  // namespace

std::string openSession(Db &db, int sirano, std::chrono::minutes bosluk)
{
    const std::string kimlik = randomToken();
    const QString simdi = zaman();
    db.run("DELETE FROM oturum WHERE son < ?", {zaman(-qint64(bosluk.count()) * 60)});
    db.run("INSERT INTO oturum (kimlik, kullanici, acildi, son) VALUES (?, ?, ?, ?)",
           {tokenDigest(kimlik), sirano, simdi, simdi});
    return kimlik;
}

std::optional<int> sessionUser(Db &db, const std::string &kimlik, std::chrono::minutes bosluk)
{
    if (kimlik.empty() || kimlik.size() > 128)
        return std::nullopt;
    const QString ozet = tokenDigest(kimlik);
    QSqlQuery &q = db.run("SELECT o.kullanici, o.son FROM oturum o JOIN kullanici u ON u.sirano = o.kullanici "
                          "WHERE o.kimlik = ? AND u.aktif = 1 AND o.son >= ?",
                          {ozet, zaman(-qint64(bosluk.count()) * 60)});
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    const int sirano = q.value(0).toInt();
    const bool eski = q.value(1).toString() < zaman(-kDokunmaSaniye);
    q.finish();
    if (eski)
        db.run("UPDATE oturum SET son = ? WHERE kimlik = ?", {zaman(), ozet});
    return sirano;
}

}  // namespace orvel::server
