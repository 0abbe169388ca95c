// The log writer's escaping: text from outside cannot start a new line, move the
// terminal's cursor or paint it, and readable text stays as it was.
#include <gtest/gtest.h>
#include <string>

#include "server/log/server_log.h"

using orvel::server::logText;

TEST(ServerLog, ControlCharactersAndBrokenUtf8AreEscaped)
{
    using namespace std::string_literals;
    const struct {
        std::string in, out;
    } cases[] = {
        {"GET /a\nGET /sahte 200 0.1 ms", R"(GET /a\nGET /sahte 200 0.1 ms)"},
        {"satır\r\nikinci", R"(satır\r\nikinci)"},
        {"\x1b[2J\x1b]0;başlık\x07", R"(\x1b[2J\x1b]0;başlık\x07)"},
        {"sil\x7f\x08", R"(sil\x7f\x08)"},
        {"a\0b\tc"s, R"(a\x00b\tc)"},
        {R"(C:\new)", R"(C:\\new)"},  // a real backslash is never read as an escape
        {"Şanzıman Takozu çğıİöşü ÇĞÖŞÜ € 😀", "Şanzıman Takozu çğıİöşü ÇĞÖŞÜ € 😀"},
        {"\xc2\x9b"
         "31m",
         R"(\xc2\x9b31m)"},  // C1 CSI
        {"\x9b"
         "31m",
         R"(\x9b31m)"},                               // a lone continuation byte
        {"sonda \xc5", R"(sonda \xc5)"},              // cut short
        {"\xc5\n", R"(\xc5\n)"},                      // cut short by a line feed
        {"\xc0\xaf", R"(\xc0\xaf)"},                  // overlong '/'
        {"\xed\xa0\x80", R"(\xed\xa0\x80)"},          // a surrogate
        {"\xf4\x90\x80\x80", R"(\xf4\x90\x80\x80)"},  // beyond U+10FFFF
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(logText(c.in), c.out);
    }
}
