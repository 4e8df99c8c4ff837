#pragma once

#include "sync/CloudSync.h"

// The OneDrive step: every audio file of the chosen folders becomes a source of kind 3 (its item id).
class TOneDriveSync : public TCloudSync {
public:
    TOneDriveSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status);

    // The step inside the common frame. False when the source was busy or not due.
    static bool Step(const TSyncContext &context, TSourceSynchState &state, const QStringList &folders, bool forced);

    // ref: "root", "root:<encoded path>:" or "items/<id>".
    void Walk(const QString &ref);

protected:
    void WalkRoot() override { Walk(QStringLiteral("root")); }
    void WalkChosen(const QString &folder, const QString &) override;
};
