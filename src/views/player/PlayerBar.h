#pragma once

#include <QWidget>
#include <functional>

// The progress and volume bars of the player: drawn, not styled, and repainted only when the drawn
// percentage changes. The control's bars draw a thin blue line with a white marker; the panel's
// progress is a four-row strip.
class TPlayerBar : public QWidget {
    Q_OBJECT
public:
    enum TStyle { bsControl, bsPanel };

    TPlayerBar(TStyle style, QWidget *parent = nullptr);

    int Percent() const { return FPercent; }
    void SetPercent(int percent);

    // Mouse on the bar, x in the bar's pixels: a press, each move while held, the release.
    std::function<void(int x)> OnPress;
    std::function<void(int x)> OnDrag;
    std::function<void(int x)> OnRelease;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TStyle FStyle;
    int FPercent = 0;
    bool FHeld = false;
};
