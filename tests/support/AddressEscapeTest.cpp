/*
 * Checks that EscapeWholeAddress percent-encodes spaces, non-ASCII text as UTF-8 bytes, quotes and
 * angle brackets while keeping every address delimiter as it is.
 */
#include "support/AddressEscape.h"

#include <QList>
#include <QPair>
#include <QString>
#include <gtest/gtest.h>

namespace {

TEST(EscapeWholeAddress, EscapesWhatMayNotStandAndKeepsTheDelimiters)
{
    // An existing %D0 escape stays, but a % not followed by two hex digits becomes %25.
    const QList<QPair<QString, QString>> cases = {
        {"http://h:8080/p/a?x=1&y=2#f", "http://h:8080/p/a?x=1&y=2#f"},
        {"http://h/tracks?q=a b", "http://h/tracks?q=a%20b"},
        {QStringLiteral("http://h/?q=Кино"), "http://h/?q=%D0%9A%D0%B8%D0%BD%D0%BE"},
        {"http://h/?q=%D0%9A&r=100%", "http://h/?q=%D0%9A&r=100%25"},
        {"http://h/?q=\"x\"<y>", "http://h/?q=%22x%22%3Cy%3E"},
    };
    for (const auto &[address, escaped] : cases)
        EXPECT_EQ(EscapeWholeAddress(address), escaped) << address.toStdString();
}

} // namespace
