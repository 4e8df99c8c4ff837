#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// A list of file masks as one text ("*.mp3;*.flac"), matched ignoring letter case. "*" and "*.*" match
// every name.
class TFileMask {
public:
    explicit TFileMask(const QString &masks = QStringLiteral("*.*"));
    bool Matches(const QString &name) const;
    // An empty list: no name at all (a listing of folders only).
    bool MatchesNone() const { return !FAll && FExtensions.isEmpty() && FPatterns.isEmpty(); }

private:
    bool FAll = false;
    QSet<QString> FExtensions; // ".mp3", lower case
    QStringList FPatterns;     // other wildcards
};

// The audio files the local-files scan hands to the import.
inline const QString AudioFileMask = QStringLiteral("*.mp3;*.flac;*.ogg;*.mp4;*.m4a;*.m4b;*.wma;*.wav;*.ape");

// The entries of one folder without "." and "..": its subfolders and the files that match the mask,
// each list sorted by name ignoring case. A link to a folder is left out (a scan never follows one);
// a link to a file counts as a file. False, with the reason in error, when the folder cannot be read.
bool ListFolder(const QString &path, const TFileMask &fileMask, QStringList &folders, QStringList &files,
                QString *error = nullptr);
