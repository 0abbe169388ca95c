#include "folders.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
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

double IkiHaneYuvarla(double deger)
{
    if (!std::isfinite(deger))
        return deger;
    // The decimal text of the value at 15 significant digits: d.dddddddddddddde±x.
    char metin[40];
    std::snprintf(metin, sizeof metin, "%.14e", std::fabs(deger));
    std::string rakamlar;
    rakamlar.push_back(metin[0]);
    rakamlar.append(metin + 2, 14);
    int us = std::atoi(std::strchr(metin, 'e') + 1);

    // Digits kept: those down to the hundredths, i.e. us + 3 of them.
    int tutulan = us + 3;
    if (tutulan >= 15)
        return std::strtod(metin, nullptr) * (deger < 0 ? -1 : 1);  // no digit below the hundredths
    if (tutulan < 0)
        return 0.0;
    // Half away from zero: look at the first dropped digit.
    bool yukari = rakamlar[tutulan] >= '5';
    long long tam = tutulan ? std::stoll(rakamlar.substr(0, tutulan)) : 0;
    if (yukari)
        ++tam;
    // tam is the value in hundredths; scale back through the decimal text.
    std::string sonuc = std::to_string(tam) + "e-2";
    double d = std::strtod(sonuc.c_str(), nullptr);
    return (deger < 0 && d != 0) ? -d : d;  // never a negative zero
}

}  // namespace orvel
