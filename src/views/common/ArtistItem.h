#pragma once

#include "views/common/ArtistPictureLookup.h"
#include "views/common/Pictures.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// An artist tile of the card, search, charts and radio views (160 x 160, the name over a gradient at
// the bottom). The widget draws it; this holds what it shows and loads its picture on a worker.
class TArtistItem : public QObject {
    Q_OBJECT
public:
    explicit TArtistItem(QObject *parent = nullptr);
    ~TArtistItem() override;

    QString FArtistName;
    QString ArtistMBID;
    int ArtistID = 0; // 0: not in the library
    QString Caption;  // shown under the picture; the name unless a caller sets another
    QString Hint;     // tool tip
    int Tag = 0;
    int FRadioID = 0;
    int Group = 0;
    TImageProportion FImageRate = ip1x1;
    std::function<void(TArtistItem *)> OnClick;

    void SetArtistName(const QString &name);
    void SetCaption(const QString &caption);
    bool Download() const { return FDownload; }
    void SetDownload(bool value);
    // 0 none; 1 and 2 loading; 3 playing; 4 stopped animation.
    int Status() const { return FStatus; }
    void SetStatus(int status);

    // Loads the picture: the library file of ArtistID, then Last.fm when fromWeb. Ignored while a load
    // of this tile runs. No picture leaves the blank one.
    void LoadImage1(bool fromWeb);
    bool LoadingImage() const { return FLoadImage; }
    bool FromWeb() const { return FFromWeb; }
    // The picture cut to the tile's proportion; null while there is none.
    const QImage &Picture() const { return FPicture; }
    bool PictureLoaded() const { return FPictureLoaded; }
    void ClearPicture();

    void Click();

signals:
    void Changed();

private:
    bool FDownload = false;
    int FStatus = 0;
    bool FFromWeb = false;
    bool FLoadImage = false;
    bool FPictureLoaded = false;
    QImage FPicture;
    std::unique_ptr<TLookupArtistImageThread> FLookup;
};
