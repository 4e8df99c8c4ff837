// Pictures: cutting to a tile's proportion, decoding what a service sent, and files that are never
// left half written.
#include "services/ImageBytes.h"
#include "views/common/Pictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A picture whose columns and rows can be told apart: red grows to the right, green downwards.
QImage Ramp(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 0));
    return image;
}

TEST(Pictures, CutToProportionCentres)
{
    struct {
        int W, H;
        TImageProportion Proportion;
        int CutW, CutH, Left, Top;
    } cases[] = {
        {300, 200, ip1x1, 200, 200, 50, 0},
        {201, 200, ip1x1, 200, 200, 0, 0}, // an odd excess: the extra pixel goes at the right
        {200, 203, ip1x1, 200, 200, 0, 1}, // ... or at the bottom
        {400, 200, ip4x3, 266, 200, 67, 0},
        {400, 400, ip4x3, 400, 300, 0, 50},
        {100, 100, ip1x1, 100, 100, 0, 0},
    };
    for (const auto &c : cases) {
        const QImage cut = CutToProportion(Ramp(c.W, c.H), c.Proportion);
        EXPECT_EQ(cut.size(), QSize(c.CutW, c.CutH)) << c.W << "x" << c.H;
        EXPECT_EQ(qRed(cut.pixel(0, 0)), c.Left % 256) << c.W << "x" << c.H;
        EXPECT_EQ(qGreen(cut.pixel(0, 0)), c.Top % 256) << c.W << "x" << c.H;
    }
    EXPECT_TRUE(CutToProportion(QImage(), ip1x1).isNull());
}

TEST(Pictures, FormatsByAddress)
{
    struct {
        const char *Url, *Format;
    } cases[] = {
        {"http://img/a/b.jpg", "jpg"},  {"http://img/a/b.JPEG", "jpg"}, {"http://img/b.png?x=1", "png"},
        {"http://img/b.gif#top", "gif"}, {"http://img/b.webp", ""},      {"http://img.host/noext", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PictureFormatOfUrl(QString::fromLatin1(c.Url)), QString::fromLatin1(c.Format)) << c.Url;
    EXPECT_TRUE(DecodePicture("<html>not found</html>", "jpg").IsNull());
    EXPECT_TRUE(DecodePicture(EncodedImage(4, 4, "PNG"), "webp").IsNull());
    EXPECT_FALSE(DecodePicture(EncodedImage(4, 4, "PNG"), "png").IsNull());
}

TEST(Pictures, SavingNeverLeavesABrokenFile)
{
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/7");
    const QByteArray good = EncodedImage(20, 20, "JPG");
    TPicture picture = DecodePicture(good, "jpg", true);
    ASSERT_TRUE(SavePictureFile(base, picture));
    QFile saved(base + ".jpg");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), good) << "the bytes as served";
    saved.close();

    // Nothing to write: the good file stays as it was, and no temporary file is left behind.
    EXPECT_FALSE(SavePictureFile(base, TPicture()));
    TPicture formatless = picture;
    formatless.Format.clear();
    EXPECT_FALSE(SavePictureFile(base, formatless));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"7.jpg"});
    // A folder that cannot be written: a failure, no file.
    EXPECT_FALSE(SavePictureFile(dir.path() + "/missing/8", picture));

    // A GIF without its bytes (Qt writes none) is kept as a JPEG under that name.
    TPicture gif = DecodePicture(TinyGif(), "gif");
    ASSERT_FALSE(gif.IsNull());
    ASSERT_TRUE(SavePictureFile(dir.path() + "/9", gif));
    EXPECT_FALSE(LoadPictureFile(dir.path() + "/9").IsNull());
}

} // namespace
