#include "folders.h"

#include <QDir>
#include <QStandardPaths>

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#endif

namespace orvel {

namespace {

QString yerel(const QString &yol)
{
    return QDir::toNativeSeparators(QDir::cleanPath(yol));
}

QString dolasanKlasor()
{
#ifdef _WIN32
    PWSTR yol = nullptr;
    QString sonuc;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &yol)))
        sonuc = QString::fromWCharArray(yol);
    CoTaskMemFree(yol);
    return sonuc;
#else
    // The per-user configuration folder is what roams with a Linux profile.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
}

}  // namespace

QString AyarKlasoru()
{
    QString yol = dolasanKlasor() + QStringLiteral("/orveloto");
    QDir().mkpath(yol);
    return yerel(yol);
}

QString BelgelerKlasoru()
{
    return yerel(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString YerelUygulamaKlasoru()
{
    // On Windows this is %LOCALAPPDATA%; elsewhere the per-user data folder.
    return yerel(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

}  // namespace orvel
