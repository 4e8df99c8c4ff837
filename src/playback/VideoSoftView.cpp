/*
 * Shows the engine's picture with libmpv's software render API: frames are drawn into the QImage
 * FFrame, which paintEvent copies onto the widget. The render context is made in the constructor
 * and freed by Release, on the engine's Terminating signal or in the destructor. FrameReady merges
 * the core's frame notices into one queued call that renders the frame at once and then asks for a
 * repaint; paintEvent renders again itself when no image exists yet or the widget's size changed.
 */
#include "playback/VideoSoftView.h"

#include "playback/PlayEngine.h"
#include "support/Log.h"

#include <QPainter>
#include <mpv/render.h>

TVideoSoftView::TVideoSoftView(TPlayEngine *engine, QWidget *parent) : QWidget(parent), FEngine(engine)
{
    // paintEvent covers every pixel, with the image or a black fill, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Direct, so the renderer is freed before the core goes.
    connect(engine, &TPlayEngine::Terminating, this, &TVideoSoftView::Release, Qt::DirectConnection);
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int rc = mpv_render_context_create(&FRender, engine->Handle(), params);
    // With FRender null, RenderFrame returns at once and paintEvent paints black.
    if (rc < 0) {
        FRender = nullptr;
        WriteLog(QString("Video software output error: %1").arg(mpv_error_string(rc)));
        return;
    }
    mpv_render_context_set_update_callback(FRender, &TVideoSoftView::FrameReady, this);
}

TVideoSoftView::~TVideoSoftView()
{
    Release();
}

void TVideoSoftView::FrameReady(void *context)
{
    auto *self = static_cast<TVideoSoftView *>(context);
    // The flag merges several frame notices into one queued render, as in the OpenGL view.
    if (!self->FUpdatePending.exchange(true))
        QMetaObject::invokeMethod(self, [self] {
            self->FUpdatePending = false;
            // The core waits for each frame to be taken: take it even while hidden.
            self->RenderFrame();
            self->update();
        }, Qt::QueuedConnection);
}

void TVideoSoftView::RenderFrame()
{
    if (!FRender)
        return;
    // Rendering is skipped only when the core reports no new frame and the image already has the
    // widget's device size; a resize renders even without a new frame.
    if (!(mpv_render_context_update(FRender) & MPV_RENDER_UPDATE_FRAME) && !FFrame.isNull()
        && FFrame.size() == size() * devicePixelRatioF())
        return;
    // A zero-sized widget still gets a 1x1 image, never an empty one.
    const QSize target = (size() * devicePixelRatioF()).expandedTo(QSize(1, 1));
    if (FFrame.size() != target) {
        // RGBX8888 matches the "rgb0" layout asked of the core: four bytes per pixel, the last
        // unused.
        FFrame = QImage(target, QImage::Format_RGBX8888);
        FFrame.fill(Qt::black);
        FFrame.setDevicePixelRatio(devicePixelRatioF());
    }
    int frameSize[2] = {target.width(), target.height()};
    // The QImage's own row length is passed, since its rows may be padded beyond width times four.
    size_t stride = size_t(FFrame.bytesPerLine());
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, frameSize},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("rgb0")},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, FFrame.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(FRender, params);
}

void TVideoSoftView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A size change since the last frame is rendered now instead of stretching the old image.
    if (FFrame.isNull() || FFrame.size() != size() * devicePixelRatioF())
        RenderFrame();
    if (FFrame.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), FFrame);
}

void TVideoSoftView::Release()
{
    if (!FRender)
        return;
    mpv_render_context_set_update_callback(FRender, nullptr, nullptr);
    mpv_render_context_free(FRender);
    // Null after freeing makes the destructor's call after Terminating do nothing.
    FRender = nullptr;
}
