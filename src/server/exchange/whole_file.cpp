#include "server/exchange/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvel::server {
namespace {

[[noreturn]] void dosyaHatasi(const QString &ne, const QString &dosya, int hata)
{
    throw WholeFileError(
        QStringLiteral("%1 %2: %3").arg(ne, dosya, QString::fromLocal8Bit(std::strerror(hata))).toStdString());
}

}  // namespace

void writeFileWhole(const QString &hedef, const QByteArray &veri)
{
    const QFileInfo bilgi(hedef);
    QTemporaryFile gecici(bilgi.absoluteDir().filePath(bilgi.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!gecici.open())
        throw WholeFileError(
            QStringLiteral("cannot write in %1: %2").arg(bilgi.absolutePath(), gecici.errorString()).toStdString());
    if (gecici.write(veri) != veri.size() || !gecici.flush() || ::fsync(gecici.handle()) != 0)
        throw WholeFileError(
            QStringLiteral("cannot write %1: %2").arg(gecici.fileName(), gecici.errorString()).toStdString());
    const QByteArray eski = QFile::encodeName(gecici.fileName()), yeni = QFile::encodeName(bilgi.absoluteFilePath());
    // Never over an existing file: the ERP may not have taken it yet.
    if (::renameat2(AT_FDCWD, eski.constData(), AT_FDCWD, yeni.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL)  // a file system without RENAME_NOREPLACE: a hard link refuses the same way
            dosyaHatasi(QStringLiteral("cannot create"), hedef, errno);
        if (::link(eski.constData(), yeni.constData()) != 0)
            dosyaHatasi(QStringLiteral("cannot create"), hedef, errno);
    }
    // The temporary name goes with `gecici` (after a link; a rename took it already).
    const int klasor = ::open(QFile::encodeName(bilgi.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (klasor >= 0) {
        ::fsync(klasor);  // the new name survives a power cut
        ::close(klasor);
    }
}

}  // namespace orvel::server
