#pragma once

#include "sync/CloudSync.h"

// The DropBox step: every audio file of the chosen folders becomes a source of kind 5 (its path).
class TDropBoxSync : public TCloudSync {
public:
    TDropBoxSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status);

    static bool Step(const TSyncContext &context, TSourceSynchState &state, const QStringList &folders, bool forced);

    void Walk(const QString &path);

protected:
    void WalkRoot() override { Walk(QStringLiteral("/")); }
    void WalkChosen(const QString &folder, const QString &) override { Walk(folder); }
};
