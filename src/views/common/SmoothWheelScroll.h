#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractScrollArea;
class QScrollBar;

// Wheel notches over a scroll area glide instead of jumping: a notch moves the vertical position by the
// wheel's delta in ten steps of a tenth, 10 ms apart, the last landing exactly on p − delta; notches that
// come meanwhile are added up and glide the same way once the running one ends. A touchpad's pixel
// scrolling is already smooth and goes through at once.
class TSmoothWheelScroll : public QObject {
    Q_OBJECT
public:
    static constexpr int StepCount = 10;
    static constexpr int StepMs = 10;

    // Takes over the wheel of the area's viewport.
    explicit TSmoothWheelScroll(QAbstractScrollArea *area);

    // The positions one glide sets, from p by delta (forward, a positive delta, scrolls up).
    static QList<int> Steps(int position, int delta);

    // A wheel movement of delta (120 a notch).
    void Add(int delta);
    bool Running() const { return FTimer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Start(int delta);
    void Step();

    QPointer<QScrollBar> FBar;
    QTimer FTimer;
    QList<int> FSteps;
    int FPending = 0;
};
