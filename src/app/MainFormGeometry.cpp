/*
 * Reads and writes the main window's width, height and state as integer settings. Missing settings
 * give 900 by 700 and the normal state.
 */
#include "app/MainFormGeometry.h"

#include "storage/DB.h"

TMainFormGeometry LoadMainFormGeometry(TDB &db)
{
    TMainFormGeometry g;
    g.Width = db.GetSettingInt("MainFormWidth", 900);
    g.Height = db.GetSettingInt("MainFormHeight", 700);
    // The state is returned as stored; only TMainFormGeometry::Maximized interprets it.
    g.State = db.GetSettingInt("MainFormState", 0);
    return g;
}

void StoreMainFormGeometry(TDB &db, int state, QSize normalSize)
{
    db.SetSetting("MainFormState", state);
    if (state == 0) {
        db.SetSetting("MainFormWidth", normalSize.width());
        db.SetSetting("MainFormHeight", normalSize.height());
    }
}
