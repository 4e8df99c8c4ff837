#pragma once

#include <QWidget>

// The darkening laid over the window's content while a panel is open above it. A press on it closes
// that panel: the press goes no further, so the content beneath does nothing.
class TDimOverlay : public QWidget {
    Q_OBJECT
public:
    explicit TDimOverlay(QWidget *parent);

    // Shows it over the given part of the parent, just below the panel it serves.
    void ShowOver(const QRect &part, QWidget *panel);

signals:
    void Pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
