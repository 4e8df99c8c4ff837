/*
 * Shows the engine's picture through libmpv's OpenGL render API inside a QOpenGLWidget. The render
 * context is made in initializeGL, once the widget's GL context exists. Release frees it on three
 * paths: the engine's Terminating signal, the GL context's aboutToBeDestroyed, and the destructor.
 * The core's update callback can arrive off the UI thread, so FrameReady merges bursts of it into
 * one queued repaint, and paintGL draws the current frame into the widget's framebuffer. Available
 * tells beforehand whether a context can be made on this display at all.
 */
#include "playback/VideoGLView.h"

#include "playback/PlayEngine.h"
#include "support/Log.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <mpv/render_gl.h>

namespace {

// libmpv resolves GL functions through this; it reads the current context, so it yields addresses
// only while one is current, as during initializeGL, and null otherwise.
void *ProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

} // namespace

TVideoGLView::TVideoGLView(TPlayEngine *engine, QWidget *parent) : QOpenGLWidget(parent), FEngine(engine)
{
    // A direct connection makes Release run inside the engine's destruction, before the core goes;
    // a queued call would come too late.
    connect(engine, &TPlayEngine::Terminating, this, &TVideoGLView::Release, Qt::DirectConnection);
}

TVideoGLView::~TVideoGLView()
{
    Release();
}

bool TVideoGLView::Available()
{
    const QString platform = QGuiApplication::platformName();
    // These platforms have no display to make a GL context on.
    if (platform == "offscreen" || platform == "minimal")
        return false;
    QOpenGLContext context;
    if (!context.create())
        return false;
    // A context counts as usable only if it can also be made current on a surface; creating it is
    // not enough.
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    const bool current = context.makeCurrent(&surface);
    if (current)
        context.doneCurrent();
    return current;
}

void TVideoGLView::initializeGL()
{
    // A view whose engine is gone (the QPointer reads null) makes nothing; a context change first
    // runs Release, which clears FRender, so a new renderer is made then.
    if (!FEngine || FRender)
        return;
    mpv_opengl_init_params init{&ProcAddress, nullptr};
    int advanced = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int rc = mpv_render_context_create(&FRender, FEngine->Handle(), params);
    // On failure the view stays black: paintGL clears and returns while FRender is null.
    if (rc < 0) {
        FRender = nullptr;
        WriteLog(QString("Video OpenGL output error: %1").arg(mpv_error_string(rc)));
        return;
    }
    // Release removes this callback before freeing, so no callback reaches a freed renderer.
    mpv_render_context_set_update_callback(FRender, &TVideoGLView::FrameReady, this);
    // The context goes when the view moves to another window (full screen): so does the renderer,
    // and a new one is made with the next context.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TVideoGLView::Release, Qt::UniqueConnection);
    // A picture switched on before this view first showed found no renderer: it is shown now.
    FEngine->VideoOutputReady();
}

void TVideoGLView::FrameReady(void *context)
{
    auto *self = static_cast<TVideoGLView *>(context);
    // Only the first notice since the last repaint posts a call; later ones see true and are
    // dropped until the queued call clears the flag, so three frames ready before the event loop
    // runs give one update.
    if (!self->FUpdatePending.exchange(true))
        QMetaObject::invokeMethod(self, [self] {
            self->FUpdatePending = false;
            self->update();
        }, Qt::QueuedConnection);
}

void TVideoGLView::paintGL()
{
    QOpenGLFunctions *gl = context()->functions();
    gl->glClearColor(0, 0, 0, 1);
    // Cleared first so a view without a renderer shows black rather than leftover content.
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (!FRender)
        return;
    const qreal ratio = devicePixelRatioF();
    // The target is in device pixels: a 400x300 view at ratio 1.5 gives a 600x450 framebuffer.
    mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio), 0};
    int flip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(FRender, params);
}

void TVideoGLView::Release()
{
    if (!FRender)
        return;
    mpv_render_context_set_update_callback(FRender, nullptr, nullptr);
    // Freeing a GL renderer needs its context current.
    makeCurrent();
    mpv_render_context_free(FRender);
    doneCurrent();
    // Null after freeing makes a later Release, such as the destructor's after Terminating, do
    // nothing.
    FRender = nullptr;
}
