/*
 * Checks TFakeService, the in-process HTTP fake that the web client tests send to. Each test sends
 * real requests through THttpClient and compares what the fake recorded (method, decoded and raw
 * path, raw and parsed query, headers, body) with what was sent. Further tests cover choosing
 * between routes by query filters, 404 replies for unmatched requests, redirects and handler
 * routes, delayed replies used to trigger client time-outs, and TEndpointsScope overriding and
 * restoring service base addresses.
 */
#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"
#include "support/Endpoints.h"
#include "support/HttpClient.h"

#include <gtest/gtest.h>

// The fake is shared by every web client test: what it records must be what the client sent.

TEST(FakeService, RecordsWhatTheClientSent)
{
    TFakeService fake;
    // The route is registered on the decoded path; the request below sends "%20" and still
    // matches.
    fake.Route("POST", "/a b/c", TFakeReply::Text("done", 201, "text/plain"));

    THttpRequest request;
    // The query mixes a repeated "x", a "flag" with no "=", a "+" meaning space and a %2B meaning
    // a literal plus.
    request.Url = fake.BaseUrl() + "/a%20b/c?x=1&name=%D0%9A%D0%B8%D0%BD%D0%BE+%2B&flag&x=2";
    request.Method = "POST";
    request.Body = "payload";
    request.Headers.append(qMakePair(QByteArray("X-Test"), QByteArray("yes")));
    const THttpResponse response = THttpClient::Send(request);

    EXPECT_EQ(response.Status, 201);
    EXPECT_EQ(response.Body, "done");
    ASSERT_EQ(fake.RequestCount(), 1);
    const TFakeRequest r = fake.LastRequest();
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Path, "/a b/c");
    EXPECT_EQ(r.RawPath, "/a%20b/c");
    EXPECT_EQ(r.RawQuery, "x=1&name=%D0%9A%D0%B8%D0%BD%D0%BE+%2B&flag&x=2");
    // The parsed query keeps order and duplicates. "+" decodes to a space and %2B to "+", giving
    // "Кино +".
    const QList<QPair<QString, QString>> query{{"x", "1"}, {"name", "Кино +"}, {"flag", ""}, {"x", "2"}};
    EXPECT_EQ(r.Query, query);
    // For a repeated name, Param returns the first value ("1", not "2").
    EXPECT_EQ(r.Param("x"), "1");
    EXPECT_TRUE(r.HasParam("flag"));
    EXPECT_FALSE(r.HasParam("y"));
    // Header lookup ignores case: "x-test" finds "X-Test".
    EXPECT_EQ(r.Header("x-test"), "yes");
    EXPECT_EQ(r.Body, "payload");
}

TEST(FakeService, UnknownRouteAndQueryFilters)
{
    TFakeService fake;
    // Two routes share one path and are told apart by the "method" filter. Extra parameters such
    // as k=v do not prevent a match.
    fake.Route("GET", "/2.0/", TFakeReply::Text("one"), {{"method", "one"}});
    fake.Route("GET", "/2.0/", TFakeReply::Text("two"), {{"method", "two"}});

    EXPECT_EQ(THttpClient::Get(fake.BaseUrl() + "/2.0/?method=two&k=v").Body, "two");
    EXPECT_EQ(THttpClient::Get(fake.BaseUrl() + "/2.0/?method=one").Body, "one");
    // A request whose filter matches no route gets a 404 whose body is NotFoundBody of its method
    // and path.
    const THttpResponse missing = THttpClient::Get(fake.BaseUrl() + "/2.0/?method=three");
    EXPECT_EQ(missing.Status, 404);
    EXPECT_EQ(missing.Body, TFakeService::NotFoundBody("GET", "/2.0/"));
    EXPECT_EQ(THttpClient::Get(fake.BaseUrl() + "/other").Status, 404);
}

TEST(FakeService, RedirectsAndHandlers)
{
    TFakeService fake;
    fake.Route("GET", "/old", TFakeReply::Redirect("/new?from=old"));
    // A handler route builds its reply from the recorded request, here echoing the "from"
    // parameter.
    fake.Route("GET", "/new", [](const TFakeRequest &r) { return TFakeReply::Text(r.Param("from").toUtf8()); });

    EXPECT_EQ(THttpClient::Get(fake.BaseUrl() + "/old").Body, "old");
    // With following turned off, the client returns the 302 itself and reports the relative
    // Location resolved against the fake's base.
    const THttpResponse unfollowed = THttpClient::Get(fake.BaseUrl() + "/old", false);
    EXPECT_EQ(unfollowed.Status, 302);
    EXPECT_EQ(unfollowed.RedirectUrl, fake.BaseUrl() + "/new?from=old");
    // Both requests to "/old", the followed one and the unfollowed one, are recorded.
    EXPECT_EQ(fake.Requests("/old").size(), 2);
}

TEST(EndpointsScope, NestsAndRestores)
{
    const QString realBase = Endpoint("musicbrainz");
    {
        TEndpointsScope outer({{"musicbrainz", "http://127.0.0.1:1"}, {"lastfm", "http://127.0.0.1:2/"}});
        EXPECT_EQ(Endpoint("musicbrainz"), "http://127.0.0.1:1");
        EXPECT_EQ(Endpoint("lastfm"), "http://127.0.0.1:2");
        {
            // The inner scope overrides only "musicbrainz"; "lastfm" still comes from the outer
            // scope.
            TEndpointsScope inner("musicbrainz", "http://127.0.0.1:3");
            EXPECT_EQ(Endpoint("musicbrainz"), "http://127.0.0.1:3");
            EXPECT_EQ(Endpoint("lastfm"), "http://127.0.0.1:2");
        }
        EXPECT_EQ(Endpoint("musicbrainz"), "http://127.0.0.1:1");
    }
    EXPECT_EQ(Endpoint("musicbrainz"), realBase);
}

TEST(FakeService, DelayedReplyLetsAClientTimeOut)
{
    TFakeService fake;
    TFakeReply slow = TFakeReply::Text("late");
    // The 400 ms delay exceeds the first request's 100 ms time-out but not the second's 5000 ms.
    slow.DelayMs = 400;
    slow.Headers.append(qMakePair(QByteArray("X-Extra"), QByteArray("1")));
    fake.Route("GET", "/slow", slow);

    THttpRequest request;
    request.Url = fake.BaseUrl() + "/slow";
    request.TimeoutMs = 100;
    try {
        THttpClient::Send(request);
        ADD_FAILURE() << "no time-out";
    } catch (const EHttpError &e) {
        EXPECT_TRUE(e.TimedOut());
    }
    request.TimeoutMs = 5000;
    const THttpResponse response = THttpClient::Send(request);
    EXPECT_EQ(response.Body, "late");
    EXPECT_EQ(response.Header("X-Extra"), "1");
    const QList<TFakeRequest> r = fake.Requests();
    ASSERT_EQ(r.size(), 2);
    // Both requests are recorded, including the one whose client gave up, in arrival order.
    EXPECT_LE(r.at(0).Arrival, r.at(1).Arrival);
}
