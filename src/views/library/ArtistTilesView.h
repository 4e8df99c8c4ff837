#pragma once

#include "views/library/ArtistList.h"
#include "views/common/PictureJob.h"
#include "views/common/TileLayout.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <unordered_map>

// "Мои артисты": the artist list drawn as tiles in one custom-painted view. Tiles fill columns from the
// top and the view scrolls sideways, with the wheel too. Only tiles within 1,000 pixels of the visible
// part hold a decoded picture; the others drop theirs when the view is scrolled or the wheel stops, so
// memory stays bounded whatever the size of the library.
class TArtistTilesView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int PictureMargin = 1000;

    explicit TArtistTilesView(TArtistList *artists, QWidget *parent = nullptr);
    ~TArtistTilesView() override;

    const TMyArtistsGrid &Grid() const { return FGrid; }
    // The tile's rectangle in the viewport (scroll applied).
    QRect TileRect(int index) const;
    int IndexAt(const QPoint &viewportPos) const;
    // Pictures held, and their bytes (benchmarks, tests).
    int PicturesHeld() const;
    qint64 PictureBytes() const;
    bool HasPicture(int artistId) const;
    // The artist's picture file changed: it is read again if the tile is near the visible part.
    void ReloadPicture(int artistId);
    // Applies the picture rule now (as after a scroll).
    void UpdatePictures();

signals:
    void ArtistClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct TSlot {
        QImage Picture;
        bool Loaded = false; // a load ended (a tile without any picture file keeps the blank one)
        std::unique_ptr<TPictureJob> Job;
    };
    void ListChanged();
    void Relayout();
    // What every tile of one size shares, made once per size: fonts, the shade under the name.
    struct TTileLook {
        int Side = 0;
        QFont NameFont;
        QFont LetterFont;
        int LineHeight = 0;
        int Ascent = 0;
        QImage Shade[3]; // under no, one and two lines of name
    };
    const TTileLook &Look(int side);
    void PaintTile(QPainter &painter, int index, const QRect &rect, const TTileLook &look);
    const QStringList &NameLines(const TArtistTile &tile, const TTileLook &look);

    QPointer<TArtistList> FArtists;
    TMyArtistsGrid FGrid;
    std::unordered_map<int, TSlot> FPictures; // by artist id
    QHash<int, QStringList> FNameLines; // by artist id, for the current tile size
    QStringList FUncachedLines;
    TTileLook FLook;
    QTimer FWheelStop;
    int FHover = -1;
};
