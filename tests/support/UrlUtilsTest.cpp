/*
 * Checks the URL helpers with tables of input and expected text. UrlEncode percent-escapes UTF-8
 * bytes, GetUrlParam picks one query parameter, and GetUrlHost and GetUrlFileName cut parts out of
 * an address. Each loop traces its input so a failing row is named.
 */
#include "support/UrlUtils.h"

#include <gtest/gtest.h>

namespace {

// Input and expected output for the helpers that take a single argument.
struct TCase {
    const char *Input;
    const char *Expected;
};

TEST(UrlEncode, KeepsOnlyUnreservedAsciiAndEscapesUtf8Bytes)
{
    // Only letters, digits, '-', '_' and '.' stay as they are. '~', space and reserved signs are
    // escaped in upper-case hex, and a non-ASCII character becomes one escape per UTF-8 byte, so a
    // four-byte character gives four escapes.
    const TCase cases[] = {
        {"", ""},
        {"abc-XYZ_0.9", "abc-XYZ_0.9"},
        {"a b~c", "a%20b%7Ec"},
        {"AC/DC", "AC%2FDC"},
        {"a?b=c&d+e%", "a%3Fb%3Dc%26d%2Be%25"},
        {"Москва", "%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0"},
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(UrlEncode(QString::fromUtf8(c.Input)), QString::fromLatin1(c.Expected));
    }
}

TEST(GetUrlParam, FindsTheFirstParameterOfThatName)
{
    // The name matches without regard to case, and the value runs to the next '&' or '#', keeping
    // any further '='. A parameter without '=' yields empty, an empty pair between "&&" is
    // skipped, and the first of repeated names wins. A name=value inside the path is not a
    // parameter.
    const struct {
        const char *Url;
        const char *Name;
        const char *Expected;
    } cases[] = {
        {"http://www.youtube.com/watch?v=abc&feature=share", "v", "abc"},
        {"http://www.youtube.com/watch?feature=share&v=abc", "v", "abc"},
        // A longer name that merely begins with the wanted one is another parameter.
        {"http://www.youtube.com/watch?vq=hd720&v=abc", "v", "abc"},
        {"https://login.live.com/oauth20_desktop.srf?CODE=M123&lc=1033", "code", "M123"},
        {"http://x/?a=1&b=2=3", "b", "2=3"},
        {"http://x/?a=1&&v=2&v=3", "v", "2"},
        {"http://x/?flag&b=1", "flag", ""},
        {"http://x/?a=1", "b", ""},
        {"http://x/watch?v=", "v", ""},
        {"http://x/watch?v=abc#t=10", "v", "abc"},
        {"http://x/path/v=1", "v", ""},
        {"", "v", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Url) + " / " + c.Name);
        EXPECT_EQ(GetUrlParam(QString::fromUtf8(c.Url), QString::fromLatin1(c.Name)), QString::fromUtf8(c.Expected));
    }
}

TEST(GetUrlHost, TakesTheTextUpToTheFirstSlashAfterTheScheme)
{
    // Without a scheme the host is the text up to the first slash. A port stays with the host, and
    // an address with no path is kept whole.
    const TCase cases[] = {
        {"https://www.youtube.com/watch?v=1", "www.youtube.com"},
        {"youtube.com/watch?v=1", "youtube.com"},
        {"http://127.0.0.1:8080", "127.0.0.1:8080"},
        {"https://soundcloud.com", "soundcloud.com"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(GetUrlHost(QString::fromUtf8(c.Input)), QString::fromUtf8(c.Expected));
    }
}

TEST(GetUrlFileName, IsEmptyWithoutExtension)
{
    // The last path segment counts only when it has an extension, so a trailing slash or a segment
    // without a dot gives empty.
    const TCase cases[] = {
        {"http://userserve-ak.last.fm/serve/252/50340089.jpg", "50340089.jpg"},
        {"http://x/music/Frightened+Rabbit", ""},
        {"http://x/dir/", ""},
        {"cover.png", "cover.png"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(GetUrlFileName(QString::fromUtf8(c.Input)), QString::fromUtf8(c.Expected));
    }
}

} // namespace
