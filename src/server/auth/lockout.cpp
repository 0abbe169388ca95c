/*
 * Keeps failure counters per name and per address in two tables of the same shape, each driven by
 * one Sayac description. The constructor counts the attempt in both tables before any password
 * check. The caller then reports the outcome through succeeded() or failed(). failed() sets a lock
 * when a counter has reached its limit and records it in the kayit table and the server log.
 */
#include "server/auth/lockout.h"

#include <QDateTime>
#include <QSqlQuery>

#include "server/log/server_log.h"

namespace orvel::server {

namespace {

constexpr int kKilitDakika = 15;
constexpr int kAdSiniri = 5;
constexpr int kAdresSiniri = 30;

// Times are stored as text in this fixed-width format, so comparing them as strings in SQL orders
// them by time.
QString zaman(qint64 saniyeSonra = 0)
{
    return QDateTime::currentDateTime().addSecs(saniyeSonra).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

int kalanSaniye(const QString &kilit)
{
    if (kilit.isEmpty())
        return 0;
    const qint64 s = QDateTime::currentDateTime().secsTo(
        QDateTime::fromString(kilit, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    // One second is added so that a remainder under a second still counts: a lock 10.4 s away
    // gives 10, reported as 11. An empty lock means none.
    return s > 0 ? int(s) + 1 : 0;
}

// One counter table: giris_hatasi by name, adres_hatasi by address.
struct Sayac {
    const char *temizle, *artir, *azalt, *sil, *kilitle;
    int sinir;
};

// temizle deletes a row whose last failure is older than the lock length or whose lock has passed;
// artir adds one and returns the count and the lock. A success deletes a name's row but takes only
// one off an address, so each table leaves the other operation null.
const Sayac kAd{"DELETE FROM giris_hatasi WHERE adi = ? AND ((kilit = '' AND son < ?) OR (kilit <> '' AND kilit <= ?))",
                "INSERT INTO giris_hatasi (adi, sayi, son) VALUES (?, 1, ?) ON CONFLICT (adi) DO UPDATE "
                "SET sayi = giris_hatasi.sayi + 1, son = excluded.son RETURNING sayi, kilit",
                nullptr, "DELETE FROM giris_hatasi WHERE adi = ?",
                "UPDATE giris_hatasi SET kilit = ? WHERE adi = ? AND kilit = '' AND sayi >= ?", kAdSiniri};
const Sayac kAdres{
    "DELETE FROM adres_hatasi WHERE adres = ? AND ((kilit = '' AND son < ?) OR (kilit <> '' AND kilit <= ?))",
    "INSERT INTO adres_hatasi (adres, sayi, son) VALUES (?, 1, ?) ON CONFLICT (adres) DO UPDATE "
    "SET sayi = adres_hatasi.sayi + 1, son = excluded.son RETURNING sayi, kilit",
    "UPDATE adres_hatasi SET sayi = sayi - 1 WHERE adres = ? AND sayi > 0", nullptr,
    "UPDATE adres_hatasi SET kilit = ? WHERE adres = ? AND kilit = '' AND sayi >= ?", kAdresSiniri};

// Counts one attempt; the seconds to wait when the key is locked or as many
// attempts as the limit allows are already under way.
int say(Db &db, const Sayac &s, const QString &anahtar)
{
    const QString simdi = zaman();
    db.run(s.temizle, {anahtar, zaman(-kKilitDakika * 60), simdi});
    QSqlQuery &q = db.run(s.artir, {anahtar, simdi});
    const int sayi = q.next() ? q.value(0).toInt() : 0;
    const int kalan = kalanSaniye(q.value(1).toString());
    q.finish();
    if (kalan > 0)
        return kalan;
    // The count includes attempts still under way. With the name limit of 5, a sixth attempt
    // reserved before any lock is set is told to wait the full 900 seconds.
    return sayi > s.sinir ? kKilitDakika * 60 : 0;
}

// Locks the key when this failure reached the limit; true only for the one
// failure that set the lock, so that it is logged once.
bool kilitle(Db &db, const Sayac &s, const QString &anahtar)
{
    // The condition kilit = '' means only the first failure at or past the limit changes the row,
    // and later ones leave the lock time as it is.
    QSqlQuery &q = db.run(s.kilitle, {zaman(kKilitDakika * 60), anahtar, s.sinir});
    return q.numRowsAffected() == 1;
}

}  // namespace

LoginAttempt::LoginAttempt(Db &db, QString adi, QString adres, QString kaynak)
    : db_(db), adi_(std::move(adi)), adres_(std::move(adres)), kaynak_(std::move(kaynak))
{
    // Both counters are raised even when one of them is already locked.
    bekleme_ = std::max(say(db_, kAd, adi_), say(db_, kAdres, adres_));
}

void LoginAttempt::succeeded()
{
    db_.run(kAd.sil, {adi_});
    db_.run(kAdres.azalt, {adres_});
}

int LoginAttempt::failed()
{
    int kilit = 0;
    auto kaydet = [&](const QString &kim, const QString &ayrinti) {
        kilit = kKilitDakika * 60;
        db_.run("INSERT INTO kayit (tarih, kullanici, islem, ayrinti) VALUES (?, ?, ?, ?)",
                {zaman(), kim, QStringLiteral("Giriş kilitlendi"), ayrinti});
        logLine(("login locked: " + kim + " (" + ayrinti + ")").toStdString());
    };
    if (kilitle(db_, kAd, adi_))
        kaydet(adi_, QStringLiteral("%1 hatalı giriş (%2), son adres %3").arg(kAdSiniri).arg(kaynak_, adres_));
    if (kilitle(db_, kAdres, adres_))
        kaydet(QString(), QStringLiteral("%1 adresinden %2 hatalı giriş (%3)").arg(adres_).arg(kAdresSiniri).arg(kaynak_));
    return kilit;
}

}  // namespace orvel::server
