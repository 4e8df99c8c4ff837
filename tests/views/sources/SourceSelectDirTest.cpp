// The remote folder picker's logic on Google Drive and DropBox: identifier paths, sorting, the way back,
// failures, and long folders.
#include "SourcesTestSupport.h"

#include "services/AccountCalls.h"
#include "views/sources/SourceSelectDir.h"

#include <algorithm>

namespace {

// Fixture that drives pickers directly against its own token store, without any accounts screen or
// window.
class SourceSelectDirTest : public TSourcesFixture {
protected:
    // Waits until loading ends; a timeout returns false, which the callers' ASSERT turns into a
    // failure.
    bool Listed(TSourceSelectDir &picker) { return WaitUntil([&] { return !picker.Loading(); }); }
    // Collects the entry names in display order so that filtering and sorting can be compared.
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
    // The root query gets the fixture, and any other parent gets two folders with zeta before
    // Alpha, so the picker's sorting can be seen.
    Fake.Route("GET", "/drive/v2/files", [](const TFakeRequest &request) {
        if (request.Param("q") == "'root' in parents")
            return TFakeReply::Fixture("googledrive/files-list-folder.json");
        return TFakeReply::Text(R"({"items":[{"id":"Z9","title":"zeta","mimeType":"application/vnd.google-apps.folder"},)"
                                R"({"id":"A1","title":"Alpha","mimeType":"application/vnd.google-apps.folder","explicitlyTrashed":false}]})");
    });
    Tokens.Set(TAccount::Google, {"g", "r", {}});
    TSourceSelectDir picker(TSourceSelectDir::sdGoogleDrive, Tokens);
    // Open takes the display path together with the identifier path it starts from.
    picker.Open("Google Drive", "root");
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(Names(picker), QStringList{"Music"}); // the trashed folder and the file are not offered
    EXPECT_FALSE(picker.BackVisible());
    picker.OpenEntry(0);
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(picker.Path(), "Google Drive\\Music");
    // Identifiers are joined with backslashes in step with the display path: Music maps to
    // root\0B7fold3rMus1c.
    EXPECT_EQ(picker.IdPath(), "root\\0B7fold3rMus1c");
    EXPECT_EQ(picker.Title(), "Music");
    EXPECT_EQ(Fake.LastRequest().Param("q"), "'0B7fold3rMus1c' in parents");
    // The reply lists zeta first, but a case-insensitive sort puts Alpha first.
    EXPECT_EQ(Names(picker), (QStringList{"Alpha", "zeta"}));
    picker.Back();
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(picker.IdPath(), "root");

    // A revoked token: the message, the position back at the root, and the picker asked to close.
    Fake.Route("POST", "/oauth2/v3/token", TFakeReply::Fixture("googledrive/token-error-invalid-grant.json", 400));
    Fake.Route("GET", "/drive/v2/files", TFakeReply::Fixture("googledrive/error-401-invalid-credentials.json", 401));
    // With renewers installed, a 401 from the files list leads to a token refresh, which the token
    // endpoint refuses with invalid_grant.
    InstallCloudRenewers(Tokens, Keys());
    bool closeRequested = false;
    QObject::connect(&picker, &TSourceSelectDir::CloseRequested, [&] { closeRequested = true; });
    picker.OpenEntry(0);
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(picker.MessageText(), "Error: Token has been expired or revoked.");
    // After the failed open, the identifier path reads root followed by one trailing backslash.
    EXPECT_EQ(picker.IdPath(), "root\\");
    EXPECT_TRUE(closeRequested);
}

TEST_F(SourceSelectDirTest, DropBoxOffersFoldersSortedAndAnEmptyOneSaysSo)
{
    // The root listing is requested at /1/metadata/auto//, and a subfolder's path is appended
    // after it, as in //cv.
    Fake.Fixture("GET", "/1/metadata/auto//", "dropbox/v1-metadata-root-folder-contents.json");
    Fake.Route("GET", "/1/metadata/auto//cv", TFakeReply::Text(R"({"path":"/cv","is_dir":true,"contents":[]})"));
    Tokens.Set(TAccount::DropBox, {"d", {}, {}});
    TSourceSelectDir picker(TSourceSelectDir::sdDropBox, Tokens);
    picker.Open("/");
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(picker.Title(), "DropBox");
    const QStringList names = Names(picker);
    ASSERT_FALSE(names.isEmpty());
    // Files such as the PDF are left out, and cv sorts first among the folders.
    EXPECT_EQ(names.first(), "cv");
    EXPECT_FALSE(names.contains("Getting Started.pdf"));
    QStringList sorted = names;
    // The picker's order must match a case-insensitive sort of the same names.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);
    picker.OpenEntry(0);
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(picker.PathText(), "\\cv");
    // An empty folder shows a message instead of entries and still offers the way back.
    EXPECT_EQ(picker.MessageText(), "Нет папок");
    EXPECT_TRUE(picker.BackVisible());
}

// A folder beyond one page: every page is listed, not only the first.
TEST_F(SourceSelectDirTest, LongFoldersAreListedPageByPage)
{
    // Builds a OneDrive folder entry with one child, so it is offered as a folder that can be
    // entered.
    const auto folder = [](const char *name) { return QString(R"({"name":"%1","folder":{"childCount":1}})").arg(name); };
    // The first page carries an @odata.nextLink with skiptoken s2, and the second route answers
    // only that skiptoken, so "Two" appears only if the picker follows the link.
    Fake.Route("GET", "/v1.0/drive/root/children",
               TFakeReply::Text(("{\"value\":[" + folder("One") + "],\"@odata.nextLink\":\"" + Fake.BaseUrl()
                                 + "/v1.0/drive/root/children?$skiptoken=s2\"}").toUtf8()),
               {{"access_token", "od"}});
    Fake.Route("GET", "/v1.0/drive/root/children", TFakeReply::Text(("{\"value\":[" + folder("Two") + "]}").toUtf8()),
               {{"$skiptoken", "s2"}, {"access_token", "od"}});
    Tokens.Set(TAccount::OneDrive, {"od", "r", {}});
    TSourceSelectDir oneDrive(TSourceSelectDir::sdOneDrive, Tokens);
    oneDrive.Open("/");
    ASSERT_TRUE(Listed(oneDrive));
    EXPECT_EQ(Names(oneDrive), (QStringList{"One", "Two"})) << oneDrive.MessageText().toStdString();

    // Without a pageToken the reply is zeta plus nextPageToken "page+2"; with one it is Alpha and
    // no further token.
    Fake.Route("GET", "/drive/v2/files", [](const TFakeRequest &request) {
        const QString title = request.Param("pageToken").isEmpty() ? "zeta" : "Alpha";
        const QString next = request.Param("pageToken").isEmpty() ? R"(,"nextPageToken":"page+2")" : "";
        return TFakeReply::Text(QString(R"({"items":[{"id":"%1","title":"%1","mimeType":"application/vnd.google-apps.folder"}]%2})")
                                    .arg(title, next).toUtf8());
    });
    Tokens.Set(TAccount::Google, {"g", "r", {}});
    TSourceSelectDir google(TSourceSelectDir::sdGoogleDrive, Tokens);
    google.Open("Google Drive", "root");
    ASSERT_TRUE(Listed(google));
    // Alpha arrives on the second page but still sorts before zeta, so sorting covers all pages
    // together.
    EXPECT_EQ(Names(google), (QStringList{"Alpha", "zeta"})) << google.MessageText().toStdString();
    // The page token containing '+' must reach the service unchanged as the pageToken parameter.
    EXPECT_EQ(Fake.LastRequest().Param("pageToken"), "page+2");
}
