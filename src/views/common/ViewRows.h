#pragma once

#include <QList>

class TPlayerFrame;
class TTrackItem;

// A view's track rows: the player stops mirroring them if it does, then they are freed (later: a row
// may be inside its own click handler).
void ForgetRows(TPlayerFrame *player, const QList<TTrackItem *> &rows);
void FreeRows(TPlayerFrame *player, QList<TTrackItem *> &rows);
