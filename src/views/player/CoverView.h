#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

// The cover of what plays, in its frame over a blurred copy of itself that fills the area.
class TCoverView : public QWidget {
    Q_OBJECT
public:
    explicit TCoverView(QWidget *parent = nullptr);

    // A picture file; a path relative to the program folder; empty shows nothing (an empty queue).
    // A picture that cannot be read shows the blank cover. The album's own picture, once found, is shown
    // instead of the file. The same path and picture again do nothing.
    void SetCover(const QString &path, const QImage &albumPicture = QImage());
    QString Cover() const { return FPath; }
    const QPixmap &Picture() const { return FPicture; }
    // 130 x 73, blurred: what is stretched over the area.
    const QImage &Background() const { return FBackground; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The background and the cover scaled to this size once: a repaint of a part only copies it.
    void Compose();

    QString FPath;
    qint64 FAlbumPictureKey = 0;
    QPixmap FPicture;
    QImage FBackground;
    QPixmap FComposed;
};
