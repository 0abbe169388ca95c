#include "server/exchange/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// A new file beside `hedef` under a free "NAME.XXXXXX.part" name, created with
// mode 0666 so that the umask decides who else may read it (0644 with 022), as
// for any file a program writes for others.
int geciciAc(const QFileInfo &hedef, QByteArray &ad)
{
    for (int deneme = 0; deneme < 100; ++deneme) {
        const QString ek = QString::number(QRandomGenerator::global()->generate() % 1000000, 36).rightJustified(6, u'0');
        ad = QFile::encodeName(hedef.absoluteDir().filePath(hedef.fileName() + u'.' + ek + QStringLiteral(".part")));
        const int fd = ::open(ad.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool hepsiniYaz(int fd, const QByteArray &veri)
{
    for (qsizetype yazilan = 0; yazilan < veri.size();) {
        const ssize_t n = ::write(fd, veri.constData() + yazilan, std::size_t(veri.size() - yazilan));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        yazilan += n;
    }
    return ::fsync(fd) == 0;
}

}  // namespace

void writeFileWhole(const QString &hedef, const QByteArray &veri)
{
    const QFileInfo bilgi(hedef);
    QByteArray gecici;
    const int fd = geciciAc(bilgi, gecici);
    if (fd < 0)
        dosyaHatasi(QStringLiteral("cannot write in"), bilgi.absolutePath(), errno);
    struct Temizlik {
        const QByteArray &ad;
        bool sil = true;
        ~Temizlik()
        {
            if (sil)
                ::unlink(ad.constData());
        }
    } temizlik{gecici};
    const bool yazildi = hepsiniYaz(fd, veri);
    const int yazmaHatasi = errno;
    if (::close(fd) != 0 || !yazildi)
        dosyaHatasi(QStringLiteral("cannot write"), QFile::decodeName(gecici), yazildi ? errno : yazmaHatasi);
    const QByteArray yeni = QFile::encodeName(bilgi.absoluteFilePath());
    // Never over an existing file: the ERP may not have taken it yet.
    if (::renameat2(AT_FDCWD, gecici.constData(), AT_FDCWD, yeni.constData(), RENAME_NOREPLACE) == 0) {
        temizlik.sil = false;
    } else {
        if (errno != EINVAL)  // a file system without RENAME_NOREPLACE: a hard link refuses the same way
            dosyaHatasi(QStringLiteral("cannot create"), hedef, errno);
        if (::link(gecici.constData(), yeni.constData()) != 0)
            dosyaHatasi(QStringLiteral("cannot create"), hedef, errno);
    }
    const int klasor = ::open(QFile::encodeName(bilgi.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (klasor >= 0) {
        ::fsync(klasor);  // the new name survives a power cut
        ::close(klasor);
    }
}

}  // namespace orvel::server
