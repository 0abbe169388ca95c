/*
 * Reads and writes the login settings through a small INI model that keeps its order.
 * IniBelgesi::coz turns text into sections of key/value pairs, yaz updates or appends a pair, and
 * yazi turns the model back into bytes. AyarDosyasi loads the whole file into that model, changes
 * only the three login keys and saves it through QSaveFile, so a failed write leaves the old file
 * in place.
 */
#include "login_settings.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

#include "rules/text_encoding.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvel {

namespace {

const QString kBolum = QStringLiteral("kullanici");
const QString kIsim = QStringLiteral("isim");
const QString kSifre = QStringLiteral("sifre");
const QString kHatirla = QStringLiteral("hatırla");

}  // namespace

IniBelgesi IniBelgesi::coz(const QByteArray &veri)
{
    IniBelgesi belge;
    Bolum *gecerli = nullptr;
    // MetinCoz chooses the encoding; splitting on LF and dropping a trailing CR accepts both LF
    // and CRLF files.
    const auto satirlar = rules::MetinCoz(veri).split(QLatin1Char('\n'));
    for (QString satir : satirlar) {
        if (satir.endsWith(QLatin1Char('\r')))
            satir.chop(1);
        const QString kirpik = satir.trimmed();
        if (kirpik.isEmpty() || kirpik.startsWith(QLatin1Char(';')))
            continue;
        // A repeated header reopens the earlier section, so its later keys merge into it. Example:
        // "[a] x=1 [b] [A] y=2" gives section a holding x and y.
        if (kirpik.startsWith(QLatin1Char('[')) && kirpik.endsWith(QLatin1Char(']'))) {
            QString ad = kirpik.mid(1, kirpik.size() - 2).trimmed();
            gecerli = belge.bolumBul(ad);
            if (!gecerli) {
                belge.bolumler_.append({ad, {}});
                gecerli = &belge.bolumler_.last();
            }
            continue;
        }
        int esit = satir.indexOf(QLatin1Char('='));
        // Lines before any header, and lines whose '=' is missing (-1) or first (0, an empty key),
        // are dropped.
        if (!gecerli || esit <= 0)
            continue;
        QString anahtar = satir.left(esit).trimmed();
        // The value is kept as written: a password may end in blanks.
        QString deger = satir.mid(esit + 1);
        // A duplicate key overwrites the earlier value, so the last one in the file wins.
        belge.yaz(gecerli->ad, anahtar, deger);
        gecerli = belge.bolumBul(gecerli->ad);
    }
    return belge;
}

QByteArray IniBelgesi::yazi() const
{
    QString s;
    for (const auto &b : bolumler_) {
        // Sections and keys come out in stored order, each section followed by a blank line;
        // comments and blank lines of the read text are not kept.
        s += QLatin1Char('[') + b.ad + QStringLiteral("]\r\n");
        for (const auto &[anahtar, deger] : b.satirlar)
            s += anahtar + QLatin1Char('=') + deger + QStringLiteral("\r\n");
        s += QStringLiteral("\r\n");
    }
    return s.toUtf8();
}

// Section and key names compare case-insensitively, as INI readers do.
IniBelgesi::Bolum *IniBelgesi::bolumBul(const QString &ad)
{
    for (auto &b : bolumler_)
        if (b.ad.compare(ad, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

const IniBelgesi::Bolum *IniBelgesi::bolumBul(const QString &ad) const
{
    // The const overload reuses the non-const search, which only reads.
    return const_cast<IniBelgesi *>(this)->bolumBul(ad);
}

bool IniBelgesi::varmi(const QString &bolum, const QString &anahtar) const
{
    if (const Bolum *b = bolumBul(bolum))
        for (const auto &satir : b->satirlar)
            if (satir.first.compare(anahtar, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QString IniBelgesi::oku(const QString &bolum, const QString &anahtar, const QString &varsayilan) const
{
    if (const Bolum *b = bolumBul(bolum))
        for (const auto &satir : b->satirlar)
            if (satir.first.compare(anahtar, Qt::CaseInsensitive) == 0)
                return satir.second;
    return varsayilan;
}

void IniBelgesi::yaz(const QString &bolum, const QString &anahtar, const QString &deger)
{
    Bolum *b = bolumBul(bolum);
    if (!b) {
        bolumler_.append({bolum, {}});
        b = &bolumler_.last();
    }
    // Matched case-insensitively, so writing "ISIM" updates an existing "isim" line and keeps its
    // spelling.
    for (auto &satir : b->satirlar)
        if (satir.first.compare(anahtar, Qt::CaseInsensitive) == 0) {
            satir.second = deger;
            return;
        }
    b->satirlar.append({anahtar, deger});
}

bool AyarDosyasi::varmi() const
{
    return QFile::exists(yol_);
}

LoginSettings AyarDosyasi::oku() const
{
    LoginSettings ayar;
    QFile f(yol_);
    // A missing or unreadable file gives empty settings with hatirla true, not an error.
    if (!f.open(QIODevice::ReadOnly))
        return ayar;
    IniBelgesi belge = IniBelgesi::coz(f.readAll());
    ayar.isim = belge.oku(kBolum, kIsim);
    ayar.sifre = belge.oku(kBolum, kSifre);
    // A missing key keeps the default true; any present value other than "0" after trimming, even
    // an empty one, counts as true.
    if (belge.varmi(kBolum, kHatirla))
        ayar.hatirla = belge.oku(kBolum, kHatirla).trimmed() != QLatin1String("0");
    return ayar;
}

void AyarDosyasi::yaz(const LoginSettings &ayar) const
{
    IniBelgesi belge;
    QFile eski(yol_);
    // The current file is read first so that other sections and keys survive the rewrite; a
    // missing file starts empty.
    if (eski.open(QIODevice::ReadOnly))
        belge = IniBelgesi::coz(eski.readAll());
    eski.close();
    belge.yaz(kBolum, kIsim, ayar.isim);
    belge.yaz(kBolum, kSifre, ayar.sifre);
    belge.yaz(kBolum, kHatirla, ayar.hatirla ? QStringLiteral("1") : QStringLiteral("0"));

    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile f(yol_);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(("Ayar dosyası yazılamadı: " + f.errorString()).toStdString());
#ifndef _WIN32
    ::fchmod(f.handle(), S_IRUSR | S_IWUSR);  // the password is stored as typed
#endif
    f.write(belge.yazi());
    // The replacement happens here; a failure is thrown in the same form as an open failure.
    if (!f.commit())
        throw std::runtime_error(("Ayar dosyası yazılamadı: " + f.errorString()).toStdString());
}

}  // namespace orvel
