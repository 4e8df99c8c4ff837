#pragma once

#include "player/PlayerTypes.h"

#include <QObject>
#include <QString>

// A tile of the radio view that started the queue: the player shows its status on it and, for a
// station, tells it each new title the station sends.
class TRadioTile : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString RadioName() const = 0;
    // The station's address; empty for an artist radio.
    virtual QString RadioStream() const { return {}; }
    virtual void SetStatus(TTrackStatus status) = 0;
    virtual void StreamTitleChanged(const QString &title) { Q_UNUSED(title); }
};
