#include "client/remote/document_download.h"

#include "client/common/document_opener.h"
#include "client/remote/call_frames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvel {

bool BelgeIndirVeAc(Connection &bag, const QString &yol, const BelgeCagrisi &cagri)
{
    if (QFile::exists(yol))
        QFile::remove(yol);

    QByteArray belge;
    qint64 boy = 0;
    DuzCagri(bag, [&](TServerMethods1Client &p) {
        try {
            belge = cagri(p, boy);
        } catch (const std::exception &) {
            boy = 0;  // a failed download is not reported; nothing is written
        }
    });
    // The temporary file is renamed into place only when every byte was written.
    bool yazildi = false;
    if (boy > 0 && belge.size() == boy && QDir().mkpath(QFileInfo(yol).path())) {
        QSaveFile dosya(yol);
        yazildi = dosya.open(QIODevice::WriteOnly) && dosya.write(belge) == belge.size() && dosya.commit();
    }
    // Only what this request wrote is opened, also when an old file could not be removed.
    if (yazildi)
        BelgeyiAc(yol);
    return yazildi;
}

}  // namespace orvel
