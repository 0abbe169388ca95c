// The animated picture label: GIF frames played and stretched, bad bytes
// refused without losing what was shown, the animation paused while hidden.
#include "client/widgets/animated_picture_label.h"
#include "support/test_application.h"
#include "support/wait.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMovie>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvel;

namespace {

QApplication &uygulama()
{
    return test::TestUygulamasi("animated_picture_label_test");
}

// A looping GIF of two 1x1 frames, red then blue, 10 cs each.
QByteArray ikiKareliGif()
{
    const unsigned char baslik[] = {'G',  'I',  'F', '8',  '9', 'a', 1,   0,   1,    0,
                                    0x80, 0,    0,   0xFF, 0,   0,   0,   0,   0xFF,  // colours: red, blue
                                    0x21, 0xFF, 11,  'N',  'E', 'T', 'S', 'C', 'A',  'P',
                                    'E',  '2',  '.', '0',  3,   1,   0,   0,   0};
    QByteArray gif(reinterpret_cast<const char *>(baslik), sizeof baslik);
    for (unsigned char renk : {0x44, 0x4C}) {  // LZW of one pixel of colour 0, then 1
        const unsigned char kare[] = {0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, renk, 1, 0};
        gif.append(reinterpret_cast<const char *>(kare), sizeof kare);
    }
    gif.append(char(0x3B));
    return gif;
}

QColor orta(AnimatedPictureLabel &e, QPoint nokta)
{
    return e.grab().toImage().pixelColor(nokta);
}

TEST(AnimatedPictureLabelTest, KareleriOynatirVeAlaninaGerer)
{
    uygulama();
    AnimatedPictureLabel etiket;
    etiket.setScaledContents(true);
    etiket.setFixedSize(409, 100);
    etiket.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&etiket));

    ASSERT_TRUE(etiket.setPictureData(ikiKareliGif()));
    EXPECT_TRUE(etiket.hasPicture());
    EXPECT_EQ(etiket.frameCount(), 2);
    EXPECT_EQ(etiket.pictureSize(), QSize(1, 1));
    EXPECT_TRUE(etiket.isPlaying());
    // The one pixel fills the whole label, and both colours come by.
    bool kirmizi = false, mavi = false;
    ASSERT_TRUE(test::bekle([&] {
        const QColor c = orta(etiket, {404, 95});
        kirmizi |= c == Qt::red;
        mavi |= c == Qt::blue;
        return kirmizi && mavi;
    }));

    // Hidden, the animation waits; shown again, it goes on.
    etiket.hide();
    EXPECT_FALSE(etiket.isPlaying());
    etiket.show();
    EXPECT_TRUE(etiket.isPlaying());

    etiket.clearPicture();
    EXPECT_FALSE(etiket.hasPicture());
    EXPECT_EQ(etiket.pictureSize(), QSize());
}

TEST(AnimatedPictureLabelTest, OkunamayanVeriGosterileniKorur)
{
    uygulama();
    AnimatedPictureLabel etiket;
    for (const QByteArray &bozuk : {QByteArray(), QByteArray("GIF89a"), QByteArray(10, 'x'), ikiKareliGif().left(30)})
        EXPECT_FALSE(etiket.setPictureData(bozuk)) << bozuk.toHex().toStdString();
    EXPECT_FALSE(etiket.hasPicture());

    ASSERT_TRUE(etiket.setPictureData(ikiKareliGif()));
    EXPECT_FALSE(etiket.setPictureData(QByteArray("kesik")));
    EXPECT_TRUE(etiket.hasPicture());
    EXPECT_EQ(etiket.frameCount(), 2);

    // Any picture Qt reads is shown, a still one too.
    QImage tek(8, 4, QImage::Format_RGB32);
    tek.fill(Qt::green);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    tek.save(&b, "PNG");
    ASSERT_TRUE(etiket.setPictureData(png));
    EXPECT_EQ(etiket.pictureSize(), QSize(8, 4));
}

}  // namespace
