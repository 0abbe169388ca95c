/*
 * Keeps one replaceable opener behind a mutex; BelgeyiAc copies it under the lock and calls it
 * outside, falling back to the desktop's handler when none is set.
 */
#include "document_opener.h"

#include <QDesktopServices>
#include <QUrl>
#include <mutex>

namespace orvel {

namespace {
std::mutex aciciKilidi;
BelgeAcici acici;
}  // namespace

void BelgeyiAc(const QString &dosya)
{
    BelgeAcici a;
    {
        std::lock_guard lock(aciciKilidi);
        a = acici;
    }
    if (a)
        a(dosya);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(dosya));
}

BelgeAcici BelgeAciciAyarla(BelgeAcici yeni)
{
    std::lock_guard lock(aciciKilidi);
    std::swap(acici, yeni);
    return yeni;
}

}  // namespace orvel
