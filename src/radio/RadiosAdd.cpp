/*
 * Drives the add-radio window. The address page probes a stream or searches for an artist, then
 * saves or previews it; the catalogue page loads genres and their stations on workers; the form
 * checks a stream and submits it to the catalogue. Address-page and form work share one job slot
 * guarded by FBusy, while genre loads and station loads each have their own job. A result is
 * applied on delivery only if this object still exists, and Changed() tells the window to refresh.
 */
#include "radio/RadiosAdd.h"

#include "player/PlayerFrame.h"
#include "radio/Radio.h"
#include "radio/RadioStationItem.h"
#include "radio/StreamProbe.h"
#include "support/BackgroundJob.h"
#include "support/Errors.h"

TRadiosAdd::TRadiosAdd(TRadio *radio, QObject *parent) : QObject(parent), FRadio(radio)
{
    // A station saved elsewhere hides the add buttons of its rows.
    if (radio)
        connect(radio, &TRadio::Changed, this, &TRadiosAdd::Changed);
}

TRadiosAdd::~TRadiosAdd() = default;

bool TRadiosAdd::Busy() const
{
    return FBusy;
}

// Starts one worker job for work. On delivery it clears FBusy and then either reports the caught
// exception text through Fail or runs done; an exception thrown by done is reported the same way.
void TRadiosAdd::Run(std::function<void()> work, std::function<void()> done)
{
    QPointer<TRadiosAdd> self(this);
    // This is set before the job starts so the Changed() at the end shows the window as busy. A
    // new Run replaces FJob, so callers return early while FBusy is set.
    FBusy = true;
    FJob = std::make_unique<TBackgroundJob>([self, work = std::move(work), done = std::move(done)](TJobToken &token) {
        QString error;
        try {
            work();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        token.Deliver([&] {
            if (!self)
                return;
            self->FBusy = false;
            if (!error.isEmpty()) {
                self->Fail(error);
                return;
            }
            try {
                done();
            } catch (const std::exception &e) {
                self->Fail(QString::fromUtf8(e.what()));
                return;
            }
            // done can emit Closed(), after which this object may be gone, so self is checked
            // again before emitting.
            if (self)
                emit self->Changed();
        });
    });
    emit Changed();
}

// Changed() goes out first so the window drops its busy look before the message appears.
void TRadiosAdd::Fail(const QString &message)
{
    emit Changed();
    emit Message(message);
}

// ---- The address page ----

void TRadiosAdd::AddRadio(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty() || FBusy || !FRadio)
        return;
    if (text.startsWith(QLatin1String("http"))) {
        // The duplicate check runs before probing, so no worker is started for a stream that is
        // already saved.
        if (FRadio->HasStream(text)) {
            emit Message(QString::fromUtf8(TRadio::StreamExistsText));
            return;
        }
        auto info = std::make_shared<TStreamInfo>();
        const QString tool = FRadio->Config().FFInfoTool;
        Run([info, text, tool] { *info = TStreamProbe::Probe(text, tool); },
            [this, info, text] {
                // The probed name becomes the station's name; when the probe finds none, the
                // address itself is used.
                FRadio->RadioStreamAdd(info->Name.isEmpty() ? text : info->Name, text, 0);
                emit Closed();
            });
        return;
    }
    if (FRadio->HasArtist(text)) {
        emit Message(QString::fromUtf8(TRadio::ArtistExistsText));
        return;
    }
    auto name = std::make_shared<QString>();
    Run(
        [name, text] {
            *name = TRadio::SearchArtist(QStringLiteral("artist:") + text);
            // An empty result is turned into an exception, so Run reports it through Fail and done
            // never runs.
            if (name->isEmpty())
                throw EError(QString::fromUtf8(TRadio::NoArtistText));
        },
        [this, name] {
            FRadio->RadioByArtistAdd(*name, 0);
            emit Closed();
        });
}

void TRadiosAdd::Preview(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty() || FBusy || !FRadio)
        return;
    const TRadioConfig config = FRadio->Config();
    if (!text.startsWith(QLatin1String("http"))) {
        auto name = std::make_shared<QString>();
        Run(
            [name, text] {
                *name = TRadio::SearchArtist(text);
                if (name->isEmpty())
                    throw EError(QString::fromUtf8(TRadio::NoArtistText));
            },
            [this, name] {
                if (FRadio->Player())
                    FRadio->Player()->SendRadioByArtist(nullptr, *name);
            });
        return;
    }
    // play probes a stream and sends it to the player without saving it; the direct path and the
    // TuneIn path both use it.
    auto play = [this, config](const QString &url) {
        auto info = std::make_shared<TStreamInfo>();
        Run([info, url, config] { *info = TStreamProbe::Probe(url, config.FFInfoTool); },
            [this, info, url] {
                if (FRadio->Player())
                    FRadio->Player()->SendRadioStream(nullptr, info->Name.isEmpty() ? url : info->Name, url);
            });
    };
    if (!TStreamProbe::IsTuneIn(text)) {
        play(text);
        return;
    }
    auto resolved = std::make_shared<QString>();
    // A TuneIn page is first resolved to its stream. done then shows that stream in the edit and
    // starts a second Run to probe it, which works because FBusy has already been cleared.
    Run([resolved, text, config] { *resolved = TStreamProbe::ResolveTuneIn(text, config.YouTubeDLTool); },
        [this, resolved, play] {
            emit UrlTextChanged(*resolved);
            play(*resolved);
        });
}

// ---- The catalogue ----

void TRadiosAdd::SetPage(TPage page)
{
    FPage = page;
    // Genres load on the first visit to the catalogue page and again after a failure, but not
    // while a load is running or once they are loaded.
    if (page == apCatalogue && FGenresState != lsLoaded && FGenresState != lsLoading)
        LoadGenres();
    emit Changed();
}

QString TRadiosAdd::GenresText() const
{
    switch (FGenresState) {
    case lsLoading:
        return QString::fromUtf8(LoadingText);
    case lsFailed:
        return FGenresError + QString::fromUtf8(RetryText);
    default:
        return QString();
    }
}

namespace {

// Fetches a catalogue list on a worker; the list, or the failure's text, lands through land on this
// thread, unless the window is gone by then.
template <typename T>
std::unique_ptr<TBackgroundJob> FetchList(TRadiosAdd *owner, std::function<QList<T>()> fetch,
                                          std::function<void(const QList<T> &, const QString &)> land)
{
    QPointer<TRadiosAdd> self(owner);
    return std::make_unique<TBackgroundJob>([self, fetch = std::move(fetch), land = std::move(land)](TJobToken &token) {
        QList<T> items;
        QString error;
        try {
            items = fetch();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        token.Deliver([&] {
            if (self)
                land(items, error);
        });
    });
}

} // namespace

void TRadiosAdd::LoadGenres()
{
    // Resetting the genres also drops the selected genre and its stations, because their indexes
    // refer to the old list.
    FGenres.clear();
    FGenresState = lsLoading;
    FSelectedGenre = -1;
    FStations.clear();
    FStationsState = lsNone;
    // A fresh TRadioCatalogue with the default salt is enough here, because listing uses no
    // signature.
    FGenresJob = FetchList<TRadioGenre>(this, [] { return TRadioCatalogue().Genres(); },
                                        [this](const QList<TRadioGenre> &genres, const QString &error) {
                                            FGenres = genres;
                                            FGenresError = error;
                                            FGenresState = error.isEmpty() ? lsLoaded : lsFailed;
                                            emit Changed();
                                        });
    emit Changed();
}

void TRadiosAdd::SelectGenre(int index)
{
    // Out-of-range indexes are ignored, so RetryStations with no genre selected (-1) does nothing.
    if (index < 0 || index >= FGenres.size())
        return;
    FSelectedGenre = index;
    FStations.clear();
    FStationsState = lsLoading;
    const int id = FGenres[index].Id;
    FStationsJob = FetchList<TCatalogueStation>(this, [id] { return TRadioCatalogue().Stations(id); },
                                                [this](const QList<TCatalogueStation> &stations, const QString &error) {
                                                    FStations = stations;
                                                    FStationsError = error;
                                                    FStationsState = error.isEmpty() ? lsLoaded : lsFailed;
                                                    emit Changed();
                                                });
    emit Changed();
}

QString TRadiosAdd::StationsText() const
{
    if (FSelectedGenre < 0)
        return QString::fromUtf8(ChooseGenreText);
    switch (FStationsState) {
    case lsLoading:
        return QString::fromUtf8(LoadingText);
    case lsFailed:
        return FStationsError + QString::fromUtf8(RetryText);
    case lsLoaded:
        // A loaded but empty genre gets its own text; when rows are present the result is an empty
        // string.
        return FStations.isEmpty() ? QString::fromUtf8(NoStationsText) : QString();
    default:
        return QString();
    }
}

bool TRadiosAdd::RowAddVisible(int index) const
{
    if (index < 0 || index >= FStations.size() || !FRadio)
        return false;
    // Exact stream strings of the saved stations are compared, so the same stream written
    // differently still shows the button.
    for (const auto *station : FRadio->StreamItems())
        if (station->RadioStream() == FStations[index].Stream)
            return false;
    return true;
}

void TRadiosAdd::PlayRow(int index)
{
    if (index < 0 || index >= FStations.size() || !FRadio || !FRadio->Player())
        return;
    FRadio->Player()->SendRadioStream(nullptr, FStations[index].Name, FStations[index].Stream);
}

void TRadiosAdd::AddRow(int index)
{
    if (index < 0 || index >= FStations.size() || !FRadio)
        return;
    // A failure of RadioStreamAdd is shown as a message; Changed() follows either way so the row's
    // add button can hide.
    try {
        FRadio->RadioStreamAdd(FStations[index].Name, FStations[index].Stream, 0);
    } catch (const std::exception &e) {
        emit Message(QString::fromUtf8(e.what()));
    }
    emit Changed();
}

// ---- The station form ----

void TRadiosAdd::OpenStationForm()
{
    FFormShown = true;
    ClearForm();
}

void TRadiosAdd::CloseStationForm()
{
    FFormShown = false;
    emit Changed();
}

void TRadiosAdd::ClearForm()
{
    FFormStream.clear();
    FFormReadOnly = false;
    FBitrateVisible = false;
    FBitrateText.clear();
    FBitrate = -1;
    FDetailsVisible = false;
    FFormName.clear();
    FFormDescription.clear();
    FFormSite.clear();
    // The form's genre starts as the genre selected in the catalogue, or -1 when none is selected.
    FFormGenre = FSelectedGenre;
    emit Changed();
}

void TRadiosAdd::Check()
{
    if (FBusy || !FRadio)
        return;
    const QString stream = FFormStream.trimmed();
    // Only a prefix check is done here; anything more is left to the probe.
    if (!stream.startsWith(QLatin1String("http"))) {
        emit Message(QString::fromUtf8(BadStreamText));
        return;
    }
    const TRadioConfig config = FRadio->Config();
    auto probe = [this, config](const QString &url) {
        auto info = std::make_shared<TStreamInfo>();
        Run([info, url, config] { *info = TStreamProbe::Probe(url, config.FFInfoTool); },
            [this, info] {
                // Probed values are cut to the same limits as the setters (100, 100 and 5000
                // characters). The name is always replaced, but an empty site or description keeps
                // what the user typed.
                FFormName = info->Name.left(100);
                if (!info->Url.isEmpty())
                    FFormSite = info->Url.left(100);
                if (!info->Description.isEmpty())
                    FFormDescription = info->Description.left(5000);
                if (info->HasBitrate) {
                    FBitrateText = info->BitrateText + QStringLiteral(" kb/s");
                    FBitrate = info->Bitrate;
                    FBitrateVisible = true;
                }
                FDetailsVisible = true;
                // After a successful probe the form turns read-only, and the submit button
                // replaces the check button.
                FFormReadOnly = true;
            });
    };
    if (!TStreamProbe::IsTuneIn(stream)) {
        probe(stream);
        return;
    }
    auto resolved = std::make_shared<QString>();
    Run([resolved, stream, config] { *resolved = TStreamProbe::ResolveTuneIn(stream, config.YouTubeDLTool); },
        [this, resolved, probe] {
            // The resolved stream replaces the typed TuneIn address, cut to the 500-character
            // limit of SetFormStream.
            FFormStream = resolved->left(500);
            probe(*resolved);
        });
}

void TRadiosAdd::Submit()
{
    if (FBusy)
        return;
    if (FFormName.trimmed().isEmpty()) {
        emit Message(QString::fromUtf8(NoNameText));
        return;
    }
    // FFormGenre indexes FGenres, so a genre list reloaded after the form was filled can make the
    // index invalid.
    if (FFormGenre < 0 || FFormGenre >= FGenres.size()) {
        emit Message(QString::fromUtf8(NoGenreText));
        return;
    }
    TNewStation station;
    station.Stream = FFormStream.trimmed();
    station.Name = FFormName;
    station.Genre = FGenres[FFormGenre].Id;
    station.Web = FFormSite;
    station.Bitrate = FBitrate;
    station.Description = FFormDescription;
    // Without a TRadio the catalogue falls back to its built-in salt.
    const QString salt = FRadio ? FRadio->Config().CatalogueSalt : QString();
    auto result = std::make_shared<QString>();
    Run([result, station, salt] { *result = TRadioCatalogue(salt).AddStation(station); },
        [this, result] {
            // Any result other than OK is the backend's own text and is shown as it is; the form
            // is cleared only on success.
            if (*result != QLatin1String("OK")) {
                emit Message(*result);
                return;
            }
            emit Message(QString::fromUtf8(SubmittedText));
            ClearForm();
        });
}
