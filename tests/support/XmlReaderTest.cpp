/*
 * Checks TXmlNode, the node type ParseXml returns. Child, Children, Attr and ChildText match
 * elements and attributes by local name, ignore namespace prefixes and search direct children
 * only. A null node from a missing element answers every further query with empty text or an empty
 * list, so lookups can be chained. Input that is not well-formed XML throws EError.
 */
#include "support/XmlReader.h"

#include "FixtureFile.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

namespace {

// A MusicBrainz search reply: default namespace on the root, "ns2:score" attributes.
TEST(XmlReader, ReadsAMusicBrainzReplyByLocalName)
{
    // ParseXml returns the document node, and the root element is its child.
    const TXmlNode doc = ParseXml(ReadFixture("musicbrainz/search-artist-kasabian.xml"));
    const TXmlNode metadata = doc.Child("metadata");
    ASSERT_FALSE(metadata.IsNull());
    EXPECT_EQ(metadata.Name(), "metadata");
    const TXmlNode list = metadata.Child("artist-list");
    EXPECT_EQ(list.Attr("count"), "2");
    const QList<TXmlNode> artists = list.Children("artist");
    ASSERT_EQ(artists.size(), 2);
    const TXmlNode first = artists.at(0);
    EXPECT_EQ(first.Attr("id"), "69b39eab-6577-46a4-a9f5-817839092033");
    // The reply writes this attribute with a namespace prefix, yet it is found by its local name.
    EXPECT_EQ(first.Attr("score"), "100");
    EXPECT_EQ(first.ChildText("name"), "Kasabian");
    EXPECT_EQ(first.Child("area").ChildText("name"), "United Kingdom");
    EXPECT_EQ(first.Child("life-span").ChildText("begin"), "1997");
    EXPECT_EQ(first.Child("tag-list").Children("tag").size(), 12);
}

TEST(XmlReader, MissingPartsReadAsEmpty)
{
    const TXmlNode root = ParseXml("<metadata><artist id=\"1\"><name>A</name></artist></metadata>").Child("metadata");
    // Only direct children are searched.
    EXPECT_TRUE(root.Child("name").IsNull());
    EXPECT_TRUE(root.Child("release").IsNull());
    // Queries on a null node give empty results instead of throwing, at any depth of the chain.
    EXPECT_EQ(root.Child("release").ChildText("title"), "");
    EXPECT_EQ(root.Child("release").Child("medium").Attr("position"), "");
    EXPECT_TRUE(root.Child("release").Children("track").isEmpty());
    EXPECT_EQ(root.Child("artist").Attr("type"), "");
    EXPECT_EQ(root.Child("artist").ChildText("disambiguation"), "");
    EXPECT_EQ(TXmlNode().Text(), "");
}

TEST(XmlReader, IgnoresPrefixesAndDecodesText)
{
    const TXmlNode root = ParseXml("<?xml version=\"1.0\"?>"
                                   "<ns:rss xmlns:ns=\"urn:a\" xmlns:x=\"urn:x\"><ns:item x:rank=\"3\">"
                                   "Rock &amp; Roll <b>now</b></ns:item><ns:item/><other/></ns:rss>")
                              .Child("rss");
    ASSERT_FALSE(root.IsNull());
    EXPECT_EQ(root.Children("item").size(), 2);
    // Without a name, Children returns every child element, three here.
    EXPECT_EQ(root.Children().size(), 3);
    EXPECT_EQ(root.Child("item").Attr("rank"), "3");
    // Entities are decoded and the text of nested elements is included with their tags dropped.
    EXPECT_EQ(root.ChildText("item"), "Rock & Roll now");
}

TEST(XmlReader, RejectsWhatIsNotXml)
{
    // Each of these throws: an empty reply, plain text, JSON, mismatched tags and an undefined
    // entity.
    const QByteArray replies[] = {"", "plain text", "{\"json\": true}", "<a><b></a>", "<a>&undefined;</a>"};
    for (const auto &reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        EXPECT_THROW(ParseXml(reply), EError);
    }
}

} // namespace
