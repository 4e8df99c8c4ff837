#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <atomic>

class TPlayEngine;
struct mpv_render_context;

// Shows the engine's picture with the engine's software renderer: works where no OpenGL exists.
class TVideoSoftView : public QWidget {
    Q_OBJECT
public:
    TVideoSoftView(TPlayEngine *engine, QWidget *parent);
    ~TVideoSoftView() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void FrameReady(void *context);
    void RenderFrame();
    void Release();

    QPointer<TPlayEngine> FEngine;
    mpv_render_context *FRender = nullptr;
    std::atomic_bool FUpdatePending{false};
    QImage FFrame;
};
