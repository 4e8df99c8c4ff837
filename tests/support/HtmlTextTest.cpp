/*
 * Checks HtmlToText against tables of HTML input and the plain text a browser would show. The
 * cases cover collapsed whitespace, block tags and `<br>` turning into line breaks, hidden head,
 * script, style and comment content, `>` inside quoted attributes, and character references. A
 * Last.fm biography fixture is also read through ParseJsonObject. Each row runs under
 * SCOPED_TRACE, so a failure names its input.
 */
#include "support/HtmlText.h"

#include "FixtureFile.h"
#include "support/StrictJson.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlToText, RendersLikeABrowser)
{
    // Lone '<' and '>' that start no tag are kept as text, and `<pre>` keeps its spacing and line
    // breaks.
    const struct {
        const char *Html;
        const char *Expected;
    } cases[] = {
        {"", ""},
        {"  plain   text\n\t here  ", "plain text here"},
        {"<p>one</p><p>two</p>", "one\ntwo"},
        {"a<br>b<BR/>c", "a\nb\nc"},
        {"a<br><br>b", "a\n\nb"},
        {"<ul>\n  <li>x</li>\n  <li>y </li>\n</ul>", "x\ny"},
        {"<h2>Title</h2>text <i>after</i>", "Title\ntext after"},
        {"<div>  lead <span>in</span>  </div>tail", "lead in\ntail"},
        {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", "1 2\n3"},
        {"<pre>a  b\n c</pre>after", "a  b\n c\nafter"},
        {"<html><head><title>T</title><style>p { color: red }</style></head>"
         "<body>Body <b>bold</b></body></html>",
         "Body bold"},
        {"<head><meta charset=utf-8><body>no head end</body>", "no head end"},
        {"<script>var s = '<p>not shown</p>';</script>shown", "shown"},
        {"x<!-- hidden <p> -->y", "xy"},
        {"<a href=\"x>y\" title='a>b'>link</a>", "link"},
        {"a < b and c > d", "a < b and c > d"},
    };
    for (const auto &c : cases) {
        // The HTML input is shown in any failure message.
        SCOPED_TRACE(c.Html);
        EXPECT_EQ(HtmlToText(QString::fromUtf8(c.Html)), QString::fromUtf8(c.Expected));
    }
}

TEST(HtmlToText, DecodesCharacterReferences)
{
    // &#0;, a lone surrogate and an out-of-range number each become U+FFFD. Unknown names and
    // malformed references stay as written. "&amp" without a semicolon still decodes, &shy;
    // disappears, and &#10; followed by &#32; collapses to one blank.
    const struct {
        const char *Html;
        const char *Expected;
    } cases[] = {
        {"&amp; &lt;tag&gt; &quot;q&quot; &apos;s", "& <tag> \"q\" 's"},
        {"&#39;&#x41;&#X42;&#1071;", "'ABЯ"},
        {"&mdash; &hellip; &laquo;Ёж&raquo; &eacute;t&eacute; &copy; &euro;", "— … «Ёж» été © €"},
        {"a&nbsp;&nbsp;b", "a  b"},
        {"&#150; &#151; &#146;", "– — ’"}, // Windows-1252 numbers, as browsers read them
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#0;&#xD800;&#99999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"AT&T &unknown; & x &#; &#xZ", "AT&T &unknown; & x &#; &#xZ"},
        {"fish &amp chips", "fish & chips"},
        {"co&shy;operate", "cooperate"},
        {"x&#10;&#32;y", "x y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Html);
        EXPECT_EQ(HtmlToText(QString::fromUtf8(c.Html)), QString::fromUtf8(c.Expected));
    }
}

// A Last.fm biography summary: indented text, a tag link, &quot; and a trailing "Read more" link.
TEST(HtmlToText, ReadsALastFmBiography)
{
    // The summary is taken from the artist.bio object of the fixture JSON.
    const QString html =
        ParseJsonObject(ReadFixture("lastfm/artist.getInfo.json")).Obj("artist").Obj("bio").Str("summary");
    const QString text = HtmlToText(html);
    EXPECT_TRUE(text.startsWith("Frightened Rabbit are an indie rock band which formed in 2003 in Glasgow, Scotland."))
        << text.toStdString();
    EXPECT_TRUE(text.contains("four albums: \"Sing the Greys\" (2006), \"The Midnight Organ Fight\" (2008),"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("\"Pedestrian Verse\" (2013). Read more about Frightened Rabbit on Last.fm."))
        << text.toStdString();
    // The text must contain no leftover tags, no line breaks from the indentation, and no double
    // blanks.
    EXPECT_FALSE(text.contains('<'));
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_FALSE(text.contains("  "));
}

} // namespace
