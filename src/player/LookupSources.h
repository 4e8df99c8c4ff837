#pragma once

#include "support/BackgroundJob.h"
#include "player/SourceKinds.h"

#include <QPointer>
#include <memory>
#include <vector>

class TTrackItem;

// Finds sources for a track: the library's pinned sources first, then each web search in turn.
// Every menu change runs on the user-interface thread and stops once the lookup is stopped. The first
// source found is selected and, when asked, played at once.
class TLookupSources {
public:
    static constexpr const char *LoadingText = "Загрузка...";
    static constexpr const char *NothingFoundText = "Нет источников. Повторить поиск";
    static constexpr const char *SearchFailedDialogText = "Произошла ошибка при поиске источников";
    static constexpr const char *NotFoundDialogText = "Не удалось найти источники";

    // Starts at once; the item must outlive the lookup (it owns it).
    TLookupSources(TTrackItem *item, bool playSource);
    ~TLookupSources();

    void Stop();
    bool Finished() const;
    // A lookup started without playing plays its first source once asked, unless one was selected.
    void RequestPlay() { FState->PlaySource = true; }

private:
    struct TState {
        QPointer<TTrackItem> Item;
        bool PlaySource = false; // user-interface thread only
        bool Selected = false;
        bool Failed = false;
    };
    static void Work(TJobToken &token, const std::shared_ptr<TState> &state,
              const std::vector<std::shared_ptr<TSourceSearch>> &searches, const QString &query, bool library);

    std::shared_ptr<TState> FState;
    std::unique_ptr<TBackgroundJob> FJob;
};
