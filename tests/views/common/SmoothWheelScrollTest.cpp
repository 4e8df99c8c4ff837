#include "views/common/SmoothWheelScroll.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

TEST(SmoothWheelScroll, AGlideMovesByTenthsAndLandsExactly)
{
    const struct {
        int Position, Delta;
        QList<int> Steps;
    } cases[] = {
        {500, 120, {488, 476, 464, 452, 440, 428, 416, 404, 392, 380}},   // forward: up
        {0, -120, {12, 24, 36, 48, 60, 72, 84, 96, 108, 120}},            // back: down
        {100, 25, {97, 95, 92, 90, 87, 85, 82, 80, 77, 75}},              // tenths rounded, the last exact
        {100, 3, {100, 99, 99, 99, 98, 98, 98, 98, 97, 97}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TSmoothWheelScroll::Steps(c.Position, c.Delta), c.Steps) << c.Position << " by " << c.Delta;
}

void Wheel(QWidget *viewport, QPoint angle, QPoint pixels = {})
{
    QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

bool WaitFor(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

TEST(SmoothWheelScroll, NotchesGlideOneAfterAnotherAndAPixelScrollGoesAtOnce)
{
    QScrollArea area;
    area.resize(300, 200);
    auto *content = new QWidget;
    content->resize(280, 5000);
    area.setWidget(content);
    area.show();
    TSmoothWheelScroll wheel(&area);
    QScrollBar *bar = area.verticalScrollBar();
    bar->setValue(1000);

    // Down one notch: the first tenth at once, the rest in steps.
    Wheel(area.viewport(), QPoint(0, -120));
    EXPECT_EQ(bar->value(), 1012);
    EXPECT_TRUE(wheel.Running());
    // Two notches more while it glides are added up and glide after it.
    Wheel(area.viewport(), QPoint(0, -120));
    Wheel(area.viewport(), QPoint(0, -120));
    EXPECT_LT(bar->value(), 1120);
    ASSERT_TRUE(WaitFor([&] { return !wheel.Running(); }));
    EXPECT_EQ(bar->value(), 1360);

    // Up past the top stops at the top.
    bar->setValue(50);
    Wheel(area.viewport(), QPoint(0, 120));
    ASSERT_TRUE(WaitFor([&] { return !wheel.Running(); }));
    EXPECT_EQ(bar->value(), 0);

    // A touchpad's pixels go through at once.
    Wheel(area.viewport(), QPoint(0, -30), QPoint(0, -30));
    EXPECT_EQ(bar->value(), 30);
    EXPECT_FALSE(wheel.Running());
}

} // namespace
