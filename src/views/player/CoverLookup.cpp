/*
 * Installs a cover lookup factory on the player that makes a picture job per request. The job
 * tries the library's picture of the album group first and goes to the web by artist and title
 * only when there is none. The image found, or a null one, goes to the player's callback.
 */
#include "views/player/CoverLookup.h"

#include "player/PlayerFrame.h"
#include "views/common/AlbumPictureLookup.h"
#include "views/common/PictureJob.h"

#include <QPointer>

namespace {

class TPlayerCoverLookup : public TPlayerFrame::ICoverLookup {
public:
    TPlayerCoverLookup(QObject *receiver, int albumGroupID, const QString &albumTitle, const QString &artist,
                       TPlayerFrame::TCoverFound found)
        : FJob(TPictureJob::pWeb, receiver,
               [=](const std::function<bool()> &stopped) {
                   // The web is asked only when the library has no picture, a title is known and
                   // the job has not been stopped.
                   TPicture picture = LoadAlbumPicture(albumGroupID);
                   if (picture.IsNull() && !albumTitle.isEmpty() && !stopped())
                       picture = DownloadAlbumPicture(artist, albumTitle, QString(), stopped);
                   return picture;
               },
               [found](const TPicture &picture) { found(picture.Image); })
    {
    }

private:
    TPictureJob FJob;
};

} // namespace

void InstallCoverLookup(TPlayerFrame *player)
{
    // The QPointer lets the factory return nullptr once the player is destroyed, instead of
    // passing a dangling receiver.
    QPointer<TPlayerFrame> receiver(player);
    player->SetCoverLookup([receiver](int albumGroupID, const QString &albumTitle, const QString &artist,
                                      TPlayerFrame::TCoverFound found) -> std::unique_ptr<TPlayerFrame::ICoverLookup> {
        if (!receiver)
            return nullptr;
        return std::make_unique<TPlayerCoverLookup>(receiver.data(), albumGroupID, albumTitle, artist, std::move(found));
    });
}
