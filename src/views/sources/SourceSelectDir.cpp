/*
 * Runs a folder picker over a OneDrive, Google Drive or DropBox account. Open records the folder,
 * clears the list and starts a TBackgroundJob that lists subfolders with the shared account
 * tokens. The job hands its result back through the job token to Listed or Failed, which update
 * the state and emit Changed. OpenEntry and Back work out the next path and call Open again.
 * OneDrive and DropBox use "/"-separated paths. Google Drive keeps two paths with "\" separators:
 * the display path and the identifier path, whose last part is the folder id to list.
 */
#include "views/sources/SourceSelectDir.h"

#include "services/AccountCalls.h"
#include "services/CloudErrors.h"
#include "services/DropBoxAuth.h"
#include "services/GoogleAuth.h"
#include "services/OneDriveAuth.h"
#include "support/BackgroundJob.h"

#include <QPointer>
#include <algorithm>

namespace {

// Removes every trailing backslash so that exactly one "\" can be appended, e.g. "root\abc\\"
// becomes "root\abc", and "\" becomes empty.
QString WithoutTrailingBackslash(QString path)
{
    while (path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

} // namespace

TSourceSelectDir::TSourceSelectDir(TKind kind, TAccountTokens &tokens, QObject *parent)
    : QObject(parent), FKind(kind), FTokens(tokens)
{
}

TSourceSelectDir::~TSourceSelectDir()
{
    // Stops any running listing before the object goes away; the QPointer check in the delivery
    // covers results that still arrive.
    Stop();
}

void TSourceSelectDir::Stop()
{
    if (FJob)
        FJob->Stop();
    // Releasing the job lets Open and the destructor call Stop again without any check.
    FJob.reset();
}

QString TSourceSelectDir::PathText() const
{
    QString text = FPath;
    // Every path is shown with backslashes: "/Music/Rock/" becomes "\Music\Rock", while the
    // OneDrive or DropBox root "/" stays as the single "\" because one character is always kept.
    text.replace(u'/', u'\\');
    while (text.size() > 1 && text.endsWith(u'\\'))
        text.chop(1);
    return text;
}

QString TSourceSelectDir::Title() const
{
    // At the OneDrive or DropBox root the title is the service name. Google Drive never reaches
    // this branch because its root path "Google Drive\" already holds a readable name.
    if (FKind != sdGoogleDrive && (FPath.isEmpty() || FPath == u"/"))
        return FKind == sdOneDrive ? QStringLiteral("OneDrive") : QStringLiteral("DropBox");
    const QChar separator = FKind == sdGoogleDrive ? u'\\' : u'/';
    // Takes the last non-empty section, so "/Music/Rock" gives "Rock" and "Google Drive\Music\"
    // gives "Music".
    return FPath.section(separator, -1, -1, QString::SectionSkipEmpty);
}

bool TSourceSelectDir::BackVisible() const
{
    // For Google Drive, back is shown only when the identifier path has a parent: "root" hides it
    // and "root\abc" shows it.
    if (FKind == sdGoogleDrive)
        return FIdPath.contains(u'\\');
    return !FPath.isEmpty() && FPath != u"/";
}

void TSourceSelectDir::Open(const QString &path, const QString &idPath)
{
    // Stop comes first so that the previous job is stopped and released before this one is
    // created.
    Stop();
    // An empty path means the root for OneDrive and DropBox. Google Drive keeps its path as given.
    FPath = path.isEmpty() && FKind != sdGoogleDrive ? QStringLiteral("/") : path;
    FIdPath = idPath;
    FEntries.clear();
    FLoading = true;
    // Back stays disabled until Listed or Failed ends the load.
    FBackEnabled = false;
    FMessage = QStringLiteral("Загрузка...");
    emit Changed();

    // The worker gets copies of the kind, folder and id plus a pointer to the tokens, so it never
    // reads this object's fields while they change on the main thread.
    const TKind kind = FKind;
    TAccountTokens *tokens = &FTokens;
    const QString folder = FPath;
    // The folder id is the last part of the identifier path: "root\abc" gives "abc" and "root"
    // gives "root". An empty path gives an empty id, which becomes "root" below.
    const QString id = FIdPath.section(u'\\', -1, -1, QString::SectionSkipEmpty);
    QPointer<TSourceSelectDir> self(this);
    FJob = std::make_unique<TBackgroundJob>([=](TJobToken &token) {
        QList<TEntry> entries;
        QString failure;
        bool lost = false;
        try {
            if (kind == sdOneDrive) {
                // The listing is given a callback that builds the request from a token and a check
                // on token.Stopped(), so a stopped job can end the listing early.
                const TJsonArray children = OneDriveListing(*tokens, [&](const QString &a) { return TOneDriveResource(a).ChildrenByPath(folder); },
                                                            [&] { return token.Stopped(); });
                for (qsizetype i = 0; i < children.Count(); ++i) {
                    const TJsonObject child = children.Obj(i);
                    // Items without a "folder" object are files and are skipped.
                    if (child.IsNull(QStringLiteral("folder")))
                        continue;
                    const TJsonObject f = child.Obj(QStringLiteral("folder"));
                    // A missing childCount becomes -1. OpenEntry treats -1 as unknown and still
                    // opens the folder; only 0 blocks it.
                    entries << TEntry{child.Str(QStringLiteral("name")), {}, {},
                                      f.IsNull(QStringLiteral("childCount")) ? -1 : f.Int(QStringLiteral("childCount"))};
                }
            } else if (kind == sdGoogleDrive) {
                const TJsonArray items = GoogleDriveListing(*tokens, TGoogleDrive::InParents(id.isEmpty() ? QStringLiteral("root") : id),
                                                            [&] { return token.Stopped(); });
                for (qsizetype i = 0; i < items.Count(); ++i) {
                    const TJsonObject item = items.Obj(i);
                    // Entries are dropped when they are marked explicitly trashed or when their
                    // mime type is not the folder type.
                    if (!item.IsNull(QStringLiteral("explicitlyTrashed")) && item.Bool(QStringLiteral("explicitlyTrashed")))
                        continue;
                    if (item.IsNull(QStringLiteral("mimeType"))
                        || item.Str(QStringLiteral("mimeType")) != QLatin1String(TGoogleDrive::FolderMimeType))
                        continue;
                    entries << TEntry{item.Str(QStringLiteral("title")), item.Str(QStringLiteral("id")), {}, -1};
                }
            } else {
                const TJsonObject reply = DropBoxCall(*tokens, [&](const QString &a) { return TDropBoxFilesAndMetadata(a).Metadata(folder); });
                // Without a "contents" array the reply gives an empty list, which Listed turns
                // into the "no folders" message.
                const TJsonArray contents = reply.IsNull(QStringLiteral("contents")) ? TJsonArray() : reply.Arr(QStringLiteral("contents"));
                for (qsizetype i = 0; i < contents.Count(); ++i) {
                    const TJsonObject entry = contents.Obj(i);
                    if (entry.IsNull(QStringLiteral("is_dir")) || !entry.Bool(QStringLiteral("is_dir")))
                        continue;
                    const QString path = entry.Str(QStringLiteral("path"));
                    // The name is the last part of the DropBox path, e.g. "/Music/Rock" gives
                    // "Rock". The full path is kept because OpenEntry opens it as it is.
                    entries << TEntry{path.section(u'/', -1), {}, path, -1};
                }
            }
            // Google Drive and DropBox entries are sorted by name without regard to case. OneDrive
            // entries keep the order the service returned.
            if (kind != sdOneDrive)
                std::sort(entries.begin(), entries.end(),
                          [](const TEntry &a, const TEntry &b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
        } catch (const EGoogleAuthException &e) {
            failure = e.Message();
            // The account counts as lost only for a Google "invalid_grant" or a DropBox 401. Any
            // other failure just shows its message.
            lost = e.Error() == u"invalid_grant";
        } catch (const EDropBoxAuthException &e) {
            failure = e.Message();
            lost = e.ErrorCode() == 401;
        } catch (const EError &e) {
            failure = e.Message();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        // The result goes back through the job token. The QPointer drops it if the picker was
        // destroyed in the meantime.
        token.Deliver([&] {
            if (!self)
                return;
            if (failure.isEmpty())
                self->Listed(entries);
            else
                self->Failed(failure, lost);
        });
    });
}

void TSourceSelectDir::Listed(const QList<TEntry> &entries)
{
    FLoading = false;
    FEntries = entries;
    // An empty listing shows a message instead of an empty list.
    FMessage = entries.isEmpty() ? QStringLiteral("Нет папок") : QString();
    FBackEnabled = true;
    emit Changed();
}

void TSourceSelectDir::ResetToRoot()
{
    if (FKind == sdGoogleDrive) {
        FPath = QStringLiteral("Google Drive\\");
        // Google Drive's root is the pair "Google Drive\" and "root\". Their trailing backslashes
        // are removed by WithoutTrailingBackslash in OpenEntry and Back and by the caller that
        // reads the picked folder.
        FIdPath = QStringLiteral("root\\");
    } else {
        FPath = QStringLiteral("/");
    }
}

void TSourceSelectDir::Failed(const QString &message, bool lost)
{
    FLoading = false;
    FEntries.clear();
    // Only Google Drive failures get the "Error: " prefix. The message of a OneDrive or DropBox
    // failure is shown as it is.
    FMessage = FKind == sdGoogleDrive ? QStringLiteral("Error: ") + message : message;
    // After a failure the picker points at the root, so a confirmed pick returns the root and not
    // the folder that failed.
    ResetToRoot();
    FBackEnabled = true;
    emit Changed();
    // A lost Google Drive or DropBox authorisation closes the picker. A OneDrive failure only
    // shows its message.
    if (lost && FKind != sdOneDrive)
        emit CloseRequested();
}

void TSourceSelectDir::OpenEntry(int index)
{
    // Clicks during a load are ignored. This also drops the second event when one click raises
    // both itemClicked and itemActivated in the dialog.
    if (FLoading || index < 0 || index >= FEntries.size())
        return;
    const TEntry entry = FEntries.at(index);
    switch (FKind) {
    case sdOneDrive:
        // A OneDrive folder reported with zero children is not opened; only the message changes
        // and the list stays.
        if (entry.ChildCount == 0) {
            FMessage = QStringLiteral("Папка пуста");
            emit Changed();
            return;
        }
        // At the root the name is appended directly, giving "/Music". Deeper down a "/" is added
        // first, giving "/Music/Rock".
        Open(FPath == u"/" ? u'/' + entry.Name : FPath + u'/' + entry.Name);
        break;
    case sdGoogleDrive:
        // Both paths grow in step: "Google Drive\Music" and "root\abc" become "Google
        // Drive\Music\Rock" and "root\abc\def".
        Open(WithoutTrailingBackslash(FPath) + u'\\' + entry.Name, WithoutTrailingBackslash(FIdPath) + u'\\' + entry.Id);
        break;
    case sdDropBox:
        Open(entry.Path);
        break;
    }
}

void TSourceSelectDir::Back()
{
    if (FKind == sdGoogleDrive) {
        const QString path = WithoutTrailingBackslash(FPath);
        const QString ids = WithoutTrailingBackslash(FIdPath);
        if (!ids.contains(u'\\'))
            return;
        // Drops the last part of both paths: "Google Drive\Music" with "root\abc" goes to "Google
        // Drive" with "root".
        Open(path.left(path.lastIndexOf(u'\\')), ids.left(ids.lastIndexOf(u'\\')));
        return;
    }
    // "/Music/Rock" has its last slash at 6 and goes to "/Music". "/Music" has it at 0 and "" has
    // none (-1), so both go to the root "/".
    const qsizetype slash = FPath.lastIndexOf(u'/');
    Open(slash <= 0 ? QStringLiteral("/") : FPath.left(slash));
}
