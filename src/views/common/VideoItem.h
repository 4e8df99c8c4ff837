#pragma once

#include "views/common/PictureJob.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// A video tile of the artist card: the video's thumbnail and title; a click plays the card's videos.
class TVideoItem : public QObject {
    Q_OBJECT
public:
    explicit TVideoItem(QObject *parent = nullptr);
    ~TVideoItem() override;

    QString Title;
    QString Stream;   // the watch page
    QString VideoURL; // the page to open in a browser
    int ArtistID = 0;
    QString ArtistMBID;
    int Tag = 0;
    std::function<void(TVideoItem *)> OnClick;

    void LoadThumbnail(const QString &url);
    const QImage &Picture() const { return FPicture; }
    void Click();

signals:
    void Changed();

private:
    QImage FPicture;
    std::unique_ptr<TPictureJob> FLookup;
};
