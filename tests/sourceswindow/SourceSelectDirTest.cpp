// The remote folder picker's logic on Google Drive and DropBox: identifier paths, sorting, the way back,
// and failures.
#include "SourcesTestSupport.h"

#include "services/AccountCalls.h"
#include "views/SourceSelectDir.h"

#include <algorithm>

namespace {

class SourceSelectDirTest : public TSourcesFixture {
protected:
    // Waits until loading ends; it is false if WaitUntil gives up first.
    bool Listed(TSourceSelectDir &picker) { return WaitUntil([&] { return !picker.Loading(); }); }
    static QStringList Names(const TSourceSelectDir &picker)
    {
        QStringList names;
        for (const auto &entry : picker.Entries())
            names << entry.Name;
        return names;
    }
    TAccountTokens Tokens;
};

} // namespace

TEST_F(SourceSelectDirTest, GoogleWalksByIdentifiersAndKeepsTheDisplayPath)
{
    // The root query gets the fixture; any other folder gets two folders in reverse order, one
    // lowercase and one capitalized.
    Fake.Route("GET", "/drive/v2/files", [](const TFakeRequest &request) {
        if (request.Param("q") == "'root' in parents")
            return TFakeReply::Fixture("googledrive/files-list-folder.json");
        return TFakeReply::Text(R"({"items":[{"id":"Z9","title":"zeta","mimeType":"application/vnd.google-apps.folder"},)"
                                R"({"id":"A1","title":"Alpha","mimeType":"application/vnd.google-apps.folder","explicitlyTrashed":false}]})");
    });
    Tokens.Set(TAccount::Google, {"g", "r", {}});
    TSourceSelectDir picker(TSourceSelectDir::sdGoogleDrive, Tokens);
    // Takes the display name and the identifier of the start folder as separate arguments.
    picker.Open("Google Drive", "root");
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(Names(picker), QStringList{"Music"}); // the trashed folder and the file are not offered
    EXPECT_FALSE(picker.BackVisible());
    picker.OpenEntry(0);
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(picker.Path(), "Google Drive\\Music");
    // IdPath follows Path step by step with identifiers instead of names, joined by backslashes.
    EXPECT_EQ(picker.IdPath(), "root\\0B7fold3rMus1c");
    EXPECT_EQ(picker.Title(), "Music");
    EXPECT_EQ(Fake.LastRequest().Param("q"), "'0B7fold3rMus1c' in parents");
    // "Alpha" comes before "zeta" although the reply lists them the other way round, so the sort
    // ignores case.
    EXPECT_EQ(Names(picker), (QStringList{"Alpha", "zeta"}));
    picker.Back();
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(picker.IdPath(), "root");

    // A revoked token: the message, the position back at the root, and the picker asked to close.
    Fake.Route("POST", "/oauth2/v3/token", TFakeReply::Fixture("googledrive/token-error-invalid-grant.json", 400));
    Fake.Route("GET", "/drive/v2/files", TFakeReply::Fixture("googledrive/error-401-invalid-credentials.json", 401));
    // With renewers installed, the 401 leads to a token refresh, which then fails with the routed
    // 400 reply.
    InstallCloudRenewers(Tokens, Keys());
    bool closeRequested = false;
    QObject::connect(&picker, &TSourceSelectDir::CloseRequested, [&] { closeRequested = true; });
    picker.OpenEntry(0);
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(picker.MessageText(), "Error: Token has been expired or revoked.");
    // After the failed open, IdPath keeps a trailing separator after "root".
    EXPECT_EQ(picker.IdPath(), "root\\");
    EXPECT_TRUE(closeRequested);
}

TEST_F(SourceSelectDirTest, DropBoxOffersFoldersSortedAndAnEmptyOneSaysSo)
{
    // The root listing is fetched at a path ending in a double slash.
    Fake.Fixture("GET", "/1/metadata/auto//", "dropbox/v1-metadata-root-folder-contents.json");
    Fake.Route("GET", "/1/metadata/auto//cv", TFakeReply::Text(R"({"path":"/cv","is_dir":true,"contents":[]})"));
    Tokens.Set(TAccount::DropBox, {"d", {}, {}});
    TSourceSelectDir picker(TSourceSelectDir::sdDropBox, Tokens);
    picker.Open("/");
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(picker.Title(), "DropBox");
    const QStringList names = Names(picker);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), "cv");
    EXPECT_FALSE(names.contains("Getting Started.pdf"));
    QStringList sorted = names;
    // Sorted case-insensitively, the same way the picker orders its entries.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);
    picker.OpenEntry(0);
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(picker.PathText(), "\\cv");
    // An empty "contents" list shows this message instead of entries.
    EXPECT_EQ(picker.MessageText(), "Нет папок");
    EXPECT_TRUE(picker.BackVisible());
}
