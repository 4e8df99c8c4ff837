/*
 * Runs a panel slide on a timer. Start sets the position, the target and four frames (200 / 50
 * ms), then starts ticking. Each tick moves a share of the remaining distance and emits Moved. The
 * last tick calls Finish, which lands exactly on the target and emits Moved, then Finished.
 */
#include "views/common/SlideMotion.h"

namespace {

constexpr int FrameCount = TSlideMotion::SlideMs / TSlideMotion::FrameMs;

int Step(int position, int target, int framesLeft)
{
    // Integer division truncates, so a slide from 0 to 10 gives 0+10/4=2, 2+8/3=4, 4+6/2=7, and
    // with one frame left exactly 10.
    return framesLeft <= 1 ? target : position + (target - position) / framesLeft;
}

} // namespace

TSlideMotion::TSlideMotion(QObject *parent) : QObject(parent)
{
    FTimer.setInterval(FrameMs);
    connect(&FTimer, &QTimer::timeout, this, &TSlideMotion::Frame);
}

QList<int> TSlideMotion::Frames(int from, int to)
{
    QList<int> frames;
    int position = from;
    for (int left = FrameCount; left >= 1; --left) {
        position = Step(position, to, left);
        frames << position;
    }
    return frames;
}

void TSlideMotion::Start(int from, int to)
{
    FPosition = from;
    FTarget = to;
    FFramesLeft = FrameCount;
    FTimer.start();
}

void TSlideMotion::Finish()
{
    FTimer.stop();
    FFramesLeft = 0;
    FPosition = FTarget;
    emit Moved(FPosition);
    emit Finished();
}

void TSlideMotion::Frame()
{
    if (FFramesLeft <= 1) {
        Finish();
        return;
    }
    FPosition = Step(FPosition, FTarget, FFramesLeft);
    --FFramesLeft;
    emit Moved(FPosition);
}
