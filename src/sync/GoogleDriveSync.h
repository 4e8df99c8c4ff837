#pragma once

#include "sync/CloudSync.h"

// The Google Drive step: every audio file of the chosen folders becomes a source of kind 4 (its file id).
class TGoogleDriveSync : public TCloudSync {
public:
    TGoogleDriveSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status);

    // ids: the identifier paths of the chosen folders ("root\<id>..."), in the order of folders.
    static bool Step(const TSyncContext &context, TSourceSynchState &state, const QStringList &folders,
                     const QStringList &ids, bool forced);

    void Walk(const QString &folderId);

protected:
    void WalkRoot() override { Walk(QStringLiteral("root")); }
    void WalkChosen(const QString &, const QString &id) override;
};
