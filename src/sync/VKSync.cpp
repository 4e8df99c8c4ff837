/*
 * Runs the VK sync step: pages through the signed-in user's audio list and imports each audio that
 * is not yet a known source. Before paging it loads every stream already in TrackSources into a
 * set, and that set grows as audios are imported, so audios imported on an earlier run or earlier
 * in this one are skipped. The page offset is the number of audios handled so far. Paging ends on
 * a stop request, at MaxAudios, on an empty page, on a failed token renewal, or when the handled
 * count reaches the list's total. Step wraps a fresh instance in RunSourceStep, which supplies the
 * status reporter.
 */
#include "sync/VKSync.h"

#include "services/AccountCalls.h"
#include "services/VKAudio.h"
#include "storage/DB.h"
#include "support/Log.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"
#include "sync/TrackImport.h"

#include <QSet>

TVKSync::TVKSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status)
    : FContext(context), FState(state), FStatus(status)
{
}

bool TVKSync::Step(const TSyncContext &context, TSourceSynchState &state, bool forced)
{
    // Each step builds a new TVKSync around the reporter that RunSourceStep hands in, and the
    // lambda returns what Run returns.
    return RunSourceStep(state, forced, [&](TStatusReporter &status) { return TVKSync(context, state, status).Run(); });
}

bool TVKSync::Run()
{
    // Without tokens there is no account to read, and the thrown error ends the step.
    if (!FContext.Tokens)
        throw EError(QStringLiteral("Not signed in"));
    TAccountTokens &tokens = *FContext.Tokens;
    const QString owner = tokens.Token(TAccount::VK).User;
    TTrackImport import(FContext);
    QSet<QString> known;
    {
        // Loading every stored stream once lets the loop test for duplicates in memory rather than
        // querying once per audio.
        TSqlQuery streams(FContext.DB->Connection(TDbRole::Sync), QStringLiteral("ST_SourceStreams"),
                          QStringLiteral("SELECT stream FROM TrackSources"));
        streams.Exec();
        for (const QVariantList &row : streams.Rows().Data)
            known.insert(row.first().toString());
    }
    int handled = 0;
    // handled is both the count and the offset of the next request: after a first full page of
    // 100, the next request starts at offset 100.
    while (!FState.StopRequested() && handled < MaxAudios) {
        TJsonObject reply;
        try {
            reply = VKCall(tokens, [&](const QString &access) {
                return TVKAudio(access).Get(owner, {}, {}, {}, QString::number(handled), QString::number(PageSize));
            });
        } catch (const EVKRenewalFailed &e) {
            // Signing out there stops this run, which then ends as interrupted.
            tokens.ReportLost(TAccount::VK);
            WriteLog(e.Message());
            break;
        }
        const TJsonObject response = reply.Obj(QStringLiteral("response"));
        const TJsonArray items = response.Arr(QStringLiteral("items"));
        // A page without audios would be asked for again and again.
        if (items.Count() == 0)
            break;
        for (qsizetype i = 0; i < items.Count() && !FState.StopRequested(); ++i) {
            // Counted before the known test, so skipped audios still move the offset and count
            // toward MaxAudios.
            ++handled;
            const TJsonObject audio = items.Obj(i);
            TImportItem item;
            item.Artist = audio.Str(QStringLiteral("artist"));
            item.Title = audio.Str(QStringLiteral("title"));
            item.Time = audio.IsNull(QStringLiteral("duration")) ? 0 : int(audio.Int(QStringLiteral("duration")));
            // Joins the owner and audio ids: owner 5 and id 77 give "5_77", the form the known set
            // is compared against.
            item.Stream = QString::number(audio.Int(QStringLiteral("owner_id"))) + u'_' + QString::number(audio.Int(QStringLiteral("id")));
            item.SourceKind = 2;
            FStatus.Show(QStringLiteral("Обработка: ") + item.Artist + QStringLiteral(" - ") + item.Title);
            if (known.contains(item.Stream))
                continue;
            import.ImportTrack(item);
            // Marking the stream known stops a second import if the same audio turns up on a later
            // page.
            known.insert(item.Stream);
        }
        // With a total of 250 and pages of 100, 100 and 50, handled reaches 250 after the third
        // page and paging ends.
        if (response.Int(QStringLiteral("count")) == handled)
            break;
    }
    return false;
}
