/*
 * Records what the exchange folder did in the store tables `aktarim` and `aktarim_klasor`, and
 * reads back what the back office shows: the folder read last, whether it has gone quiet, and the
 * files of its failed/ folder. The two writers each run in their own transaction; on any failure
 * they roll back and only log, so the folder's work never depends on the store accepting the
 * record. `yenidenDene` works on the file system alone: it moves a failed file back into in/ so
 * the next round applies it again.
 */
#include "server/exchange/exchange_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>

#include "server/log/server_log.h"
#include "server/methods/server_rules.h"

namespace orvel::server {

namespace {
// The pruning runs on every insert: `tarih` is compared as text with a bare day, so a row stamped
// "D 08:00:00" sorts after the cutoff "D" and is kept.
constexpr int kSaklananGun = 90;  // rows of `aktarim` older than this are dropped
const QLatin1String kHataUzantisi(".err");
}  // namespace

void aktarimKaydet(Db &db, const QString &dosya, const QString &tur, const char *sonuc, const QString &ayrinti)
{
    try {
        Transaction tx(db);
        // The file name and the details are cut to 500 and 4000 characters before they are stored.
        db.run("INSERT INTO aktarim (tarih, dosya, tur, sonuc, ayrinti) VALUES (?, ?, ?, ?, ?)",
               {simdi(), dosya.left(500), tur, QString::fromLatin1(sonuc), ayrinti.left(4000)});
        db.run("DELETE FROM aktarim WHERE tarih < ?",
               {QDateTime::currentDateTime().addDays(-kSaklananGun).toString(QStringLiteral("yyyy-MM-dd"))});
        tx.commit();
    } catch (const std::exception &e) {
        // Rolls back only when a transaction is still open; a failure while opening it leaves
        // none.
        if (db.inTransaction())
            db.rollback();
        logLine(std::string("exchange: not recorded for the back office: ") + e.what());
    }
}

// `sonYazilan` is the caller's state, set only after a successful write, so a failed write is
// tried again on the next call. With `aralik` 30 and a last write at second 100, a call at 120
// returns and a call at 130 writes.
void aktarimNabzi(Db &db, const QString &klasor, qint64 &sonYazilan, int aralik)
{
    const qint64 simdiki = QDateTime::currentSecsSinceEpoch();
    if (simdiki - sonYazilan < aralik)
        return;
    try {
        const QString ad = QDir(klasor).absolutePath();
        Transaction tx(db);
        // The delete before the insert keeps a single row per folder.
        db.run("DELETE FROM aktarim_klasor WHERE klasor = ?", {ad});
        db.run("INSERT INTO aktarim_klasor (klasor, son) VALUES (?, ?)", {ad, simdi()});
        tx.commit();
        sonYazilan = simdiki;
    } catch (const std::exception &e) {
        if (db.inTransaction())
            db.rollback();
        logLine(std::string("exchange: not recorded for the back office: ") + e.what());
    }
}

AktarimKlasoru sonAktarimKlasoru(Db &db)
{
    QSqlQuery &q = db.run("SELECT klasor, son FROM aktarim_klasor ORDER BY son DESC LIMIT 1");
    AktarimKlasoru k;
    if (q.next()) {
        k.klasor = q.value(0).toString();
        // Only the first 19 characters are parsed; text that does not parse gives an invalid time,
        // which `okunmuyor` counts as not read.
        k.son = QDateTime::fromString(q.value(1).toString().left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    q.finish();
    return k;
}

bool okunmuyor(const AktarimKlasoru &k)
{
    constexpr qint64 kSessizSaniye = 300;
    // An empty folder name gives false. A last read 301 seconds ago gives true; one 300 seconds
    // ago gives false.
    return !k.klasor.isEmpty() && (!k.son.isValid() || k.son.secsTo(QDateTime::currentDateTime()) > kSessizSaniye);
}

QList<BasarisizDosya> basarisizDosyalar(const QString &klasor)
{
    QList<BasarisizDosya> v;
    if (klasor.isEmpty())
        return v;
    const QDir failed(QDir(klasor).filePath(QStringLiteral("failed")));
    // Newest files first. The NAME.err files are skipped as entries; a file without one gets an
    // empty reason, and at most 4000 bytes of it are read.
    for (const QFileInfo &f : failed.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Time)) {
        if (f.fileName().endsWith(kHataUzantisi))
            continue;
        QFile err(f.filePath() + kHataUzantisi);
        QString neden;
        if (err.open(QIODevice::ReadOnly))
            neden = QString::fromUtf8(err.read(4000)).trimmed();
        v.append({f.fileName(), neden, f.lastModified()});
    }
    return v;
}

void yenidenDene(const QString &klasor, const QString &ad)
{
    if (klasor.isEmpty())
        throw std::runtime_error("Aktarım klasörü bilinmiyor.");
    // These checks keep the move inside failed/ and in/: a name with a '/' or a leading '.' is
    // refused.
    if (ad.isEmpty() || ad.contains(u'/') || ad.startsWith(u'.') || ad.endsWith(kHataUzantisi))
        throw std::runtime_error("Geçersiz dosya adı.");
    const QString kaynak = QDir(klasor).filePath(QStringLiteral("failed/") + ad);
    struct stat st {};
    // `lstat` does not follow a symlink, so only a regular file itself is moved back.
    if (::lstat(QFile::encodeName(kaynak).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error(QStringLiteral("failed/ klasöründe %1 yok.").arg(ad).toStdString());
    const QString hedef = QDir(klasor).filePath(QStringLiteral("in/") + ad);
    // RENAME_NOREPLACE fails with EEXIST rather than overwrite a file of the same name waiting in
    // in/; that case gets its own message.
    if (::renameat2(AT_FDCWD, QFile::encodeName(kaynak).constData(), AT_FDCWD, QFile::encodeName(hedef).constData(),
                    RENAME_NOREPLACE)
        != 0)
        throw std::runtime_error(
            errno == EEXIST ? QStringLiteral("in/ klasöründe aynı adla bir dosya bekliyor: %1").arg(ad).toStdString()
                            : QStringLiteral("%1 taşınamadı: %2")
                                  .arg(ad, QString::fromLocal8Bit(std::strerror(errno)))
                                  .toStdString());
    // The reason file is removed only after the move succeeded, and a failed removal is ignored.
    QFile::remove(kaynak + kHataUzantisi);
}

}  // namespace orvel::server
