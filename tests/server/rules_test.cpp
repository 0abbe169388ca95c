// Rules of the server that need no process: the GIF writer, the CSV reader.
#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <gtest/gtest.h>

#include "server/demo/gif.h"
#include "server/exchange/csv_reader.h"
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

namespace {

// A file's records as text: fields joined by '|', each record prefixed with its line.
QStringList records(const QByteArray &csv)
{
    const CsvDosyasi d = csvOku(csv);
    QStringList v{d.baslik.join(u'|')};
    for (const CsvKayit &r : d.kayitlar) {
        QStringList f;
        for (qsizetype i = 0; i < r.alanlar.size(); ++i)
            f << r.alanlar[i];
        v << QString::number(r.satir) + u':' + f.join(u'|');
    }
    return v;
}

}  // namespace

TEST(CsvReader, RecordsFieldsAndTheirLines)
{
    const struct {
        const char *csv;
        QStringList want;
    } cases[] = {
        {"A;B\n1;2\n", {"a|b", "2:1|2"}},
        {" Kod ; ADI \r\nx;y\r\n", {"kod|adi", "2:x|y"}},  // header trimmed, lower case; CRLF
        {"A,B\n1,2\n", {"a|b", "2:1|2"}},                     // ',' when the header has no ';'
        {"A;B\n\n1;2\n\n\n3;4", {"a|b", "3:1|2", "6:3|4"}},    // empty lines skipped, no final newline
        {"A;B\n\"x;y\";\"say \"\"hi\"\"\"\n", {"a|b", "2:x;y|say \"hi\""}},
        {"A;B\n\"two\nlines\";z\nnext;w\n", {"a|b", "2:two\nlines|z", "4:next|w"}},
        {"A;B\n  \"q\";r\n", {"a|b", "2:q|r"}},  // blanks before a quote
        {"A;B;\n1;2;\n", {"a|b", "2:1|2"}},        // lines and header ending in a separator
        {"A;B\n;\n\"\";\n", {"a|b", "2:|", "3:|"}},
        {"A\n\"\"\n", {"a", "2:"}},  // a quoted empty value is a record
        {"A;B\nçğış;ÖÜ\n", {"a|b", "2:çğış|ÖÜ"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.csv);
        EXPECT_EQ(records(c.csv), c.want);
    }
    const struct {
        const char *csv, *error;
    } bad[] = {
        {"", "line 1: the first line must name the columns"},
        {"A;B\n1;2;3\n", "line 2: 3 fields, the header has 2"},
        {"A;B\n1;\"open\n\n", "line 2: a quoted field is not closed"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.csv);
        try {
            records(b.csv);
            ADD_FAILURE() << "no error";
        } catch (const ImportError &e) {
            EXPECT_STREQ(e.what(), b.error);
        }
    }
}
