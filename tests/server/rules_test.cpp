// Rules of the server that need no process: the GIF writer.
#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <gtest/gtest.h>

#include "server/demo/gif.h"
#include "server/methods/server_rules.h"

using namespace orvel::server;

TEST(AnimatedGif, ReadsBackWithAllFramesAndColours)
{
    std::vector<QImage> frames;
    const QColor colours[] = {Qt::red, Qt::blue, Qt::white};
    for (const QColor &c : colours) {
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(c);
        // Noise makes the dictionary fill up and restart.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; x += 7)
                img.setPixel(x, y, qRgb((x * 31 + y) % 256, (y * 17) % 256, (x ^ y) % 256));
        frames.push_back(img);
    }
    QByteArray gif = animatedGif(frames, 50);
    QBuffer buf(&gif);
    QImageReader r(&buf, "gif");
    ASSERT_TRUE(r.canRead());
    EXPECT_EQ(r.imageCount(), 3);
    const QImage first = r.read();
    ASSERT_FALSE(first.isNull()) << r.errorString().toStdString();
    EXPECT_EQ(first.size(), QSize(300, 200));
    EXPECT_EQ(QColor(first.pixel(1, 1)), QColor(Qt::red));
    // Every pixel lies within half a step of the 6x7x6 colour cube (LZW is lossless).
    int worst = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const QRgb a = frames[0].pixel(x, y), b = first.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 26);
    r.read();
    const QImage third = r.read();
    EXPECT_EQ(QColor(third.pixel(299, 199)), QColor(Qt::white));
}
