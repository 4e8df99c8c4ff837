/*
 * Declares the Settings table's keys as constexpr pairs of a name and a default, grouped into
 * window layout, location, update check, remote control, online accounts, synchronisation and
 * folder lists. A plain key carries a fixed default of the type its reader asks for. A date key
 * carries a day offset instead, which DefaultDateText turns into a date when called. LastCheckKey
 * rebuilds a switch's date key by appending "LastCheck" to the switch's name.
 */
#pragma once

#include <QString>

// Every key of the Settings table with the default its readers pass (TDB::GetSetting overloads).
template <typename T>
struct TSettingKey {
    // Points at a string literal, so the struct stays a literal type usable in constexpr.
    const char *Key;
    // Text defaults are const char * rather than QString, which has no constexpr constructor, so
    // every key can be an inline constexpr object.
    T Default;
};

// A date kept as "yyyy-MM-dd" whose default is today minus DaysBack (Clock()).
struct TDateSettingKey {
    // Used as the Settings row name, the same way as TSettingKey::Key.
    const char *Key;
    // The number of days subtracted from the current date; 0 would mean today.
    int DaysBack;
};
QString DefaultDateText(const TDateSettingKey &key);

namespace SettingsKeys {

// A bare name rather than a TSettingKey, so it has no default for readers to pass.
inline constexpr const char *DB_REV = "DB_REV"; // read only by the schema upgrade

inline constexpr TSettingKey<int> MainFormWidth{"MainFormWidth", 900};
inline constexpr TSettingKey<int> MainFormHeight{"MainFormHeight", 700};
inline constexpr TSettingKey<int> MainFormState{"MainFormState", 0}; // 0 normal, 1 minimised, 2 maximised

// Decimal numbers are texts with "." whatever the locale.
inline constexpr TSettingKey<const char *> MyLocationName{"MyLocationName", "Москва, Россия"};
inline constexpr TSettingKey<const char *> MyLocationLat{"MyLocationLat", "55.755826"};
inline constexpr TSettingKey<const char *> MyLocationLng{"MyLocationLng", "37.6173"};
inline constexpr TSettingKey<int> MyLocationRadius{"MyLocationRadius", 100}; // kilometres

inline constexpr TSettingKey<bool> FileAssocCheck{"FileAssocCheck", true};
// Defaults to seven days before the current date.
inline constexpr TDateSettingKey UpdateLastCheck{"UpdateLastCheck", 7};

inline constexpr TSettingKey<bool> RemoteControlServerActive{"RemoteControlServerActive", false};
inline constexpr TSettingKey<int> RemoteControlServerPort{"RemoteControlServerPort", 34568};
inline constexpr TSettingKey<const char *> RemoteControlServerPassword{"RemoteControlServerPassword", ""};

inline constexpr TSettingKey<const char *> LastFMSessionName{"LastFMSessionName", ""};
inline constexpr TSettingKey<const char *> LastFMSessionKey{"LastFMSessionKey", ""};
inline constexpr TSettingKey<bool> LastFMScrobble{"LastFMScrobble", true};
inline constexpr TSettingKey<bool> LastFMScrobbleNoneBD{"LastFMScrobbleNoneBD", false};

inline constexpr TSettingKey<const char *> VKAccessToken{"VKAccessToken", ""};
inline constexpr TSettingKey<const char *> VKUserID{"VKUserID", ""};
inline constexpr TSettingKey<bool> VKAudiosSources{"VKAudiosSources", true};
inline constexpr TSettingKey<const char *> OneDriveAccessToken{"OneDriveAccessToken", ""};
inline constexpr TSettingKey<const char *> OneDriveRefreshToken{"OneDriveRefreshToken", ""};
inline constexpr TSettingKey<const char *> GoogleAccessToken{"GoogleAccessToken", ""};
inline constexpr TSettingKey<const char *> GoogleRefreshToken{"GoogleRefreshToken", ""};
inline constexpr TSettingKey<const char *> GoogleDriveFoldersIDs{"GoogleDriveFoldersIDs", ""}; // comma text
inline constexpr TSettingKey<const char *> DropBoxAccessToken{"DropBoxAccessToken", ""};

// Per-source synchronisation switches and the day of each source's last completed run.
inline constexpr TSettingKey<bool> LastFMSynchLib{"LastFMSynchLib", true};
inline constexpr TSettingKey<bool> VKSynchAudios{"VKSynchAudios", true};
inline constexpr TSettingKey<bool> OneDriveSynchAudios{"OneDriveSynchAudios", true};
inline constexpr TSettingKey<bool> GoogleDriveSynchAudios{"GoogleDriveSynchAudios", true};
inline constexpr TSettingKey<bool> DropBoxSynchAudios{"DropBoxSynchAudios", true};
// The only synchronisation switch that is off by default.
inline constexpr TSettingKey<bool> LocalFilesSynch{"LocalFilesSynch", false};
// Each switch above has a date key named by appending "LastCheck" to the switch's name, which is
// the pattern LastCheckKey relies on. Every one of these keys defaults to seven days back.
inline constexpr TDateSettingKey LastFMSynchLibLastCheck{"LastFMSynchLibLastCheck", 7};
inline constexpr TDateSettingKey VKSynchAudiosLastCheck{"VKSynchAudiosLastCheck", 7};
inline constexpr TDateSettingKey OneDriveSynchAudiosLastCheck{"OneDriveSynchAudiosLastCheck", 7};
inline constexpr TDateSettingKey GoogleDriveSynchAudiosLastCheck{"GoogleDriveSynchAudiosLastCheck", 7};
inline constexpr TDateSettingKey DropBoxSynchAudiosLastCheck{"DropBoxSynchAudiosLastCheck", 7};
inline constexpr TDateSettingKey LocalFilesSynchLastCheck{"LocalFilesSynchLastCheck", 7};
// The "LastCheck" key of a synchronisation switch, for code that has the switch's name.
inline QString LastCheckKey(const char *switchKey) { return QString::fromLatin1(switchKey) + QStringLiteral("LastCheck"); }

// Folder lists (comma text).
inline constexpr TSettingKey<const char *> LocalFilesFolders{"LocalFilesFolders", ""};
inline constexpr TSettingKey<const char *> OneDriveFolders{"OneDriveFolders", ""};
inline constexpr TSettingKey<const char *> GoogleDriveFolders{"GoogleDriveFolders", ""};
inline constexpr TSettingKey<const char *> DropBoxFolders{"DropBoxFolders", ""};

} // namespace SettingsKeys
