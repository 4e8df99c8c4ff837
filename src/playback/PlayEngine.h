#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>

struct mpv_handle;

// Open flags of StreamOpen.
enum TStreamFlags : int {
    sfAudio = 0,    // sound only
    sfVideo = 1,    // the picture goes to the attached video view
    sfDownload = 4, // a cloud download address; played as sound only
};

// Codes of the StreamError notification.
enum TStreamErrorCode : int {
    secBrokeOff = 1,   // the stream had started and broke off before its end
    secOpenFailed = 2, // the stream could not be opened (missing file, refused, HTTP error, bad address)
};

enum class TVideoRenderer {
    Auto,     // OpenGL where a context can be made, else the software renderer
    OpenGL,
    Software, // no GPU needed
    None,     // no picture at all (tests, benchmarks)
};

struct TEngineConfig {
    QString AudioOutput;   // empty: the system's output, the null output when there is no sound device
    QString AudioDevice;   // empty: the output's default device
    TVideoRenderer Video = TVideoRenderer::Auto;
};

// The playback engine on libmpv. One stream at a time: opening a stream ends the previous one, and
// a stream the caller closed (or replaced) raises no further notification.
//
// Every stream that is opened ends in exactly one of StreamCloseEvent (it ended) or StreamErrorEvent.
// All notifications are queued: they reach the receivers from the event loop of the engine's thread,
// never from inside a call of the engine. All calls belong to the thread that created the engine.
class TPlayEngine : public QObject {
    Q_OBJECT
public:
    explicit TPlayEngine(const TEngineConfig &config = {}, QObject *parent = nullptr);
    ~TPlayEngine() override;

    void StreamOpen(const QString &stream, int flags);
    void StreamClose();
    // True from StreamOpen until the stream ended or was closed.
    bool StreamOpened() const { return FCurrentId != 0; }

    void SetPause(bool pause);
    bool GetPause() const { return FPause; }
    void PauseToggle() { SetPause(!FPause); }

    // Whole seconds; 0 when the stream has no known length (a radio stream) or none is open.
    int Duration() const;
    // Seconds; after a stream broke off it stays where the stream stopped, for a resume.
    double Position() const { return FPosition; }
    // A negative position means the start (libmpv would take it as counted from the end).
    void Seek(double seconds);

    // Switches the picture of the open stream on or off in place, without reopening it.
    void SetVideo(bool on);
    // The open stream has a picture the engine can show (whether or not it is switched on).
    bool HasVideoTrack() const;
    // A picture is selected for the open stream.
    bool VideoSelected() const;

    // A view made its renderer (it does so once it first shows, and again after moving to another
    // window): a picture wanted meanwhile, which the core could not show, is selected again.
    void VideoOutputReady();

    void VideoResize();
    void ShowCursor(bool show);

    // The open stream's metadata in the stream's order. The inline title of an ICY stream is
    // "StreamTitle"; the ICY header values keep their own names ("icy-name", ...).
    int MetadataCount() const { return int(FMetadata.size()); }
    QString MetadataKey(int index) const;
    QString MetadataValue(int index) const;
    QString MetadataValue(const QString &key) const;

    // 0..100, the engine's own volume; it holds across streams.
    void SetVolume(int volume);
    int Volume() const;

    // The widget that shows the picture; the cursor and resize calls act on it.
    void SetVideoWidget(QWidget *widget) { FVideoWidget = widget; }
    TVideoRenderer Renderer() const { return FConfig.Video; }
    mpv_handle *Handle() const { return FHandle; }
    // The audio output in use ("null" when there is no sound device); empty before the first stream.
    QString AudioOutputInUse() const;

signals:
    void StreamOpenEvent();
    void StreamCloseEvent();
    void StreamPositionEvent();
    void StreamErrorEvent(int errorCode);
    // Raised at the start of destruction: render contexts must be freed before the core goes.
    void Terminating();

private:
    static void Wakeup(void *context);
    void DrainEvents();
    void HandleEvent(void *event);
    void ResetStreamState();
    void SetMetadata(const void *node);
    void EndStream(int reason, int error);
    void FailLater(const QString &why);

    TEngineConfig FConfig;
    mpv_handle *FHandle = nullptr;
    std::atomic_bool FWakeupPending{false};

    // The playlist entry of the open stream, or one of these.
    static constexpr qint64 UnknownId = -1; // loading, the core did not tell the entry
    static constexpr qint64 FailingId = -2; // refused before loading; its error is on the way
    qint64 FCurrentId = 0;
    qint64 FStartedId = 0;   // the last entry the core began to load
    qint64 FGeneration = 0;  // bumped by every open and close: drops queued failures of an old stream
    bool FLoaded = false;
    bool FLocal = false;
    bool FPause = false;
    bool FVideoWanted = false;
    double FPosition = 0;
    double FDuration = 0;
    qint64 FLastPositionTick = -1;
    bool FSourceFailed = false; // the network source reported an error while the stream played
    int FVolume = 100;
    QList<QPair<QString, QString>> FMetadata;
    QPointer<QWidget> FVideoWidget;
};
