#pragma once

#include <QAbstractButton>
#include <QString>

// A flat button that shows one of the player's pictures, lighter while the mouse is over it.
class TIconButton : public QAbstractButton {
    Q_OBJECT
public:
    TIconButton(const QString &icon, const QString &hint, int side, QWidget *parent = nullptr);

    QString IconName() const { return FIcon; }
    // Repaints only when the picture changes.
    void SetIconName(const QString &icon);
    QSize sizeHint() const override { return {FSide, FSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString FIcon;
    int FSide;
    bool FHover = false;
};
