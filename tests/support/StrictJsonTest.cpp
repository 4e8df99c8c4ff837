/*
 * Checks the strict JSON readers. ParseJsonObject and ParseJsonArray turn a reply into a
 * TJsonObject or TJsonArray. Their typed getters either return the member or throw EError with a
 * message that names the member and what was wrong with it. Most tests read one shared sample that
 * holds every JSON kind, and error texts are compared through a helper that turns a throwing call
 * into its message. The last test reads a captured Last.fm reply whose counters arrive as strings.
 */
#include "support/StrictJson.h"

#include "FixtureFile.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the call and returns the message of the EError it throws, or a marker text when nothing is
// thrown, so a missing throw shows up as a mismatched string rather than an uncaught exception.
// Exceptions of any other type pass through.
QString ErrorOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const EError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// One object holds every kind a getter can meet: a numeric string padded with spaces, a negative
// number, an integer above 2^53, a fractional and a whole-valued double, a boolean, a null, a
// nested object and a mixed array of five elements.
const QByteArray Sample = R"({"s": "text", "i": 42, "is": " 17 ", "neg": -5, "big": 9007199254740993,
    "f": 1.5, "whole": 3.0, "t": true, "n": null, "o": {"a": 1}, "a": [1, "x", null, {"k": "v"}, [2]]})";

TEST(StrictJson, ReadsMembersOfEveryKind)
{
    const TJsonObject o = ParseJsonObject(Sample);
    EXPECT_EQ(o.Str("s"), "text");
    EXPECT_EQ(o.Int("i"), 42);
    // A string holding an integer with spaces around it reads as that integer, which the Last.fm
    // test below relies on.
    EXPECT_EQ(o.Int("is"), 17);
    EXPECT_EQ(o.Int("neg"), -5);
    EXPECT_EQ(o.Int("big"), 9007199254740993LL); // past 2^53: must not go through a double
    // A double with no fraction counts as an integer, while 1.5 under "f" is refused in the
    // failure table.
    EXPECT_EQ(o.Int("whole"), 3);
    EXPECT_DOUBLE_EQ(o.Num("f"), 1.5);
    EXPECT_DOUBLE_EQ(o.Num("i"), 42.0);
    EXPECT_TRUE(o.Bool("t"));
    EXPECT_EQ(o.Obj("o").Int("a"), 1);
    const TJsonArray a = o.Arr("a");
    ASSERT_EQ(a.Count(), 5);
    EXPECT_EQ(a.Int(0), 1);
    EXPECT_EQ(a.Str(1), "x");
    EXPECT_TRUE(a.IsNull(2));
    EXPECT_FALSE(a.IsNull(1));
    // An index past the end reads as null rather than throwing, unlike the typed getters.
    EXPECT_TRUE(a.IsNull(99));
    EXPECT_EQ(a.Obj(3).Str("k"), "v");
    EXPECT_EQ(a.Arr(4).Int(0), 2);
}

TEST(StrictJson, AbsentAndNullMembersBothCountAsNull)
{
    const TJsonObject o = ParseJsonObject(Sample);
    EXPECT_TRUE(o.IsNull("n"));
    EXPECT_TRUE(o.IsNull("missing"));
    EXPECT_FALSE(o.IsNull("s"));
    // Has tells a member written as null apart from an absent one, which IsNull does not.
    EXPECT_TRUE(o.Has("n"));
    EXPECT_FALSE(o.Has("missing"));
}

TEST(StrictJson, FailedReadsNameTheMember)
{
    const TJsonObject o = ParseJsonObject(Sample);
    const TJsonArray a = o.Arr("a");
    // Each case pairs a read with the exact message it must throw. Absent members say "not found",
    // members of the wrong kind name the expected kind, and null counts as a wrong kind for Str.
    const struct {
        std::function<void()> Read;
        const char *Expected;
    } cases[] = {
        {[&] { o.Str("missing"); }, R"(TJSONObject["missing"] not found.)"},
        {[&] { o.Int("missing"); }, R"(TJSONObject["missing"] not found.)"},
        {[&] { o.Obj("missing"); }, R"(TJSONObject["missing"] not found.)"},
        {[&] { o.Str("i"); }, R"(TJSONObject["i"] is not a string.)"},
        {[&] { o.Str("n"); }, R"(TJSONObject["n"] is not a string.)"},
        {[&] { o.Int("f"); }, R"(TJSONObject["f"] is not an integer.)"},
        {[&] { o.Int("s"); }, R"(TJSONObject["s"] is not an integer.)"},
        {[&] { o.Int("t"); }, R"(TJSONObject["t"] is not an integer.)"},
        {[&] { o.Num("s"); }, R"(TJSONObject["s"] is not a number.)"},
        {[&] { o.Bool("i"); }, R"(TJSONObject["i"] is not a boolean.)"},
        {[&] { o.Obj("a"); }, R"(TJSONObject["a"] is not an object.)"},
        {[&] { o.Arr("o"); }, R"(TJSONObject["o"] is not an array.)"},
        {[&] { a.Str(7); }, "TJSONArray[7] not found."},
        {[&] { a.Int(-1); }, "TJSONArray[-1] not found."},
        {[&] { a.Str(0); }, "TJSONArray[0] is not a string."},
        {[&] { a.Obj(1); }, "TJSONArray[1] is not an object."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(ErrorOf(c.Read), QString::fromUtf8(c.Expected));
    }
}

TEST(StrictJson, RejectsRepliesThatAreNotAnObject)
{
    // Empty, malformed, truncated, array, bare-string and HTML replies all throw, so an error page
    // never reaches a getter.
    const QByteArray replies[] = {"", "not json", "{\"a\": 1", "[1, 2]", "\"text\"", "<html>502</html>"};
    for (const auto &reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        EXPECT_THROW(ParseJsonObject(reply), EError);
    }
    EXPECT_EQ(ErrorOf([] { ParseJsonObject("[1]"); }), "JSON reply is not an object.");
    // ParseJsonArray is the counterpart for array replies and refuses an object.
    EXPECT_EQ(ParseJsonArray("[1, 2]").Count(), 2);
    EXPECT_THROW(ParseJsonArray("{}"), EError);
}

// Last.fm gives its counters as text; the integer reader takes them.
TEST(StrictJson, ReadsALastFmReply)
{
    const TJsonObject artist = ParseJsonObject(ReadFixture("lastfm/artist.getInfo.json")).Obj("artist");
    EXPECT_EQ(artist.Str("name"), "Frightened Rabbit");
    // The listener counter is a JSON string in this fixture, and Int converts it.
    EXPECT_EQ(artist.Obj("stats").Int("listeners"), 513447);
    const TJsonArray images = artist.Arr("image");
    ASSERT_EQ(images.Count(), 5);
    EXPECT_EQ(images.Obj(3).Str("size"), "extralarge");
    EXPECT_EQ(images.Obj(3).Str("#text"), "http://userserve-ak.last.fm/serve/252/50340089.jpg");
    // A member the fixture lacks reads as null.
    EXPECT_TRUE(artist.IsNull("tour"));
}

} // namespace
