/*
 * Tests AyarDosyasi, which stores LoginSettings (name, password, remember flag) in an INI file
 * under the [kullanici] section. Reads come from oku and writes from yaz. dosyaOku and dosyaYaz
 * bypass the class so the tests can check raw bytes or plant hand-made files. The cases cover a
 * missing file, UTF-8 round trips, a file in the Windows Turkish code page, preserving unrelated
 * content, and a failed write.
 */
#include "client/common/login_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvel;

namespace {

QByteArray dosyaOku(const QString &yol)
{
    QFile f(yol);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void dosyaYaz(const QString &yol, const QByteArray &veri)
{
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(veri);
}

}  // namespace

TEST(AyarDosyasi, MissingFileGivesDefaults)
{
    QTemporaryDir dir;
    AyarDosyasi ayar(dir.filePath("ayar.ini"));
    EXPECT_FALSE(ayar.varmi());
    LoginSettings a = ayar.oku();
    // With no file, remembering defaults to on and both name and password are empty.
    EXPECT_TRUE(a.hatirla);
    EXPECT_TRUE(a.isim.isEmpty());
    EXPECT_TRUE(a.sifre.isEmpty());
}

TEST(AyarDosyasi, WritesKeyLiterallyInUtf8AndReadsBack)
{
    QTemporaryDir dir;
    AyarDosyasi ayar(dir.filePath("ayar.ini"));
    ayar.yaz({QStringLiteral("ŞÜKRÜ"), QStringLiteral("ÇİĞ 1 "), false});
    QByteArray ham = dosyaOku(ayar.yol());
    EXPECT_TRUE(ham.contains("[kullanici]"));
    EXPECT_TRUE(ham.contains(QStringLiteral("hatırla=0").toUtf8())) << ham.constData();
    // The non-ASCII key must appear as literal UTF-8 text, not in an escaped form.
    EXPECT_FALSE(ham.contains("%U0131"));
    LoginSettings a = ayar.oku();
    EXPECT_EQ(a.isim, QStringLiteral("ŞÜKRÜ"));
    EXPECT_EQ(a.sifre, QStringLiteral("ÇİĞ 1 "));  // trailing blank kept
    EXPECT_FALSE(a.hatirla);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ayar.yol()).constData(), &st), 0);
    // The saved file holds the password, so it must be readable and writable by the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AyarDosyasi, ReadsTurkishWindowsCodePage)
{
    QTemporaryDir dir;
    QString yol = dir.filePath("ayar.ini");
    // "isim=ÖZGÜR IŞIK", "sifre=ğış", "hatırla=1" in Windows-1254.
    dosyaYaz(yol, QByteArray("[kullanici]\r\nisim=\xD6ZG\xDCR I\xDEIK\r\nsifre=\xF0\xFD\xFE\r\nhat\xFDrla=1\r\n"));
    // A file whose bytes are not UTF-8 is still read correctly, decoded as the Turkish Windows
    // code page.
    LoginSettings a = AyarDosyasi(yol).oku();
    EXPECT_EQ(a.isim, QStringLiteral("ÖZGÜR IŞIK"));
    EXPECT_EQ(a.sifre, QStringLiteral("ğış"));
    EXPECT_TRUE(a.hatirla);
}

TEST(AyarDosyasi, KeepsOtherSectionsAndKeys)
{
    QTemporaryDir dir;
    QString yol = dir.filePath("ayar.ini");
    dosyaYaz(yol, "[pencere]\nboy=3\n[kullanici]\nisim=ESKI\nrenk=mavi\n");
    // Rewriting replaces only the user's keys. The other section and the extra key "renk" survive,
    // and the flag is written as "1".
    AyarDosyasi(yol).yaz({QStringLiteral("YENI"), QStringLiteral("X"), true});
    IniBelgesi b = IniBelgesi::coz(dosyaOku(yol));
    EXPECT_EQ(b.oku("pencere", "boy"), "3");
    EXPECT_EQ(b.oku("kullanici", "renk"), "mavi");
    EXPECT_EQ(b.oku("kullanici", "isim"), "YENI");
    EXPECT_EQ(b.oku("kullanici", QStringLiteral("hatırla")), "1");
}

TEST(AyarDosyasi, FailedWriteThrowsWithReason)
{
    QTemporaryDir dir;
    // The missing parent folder makes the write fail. It must throw a runtime_error carrying the
    // reason and must not leave a file behind.
    AyarDosyasi ayar(dir.filePath("yok/ayar.ini"));  // folder does not exist
    try {
        ayar.yaz({QStringLiteral("C"), QStringLiteral("D"), true});
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Ayar dosyası yazılamadı")) << e.what();
    }
    EXPECT_FALSE(QFile::exists(ayar.yol()));
}
