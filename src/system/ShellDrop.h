#pragma once

#include "player/Sources.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QMimeData;
class TBackgroundJob;
class TPlayerFrame;

// What the main window does with what is dropped on it: files go to the player's queue, a YouTube or
// SoundCloud address plays that source. Addresses are looked up on a worker; the window never waits.
class TShellDrop : public QObject {
    Q_OBJECT
public:
    explicit TShellDrop(TPlayerFrame *player, QObject *parent = nullptr);
    ~TShellDrop() override;

    // The existing files among the paths, sorted by name without regard to case.
    static QStringList ExistingFilesSorted(const QList<QString> &paths);
    // The source a dropped text stands for: a YouTube video by its "v" parameter, or a SoundCloud
    // track that has a stream. Nothing for other texts (a file path given as text included). Blocking.
    static std::optional<TSourceItem> SourceOfText(const QString &text, const QString &youTubeKey = {},
                                                   const QString &soundCloudId = {});

    // Whether the data is something a drop can use (files or text).
    static bool Accepts(const QMimeData *data);
    // Handles a drop: true when it carried files or text.
    bool Drop(const QMimeData *data);
    void DropFiles(const QList<QString> &paths);
    void DropText(const QString &text);
    // A text drop is being looked up.
    bool Busy() const;

    // Keys of the lookups (tests); empty: the built-in ones.
    void SetKeys(const QString &youTubeKey, const QString &soundCloudId);

signals:
    // A text drop's lookup has ended (whether or not it gave a source).
    void TextDropDone();

private:
    QPointer<TPlayerFrame> FPlayer;
    std::unique_ptr<TBackgroundJob> FJob;
    QString FYouTubeKey;
    QString FSoundCloudId;
};
