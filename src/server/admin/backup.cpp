#include "server/admin/backup.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <cstdio>

namespace orvel::server {
namespace {

// pg_dump of the database at `url` into `file`.
void pgDump(const QString &url, const QString &file)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (program.isEmpty())
        throw DbError("pg_dump is not installed (Debian: postgresql-client)");
    const QUrl u(url);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!u.password().isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), u.password());  // not on the command line, where ps shows it
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    p.start(program, {QStringLiteral("--format=custom"), QStringLiteral("--file=") + file,
                      QStringLiteral("--host=") + (u.host().isEmpty() ? QStringLiteral("127.0.0.1") : u.host()),
                      QStringLiteral("--port=%1").arg(u.port(5432)), QStringLiteral("--username=") + u.userName(),
                      QStringLiteral("--no-password"), u.path().mid(1)});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw DbError("pg_dump failed: " + p.readAllStandardError().trimmed().toStdString());
}

}  // namespace

void backup(const DbLocation &where, const QString &to)
{
    if (to.isEmpty())
        throw DbError("--to is required");
    const QFileInfo target(to);
    // A name next to the target, so that the rename stays on one file system.
    QString part;
    {
        QTemporaryFile t(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
        if (!t.open())
            throw DbError("cannot write next to " + to.toStdString() + ": " + t.errorString().toStdString());
        part = t.fileName();
    }  // removed again: VACUUM INTO and pg_dump create the file themselves
    try {
        if (where.isPostgres()) {
            pgDump(where.url, part);
        } else {
            if (!QFileInfo::exists(where.url))
                throw DbError("no such database: " + where.url.toStdString());
            Db db(where);
            // One statement reads one snapshot, so the copy is consistent while writers go on.
            db.run("VACUUM INTO ?", {part});
            db.release();
        }
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target.absoluteFilePath()).constData())
            != 0)
            throw DbError("cannot rename the copy to " + to.toStdString());
    } catch (...) {
        QFile::remove(part);
        throw;
    }
}

}  // namespace orvel::server
