/*
 * Turns dropped data into player actions. Drop splits local files from the first remote address.
 * Files are kept only if they exist, are sorted by name and go straight to the player. Text, or
 * that address when no text came, goes to DropText, which resolves it on a TBackgroundJob. The job
 * hands the result back through its token, and TextDropDone is emitted whether or not a source was
 * found. The keys from SetKeys are copied at the moment a job starts.
 */
#include "system/ShellDrop.h"

#include "player/AddSource.h"
#include "player/PlayerFrame.h"
#include "support/BackgroundJob.h"
#include "support/FileNames.h"
#include "support/Log.h"
#include "support/UrlUtils.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

TShellDrop::TShellDrop(TPlayerFrame *player, QObject *parent) : QObject(parent), FPlayer(player)
{
}

TShellDrop::~TShellDrop() = default;

QStringList TShellDrop::ExistingFilesSorted(const QList<QString> &paths)
{
    QStringList files;
    for (const QString &path : paths)
        if (IsFileOnDisk(path))
            files << QFileInfo(path).absoluteFilePath();
    // The sort is stable and compares only file names, so equal names from different folders keep
    // their drop order. For example, "b.mp3" and "A.mp3" come out as A.mp3, b.mp3.
    std::stable_sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive) < 0;
    });
    return files;
}

std::optional<TSourceItem> TShellDrop::SourceOfText(const QString &text, const QString &youTubeKey,
                                                    const QString &soundCloudId)
{
    const QString url = text.trimmed();
    TSourceType kind;
    // A text that SourceTypeFromStream cannot classify and throws on is treated as no address, not
    // as an error.
    try {
        kind = SourceTypeFromStream(url);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    // A YouTube address without a "v" parameter names no video, so it is refused before any
    // lookup.
    if (kind == stYouTube && GetUrlParam(url, QStringLiteral("v")).isEmpty())
        return std::nullopt;
    if (kind != stYouTube && kind != stSoundCloud)
        return std::nullopt;
    // An address without a stream raises like a failed lookup: nothing plays either way.
    return TAddSource::FromUrl(url, youTubeKey, soundCloudId);
}

bool TShellDrop::Accepts(const QMimeData *data)
{
    return data && (data->hasUrls() || data->hasText());
}

bool TShellDrop::Drop(const QMimeData *data)
{
    if (!data)
        return false;
    QStringList local;
    QString address;
    // Every local URL is collected, but only the first non-local one is kept.
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            local << FileNameOfUrl(url);
        else if (address.isEmpty())
            address = url.toString();
    }
    // Local files take precedence over any text. True is returned even if none of them exists on
    // disk, because DropFiles does the filtering.
    if (!local.isEmpty()) {
        DropFiles(local);
        return true;
    }
    const QString text = data->hasText() ? data->text() : address;
    if (text.trimmed().isEmpty())
        return false;
    DropText(text);
    return true;
}

void TShellDrop::DropFiles(const QList<QString> &paths)
{
    const QStringList files = ExistingFilesSorted(paths);
    if (FPlayer && !files.isEmpty())
        FPlayer->SendFiles(files);
}

void TShellDrop::DropText(const QString &text)
{
    // Copies are taken so the worker reads no members. The QPointer lets the delivered result find
    // out whether this object was destroyed in the meantime.
    const QString youTubeKey = FYouTubeKey;
    const QString soundCloudId = FSoundCloudId;
    QPointer<TShellDrop> self(this);
    // Each text drop replaces FJob with a new job.
    FJob = std::make_unique<TBackgroundJob>([self, text, youTubeKey, soundCloudId](TJobToken &token) {
        std::optional<TSourceItem> source;
        try {
            source = SourceOfText(text, youTubeKey, soundCloudId);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Drop error: ") + QString::fromUtf8(e.what()));
        }
        token.Deliver([&] {
            // When this object is gone, the result is dropped and no signal is emitted.
            if (!self)
                return;
            if (source && self->FPlayer)
                self->FPlayer->SendSource(*source);
            emit self->TextDropDone();
        });
    });
}

bool TShellDrop::Busy() const
{
    // Stays false until the first text drop has started a job.
    return FJob && !FJob->Finished();
}

void TShellDrop::SetKeys(const QString &youTubeKey, const QString &soundCloudId)
{
    FYouTubeKey = youTubeKey;
    FSoundCloudId = soundCloudId;
}
