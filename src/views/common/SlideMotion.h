#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

// The slide of a side panel (the search panel, the left menu): 200 ms in frames of 50 ms, each frame
// covering the distance left divided by the frames left, the last one landing on the target.
class TSlideMotion : public QObject {
    Q_OBJECT
public:
    static constexpr int FrameMs = 50;
    static constexpr int SlideMs = 200;

    explicit TSlideMotion(QObject *parent = nullptr);

    // Where the frames of a slide put the panel, the last one being the target.
    static QList<int> Frames(int from, int to);

    // Starts from the panel's present place; a slide under way turns towards the new target.
    void Start(int from, int to);
    // Lands on the target at once.
    void Finish();
    bool Running() const { return FTimer.isActive(); }
    int Position() const { return FPosition; }
    int Target() const { return FTarget; }

signals:
    void Moved(int position);
    // The target was reached.
    void Finished();

private:
    void Frame();

    QTimer FTimer;
    int FPosition = 0;
    int FTarget = 0;
    int FFramesLeft = 0;
};
