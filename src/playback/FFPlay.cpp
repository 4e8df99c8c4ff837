/*
 * A black QWidget that owns a TPlayEngine, forwards the player's calls to it and re-emits the
 * engine's four stream events with itself as sender. The engine first draws into the panel itself.
 * A software view is made at once, while an OpenGL view is made on the first showEvent; either
 * view then replaces the panel as the engine's video widget. Resizes keep the view covering the
 * panel and ask the engine to redraw.
 */
#include "playback/FFPlay.h"

#include "playback/VideoGLView.h"
#include "playback/VideoSoftView.h"
#include "support/Log.h"

#include <QPalette>
#include <QResizeEvent>
#include <cmath>

TFFPlay::TFFPlay(QWidget *parent, const TEngineConfig &config) : QWidget(parent)
{
    resize(320, 240);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    TEngineConfig engineConfig = config;
    // Auto is settled here, so the engine is given a concrete renderer: OpenGL when available,
    // else software.
    if (engineConfig.Video == TVideoRenderer::Auto)
        engineConfig.Video = TVideoGLView::Available() ? TVideoRenderer::OpenGL : TVideoRenderer::Software;
    FEngine = new TPlayEngine(engineConfig, this);
    // The panel is the video widget until a view exists; with TVideoRenderer::None it stays so.
    FEngine->SetVideoWidget(this);
    // An OpenGL view turns the whole window it lies in into one composed through OpenGL, every repaint
    // of it then costing a texture upload: it is made when the panel first shows a picture.
    if (engineConfig.Video == TVideoRenderer::Software)
        SetVideoView(new TVideoSoftView(FEngine, this));

    connect(FEngine, &TPlayEngine::StreamOpenEvent, this, [this] { emit OnStreamOpen(this); });
    connect(FEngine, &TPlayEngine::StreamCloseEvent, this, [this] { emit OnStreamClose(this); });
    connect(FEngine, &TPlayEngine::StreamPositionEvent, this, [this] { emit OnStreamPosition(this); });
    connect(FEngine, &TPlayEngine::StreamErrorEvent, this, [this](int code) { emit OnStreamError(this, code); });
}

TFFPlay::~TFFPlay()
{
    // The views must let go of the engine's renderer before the engine goes.
    delete FVideoView;
    FVideoView = nullptr;
    delete FEngine;
    FEngine = nullptr;
}

void TFFPlay::StreamOpen(const QString &stream, int params)
{
    FEngine->StreamOpen(stream, params);
}

void TFFPlay::StreamClose()
{
    // An error derived from std::exception is logged rather than passed to the caller.
    try {
        FEngine->StreamClose();
    } catch (const std::exception &e) {
        WriteLog(QString("Stream close error: %1").arg(e.what()));
    }
}

void TFFPlay::StreamPauseToggle()
{
    FEngine->PauseToggle();
}

bool TFFPlay::StreamPause() const
{
    return FEngine->GetPause();
}

void TFFPlay::SetStreamPause(bool pause)
{
    FEngine->SetPause(pause);
}

int TFFPlay::StreamDuration() const
{
    return FEngine->Duration();
}

int TFFPlay::StreamPosition() const
{
    // The engine keeps seconds as a double; for example, 12.5 rounds to 13.
    return int(std::lround(FEngine->Position()));
}

void TFFPlay::SetStreamPosition(int seconds)
{
    FEngine->Seek(double(seconds));
}

void TFFPlay::SetStreamVideo(bool on)
{
    FEngine->SetVideo(on);
}

bool TFFPlay::StreamHasVideo() const
{
    return FEngine->HasVideoTrack();
}

void TFFPlay::SetVolume(int volume)
{
    // Clamped here as well, so Volume() reports what the engine was given: 150 becomes 100, and -5
    // becomes 0.
    FVolume = qBound(0, volume, 100);
    FEngine->SetVolume(FVolume);
}

void TFFPlay::SetShowCursor(bool show)
{
    FShowCursor = show;
    FEngine->ShowCursor(show);
}

void TFFPlay::SetVideoView(QWidget *view)
{
    // The view covers the whole panel and takes over the engine's repaints and cursor changes.
    FVideoView = view;
    FVideoView->setGeometry(rect());
    FEngine->SetVideoWidget(FVideoView);
}

void TFFPlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs once: afterwards FVideoView stays set.
    if (!FVideoView && FEngine->Renderer() == TVideoRenderer::OpenGL) {
        SetVideoView(new TVideoGLView(FEngine, this));
        // Created while the panel is already visible, so it must be shown explicitly.
        FVideoView->show();
    }
}

void TFFPlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (FVideoView)
        FVideoView->setGeometry(rect());
    // Called with or without a view, so the engine redraws whichever widget it draws into.
    FEngine->VideoResize();
}
