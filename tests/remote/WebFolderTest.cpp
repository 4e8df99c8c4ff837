#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QString WebFolder = QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/RemoteControl");

// The server sends pages, scripts and styles without a charset of their own or as ISO-8859-1: any
// byte outside ASCII would reach the phone garbled.
TEST(WebFolderTest, TextFilesArePlainAscii)
{
    QDirIterator files(WebFolder, {QStringLiteral("*.html"), QStringLiteral("*.js"), QStringLiteral("*.css")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            ASSERT_LT(static_cast<unsigned char>(bytes[i]), 128) << path.toStdString() << " at byte " << i;
        ++count;
    }
    EXPECT_GE(count, 4);
    for (const char *name : {"/index.html", "/auth.html", "/img/album_blank.png", "/img/artist_blank.png"})
        EXPECT_TRUE(QFile::exists(WebFolder + QLatin1String(name))) << name;
}

// Until signed in, every other file of the server is answered with a redirect to the sign-in page.
TEST(WebFolderTest, TheSignInPageNeedsNoOtherFileOfTheServer)
{
    QFile file(WebFolder + QStringLiteral("/auth.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromLatin1(file.readAll());
    const QRegularExpression reference(QStringLiteral(R"(\s(src|href)\s*=\s*["'][^"'#])"), QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(reference.match(page).hasMatch()) << reference.match(page).captured(0).toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("@import")));
    EXPECT_FALSE(page.contains(QStringLiteral("url(")));
}

} // namespace
