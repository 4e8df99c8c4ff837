#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One audio file type the program opens.
struct TAssocType {
    QString Ext;      // with its dot: ".mp3"
    QString MimeType; // the shared MIME database's type of that extension
};

// Where the desktop integration lives for this user.
struct TDesktopPaths {
    QString ApplicationsFolder; // $XDG_DATA_HOME/applications/
    QString IconFile;           // $XDG_DATA_HOME/icons/hicolor/scalable/apps/tunelark.svg
    QString MimeAppsList;       // $XDG_CONFIG_HOME/mimeapps.list
    QString ProgramFile;        // the executable the desktop entry starts

    // From the XDG variables (or their defaults under $HOME) and the given program.
    static TDesktopPaths ForUser(const QString &programFile);
};

// The program as the desktop knows it: a desktop entry in the user's applications folder that lists
// the nine audio types, an icon in the user's hicolor theme, and the defaults of mimeapps.list.
// Nothing needs administrator rights. Failures to write raise EError.
class TFileAssociations {
public:
    static constexpr const char *DesktopId = "tunelark.desktop";
    static constexpr const char *IconName = "tunelark";

    explicit TFileAssociations(TDesktopPaths paths);

    // ".mp3", ".flac", ".ogg", ".mp4", ".m4a", ".m4b", ".wma", ".wav", ".ape" with their types.
    static const QList<TAssocType> &Types();
    static QStringList MimeTypes();
    // The scalable icon of the program.
    static QByteArray IconSvg();

    const TDesktopPaths &Paths() const { return FPaths; }
    QString DesktopFile() const;
    // The desktop entry this program writes (desktop-file-validate clean).
    QString DesktopEntryText() const;

    // Writes the icon and the desktop entry where they differ from what is there, then refreshes the
    // desktop database when the tool exists. True when a file was written; a second run writes nothing.
    bool Register();
    // The desktop entry exists and lists every one of the nine types.
    bool Registered() const;
    // Every one of the nine types has this program's entry as its first default in mimeapps.list.
    bool IsDefault() const;
    // Makes this program the first default of the nine types; every other line stays.
    void MakeDefault();

    // The program that refreshes the desktop database; empty: update-desktop-database from PATH.
    void SetDatabaseTool(const QString &tool) { FDatabaseTool = tool; }

private:
    QString FDatabaseTool;
    TDesktopPaths FPaths;
};

// An Exec argument quoted as the desktop entry format wants it ("%" doubled, reserved characters
// escaped inside double quotes, backslashes escaped once more for the string value).
QString DesktopExecArgument(const QString &path);
