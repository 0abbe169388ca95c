/*
 * Checks that AyarKlasoru creates an "orveloto" folder under the generic config location and
 * returns it cleaned, in native separators. All three folder getters must return non-empty paths
 * without a trailing separator.
 */
#include "client/common/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace orvel;

namespace {

TEST(Klasorler, AyarKlasoruOlusturulurVeAyiracsizBiter)
{
    // Test mode points standard paths at a test area, so the removals cannot touch real settings.
    QStandardPaths::setTestModeEnabled(true);
    QString kok = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir(kok + "/orveloto").removeRecursively();

    QString ayar = AyarKlasoru();
    EXPECT_EQ(ayar, QDir::toNativeSeparators(QDir::cleanPath(kok + "/orveloto")));
    EXPECT_TRUE(QFileInfo(ayar).isDir());
    for (const QString &klasor : {ayar, BelgelerKlasoru(), YerelUygulamaKlasoru()}) {
        EXPECT_FALSE(klasor.isEmpty());
        EXPECT_FALSE(klasor.endsWith(QDir::separator())) << klasor.toStdString();
    }
    QDir(kok + "/orveloto").removeRecursively();
}

}  // namespace
