/*
 * Holds a video tile's data and loads its thumbnail through a TPictureJob that downloads and
 * decodes the URL. When the job delivers, the item stores the image and emits Changed. Click
 * passes the item to OnClick when one is set.
 */
#include "views/common/VideoItem.h"

#include "services/ServiceHttp.h"

TVideoItem::TVideoItem(QObject *parent) : QObject(parent)
{
}

TVideoItem::~TVideoItem()
{
    // Stops a running lookup before the item is destroyed, because its result callback captures
    // this.
    if (FLookup)
        FLookup->Stop();
}

void TVideoItem::LoadThumbnail(const QString &url)
{
    const QString format = PictureFormatOfUrl(url);
    // URLs whose picture format is not recognised get no thumbnail.
    if (format.isEmpty())
        return;
    // Assigning a new job destroys any previous one held in FLookup.
    FLookup = std::make_unique<TPictureJob>(
        TPictureJob::pWeb, this,
        [url, format](const std::function<bool()> &) {
            try {
                return DecodePicture(ServiceGet(url).Body, format);
            } catch (const std::exception &) {
                // Any failure in the download or decoding yields a default TPicture.
                return TPicture();
            }
        },
        [this](const TPicture &picture) {
            FPicture = picture.Image;
            emit Changed();
        });
}

void TVideoItem::Click()
{
    if (OnClick)
        OnClick(this);
}
