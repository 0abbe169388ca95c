// The fonts the windows name resolve to the installed metric-compatible ones.
#include "client/shell/app_style.h"
#include "client/widgets/grid.h"
#include "support/test_application.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <vector>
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

// The colours reach every new window, and its controls share the application's
// palette: the style keys its cached pixmaps by the palette, so a copy per
// widget would fill the cache with pixmaps of windows long closed.
TEST(GorunumTest, YeniPencerelerUygulamaninPaletiniPaylasir)
{
    auto &uygulama = test::TestUygulamasi("app_style_test");
    GorunumUygula(uygulama);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(236, 239, 243));
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), QColor(227, 231, 236));
    std::vector<qint64> keys;
    for (int i = 0; i < 2; ++i) {
        QDialog pencere;
        auto *dugme = new QPushButton(QStringLiteral("Tamam"), &pencere);
        auto *liste = new Grid(&pencere);
        pencere.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dugme->palette().color(QPalette::Button), QColor(227, 231, 236));
        for (const QWidget *w : {static_cast<QWidget *>(&pencere), static_cast<QWidget *>(dugme),
                                 static_cast<QWidget *>(liste->view()), static_cast<QWidget *>(liste->view()->horizontalHeader())})
            keys.push_back(w->palette().cacheKey());
    }
    for (const qint64 key : keys)
        EXPECT_EQ(key, QApplication::palette().cacheKey());
}

}  // namespace
}  // namespace orvel
