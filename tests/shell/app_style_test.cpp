// The fonts the windows name resolve to the installed metric-compatible ones.
#include "client/shell/app_style.h"
#include "support/test_application.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(GorunumTest, PencerelerinYaziTipleriMetrikUyumlulariylaAcilir)
{
    auto &uygulama = test::TestUygulamasi("app_style_test");
    GorunumUygula(uygulama);
    const struct {
        const char *istenen, *acilan;
    } tablo[] = {{"Tahoma", "Tahoma"}, {"Arial", "Liberation Sans"}, {"Courier New", "Liberation Mono"}};
    for (const auto &t : tablo) {
        QFont f(QString::fromLatin1(t.istenen));
        f.setPixelSize(13);
        EXPECT_EQ(QFontInfo(f).family(), QString::fromLatin1(t.acilan)) << t.istenen;
    }
    // Tahoma's metrics, narrower than the general fallback the layouts were not made for.
    const QString metin = QStringLiteral("12.12.2026 2.253,45 Sipariş Tarihi");
    QFont tahoma(QStringLiteral("Tahoma")), yedek(QStringLiteral("DejaVu Sans"));
    tahoma.setPixelSize(11);
    yedek.setPixelSize(11);
    EXPECT_LT(QFontMetrics(tahoma).horizontalAdvance(metin), QFontMetrics(yedek).horizontalAdvance(metin));
}

}  // namespace
}  // namespace orvel
