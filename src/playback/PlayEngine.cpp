/*
 * Wraps one libmpv core that plays a single stream at a time. Calls such as StreamOpen, Seek and
 * SetPause go straight to the core from the user-interface thread. The core's events come back
 * through a wakeup callback that queues DrainEvents onto that thread, and HandleEvent turns them
 * into the stream open, close, position and error signals. FCurrentId ties all state to the core's
 * playlist entry for the current stream: 0 means none, UnknownId means the entry is not yet named,
 * and events for other entries are ignored. FGeneration, raised on each close, cancels failure
 * reports queued for an earlier open.
 */
#include "playback/PlayEngine.h"

#include "support/Errors.h"
#include "support/FileNames.h"
#include "support/HttpClient.h"
#include "support/Log.h"

#include <QTimer>
#include <QUrl>
#include <QtMath>
#include <clocale>
#include <cmath>
#include <mpv/client.h>

namespace {

// Reply ids given to mpv_observe_property; HandleEvent tells the observed properties apart by
// them. The asynchronous seek uses 0.
enum TObserved : uint64_t {
    obTimePos = 1,
    obDuration,
    obPause,
    obMetadata,
};

// Position notifications are thinned to this many per second; callers show whole seconds.
constexpr int PositionTicksPerSecond = 4;

// Process-wide, so the missing sound device is logged once however many engines exist.
std::atomic_bool NoSoundDeviceLogged{false};

// Addresses the core may be given: local paths and the network protocols of streams. The core also
// knows its own pseudo-protocols (file descriptors, memory, edit lists, ...) that a stream address
// from the web must never reach.
bool AllowedStream(const QString &stream, bool &local)
{
    local = false;
    // An absolute path is local; a relative one has no scheme and is refused below.
    if (stream.startsWith('/')) {
        local = true;
        return true;
    }
    const qsizetype colon = stream.indexOf(QLatin1String("://"));
    if (colon <= 0)
        return false;
    const QString scheme = stream.left(colon).toLower();
    static const QStringList Network = {"http", "https", "rtsp", "rtmp", "rtmps", "mms", "mmsh", "mmst"};
    if (scheme == "file") {
        // file URLs count as local, so errors from the ffmpeg layer are not taken for a failed
        // network source.
        local = true;
        return true;
    }
    return Network.contains(scheme);
}

// Turns a scalar metadata value into text; lists, maps and other formats give an empty string.
QString NodeText(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_INT64:
        return QString::number(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return QString::number(node.u.double_);
    case MPV_FORMAT_FLAG:
        return node.u.flag ? "yes" : "no";
    default:
        return {};
    }
}

void SetOption(mpv_handle *handle, const char *name, const QString &value)
{
    // A failed option is logged and otherwise ignored, so the core starts with its default for it.
    const int rc = mpv_set_option_string(handle, name, value.toUtf8().constData());
    if (rc < 0)
        WriteLog(QString("Playback engine option %1=%2 error: %3").arg(name, value, mpv_error_string(rc)));
}

} // namespace

TPlayEngine::TPlayEngine(const TEngineConfig &config, QObject *parent) : QObject(parent), FConfig(config)
{
    // The core parses numbers with the C library; the application object switched to the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    FHandle = mpv_create();
    if (!FHandle)
        throw EError("Playback engine could not be created");

    // Keeps user setup out of the core: no config files, scripts, default key bindings, on-screen
    // controller, resume state, automatic subtitles or ytdl.
    SetOption(FHandle, "config", "no");
    SetOption(FHandle, "terminal", "no");
    SetOption(FHandle, "idle", "yes");
    SetOption(FHandle, "keep-open", "no");
    SetOption(FHandle, "ytdl", "no");
    SetOption(FHandle, "load-scripts", "no");
    SetOption(FHandle, "osc", "no");
    SetOption(FHandle, "input-default-bindings", "no");
    SetOption(FHandle, "input-vo-keyboard", "no");
    SetOption(FHandle, "resume-playback", "no");
    SetOption(FHandle, "audio-display", "no");
    SetOption(FHandle, "sub-auto", "no");
    SetOption(FHandle, "sid", "no");
    // With no sound device, playback goes on through the null output instead of failing;
    // AUDIO_RECONFIG below logs this.
    SetOption(FHandle, "audio-fallback-to-null", "yes");
    SetOption(FHandle, "network-timeout", "20");
    // The renderer would otherwise hold the user-interface thread until each frame's display time.
    SetOption(FHandle, "video-timing-offset", "0");
    // With no renderer the null video output is used; otherwise frames go to libmpv's render
    // interface.
    SetOption(FHandle, "vo", FConfig.Video == TVideoRenderer::None ? "null" : "libmpv");
    if (!FConfig.AudioOutput.isEmpty())
        SetOption(FHandle, "ao", FConfig.AudioOutput);
    if (!FConfig.AudioDevice.isEmpty())
        SetOption(FHandle, "audio-device", FConfig.AudioDevice);
    // Passed as a start option so the first stream already plays at FVolume.
    SetOption(FHandle, "volume", QString::number(FVolume));

    const int rc = mpv_initialize(FHandle);
    if (rc < 0) {
        // The handle is destroyed and cleared before throwing, so no half-started core is kept.
        mpv_terminate_destroy(FHandle);
        FHandle = nullptr;
        throw EError(QString("Playback engine could not be started: %1").arg(mpv_error_string(rc)));
    }
    // Only error-level messages reach HandleEvent, where they are logged and can mark a network
    // source as failed.
    mpv_request_log_messages(FHandle, "error");
    mpv_observe_property(FHandle, obTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(FHandle, obDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(FHandle, obPause, "pause", MPV_FORMAT_FLAG);
    // These feed FPosition, FDuration, FPause and FMetadata through PROPERTY_CHANGE events tagged
    // with the ids above.
    mpv_observe_property(FHandle, obMetadata, "metadata", MPV_FORMAT_NODE);
    // The callback runs on the core's threads: it only posts; the events are read on our thread.
    mpv_set_wakeup_callback(FHandle, &TPlayEngine::Wakeup, this);
}

TPlayEngine::~TPlayEngine()
{
    // Unhooked first, so no wakeup can queue DrainEvents for an object being destroyed.
    mpv_set_wakeup_callback(FHandle, nullptr, nullptr);
    emit Terminating();
    mpv_terminate_destroy(FHandle);
}

void TPlayEngine::Wakeup(void *context)
{
    auto *self = static_cast<TPlayEngine *>(context);
    // Only the first wakeup after a drain posts a call; later ones find the flag set and rely on
    // the drain already queued.
    if (!self->FWakeupPending.exchange(true))
        QMetaObject::invokeMethod(self, &TPlayEngine::DrainEvents, Qt::QueuedConnection);
}

void TPlayEngine::DrainEvents()
{
    // Cleared before reading, so a wakeup during the loop posts a fresh drain instead of being
    // lost.
    FWakeupPending = false;
    for (;;) {
        // A timeout of 0 returns at once, with MPV_EVENT_NONE once the queue is empty.
        mpv_event *event = mpv_wait_event(FHandle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        HandleEvent(event);
    }
}

void TPlayEngine::ResetStreamState()
{
    FLoaded = false;
    FPosition = 0;
    FDuration = 0;
    FLastPositionTick = -1;
    FSourceFailed = false;
    FMetadata.clear();
}

void TPlayEngine::StreamOpen(const QString &stream, int flags)
{
    // Closing first raises FGeneration and stops the old entry, so its late events and queued
    // failures no longer count.
    StreamClose();
    bool local = false;
    if (!AllowedStream(stream, local)) {
        // A refused address still reports asynchronously, like a failed load. FailingId marks a
        // stream as pending until the queued report clears it.
        FCurrentId = FailingId;
        FailLater(stream.isEmpty() ? QString("empty stream address") : "unsupported stream address");
        return;
    }
    FLocal = local;
    FPause = false;
    FVideoWanted = (flags & sfVideo) != 0;
    // The core may still be paused from the last stream; every open starts playing.
    mpv_set_property_string(FHandle, "pause", "no");

    // Named arguments: the positions of loadfile's arguments differ between libmpv versions.
    // libmpv takes a file name's bytes as they are.
    const QByteArray url = stream.startsWith(u'/') ? EncodeFileName(stream) : stream.toUtf8();
    const char *keys[] = {"name", "url", "flags", "options"};
    // vid=no keeps the core from selecting a picture track when only sound was asked for.
    const char *values[] = {"loadfile", url.constData(), "replace", (flags & sfVideo) ? "vid=auto" : "vid=no"};
    mpv_node items[4];
    for (int i = 0; i < 4; ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = const_cast<char *>(values[i]);
    }
    // Stack arrays suffice because mpv_command_node is synchronous.
    mpv_node_list list{4, items, const_cast<char **>(keys)};
    mpv_node command{};
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &list;
    mpv_node result{};
    const int rc = mpv_command_node(FHandle, &command, &result);
    if (rc < 0) {
        FCurrentId = FailingId;
        FailLater(QString("load error: %1").arg(mpv_error_string(rc)));
        return;
    }
    // If the reply names no entry, the first START_FILE fills it in.
    FCurrentId = UnknownId;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0
                && result.u.list->values[i].format == MPV_FORMAT_INT64)
                FCurrentId = result.u.list->values[i].u.int64;
        }
    }
    // The reply's contents belong to the caller and must be freed.
    mpv_free_node_contents(&result);
}

void TPlayEngine::FailLater(const QString &why)
{
    WriteLog("Stream open error: " + why);
    // Captured so the report is dropped if a close or another open comes first.
    const qint64 generation = FGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != FGeneration || FCurrentId != FailingId)
            return;
        // Cleared before emitting, so a handler that reads the state sees no stream.
        FCurrentId = 0;
        emit StreamErrorEvent(secOpenFailed);
    });
}

void TPlayEngine::StreamClose()
{
    // Raised even when nothing is open, so any close drops pending failure reports.
    ++FGeneration;
    // Only a live entry is stopped. The stop's own END_FILE, with reason STOP, is ignored because
    // FCurrentId is already 0.
    if (FCurrentId != 0) {
        FCurrentId = 0;
        const char *args[] = {"stop", nullptr};
        mpv_command(FHandle, args);
    }
    ResetStreamState();
}

void TPlayEngine::SetPause(bool pause)
{
    FPause = pause;
    mpv_set_property_string(FHandle, "pause", pause ? "yes" : "no");
}

int TPlayEngine::Duration() const
{
    // 0 for no stream or an unknown length; for example, 215.6 s gives 216.
    return FCurrentId != 0 && FDuration > 0 ? int(std::lround(FDuration)) : 0;
}

void TPlayEngine::Seek(double seconds)
{
    if (!FLoaded || FCurrentId == 0)
        return;
    // The negated test also catches NaN, which is sent as 0.
    if (!(seconds > 0))
        seconds = 0;
    // Fixed notation with three decimals, so 75 is sent as "75.000".
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    const char *args[] = {"seek", target.constData(), "absolute", nullptr};
    // Asynchronous, so the thread does not wait. FPosition is set at once, so the position reads
    // back the target before the core reports.
    mpv_command_async(FHandle, 0, args);
    FPosition = seconds;
}

void TPlayEngine::SetVideo(bool on)
{
    if (FCurrentId == 0)
        return;
    FVideoWanted = on;
    mpv_set_property_string(FHandle, "vid", on ? "auto" : "no");
}

void TPlayEngine::VideoOutputReady()
{
    if (FCurrentId == 0 || !FVideoWanted)
        return;
    // Turning the track off and back to auto makes the core select it again; done only for a
    // current stream that wants pictures.
    mpv_set_property_string(FHandle, "vid", "no");
    mpv_set_property_string(FHandle, "vid", "auto");
}

bool TPlayEngine::HasVideoTrack() const
{
    if (FCurrentId == 0 || !FLoaded)
        return false;
    int64_t count = 0;
    // A failed count counts as no video.
    if (mpv_get_property(FHandle, "track-list/count", MPV_FORMAT_INT64, &count) < 0)
        return false;
    for (int64_t i = 0; i < count; ++i) {
        const QByteArray track = "track-list/" + QByteArray::number(i);
        char *type = mpv_get_property_string(FHandle, (track + "/type").constData());
        const bool video = type && qstrcmp(type, "video") == 0;
        mpv_free(type);
        // A cover picture inside a song is no video.
        int albumArt = 0;
        // A failed read leaves albumArt at 0, so a track whose type is video then counts.
        mpv_get_property(FHandle, (track + "/albumart").constData(), MPV_FORMAT_FLAG, &albumArt);
        if (video && !albumArt)
            return true;
    }
    return false;
}

bool TPlayEngine::VideoSelected() const
{
    if (FCurrentId == 0)
        return false;
    char *vid = mpv_get_property_string(FHandle, "vid");
    // A missing value or "no" both mean no picture track is selected.
    const bool selected = vid && qstrcmp(vid, "no") != 0;
    mpv_free(vid);
    return selected;
}

void TPlayEngine::VideoResize()
{
    if (FVideoWidget)
        FVideoWidget->update();
}

void TPlayEngine::ShowCursor(bool show)
{
    if (!FVideoWidget)
        return;
    if (show)
        FVideoWidget->unsetCursor();
    else
        FVideoWidget->setCursor(Qt::BlankCursor);
}

QString TPlayEngine::MetadataKey(int index) const
{
    // An index that is negative or past the end gives an empty string.
    return index >= 0 && index < FMetadata.size() ? FMetadata[index].first : QString();
}

QString TPlayEngine::MetadataValue(int index) const
{
    return index >= 0 && index < FMetadata.size() ? FMetadata[index].second : QString();
}

QString TPlayEngine::MetadataValue(const QString &key) const
{
    // The first match wins, and keys are compared case-sensitively, so the inline title is found
    // only as "StreamTitle".
    for (const auto &entry : FMetadata)
        if (entry.first == key)
            return entry.second;
    return {};
}

void TPlayEngine::SetVolume(int volume)
{
    FVolume = qBound(0, volume, 100);
    const QByteArray text = QByteArray::number(FVolume);
    mpv_set_property_string(FHandle, "volume", text.constData());
}

int TPlayEngine::Volume() const
{
    double volume = 0;
    // Falls back to the last value set when the core cannot report one.
    if (mpv_get_property(FHandle, "volume", MPV_FORMAT_DOUBLE, &volume) < 0)
        return FVolume;
    return int(std::lround(volume));
}

QString TPlayEngine::AudioOutputInUse() const
{
    char *name = mpv_get_property_string(FHandle, "current-ao");
    // Null when the core cannot give the property, for example with no output open.
    if (!name)
        return {};
    const QString result = QString::fromUtf8(name);
    mpv_free(name);
    return result;
}

void TPlayEngine::SetMetadata(const void *rawNode)
{
    const auto *node = static_cast<const mpv_node *>(rawNode);
    // Cleared first, so a value that is not a map leaves no stale tags.
    FMetadata.clear();
    if (node->format != MPV_FORMAT_NODE_MAP)
        return;
    for (int i = 0; i < node->u.list->num; ++i) {
        QString key = QString::fromUtf8(node->u.list->keys[i]);
        // The core names the inline ICY title after itself; callers know it as StreamTitle.
        if (key.compare("icy-title", Qt::CaseInsensitive) == 0)
            key = "StreamTitle";
        // A list in the core's order, so index access follows that order and repeated keys all
        // stay.
        FMetadata.append({key, NodeText(node->u.list->values[i])});
    }
}

void TPlayEngine::EndStream(int reason, int error)
{
    // Captured before clearing: whether the stream had loaded decides between a failed open and a
    // break-off.
    const bool loaded = FLoaded;
    FCurrentId = 0;
    FLoaded = false;
    // An error end before FILE_LOADED gives secOpenFailed; an error end after it gives
    // secBrokeOff.
    if (reason == MPV_END_FILE_REASON_ERROR) {
        emit StreamErrorEvent(loaded ? secBrokeOff : secOpenFailed);
        return;
    }
    // A plain end that came without ever loading is still a failed open.
    if (!loaded) {
        emit StreamErrorEvent(secOpenFailed);
        return;
    }
    // The core plays out what it had read and reports a plain end even when the connection failed
    // (a body cut short of its length, a reset): only its source's error tells the two apart.
    if (FSourceFailed) {
        emit StreamErrorEvent(secBrokeOff);
        return;
    }
    emit StreamCloseEvent();
}

void TPlayEngine::HandleEvent(void *rawEvent)
{
    auto *event = static_cast<mpv_event *>(rawEvent);
    switch (event->event_id) {
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<mpv_event_start_file *>(event->data);
        // Remembered so that FILE_LOADED and property events can be matched to the current
        // stream's entry.
        FStartedId = start->playlist_entry_id;
        if (FCurrentId == UnknownId) {
            // After a loadfile whose reply named no entry, the next entry to start is taken as the
            // current stream.
            FCurrentId = FStartedId;
        } else if (FCurrentId == 0) {
            // The core moved on to a further entry of a playlist address after our stream ended.
            const char *args[] = {"stop", nullptr};
            mpv_command(FHandle, args);
        }
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        // !FLoaded keeps a repeated FILE_LOADED for the same entry from emitting a second open.
        if (FCurrentId != 0 && FStartedId == FCurrentId && !FLoaded) {
            FLoaded = true;
            // The property notifications follow this event; the open handler reads the length at once.
            double duration = 0;
            // For example, a 215.6 s file is already known as 216 s inside the open handler.
            if (mpv_get_property(FHandle, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0)
                FDuration = duration;
            mpv_node metadata{};
            if (mpv_get_property(FHandle, "metadata", MPV_FORMAT_NODE, &metadata) >= 0) {
                SetMetadata(&metadata);
                mpv_free_node_contents(&metadata);
            }
            emit StreamOpenEvent();
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<mpv_event_end_file *>(event->data);
        // Ends of other entries are ignored, including the one a close just stopped.
        if (FCurrentId == 0 || end->playlist_entry_id != FCurrentId)
            break;
        if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
            // A playlist: its first entry is the stream now.
            FCurrentId = end->playlist_insert_id;
            break;
        }
        // STOP and QUIT follow a stop command or the core's shutdown; neither is reported.
        if (end->reason == MPV_END_FILE_REASON_STOP || end->reason == MPV_END_FILE_REASON_QUIT)
            break;
        EndStream(end->reason, end->error);
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        // Notifications for another entry, or before the current entry has started, are dropped.
        if (FCurrentId == 0 || FStartedId != FCurrentId)
            break;
        const auto *property = static_cast<mpv_event_property *>(event->data);
        switch (event->reply_userdata) {
        case obTimePos:
            if (property->format == MPV_FORMAT_DOUBLE) {
                FPosition = qMax(0.0, *static_cast<double *>(property->data));
                // Quarter-second ticks: 12.30 s and 12.49 s are both tick 49, so the signal fires
                // again only on crossing 12.50 s, which is tick 50.
                const qint64 tick = qint64(std::floor(FPosition * PositionTicksPerSecond));
                // Before FILE_LOADED the position is kept but not signalled.
                if (FLoaded && tick != FLastPositionTick) {
                    FLastPositionTick = tick;
                    emit StreamPositionEvent();
                }
            }
            break;
        case obDuration:
            if (property->format == MPV_FORMAT_DOUBLE)
                FDuration = *static_cast<double *>(property->data);
            break;
        case obPause:
            if (property->format == MPV_FORMAT_FLAG)
                FPause = *static_cast<int *>(property->data) != 0;
            break;
        case obMetadata:
            if (property->format == MPV_FORMAT_NODE)
                SetMetadata(static_cast<mpv_node *>(property->data));
            break;
        }
        break;
    }
    case MPV_EVENT_AUDIO_RECONFIG:
        // Only when a real output was configured and the core fell back to null; the atomic
        // exchange logs this once per process.
        if (FConfig.AudioOutput != "null" && AudioOutputInUse() == "null"
            && !NoSoundDeviceLogged.exchange(true))
            WriteLog("No sound device: playing on the null audio output");
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<mpv_event_log_message *>(event->data);
        // Only error-level messages arrive here. One from the ffmpeg layer while a network stream
        // plays marks the source as failed, and EndStream then reports a break-off instead of a
        // plain end.
        if (FCurrentId != 0 && FStartedId == FCurrentId && !FLocal && qstrcmp(message->prefix, "ffmpeg") == 0)
            FSourceFailed = true;
        WriteLog(QString("Playback engine %1: %2")
                     .arg(QString::fromUtf8(message->prefix), RedactUrl(QString::fromUtf8(message->text))));
        break;
    }
    default:
        break;
    }
}
