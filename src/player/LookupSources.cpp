/*
 * Fills a track entry's sources menu from a background job. The menu's last line is removed first.
 * Then the library's pinned sources are added, then each enabled web search runs on the worker,
 * with a searching line shown meanwhile. Every menu change reaches the entry through a token
 * delivery and is skipped once the entry is gone. A shared TState, kept alive by both the lookup
 * object and the worker closure, holds the entry pointer, the play request and whether anything
 * was selected or failed. The last delivery re-enables the menu and, when nothing was found,
 * reports that.
 */
#include "player/LookupSources.h"

#include "player/PlayerFrame.h"
#include "player/TrackItem.h"
#include "services/ServiceErrors.h"
#include "storage/DB.h"

namespace {

// Only the first source to arrive is checked, selected and, if asked, played. Selected lives in
// the shared state for the whole lookup, so every later call returns at once.
void TakeFirst(TTrackItem *item, int line, int tag, bool &selected, bool playSource)
{
    if (selected)
        return;
    selected = true;
    item->SourcesMenu()->SetChecked(line);
    item->Sources().SetItemIndex(tag);
    if (playSource)
        item->PlaySource(tag);
}

// Status and error lines carry tag -1, so they name no entry of the source list.
TSourceLine MessageLine(const QString &caption)
{
    return TSourceLine{caption, -1, slgNotPinnable, false};
}

} // namespace

TLookupSources::TLookupSources(TTrackItem *item, bool playSource) : FState(std::make_shared<TState>())
{
    FState->Item = item;
    FState->PlaySource = playSource;
    // Every web search gets the same "artist - title" text.
    const QString query = item->OrigArtist() + QStringLiteral(" - ") + item->OrigTitle();
    // Only an entry with a library track id reads pinned sources and gets pinnable web lines.
    const bool library = item->TrackID != 0;
    std::vector<std::shared_ptr<TSourceSearch>> searches;
    // Which searches are enabled is decided here, on the constructing thread, from the entry's
    // database. The worker gets its own copy of the list.
    for (const auto &search : TSourceKinds::Instance().Searches())
        if (search->Enabled(item->DB()))
            searches.push_back(search);
    auto state = FState;
    FJob = std::make_unique<TBackgroundJob>([state, searches, query, library](TJobToken &token) {
        Work(token, state, searches, query, library);
    });
}

TLookupSources::~TLookupSources()
{
    Stop();
}

void TLookupSources::Stop()
{
    if (FJob)
        FJob->Stop();
}

bool TLookupSources::Finished() const
{
    return !FJob || FJob->Finished();
}

// Runs on the worker; touches the item only inside deliveries, since the lookup may be gone by then.
void TLookupSources::Work(TJobToken &token, const std::shared_ptr<TState> &state,
                          const std::vector<std::shared_ptr<TSourceSearch>> &searches, const QString &query,
                          bool library)
{
    // Web results for a library track can be pinned. For any other entry they cannot.
    const int pinGroup = library ? slgPinnable : slgNotPinnable;
    token.Deliver([&] {
        if (state->Item)
            state->Item->SourcesMenu()->RemoveLast();
    });

    if (library) {
        token.Deliver([&] {
            TTrackItem *item = state->Item;
            if (!item)
                return;
            TSourcesMenu *menu = item->SourcesMenu();
            try {
                TDB *db = item->DB();
                if (!db)
                    throw EError(QStringLiteral("no database"));
                TSqlQuery select = db->Query("TrackSourcesSelect");
                // An empty recording MBID is bound as SQL NULL rather than as an empty string.
                select.Bind(QStringLiteral("id_track"), item->TrackID)
                    .Bind(QStringLiteral("recording_mbid"),
                          item->RecordingMBID.isEmpty() ? QVariant() : QVariant(item->RecordingMBID))
                    .Exec();
                for (int row = 0; row < select.RowCount(); ++row) {
                    const int kind = select.Rows().Value(row, QStringLiteral("id_source_from")).toInt();
                    // Rows of an unknown kind, or of a service that has no token in this database,
                    // are skipped.
                    if (!IsSourceType(kind) || !TSourceKinds::Instance().HasToken(db, TSourceType(kind)))
                        continue;
                    const QString stream = select.Rows().Value(row, QStringLiteral("stream")).toString();
                    // The same source may be pinned to the track and to its recording's other tracks.
                    if (item->Sources().IndexOf(stream) >= 0)
                        continue;
                    const QString name = select.Rows().Value(row, QStringLiteral("source_name")).toString();
                    const int tag = item->Sources().Add(name, TSourceType(kind), {}, stream);
                    const int line =
                        menu->Add(TSourceLine{SourceTypeLabel(TSourceType(kind)) + u' ' + name, tag, slgPinned, true});
                    TakeFirst(item, line, tag, state->Selected, state->PlaySource);
                }
            } catch (const EError &e) {
                // Failed suppresses the nothing-found line later and picks the failure text for
                // the dialog.
                state->Failed = true;
                menu->Add(MessageLine(QStringLiteral("[БД] Ошибка: ") + e.Message() + QStringLiteral(". Повторить")));
            }
        });
    }

    for (const auto &search : searches) {
        if (token.Stopped())
            return;
        const QString label = search->Label();
        // Set by the delivery below. It stays -1 when the entry was already gone.
        int searchingLine = -1;
        token.Deliver([&] {
            if (state->Item)
                searchingLine = state->Item->SourcesMenu()->Add(MessageLine(label + QStringLiteral(" Поиск...")));
        });
        QList<TFoundSource> found;
        QString error;
        bool failed = false;
        try {
            found = search->Search(query);
        } catch (const ENotConfigured &) {
            // A service without its key finds nothing.
        } catch (const EError &e) {
            failed = true;
            error = e.Message();
        } catch (const std::exception &e) {
            failed = true;
            error = QString::fromUtf8(e.what());
        }
        token.Deliver([&] {
            TTrackItem *item = state->Item;
            if (!item)
                return;
            TSourcesMenu *menu = item->SourcesMenu();
            // The placeholder is removed only when its index still holds the same caption, since
            // the menu may have changed between the two deliveries.
            if (searchingLine >= 0 && searchingLine < menu->Count()
                && menu->Line(searchingLine).Caption == label + QStringLiteral(" Поиск..."))
                menu->Remove(searchingLine);
            if (failed) {
                state->Failed = true;
                menu->Add(MessageLine(label + QStringLiteral(" Ошибка: ") + error + QStringLiteral(". Повторить поиск")));
                return;
            }
            // A result is dropped when its stream, or any of its other streams, is already in the
            // entry's list, for example one already pinned from the library.
            for (const TFoundSource &source : found) {
                bool known = item->Sources().IndexOf(source.Source.Stream) >= 0;
                for (const QString &other : source.OtherStreams)
                    known = known || item->Sources().IndexOf(other) >= 0;
                if (known)
                    continue;
                const int tag = item->Sources().Add(source.Source);
                const int line = menu->Add(TSourceLine{label + u' ' + source.Caption, tag, pinGroup, true});
                TakeFirst(item, line, tag, state->Selected, state->PlaySource);
            }
        });
    }

    token.Deliver([&] {
        TTrackItem *item = state->Item;
        if (!item)
            return;
        // The nothing-found line appears only when nothing was selected and no step failed. A
        // failure has already left its own retry line.
        if (!state->Selected && !state->Failed)
            item->SourcesMenu()->Add(MessageLine(QString::fromUtf8(NothingFoundText)));
        item->SetLookupSourcesNow(false);
        item->SourcesMenu()->SetAllEnabled(true);
        // Only a lookup that was to play the current entry asks the user what to do next.
        if (!state->Selected && state->PlaySource && item->Player() && item->Player()->CurrentTrack() == item)
            item->Player()->TrackRetryMessage(QString::fromUtf8(state->Failed ? SearchFailedDialogText : NotFoundDialogText));
    });
}
