/*
 * Wraps one run of a source in claim, checks, log lines and panel updates, with the source's own
 * work passed in as a callback. RunSourceStep claims the source, skips a run that is not forced
 * and not wanted, then hands SynchBegin, status reports, SynchSuccess and SynchEnd to the source's
 * state in that order. TStatusReporter is the callback's way to report, limited in how often it
 * does so.
 */
#include "sync/SourceStep.h"

#include "support/Clock.h"
#include "support/Errors.h"
#include "support/Log.h"
#include "support/UiHandBack.h"
#include "sync/FailureMessage.h"
#include "sync/SourceSynchState.h"

TStatusReporter::TStatusReporter(TSourceSynchState &state, int intervalMs) : FState(state), FIntervalMs(intervalMs)
{
}

bool TStatusReporter::Due() const
{
    // An invalid timer means nothing has been shown yet, so the first report always passes.
    return !FSinceShown.isValid() || FSinceShown.elapsed() >= FIntervalMs;
}

void TStatusReporter::Show(const QString &text)
{
    if (!Due())
        return;
    FSinceShown.start();
    HandBack(&FState, [&] { FState.StatusShow(text); });
}

bool RunSourceStep(TSourceSynchState &state, bool forced, const std::function<bool(TStatusReporter &)> &work,
                   TStepErrorText errorText)
{
    // Claimed first, so a busy source returns false without touching its state or the log.
    if (!state.TryClaim())
        return false;
    const QString &name = state.LogName();
    if (forced) {
        WriteLog(name + QStringLiteral(" start forced"));
    } else {
        // A forced run skips both the switch and the interval; a run that does neither must give
        // its claim back, or the source stays busy for good.
        if (!state.Switch() || !state.Due(Clock().Now())) {
            state.ReleaseClaim();
            return false;
        }
        WriteLog(name + QStringLiteral(" start"));
    }
    try {
        HandBack(&state, [&] { state.SynchBegin(); });
        TStatusReporter status(state);
        const bool incomplete = work(status);
        WriteLog(name + QStringLiteral(" end"));
        // The work returns true for an incomplete run, so only a complete run lets SynchSuccess
        // store today's date.
        state.SetSynchSuccessSave(!incomplete);
        HandBack(&state, [&] { state.SynchSuccess(); });
    } catch (const std::exception &e) {
        const QString message = FailureMessage(e);
        WriteLog(name + QStringLiteral(" error: ") + message);
        const QString text = errorText == TStepErrorText::WithMessage ? QStringLiteral("Ошибка: ") + message
                                                                      : QStringLiteral("Ошибка синхронизации");
        // Guarded so that a failing status hand-back cannot skip the SynchEnd below.
        try {
            HandBack(&state, [&] { state.StatusShow(text); });
        } catch (const std::exception &) {
        }
    }
    try {
        // SynchEnd clears the claim on the user-interface thread; when that hand-back does not run
        // or throws, the claim is released here so the source can run again. True is returned even
        // after an error: a run took place.
        if (!HandBack(&state, [&] { state.SynchEnd(); }))
            state.ReleaseClaim();
    } catch (const std::exception &) {
        state.ReleaseClaim();
    }
    return true;
}
