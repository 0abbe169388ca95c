// Windows-1254 both ways and the choice between it and UTF-8 when reading.
#include <gtest/gtest.h>

#include "rules/text_encoding.h"

using namespace orvel::rules;

TEST(TextEncoding, Windows1254BothWays)
{
    const struct {
        const char16_t *text;
        const char *bytes;
    } cases[] = {
        {u"ÇĞİÖŞÜ çğıöşü", "\xC7\xD0\xDD\xD6\xDE\xDC \xE7\xF0\xFD\xF6\xFE\xFC"},
        {u"1.234,56 € – “Net”", "1.234,56 \x80 \x96 \x93Net\x94"},
        {u"ASCII; \"quoted\"\r\n", "ASCII; \"quoted\"\r\n"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Windows1254Yaz(text), QByteArray(c.bytes));
        EXPECT_EQ(Windows1254Coz(QByteArray(c.bytes)), text);
        EXPECT_EQ(MetinCoz(QByteArray(c.bytes)), text);             // not UTF-8: the code page
        EXPECT_EQ(MetinCoz(text.toUtf8()), text);                   // valid UTF-8 stays UTF-8
        EXPECT_EQ(MetinCoz("\xEF\xBB\xBF" + text.toUtf8()), text);  // its byte order mark dropped
    }
    // Characters the code page lacks become '?', one per character.
    EXPECT_EQ(Windows1254Yaz(QStringLiteral("Ā漢😀x")), QByteArray("???x"));
}
