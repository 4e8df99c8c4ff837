/*
 * Filters wheel events on a scroll area's viewport. Pixel deltas move the vertical bar at once,
 * while angle deltas become a glide. Start precomputes the glide's positions into FSteps and
 * applies the first one immediately; each timer tick then applies the next. When the list empties,
 * deltas added meanwhile start one new glide from the bar's value at that moment.
 */
#include "views/common/SmoothWheelScroll.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <utility>

TSmoothWheelScroll::TSmoothWheelScroll(QAbstractScrollArea *area) : QObject(area), FBar(area->verticalScrollBar())
{
    FTimer.setInterval(StepMs);
    connect(&FTimer, &QTimer::timeout, this, &TSmoothWheelScroll::Step);
    area->viewport()->installEventFilter(this);
}

QList<int> TSmoothWheelScroll::Steps(int position, int delta)
{
    QList<int> steps;
    for (int i = 1; i < StepCount; ++i)
        steps << position - static_cast<int>(std::lround(delta * i / double(StepCount)));
    steps << position - delta;
    return steps;
}

void TSmoothWheelScroll::Add(int delta)
{
    if (delta == 0 || !FBar)
        return;
    if (Running())
        FPending += delta;
    else
        Start(delta);
}

bool TSmoothWheelScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !FBar)
        return QObject::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (!wheel->pixelDelta().isNull()) {
        // A positive y lowers the bar value, the same sign rule the glide uses.
        FBar->setValue(FBar->value() - wheel->pixelDelta().y());
    } else {
        Add(wheel->angleDelta().y());
    }
    wheel->accept();
    // Returning true keeps the wheel event from reaching the area's own scrolling.
    return true;
}

void TSmoothWheelScroll::Start(int delta)
{
    FSteps = Steps(FBar->value(), delta);
    Step();
    FTimer.start();
}

void TSmoothWheelScroll::Step()
{
    if (!FBar || FSteps.isEmpty()) {
        FTimer.stop();
        return;
    }
    FBar->setValue(FSteps.takeFirst());
    if (!FSteps.isEmpty())
        return;
    FTimer.stop();
    if (FPending != 0)
        Start(std::exchange(FPending, 0));
}
