// Artist and album tiles: what they show and where their pictures come from.
#include "views/ViewsTestSupport.h"

#include "views/common/AlbumItem.h"
#include "views/common/ArtistItem.h"
#include "views/common/PictureJob.h"
#include "support/Paths.h"

#include <QDir>

namespace {

class TilesTest : public TViewsFixture {};

TEST_F(TilesTest, ArtistPictureFromTheLibraryThenFromLastFM)
{
    // A library artist with a picture file: no request at all, the picture cut square.
    WriteArtistPicture(5);
    TArtistItem library;
    library.ArtistID = 5;
    library.SetArtistName(QStringLiteral("Кино"));
    library.LoadImage1(true);
    library.LoadImage1(true); // ignored while the first load runs
    ASSERT_TRUE(WaitFor([&] { return library.PictureLoaded(); }));
    EXPECT_EQ(library.Picture().size(), QSize(300, 300));
    EXPECT_EQ(Fake.RequestCount(), 0);

    // Not in the library: Last.fm's "extralarge" picture, downloaded and cut to 4:3 for this tile.
    LastFM("artist.getinfo", "lastfm/artist.getInfo.json");
    TArtistItem web;
    web.FImageRate = ip4x3;
    web.SetArtistName(QStringLiteral("Frightened Rabbit"));
    web.ArtistMBID = QStringLiteral("dc21d171-7204-4759-9fd0-77d031aeb40c");
    web.LoadImage1(true);
    ASSERT_TRUE(WaitFor([&] { return web.PictureLoaded(); }));
    EXPECT_EQ(web.Picture().size(), QSize(266, 200));
    ASSERT_EQ(Requests("/2.0/"), 1);
    const TFakeRequest info = Fake.Requests("/2.0/").first();
    EXPECT_EQ(info.Param("artist"), "Frightened Rabbit");
    EXPECT_EQ(info.Param("mbid"), "dc21d171-7204-4759-9fd0-77d031aeb40c");
    EXPECT_EQ(Requests("/pictures/252/50340089.jpg"), 1) << "extralarge, not mega or large";
}

TEST_F(TilesTest, ArtistWithoutUsablePictureKeepsTheBlankOne)
{
    struct {
        const char *Name;
        QString Extension; // of the picture addresses in the reply
        int PictureStatus;
    } cases[] = {
        {"a .webp address", QStringLiteral(".webp"), 200},
        {"the picture is not found", QString(), 404},
    };
    for (const auto &c : cases) {
        Fake.ClearRoutes();
        LastFM("artist.getinfo", "lastfm/artist.getInfo.json", c.Extension);
        if (c.PictureStatus != 200)
            Fake.Route("GET", "/pictures/252/50340089.jpg", TFakeReply::Text("gone", c.PictureStatus));
        TArtistItem tile;
        tile.SetArtistName(QStringLiteral("Frightened Rabbit"));
        tile.LoadImage1(true);
        ASSERT_TRUE(WaitFor([&] { return tile.PictureLoaded(); })) << c.Name;
        EXPECT_TRUE(tile.Picture().isNull()) << c.Name;
    }
    // Without the web and without a file there is nothing to ask.
    Fake.ClearRequests();
    TArtistItem offline;
    offline.ArtistID = 77;
    offline.LoadImage1(false);
    ASSERT_TRUE(WaitFor([&] { return offline.PictureLoaded(); }));
    EXPECT_TRUE(offline.Picture().isNull());
    EXPECT_EQ(Fake.RequestCount(), 0);
}

TEST_F(TilesTest, AlbumCaption)
{
    TAlbumItem album;
    album.SetTitle(QStringLiteral("Группа крови"));
    album.SetArtist(QStringLiteral("Кино"));
    EXPECT_EQ(album.Line2(), QStringLiteral("Кино"));
    album.SetDate(QStringLiteral("2005-03-01"));
    EXPECT_EQ(album.Line2(), QStringLiteral("2005"));
    EXPECT_EQ(album.Line2Hint(), QStringLiteral("2005-03-01"));
    album.Rank(3, 5);
    EXPECT_EQ(album.Line1(), QStringLiteral("3: Группа крови"));
    EXPECT_EQ(album.Line1Hint(), QStringLiteral("Группа крови"));
    const struct {
        TMBReleaseType Type;
        const char *Label;
    } types[] = {{mbrtAlbum, ""}, {mbrtSingle, "Сингл"}, {mbrtEP, "EP"}, {mbrtCompilation, "Сборник"}, {mbrtLive, ""}};
    for (const auto &t : types) {
        album.SetReleaseType(t.Type);
        EXPECT_EQ(album.TypeLabel(), QString::fromUtf8(t.Label));
    }
}

TEST_F(TilesTest, LibraryAlbumWithoutPictureAsksNobody)
{
    WriteAlbumPicture(4);
    TAlbumItem withFile, without;
    withFile.LoadImage(4);
    without.LoadImage(5);
    ASSERT_TRUE(WaitFor([&] { return !withFile.LoadingImage() && !without.LoadingImage(); }));
    EXPECT_FALSE(withFile.Picture().IsNull());
    EXPECT_TRUE(without.Picture().IsNull());
    EXPECT_EQ(Fake.RequestCount(), 0);
}

TEST_F(TilesTest, AlbumPictureFromTheFirstServiceThatHasOne)
{
    // Last.fm knows the album: its extralarge picture, with the bytes kept for saving.
    LastFM("album.getinfo", "lastfm/album.getInfo.json");
    TAlbumItem known;
    known.AlbumGroupMBID = QStringLiteral("g-known");
    known.DownloadImage(QStringLiteral("Madonna"), QStringLiteral("Ray of Light"));
    ASSERT_TRUE(WaitFor([&] { return !known.LoadingImage(); }));
    EXPECT_EQ(known.Picture().Format, "png");
    EXPECT_FALSE(known.Picture().Data.isEmpty());
    EXPECT_EQ(Requests("/pictures/300x300/37498173.png"), 1);
    EXPECT_EQ(Requests("/release-group/g-known/front-500.jpg"), 0);

    // Last.fm does not know it (its error reply), Amazon has no key here: the Cover Art Archive.
    Fake.ClearRoutes();
    Fake.Fixture("GET", "/2.0/", "lastfm/error-6-album-not-found.json");
    Fake.Route("GET", "/release-group/g-1/front-500.jpg", TFakeReply::Text(EncodedImage(500, 500, "JPG"), 200, "image/jpeg"));
    TAlbumItem archive;
    archive.AlbumGroupMBID = QStringLiteral("g-1");
    archive.DownloadImage(QStringLiteral("Кино"), QStringLiteral("Звезда по имени Солнце"));
    ASSERT_TRUE(WaitFor([&] { return !archive.LoadingImage(); }));
    EXPECT_EQ(archive.Picture().Image.size(), QSize(500, 500));
    const TFakeRequest asked = Fake.Requests("/2.0/").last();
    EXPECT_EQ(asked.Param("artist"), QStringLiteral("Кино"));
    EXPECT_EQ(asked.Param("album"), QStringLiteral("Звезда по имени Солнце"));

    // Nobody has it: no picture, and no file appears anywhere.
    TAlbumItem none;
    none.AlbumGroupMBID = QStringLiteral("g-none");
    none.DownloadImage(QStringLiteral("Кино"), QStringLiteral("Нет такого"));
    ASSERT_TRUE(WaitFor([&] { return !none.LoadingImage(); }));
    EXPECT_TRUE(none.Picture().IsNull());
    EXPECT_TRUE(QDir(Paths().AlbumImageFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(TilesTest, TileFreedWhileItsPictureLoads)
{
    LastFM("artist.getinfo", "lastfm/artist.getInfo.json");
    Fake.Route("GET", "/pictures/252/50340089.jpg", [](const TFakeRequest &) {
        TFakeReply reply = TFakeReply::Text(EncodedImage(300, 200, "JPG"), 200, "image/jpeg");
        reply.DelayMs = 300;
        return reply;
    });
    auto *tile = new TArtistItem;
    tile->SetArtistName(QStringLiteral("Frightened Rabbit"));
    tile->LoadImage1(true);
    ASSERT_TRUE(WaitFor([&] { return Requests("/2.0/") == 1; }));
    delete tile;
    // The worker ends on its own and hands nothing to the freed tile.
    EXPECT_TRUE(TPictureJob::WaitIdle(20000));
}

} // namespace
