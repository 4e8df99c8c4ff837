/*
 * Checks ToCommaText and FromCommaText, which store a string list as one line: items are joined by
 * commas, and an item is quoted when it holds a comma, quote, space or tab or is empty, with inner
 * quotes doubled.
 */
#include "support/CommaText.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(CommaText, WritesPlainItemsBareAndQuotesTheOthers)
{
    const struct {
        QStringList Items;
        QString Expected;
    } cases[] = {
        {{}, ""},
        {{"/home/u/Music", "/mnt/disk"}, "/home/u/Music,/mnt/disk"},
        {{"/home/u/My Music"}, "\"/home/u/My Music\""},
        {{"a,b", "c"}, "\"a,b\",c"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"", "x"}, "\"\",x"},
        {{"/home/u/Музыка"}, "/home/u/Музыка"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected.toStdString());
        EXPECT_EQ(ToCommaText(c.Items), c.Expected);
    }
}

TEST(CommaText, ReadsHandWrittenText)
{
    const struct {
        QString Text;
        QStringList Expected;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,b", {"a", "b"}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"x\"\"y\"", {"x\"y"}},
        {"a,,b", {"a", "", "b"}},
        {",", {"", ""}},
        {"\"\"", {""}},
        {"\"/mnt/My Music\",/home", {"/mnt/My Music", "/home"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(FromCommaText(c.Text), c.Expected);
    }
}

TEST(CommaText, RoundTripsAnyList)
{
    const QStringList fixed[] = {
        {}, {""}, {"", ""}, {" "}, {"\"", ","}, {"\"\""}, {"a\"b,c d"}, {"Мои песни", "Рок, поп"}, {"\n", "\r\n"},
        {"trailing,"}, {",leading"}, {"\"quoted\""},
    };
    for (const auto &items : fixed) {
        SCOPED_TRACE(ToCommaText(items).toStdString());
        EXPECT_EQ(FromCommaText(ToCommaText(items)), items);
    }

    // Random lists over the characters that matter to the format.
    const QString alphabet = QStringLiteral("a ,\"Я\t/");
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        QStringList items;
        const int count = int(random() % 5);
        for (int i = 0; i < count; ++i) {
            QString item;
            const int length = int(random() % 6);
            for (int k = 0; k < length; ++k)
                item += alphabet.at(int(random() % alphabet.size()));
            items << item;
        }
        const QString text = ToCommaText(items);
        // ASSERT stops at the first list that does not survive, printing its text.
        ASSERT_EQ(FromCommaText(text), items) << text.toStdString();
    }
}

} // namespace
