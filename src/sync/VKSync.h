#pragma once

#include "sync/SyncContext.h"

class TSourceSynchState;
class TStatusReporter;

// The VK step: every audio of the user's list becomes a source of kind 2 ("<owner_id>_<id>"), 100 per
// request, at most 6000 per run.
class TVKSync {
public:
    static constexpr int PageSize = 100;
    static constexpr int MaxAudios = 6000;

    TVKSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status);

    static bool Step(const TSyncContext &context, TSourceSynchState &state, bool forced);
    // Imports the account's audios by their tags; returns whether the run is incomplete (never).
    bool Run();

private:
    TSyncContext FContext;
    TSourceSynchState &FState;
    TStatusReporter &FStatus;
};
