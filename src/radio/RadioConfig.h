#pragma once

#include <QString>

// What the radio's workers use; every empty value means the program's own.
struct TRadioConfig {
    QString FFInfoTool;     // the stream metadata tool (empty: ffinfo in the program folder)
    QString YouTubeDLTool;  // the tool that resolves TuneIn links (empty: the configured youtube-dl)
    QString LastFMKey;      // artist pictures (empty: the key built into the program)
    QString LastFMSecret;
    QString CatalogueSalt;  // signs stations submitted to the catalogue (empty: the built-in salt)
    int PlayNowIntervalMs = 120000; // how often a tile asks its station what it plays
};
