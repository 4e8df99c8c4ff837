/*
 * Tests the concert-listing client and the album-artwork client against the fake web service from
 * TServiceTest. Each test routes a path to a canned reply and calls the client. It then checks two
 * things: the request the fake recorded (raw path, query order, headers) and what the client
 * parsed from the reply. The concert tests cover path escaping, reading numbers and dates
 * regardless of locale, and which malformed replies make a lookup throw EError. The artwork tests
 * cover request signing, UTC timestamps, dropping items without a large image, mapping error
 * replies to exception types, refusing to send without credentials, and decoding downloaded
 * pictures.
 */
#include "ImageBytes.h"
#include "ServiceTestBase.h"
#include "common/TimeZoneScope.h"

#include "services/AmazonImage.h"
#include "services/BandsInTown.h"
#include "services/ServiceErrors.h"
#include "services/ShopLink.h"
#include "support/HttpClient.h"

#include <QLocale>
#include <QTimeZone>
#include <ctime>

namespace {

// Wraps a body as an XML reply. Status defaults to 200, so the error-status cases must pass their
// status explicitly for the client to see it.
TFakeReply Xml(const QByteArray &body, int status = 200)
{
    return TFakeReply::Text(body, status, "application/xml; charset=utf-8");
}

// Fields are, in order, the access key, the secret and the associate tag (the tag appears as
// AssociateTag in the query). The expected Signature in the signing test is valid only for exactly
// these values.
const TAmazonCredentials TestKeys{"TESTACCESSKEY0000001", "abcdefghijklmnopqrstuvwxyz0123456789+/AB", "tunelark-21"};

} // namespace

class ConcertsTest : public TServiceTest {
protected:
    // The name given here is the app_id that every request query and the parsed ticket URLs must
    // carry.
    TBandsInTown BandsInTown{"Tunelark"};
};

TEST_F(ConcertsTest, LookupByNameDoubleEscapesTheSlash)
{
    // The fake matches routes on the once-decoded path. Traced for "AC/DC": the slash is escaped
    // to %2F, then its "%" is escaped again to %25, giving %252F on the wire. The fake decodes one
    // level back to "AC%2FDC", which is this route.
    Fake.Fixture("GET", "/artists/AC%2FDC/events.xml", "bandsintown/events-empty.xml");
    BandsInTown.Events.LookupByArtistName("AC/DC");
    const TFakeRequest r = Fake.LastRequest();
    EXPECT_EQ(r.RawPath, "/artists/AC%252FDC/events.xml");
    // Name lookups send only api_version and app_id, with no format parameter; the MBID lookup
    // below differs.
    EXPECT_EQ(r.RawQuery, "api_version=2.0&app_id=Tunelark");
    EXPECT_EQ(r.Header("User-Agent"), ExpectedUserAgent());
    EXPECT_EQ(BandsInTown.Events.Count(), 0);

    Fake.Fixture("GET", "/artists/Земфира Рамазанова/events.xml", "bandsintown/events-empty.xml");
    BandsInTown.Events.LookupByArtistName("Земфира Рамазанова");
    // The UTF-8 bytes are percent-encoded once and the space becomes %20 rather than "+"; only the
    // slash gets the second escaping pass.
    EXPECT_EQ(Fake.LastRequest().RawPath, "/artists/%D0%97%D0%B5%D0%BC%D1%84%D0%B8%D1%80%D0%B0%20%D0%A0%D0%B0%D0%BC%D0%B0"
                                          "%D0%B7%D0%B0%D0%BD%D0%BE%D0%B2%D0%B0/events.xml");
}

TEST_F(ConcertsTest, LookupByMBIDReadsEveryEvent)
{
    const QString mbid = "6fe07aa5-fec0-4eca-a456-f29bff451b04";
    // The lookup below is given the id with "-tail" appended. This route only matches if the
    // client sends the bare id, so the two-event assertion also checks that trimming.
    Fake.Fixture("GET", "/artists/mbid_" + mbid + "/events", "bandsintown/events.xml");
    // A decimal comma in the user's locale must not change how coordinates are read.
    const QLocale previous;
    // The Russian default locale uses a decimal comma. It is set only around the lookup and
    // restored right after, so other tests keep the previous default.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    BandsInTown.Events.LookupByMBID(mbid + "-tail");
    QLocale::setDefault(previous);

    // The MBID form puts format=xml first and uses a path without the ".xml" suffix.
    EXPECT_EQ(Fake.LastRequest().RawQuery, "format=xml&api_version=2.0&app_id=Tunelark");
    // ASSERT rather than EXPECT so that GetEvent(1) is never reached when fewer events were read.
    ASSERT_EQ(BandsInTown.Events.Count(), 2);
    const TBandsInTownEvent &first = BandsInTown.Events.GetEvent(0);
    EXPECT_EQ(first.ID, 11224258);
    EXPECT_EQ(first.Title, "Weezer @ O2 Brixton Academy in Brixton, United Kingdom");
    EXPECT_EQ(first.DateTime.date(), QDate(2016, 4, 5));
    EXPECT_EQ(first.DateTime.time(), QTime(19, 0, 0));
    // The formatting ran under the Russian default locale, yet day and month names stay English.
    // The time is 12-hour with a lowercase suffix and no leading zero: 19:00 becomes "7:00pm".
    EXPECT_EQ(first.FormattedDateTime, "Tuesday, April 5, 2016 at 7:00pm");
    // The location holds the city and the country but not the venue's region ("London").
    EXPECT_EQ(first.FormattedLocation, "Brixton, United Kingdom");
    EXPECT_EQ(first.TicketURL, "http://www.bandsintown.com/event/11224258/buy_tickets?app_id=Tunelark&came_from=233");
    EXPECT_EQ(first.Venue.name, "O2 BRIXTON ACADEMY");
    EXPECT_EQ(first.Venue.region, "London");
    // Read with a dot as the decimal separator even though the default locale at parse time used a
    // comma.
    EXPECT_DOUBLE_EQ(first.Venue.latitude, 51.4620184);
    EXPECT_DOUBLE_EQ(first.Venue.longitude, -0.1152248);
    const TBandsInTownEvent &second = BandsInTown.Events.GetEvent(1);
    EXPECT_EQ(second.Venue.name, "Стадион Лужники");
    EXPECT_EQ(second.Venue.city, "Москва");
    // A region and a ticket URL the reply does not give come back as empty strings instead of
    // failing the lookup.
    EXPECT_EQ(second.Venue.region, "");
    EXPECT_EQ(second.TicketURL, "");
    EXPECT_DOUBLE_EQ(second.Venue.latitude, 55.7558);
    EXPECT_DOUBLE_EQ(second.Venue.longitude, 37.6173);
    EXPECT_EQ(second.DateTime.time(), QTime(20, 30, 0));
}

TEST_F(ConcertsTest, UnreadableEventsFailTheLookup)
{
    // Placeholders are filled per case. The longitude stays fixed at 1.5 so that only the
    // latitude, id and date vary.
    const QByteArray event = "<events><event><id>%ID%</id><datetime>%DT%</datetime>"
                             "<venue><latitude>%LAT%</latitude><longitude>1.5</longitude></venue></event></events>";
    // QByteArray::replace changes its object in place, so each call copies the template first;
    // otherwise the first case would consume the placeholders for all the others.
    const auto make = [&](const char *id, const char *dt, const char *lat) {
        QByteArray body = event;
        return Xml(body.replace("%ID%", id).replace("%DT%", dt).replace("%LAT%", lat));
    };
    // Every case must throw EError. Together they show that parsing is strict: the latitude must
    // be present, non-empty and use a dot; the id must be numeric; the date must be in ISO form
    // and exist; the body must be XML; and an error status throws even with an XML body.
    const struct {
        const char *Name;
        TFakeReply Reply;
    } cases[] = {
        {"venue without latitude", TFakeReply::Fixture("bandsintown/events-venue-without-latitude.xml")},
        {"empty latitude", make("1", "2016-04-05T19:00:00", "")},
        {"latitude with a comma", make("1", "2016-04-05T19:00:00", "55,7")},
        {"id not a number", make("x1", "2016-04-05T19:00:00", "1")},
        {"date in another form", make("1", "05.04.2016 19:00", "1")},
        {"impossible date", make("1", "2016-02-30T19:00:00", "1")},
        {"not XML", TFakeReply::Text("{\"errors\":[\"Unknown Artist\"]}")},
        {"error status", Xml("<errors><error>Unknown Artist</error></errors>", 404)},
    };
    // The same path is re-routed on each pass, so every lookup is served that case's reply;
    // streaming c.Name labels any failure.
    for (const auto &c : cases) {
        Fake.Route("GET", "/artists/mbid_x/events", c.Reply);
        EXPECT_THROW(BandsInTown.Events.LookupByMBID("x"), EError) << c.Name;
    }
    // After all the failures the same client still parses a valid reply, and the exponent form
    // "-12.5e0" is accepted as -12.5.
    Fake.Route("GET", "/artists/mbid_x/events", make("1", "2016-04-05T19:00:00", "-12.5e0"));
    BandsInTown.Events.LookupByMBID("x");
    EXPECT_DOUBLE_EQ(BandsInTown.Events.GetEvent(0).Venue.latitude, -12.5);
}

// ---- Amazon

class AmazonTest : public TServiceTest {};

TEST_F(AmazonTest, SignatureMatchesAnIndependentComputation)
{
    // The host is part of the signed string, so the expected signature holds only for this base
    // address.
    TEndpointsScope amazon("amazon", "http://webservices.amazon.co.uk");
    TAmazonImage image(TestKeys);
    // A fixed UTC instant makes the Timestamp, and therefore the signature, deterministic.
    const QDateTime at(QDate(2016, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    // The expected URL shows the parameters sorted by name with Signature appended last. In the
    // timestamp, ":" is sent as %3A. In the base64 signature, "/" is left literal.
    const QString url = image.RequestUrl("Земфира", "Прости меня моя любовь 5", at);
    // Computed with Python: base64(hmac.new(secret, "GET\nwebservices.amazon.co.uk\n/onca/xml\n" + canonical,
    // hashlib.sha256).digest()) over the canonical query below, then "+" -> %2B and "=" -> %3D.
    EXPECT_EQ(url, "http://webservices.amazon.co.uk/onca/xml?AWSAccessKeyId=TESTACCESSKEY0000001"
                   "&Artist=%D0%97%D0%B5%D0%BC%D1%84%D0%B8%D1%80%D0%B0&AssociateTag=tunelark-21&ItemPage=1"
                   "&Operation=ItemSearch&ResponseGroup=Medium&SearchIndex=Music&Service=AWSECommerceService"
                   "&Timestamp=2016-03-05T07%3A08%3A09Z"
                   "&Title=%D0%9F%D1%80%D0%BE%D1%81%D1%82%D0%B8%20%D0%BC%D0%B5%D0%BD%D1%8F%20%D0%BC%D0%BE%D1%8F%20"
                   "%D0%BB%D1%8E%D0%B1%D0%BE%D0%B2%D1%8C%205&Version=2009-01-06"
                   "&Signature=th2Hpj6Ptr9w/1KDzjZvGTPlVSY%2BRzG97Q1sYvIAcd0%3D");
}

TEST_F(AmazonTest, TimestampIsUtcInAnyTimeZone)
{
    Fake.Route("GET", "/onca/xml", TFakeReply::Fixture("amazon/ItemSearch-Books-ResponseGroup-Large-page9.xml"));
    const QDateTime utc(QDate(2016, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    // The zones are in POSIX TZ form, including a half-hour offset and a daylight-saving rule.
    for (const char *tz : {"UTC0", "MSK-3", "XST+9:30", "NZST-12NZDT,M9.5.0,M4.1.0/3"}) {
        TTimeZoneScope zone(tz);
        // The clock is given the same instant expressed in local time; the request must still
        // carry the UTC wall time.
        ManualClock.SetNow(utc.toLocalTime());
        TAmazonImage image(TestKeys);
        image.LookupImage("a", "b");
        // Param returns the decoded value, so the colons appear plain here while AmazonTimestamp
        // below returns the encoded form.
        EXPECT_EQ(Fake.LastRequest().Param("Timestamp"), "2016-03-05T07:08:09Z") << tz;
        EXPECT_EQ(AmazonTimestamp(utc), "2016-03-05T07%3A08%3A09Z") << tz;
    }
}

TEST_F(AmazonTest, LookupReadsItemsWithALargeImage)
{
    Fake.Route("GET", "/onca/xml", TFakeReply::Fixture("amazon/ItemSearch-Books-ResponseGroup-Large-page9.xml"));
    TAmazonImage image(TestKeys);
    image.LookupImage("Кино", "Группа крови");

    const TFakeRequest r = Fake.LastRequest();
    // The query opens with the access key and then the artist, following the sorted-name order,
    // with the artist percent-encoded as UTF-8.
    EXPECT_TRUE(r.RawQuery.startsWith("AWSAccessKeyId=TESTACCESSKEY0000001&Artist=%D0%9A%D0%B8%D0%BD%D0%BE&"));
    EXPECT_EQ(r.Param("Title"), "Группа крови");
    EXPECT_EQ(r.Param("SearchIndex"), "Music");
    EXPECT_EQ(r.Param("Operation"), "ItemSearch");
    EXPECT_EQ(r.Param("AssociateTag"), "tunelark-21");
    // Base64 of a 32-byte SHA-256 digest is ceil(32/3)*4 = 44 characters. Param has already
    // decoded %2B and %3D, so each counts as one character.
    EXPECT_EQ(r.Param("Signature").size(), 44);
    EXPECT_EQ(r.Header("User-Agent"), ExpectedUserAgent());

    // Ten items, two of them without a large image.
    ASSERT_EQ(image.ImageCount, 8);
    // ImageCount and ImageItems must agree; index 7 below is the last kept item.
    ASSERT_EQ(image.ImageItems.size(), 8);
    const TAmazonImageItem &first = image.ImageItems.at(0);
    EXPECT_EQ(first.ASIN, "B00BNYA4A8");
    EXPECT_EQ(first.ImageURL, "https://images-eu.ssl-images-amazon.com/images/I/51Ug-64rAzL.jpg");
    EXPECT_EQ(first.ImageURLSmall, "https://images-eu.ssl-images-amazon.com/images/I/51Ug-64rAzL._SL75_.jpg");
    EXPECT_EQ(first.ImageHeight, 500);
    EXPECT_EQ(first.ImageWidth, 326);
    EXPECT_EQ(first.EAN, "8601200959185");
    // This book item has no artist, and the field comes back empty rather than failing.
    EXPECT_EQ(first.Artist, "");
    EXPECT_TRUE(first.Title.startsWith("[ VOODOO HISTORIES"));
    EXPECT_EQ(image.ImageItems.at(7).ASIN, "B0006DBWK8");
    EXPECT_EQ(image.ImageItems.at(7).ImageHeight, 281);
}

TEST_F(AmazonTest, RepliesWithoutUsableItemsAndErrors)
{
    TAmazonImage image(TestKeys);
    // One item has an empty LargeImage element and the other has none. Both are dropped, leaving a
    // count of zero without an exception.
    Fake.Route("GET", "/onca/xml", Xml("<ItemSearchResponse><Items><Request><IsValid>True</IsValid></Request>"
                                       "<Item><ASIN>A</ASIN><LargeImage/></Item><Item><ASIN>B</ASIN></Item>"
                                       "</Items></ItemSearchResponse>"));
    image.LookupImage("a", "b");
    EXPECT_EQ(image.ImageCount, 0);

    // A request rejected by the service throws EError whose message starts with the service's own
    // error text.
    Fake.Route("GET", "/onca/xml", TFakeReply::Fixture("amazon/ItemSearch-error-invalid-search-index.xml"));
    try {
        image.LookupImage("a", "b");
        ADD_FAILURE() << "no exception";
    } catch (const EError &e) {
        EXPECT_TRUE(e.Message().startsWith("The value you specified for SearchIndex is invalid.")) << e.what();
    }

    // IsValid False with no error detail still throws, but with an empty message.
    Fake.Route("GET", "/onca/xml", Xml("<ItemSearchResponse><Items><Request><IsValid>False</IsValid></Request></Items>"
                                       "</ItemSearchResponse>"));
    try {
        image.LookupImage("a", "b");
        ADD_FAILURE() << "no exception";
    } catch (const EError &e) {
        EXPECT_EQ(e.Message(), "");
    }

    // A non-200 status throws EHttpStatusError. Its message is "HTTP <status>: " followed by the
    // reply's Message element.
    Fake.Route("GET", "/onca/xml", Xml("<ItemSearchErrorResponse><Error><Code>SignatureDoesNotMatch</Code>"
                                       "<Message>The request signature does not match.</Message></Error>"
                                       "</ItemSearchErrorResponse>",
                                       403));
    try {
        image.LookupImage("a", "b");
        ADD_FAILURE() << "no exception";
    } catch (const EHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 403);
        EXPECT_EQ(e.Message(), "HTTP 403: The request signature does not match.");
    }
}

TEST_F(AmazonTest, WithoutKeysNothingIsSent)
{
    // Each set leaves exactly one of access key, secret and tag empty, and any one missing makes
    // the client unconfigured.
    const TAmazonCredentials partial[] = {{"", "s", "t"}, {"k", "", "t"}, {"k", "s", ""}};
    for (const auto &keys : partial) {
        TAmazonImage image(keys);
        EXPECT_FALSE(image.IsConfigured());
        EXPECT_THROW(image.LookupImage("a", "b"), ENotConfigured);
        EXPECT_EQ(image.ImageCount, 0);
    }
    // Checked after the loop: none of the three lookups reached the fake, so the ENotConfigured
    // check happens before sending.
    EXPECT_EQ(Fake.RequestCount(), 0);
}

TEST_F(AmazonTest, TransportErrorsCarryNoSecret)
{
    // The endpoint is pointed at DeadBase() so that the lookup fails with EHttpError instead of
    // getting a reply.
    TEndpointsScope dead("amazon", DeadBase());
    TAmazonImage image(TestKeys);
    try {
        image.LookupImage("a", "b");
        ADD_FAILURE() << "no exception";
    } catch (const EHttpError &e) {
        EXPECT_FALSE(e.Message().contains(TestKeys.AccessKey)) << e.what();
        EXPECT_FALSE(e.Message().contains(TestKeys.Secret)) << e.what();
        // The failing URL is still named in the message, but with the signature value masked.
        EXPECT_TRUE(e.Message().contains("Signature=***")) << e.what();
    }
}

TEST_F(AmazonTest, GetImageDecodesWhateverItReceives)
{
    Fake.Route("GET", "/i/large.jpg", TFakeReply::Text(EncodedImage(40, 30, "JPEG"), 200, "image/jpeg"));
    Fake.Route("GET", "/i/small.gif", TFakeReply::Text(TinyGif(), 200, "image/gif"));
    Fake.Route("GET", "/i/cover.png", TFakeReply::Text(EncodedImage(12, 12, "PNG"), 200, "image/png"));
    Fake.Route("GET", "/i/broken.jpg", TFakeReply::Text("not a picture", 200, "image/jpeg"));
    const QByteArray base = Fake.BaseUrl().toUtf8();
    // Item 1 has both a small and a large image, item 2 only a large one, and item 3 a large URL
    // whose body is not a picture.
    Fake.Route("GET", "/onca/xml",
               Xml("<ItemSearchResponse><Items><Request><IsValid>True</IsValid></Request>"
                   "<Item><ASIN>1</ASIN><SmallImage><URL>" + base + "/i/small.gif</URL></SmallImage>"
                   "<LargeImage><URL>" + base + "/i/large.jpg</URL><Height>30</Height><Width>40</Width></LargeImage></Item>"
                   "<Item><ASIN>2</ASIN><LargeImage><URL>" + base + "/i/cover.png</URL></LargeImage></Item>"
                   "<Item><ASIN>3</ASIN><LargeImage><URL>" + base + "/i/broken.jpg</URL></LargeImage></Item>"
                   "</Items></ItemSearchResponse>"));
    TAmazonImage image(TestKeys);
    image.LookupImage("a", "b");
    // All three items have a large-image URL, so all three are kept.
    ASSERT_EQ(image.ImageCount, 3);

    // The second argument selects the small image: false gives the 40x30 JPEG, true the 1x1 GIF of
    // the same item.
    EXPECT_EQ(image.GetImage(0, false).size(), QSize(40, 30));
    EXPECT_EQ(image.GetImage(0, true).size(), QSize(1, 1));
    EXPECT_EQ(image.GetImage(1, false).size(), QSize(12, 12));
    // A body that is no picture gives no picture, not the previous one.
    EXPECT_TRUE(image.GetImage(2, false).isNull());
    // Index 3 is one past the last of the three items and throws EError.
    EXPECT_THROW(image.GetImage(3, false), EError);
}

TEST_F(AmazonTest, ShopLink)
{
    // The shop address is built on the fake's base. Artist and title are joined by a space, sent
    // as %20 in the text parameter, next to fixed context, group and partner values.
    EXPECT_EQ(AlbumShopUrl("Кино", "Группа крови"),
              Fake.BaseUrl() + "/?context=search&group=div_music&text=%D0%9A%D0%B8%D0%BD%D0%BE%20%D0%93%D1%80%D1%83%D0%BF%D0%BF"
                               "%D0%B0%20%D0%BA%D1%80%D0%BE%D0%B2%D0%B8&partner=tunelark");
}
