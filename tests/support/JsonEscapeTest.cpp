#include "support/JsonEscape.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

TEST(JsonEscape, EscapesQuotesBackslashesControlsAndNonAscii)
{
    // A lone CR or LF is escaped, while a CR LF pair vanishes entirely.
    const struct {
        QString Input;
        QString Expected;
    } cases[] = {
        {"abc 123", "abc 123"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\Music\\new", "C:\\\\Music\\\\new"},
        {"line1\r\nline2", "line1line2"},
        {"a\nb", "a\\u000Ab"},
        {"a\rb", "a\\u000Db"},
        {QString("tab\there\x1f"), "tab\\u0009here\\u001F"},
        {"Привет", "\\u041F\\u0440\\u0438\\u0432\\u0435\\u0442"},
        {"café", "caf\\u00E9"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\uD83D\\uDE00"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Input.toStdString());
        EXPECT_EQ(JsonEscape(c.Input), c.Expected);
    }
}

// Whatever the text, the escaped form parses back inside a JSON string (a CR LF pair is dropped).
TEST(JsonEscape, AlwaysYieldsAValidJsonString)
{
    const QString texts[] = {
        "ends with a backslash\\", "\\\"", "\\u0041 literally", QString(QChar(0)) + "nul", "\x01\x02\x7f",
        "lone\rcr and lone\nlf", "a\r\n\r\nb", "Ёлки & \"палки\"", QString::fromUtf8("\xF0\x9F\x8E\xB8 guitar"),
    };
    for (const auto &text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The escaped text is placed inside quotes in a one-element array, so it only parses if
        // nothing is left unescaped.
        const QByteArray json = "[\"" + JsonEscape(text).toUtf8() + "\"]";
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
        QString expected = text;
        // The expected text drops CR LF pairs the same way the escaper does.
        expected.replace("\r\n", "");
        EXPECT_EQ(doc.array().at(0).toString(), expected);
    }
}

} // namespace
