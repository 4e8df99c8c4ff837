/*
 * Makes the player let go of a view's track rows, then schedules each row for deletion.
 */
#include "views/common/ViewRows.h"

#include "player/PlayerFrame.h"
#include "player/TrackItem.h"

void ForgetRows(TPlayerFrame *player, const QList<TTrackItem *> &rows)
{
    if (!player)
        return;
    for (TTrackItem *row : rows)
        if (player->TrackOutIndex(row) >= 0) {
            // One mirrored row is enough to clear the player's whole mirrored list, so the loop
            // stops there.
            player->SetTracksOut({});
            return;
        }
}

void FreeRows(TPlayerFrame *player, QList<TTrackItem *> &rows)
{
    ForgetRows(player, rows);
    // The caller's list is emptied before any row is reset or scheduled, so it never holds rows on
    // their way out.
    const QList<TTrackItem *> freed = rows;
    rows.clear();
    for (TTrackItem *row : freed) {
        row->SourcesReset();
        row->deleteLater();
    }
}
