#pragma once

#include <QPointer>
#include <QWidget>

class QScrollBar;

// A 6-pixel scroll bar drawn over the right edge of a scrolled list whose own bar stays hidden: it
// follows the list's scrolling, shows only while the list is longer than its view, and scrolls the
// list when its handle is dragged or its track clicked.
class TThinScrollBar : public QWidget {
    Q_OBJECT
public:
    // Follows the list's own (hidden) vertical scroll bar.
    TThinScrollBar(QScrollBar *follow, QWidget *parent);

    QRect Handle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void Follow();

    QPointer<QScrollBar> FFollow;
    int FGrab = -1; // where the handle was taken, from its top; -1 while not dragged
};
