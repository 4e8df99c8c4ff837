#pragma once

#include <QOpenGLWidget>
#include <QPointer>
#include <atomic>

class TPlayEngine;
struct mpv_render_context;

// Shows the engine's picture through OpenGL (a GPU, or a software GL such as llvmpipe).
class TVideoGLView : public QOpenGLWidget {
    Q_OBJECT
public:
    TVideoGLView(TPlayEngine *engine, QWidget *parent);
    ~TVideoGLView() override;

    // Whether an OpenGL context can be made on this display at all.
    static bool Available();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    static void FrameReady(void *context);
    void Release();

    QPointer<TPlayEngine> FEngine;
    mpv_render_context *FRender = nullptr;
    std::atomic_bool FUpdatePending{false};
};
