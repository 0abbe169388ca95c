// The marquee: its item rendered once (HTML tags drawn, not printed), moving
// right to left and entering again, and its timer running only while it can
// be seen.
#include "client/widgets/marquee.h"
#include "support/test_application.h"
#include "support/wait.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvel;

namespace {

QApplication &uygulama()
{
    return test::TestUygulamasi("marquee_test");
}

int kirmiziSutunlar(const QImage &resim)
{
    int sayi = 0;
    for (int x = 0; x < resim.width(); ++x)
        for (int y = 0; y < resim.height(); ++y) {
            const QColor c = resim.pixelColor(x, y);
            if (c.alpha() > 0 && c.red() > 180 && c.green() < 80 && c.blue() < 80) {
                ++sayi;
                break;
            }
        }
    return sayi;
}

class MarqueeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFont yazi(QStringLiteral("Arial"));
        yazi.setPixelSize(24);
        kayan.setFont(yazi);
        kayan.resize(300, 40);
    }
    QApplication &app = uygulama();  // before the widget
    Marquee kayan;
};

TEST_F(MarqueeTest, HtmlEtiketleriCizilirYaziOlarakBasilmaz)
{
    kayan.setHtml(QStringLiteral("AB"));
    const int duz = kayan.itemPixmap().width();
    EXPECT_GT(duz, 0);
    EXPECT_EQ(kirmiziSutunlar(kayan.itemPixmap().toImage()), 0);

    // The same letters in red: as wide as before (the tags are no text), and red.
    kayan.setHtml(QStringLiteral("<font color=\"red\">AB</font>"));
    EXPECT_EQ(kayan.itemPixmap().width(), duz);
    EXPECT_GT(kirmiziSutunlar(kayan.itemPixmap().toImage()), duz / 2);
    EXPECT_EQ(kayan.html(), "<font color=\"red\">AB</font>");

    // One line, at the widget's font, however long the text.
    kayan.setHtml(QStringLiteral("<b>Orvel</b> &nbsp; ") + QString(120, QLatin1Char('x')));
    EXPECT_GT(kayan.itemPixmap().width(), 3 * kayan.width());
    EXPECT_LT(kayan.itemPixmap().height(), 40);
}

TEST_F(MarqueeTest, SagdanSolaKayarVeYenidenGirer)
{
    // Slow enough that even a loaded machine samples the far left of the path.
    kayan.setSpeed(600);
    kayan.setHtml(QStringLiteral("Kış bakım kampanyası"));
    kayan.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kayan));
    kayan.start();
    ASSERT_TRUE(kayan.isScrolling());
    const int ilk = kayan.itemX();
    EXPECT_LE(ilk, kayan.width());

    // Moving left, until it has left the widget and comes in again from the right.
    int enSol = ilk;
    bool girdi = false;
    ASSERT_TRUE(test::bekle(
        [&] {
            const int x = kayan.itemX();
            if (x > enSol + 50)
                girdi = true;
            enSol = std::min(enSol, x);
            return girdi;
        },
        10000));
    EXPECT_LT(enSol, -kayan.itemPixmap().width() / 2);

    // What is painted is the item at its place.
    kayan.setHtml(QStringLiteral("<font color=\"red\">MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM</font>"));
    ASSERT_TRUE(test::bekle([&] { return kirmiziSutunlar(kayan.grab().toImage()) > 50; }));
}

TEST_F(MarqueeTest, ZamanlayiciYalnizGorunurVeOgesiVarkenCalisir)
{
    kayan.start();
    EXPECT_TRUE(kayan.isStarted());
    EXPECT_FALSE(kayan.isScrolling()) << "not shown, no item";
    kayan.show();
    EXPECT_FALSE(kayan.isScrolling()) << "no item";
    kayan.setHtml(QStringLiteral("Duyuru"));
    EXPECT_TRUE(kayan.isScrolling());
    kayan.hide();
    EXPECT_FALSE(kayan.isScrolling());
    kayan.show();
    EXPECT_TRUE(kayan.isScrolling());
    kayan.clear();
    EXPECT_FALSE(kayan.hasItem());
    EXPECT_FALSE(kayan.isScrolling());

    // A picture item scrolls the same way; stopping stops the timer.
    QPixmap resim(120, 30);
    resim.fill(Qt::red);
    kayan.setPicture(resim);
    EXPECT_TRUE(kayan.isScrolling());
    EXPECT_EQ(kayan.itemPixmap().size(), QSize(120, 30));
    EXPECT_TRUE(kayan.html().isEmpty());
    kayan.stop();
    EXPECT_FALSE(kayan.isScrolling());
}

}  // namespace
