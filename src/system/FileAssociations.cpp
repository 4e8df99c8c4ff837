/*
 * Registers the program as the desktop application for its audio and video types under the user's
 * XDG folders. Register writes an SVG icon and a desktop entry that lists the types' MIME names,
 * then refreshes the desktop database when either file changed. MakeDefault puts the entry first
 * for every type in mimeapps.list. Every write goes through WriteIfChanged, so repeating Register
 * or MakeDefault with the same content touches no file. Registered and IsDefault only read the
 * files back and report whether every type is listed, or defaulted, respectively.
 */
#include "system/FileAssociations.h"

#include "playback/ConsoleRunner.h"
#include "support/Errors.h"
#include "support/Log.h"
#include "system/MimeAppsList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr int DatabaseToolTimeOutMs = 10000;

QString Folder(const QString &path)
{
    // Adds a trailing slash so that names can be appended: "/home/u" becomes "/home/u/", and
    // "/home/u/" stays as it is.
    return path.endsWith(u'/') ? path : path + u'/';
}

QString XdgHome(const char *variable, const QString &fallbackUnderHome)
{
    // An unset or relative variable falls back to the given folder under the home directory.
    const QString value = qEnvironmentVariable(variable);
    // XDG ignores a relative path in these variables.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return Folder(value);
    return Folder(QDir::homePath()) + fallbackUnderHome;
}

QByteArray ReadAll(const QString &path, bool *exists = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // exists reports whether the file could be opened, so an unreadable file counts as absent and
    // reads as empty.
    if (exists)
        *exists = opened;
    return opened ? file.readAll() : QByteArray();
}

// Writes the bytes unless the file holds them already; true when it wrote.
bool WriteIfChanged(const QString &path, const QByteArray &content)
{
    bool exists = false;
    // A missing file reads as empty, so without the exists test, writing empty content where no
    // file exists would be skipped.
    if (ReadAll(path, &exists) == content && exists)
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw EError(QStringLiteral("Не удалось создать папку ") + QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw EError(QStringLiteral("Не удалось записать ") + path + QStringLiteral(": ") + file.errorString());
    return true;
}

// The values of a key of the desktop entry's main group.
QString EntryValue(const QString &text, const QString &key)
{
    // Only lines inside the [Desktop Entry] group count, and the first matching one wins. For
    // MimeType the raw value comes back, such as "audio/mpeg;audio/flac;".
    bool inMain = false;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inMain && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return QString();
}

} // namespace

TDesktopPaths TDesktopPaths::ForUser(const QString &programFile)
{
    const QString data = XdgHome("XDG_DATA_HOME", QStringLiteral(".local/share/"));
    TDesktopPaths paths;
    paths.ApplicationsFolder = data + QStringLiteral("applications/");
    // The icon goes into the hicolor scalable apps folder under IconName, the same name the
    // entry's Icon key uses.
    paths.IconFile = data + QStringLiteral("icons/hicolor/scalable/apps/") + QLatin1String(TFileAssociations::IconName)
                     + QStringLiteral(".svg");
    paths.MimeAppsList = XdgHome("XDG_CONFIG_HOME", QStringLiteral(".config/")) + QStringLiteral("mimeapps.list");
    paths.ProgramFile = programFile;
    return paths;
}

TFileAssociations::TFileAssociations(TDesktopPaths paths) : FPaths(std::move(paths))
{
}

const QList<TAssocType> &TFileAssociations::Types()
{
    static const QList<TAssocType> types = {
        {QStringLiteral(".mp3"), QStringLiteral("audio/mpeg")},    {QStringLiteral(".flac"), QStringLiteral("audio/flac")},
        {QStringLiteral(".ogg"), QStringLiteral("audio/ogg")},     {QStringLiteral(".mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral(".m4a"), QStringLiteral("audio/mp4")},     {QStringLiteral(".m4b"), QStringLiteral("audio/x-m4b")},
        {QStringLiteral(".wma"), QStringLiteral("audio/x-ms-wma")}, {QStringLiteral(".wav"), QStringLiteral("audio/x-wav")},
        {QStringLiteral(".ape"), QStringLiteral("audio/x-ape")},
    };
    return types;
}

QStringList TFileAssociations::MimeTypes()
{
    QStringList types;
    for (const TAssocType &type : Types())
        types << type.MimeType;
    return types;
}

QByteArray TFileAssociations::IconSvg()
{
    return QByteArrayLiteral(R"SVG(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <rect x="4" y="4" width="120" height="120" rx="26" fill="#272727"/>
  <circle cx="64" cy="64" r="44" fill="none" stroke="#ff7a1a" stroke-width="6"/>
  <path d="M56 36 L86 30 L86 78" fill="none" stroke="#ffffff" stroke-width="7" stroke-linejoin="round"/>
  <path d="M56 36 L56 86" fill="none" stroke="#ffffff" stroke-width="7"/>
  <ellipse cx="46" cy="87" rx="12" ry="9" fill="#ffffff"/>
  <ellipse cx="76" cy="79" rx="12" ry="9" fill="#ffffff"/>
</svg>
)SVG");
}

QString DesktopExecArgument(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // The string value's own escape comes on top of the quoting's.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    // Doubling % keeps a literal percent from being read as a field code such as %F.
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

QString TFileAssociations::DesktopFile() const
{
    return Folder(FPaths.ApplicationsFolder) + QLatin1String(DesktopId);
}

QString TFileAssociations::DesktopEntryText() const
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Version=1.4\n");
    text += QStringLiteral("Name=Tunelark\n");
    text += QStringLiteral("GenericName=Music Player\n");
    text += QStringLiteral("Comment=Application to play streaming audio\n");
    // %F lets the desktop pass the opened files to the program as separate arguments.
    text += QStringLiteral("Exec=") + DesktopExecArgument(FPaths.ProgramFile) + QStringLiteral(" %F\n");
    text += QStringLiteral("Icon=") + QLatin1String(IconName) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("Categories=AudioVideo;Audio;Player;\n");
    // The list ends with a semicolon, so nine types give nine entries each followed by ";".
    text += QStringLiteral("MimeType=") + MimeTypes().join(u';') + QStringLiteral(";\n");
    return text;
}

bool TFileAssociations::Register()
{
    bool changed = WriteIfChanged(FPaths.IconFile, IconSvg());
    // The write call stands left of ||, so the entry is still written when the icon already
    // changed.
    changed = WriteIfChanged(DesktopFile(), DesktopEntryText().toUtf8()) || changed;
    if (!changed)
        return false;
    // When FDatabaseTool is set, it replaces the search on PATH.
    const QString tool = FDatabaseTool.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"))
                                                 : FDatabaseTool;
    // When no tool is found, the refresh is skipped and Register still reports a change.
    if (!tool.isEmpty()) {
        // The desktop finds the new entry without it too, only later: a failure is only logged.
        const TToolResult run = TConsoleRunner().Run(tool, {FPaths.ApplicationsFolder}, DatabaseToolTimeOutMs);
        if (!run.Started || run.ExitCode != 0)
            WriteLog(QStringLiteral("update-desktop-database error: ") + run.Output.trimmed());
    }
    return true;
}

bool TFileAssociations::Registered() const
{
    bool exists = false;
    const QString text = QString::fromUtf8(ReadAll(DesktopFile(), &exists));
    if (!exists)
        return false;
    // When the key is missing, the empty value splits into one empty item, so the first type is
    // not found and the result is false.
    const QStringList listed = EntryValue(text, QStringLiteral("MimeType")).split(u';');
    for (const QString &type : MimeTypes())
        if (!listed.contains(type))
            return false;
    return true;
}

bool TFileAssociations::IsDefault() const
{
    const TMimeAppsList list(QString::fromUtf8(ReadAll(FPaths.MimeAppsList)));
    for (const QString &type : MimeTypes()) {
        const QStringList defaults = list.Defaults(type);
        // Every type must have this entry as its first default; one type led by another
        // application makes the result false.
        if (defaults.isEmpty() || defaults.first() != QLatin1String(DesktopId))
            return false;
    }
    return true;
}

void TFileAssociations::MakeDefault()
{
    TMimeAppsList list(QString::fromUtf8(ReadAll(FPaths.MimeAppsList)));
    list.SetDefault(MimeTypes(), QLatin1String(DesktopId));
    // The file is rewritten only when SetDefault changed its text.
    WriteIfChanged(FPaths.MimeAppsList, list.Text().toUtf8());
}
