/*
 * Keeps mimeapps.list as a list of lines and edits only the "[Default Applications]" group, so
 * every other line comes back unchanged. The constructor splits the text and records whether it
 * ended in a newline. GroupLine finds the group header and EntryLine finds a type's key inside
 * that group. Defaults reads the semicolon-separated ids from that entry, and SetDefault rewrites
 * the entry in place or inserts a new one. Text joins the lines again and restores the final
 * newline.
 */
#include "system/MimeAppsList.h"

namespace {

const QString DefaultGroup = QStringLiteral("[Default Applications]");

// Any bracketed line counts as a header, so scans of a group stop at the next group, whatever its
// name.
bool IsGroupHeader(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

// "key=value" with blanks around "=" allowed; empty key for comments and other lines.
QString KeyOf(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
        return QString();
    // A "=" at position 0 yields no key. For example, "  text/x-a = b;  " gives the key
    // "text/x-a".
    const qsizetype eq = trimmed.indexOf(u'=');
    return eq <= 0 ? QString() : trimmed.left(eq).trimmed();
}

QString ValueOf(const QString &line)
{
    // The text is searched untrimmed; this is only called on lines that EntryLine matched by key,
    // so they contain "=".
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}

QStringList SplitIds(const QString &value)
{
    // Empty and blank pieces are dropped, so "a.desktop;;b.desktop; " yields the ids a.desktop and
    // b.desktop.
    QStringList ids;
    for (const QString &id : value.split(u';'))
        if (!id.trimmed().isEmpty())
            ids << id.trimmed();
    return ids;
}

} // namespace

TMimeAppsList::TMimeAppsList(const QString &text)
{
    // Empty text leaves no lines and FFinalNewline true, so a group added later is written with a
    // trailing newline.
    if (text.isEmpty())
        return;
    // Splitting "a\nb\n" gives "a", "b", "" and the empty last piece is removed, so Text does not
    // grow a blank line on each round trip.
    FLines = text.split(u'\n');
    FFinalNewline = text.endsWith(u'\n');
    if (FFinalNewline)
        FLines.removeLast();
}

int TMimeAppsList::GroupLine(const QString &group) const
{
    // The first matching header wins; a second group with the same name is never read or written.
    for (int i = 0; i < FLines.size(); ++i)
        if (FLines[i].trimmed() == group)
            return i;
    return -1;
}

int TMimeAppsList::EntryLine(int groupLine, const QString &mimeType) const
{
    for (int i = groupLine + 1; i < FLines.size() && !IsGroupHeader(FLines[i]); ++i)
        if (KeyOf(FLines[i]) == mimeType)
            return i;
    return -1;
}

QStringList TMimeAppsList::Defaults(const QString &mimeType) const
{
    const int group = GroupLine(DefaultGroup);
    if (group < 0)
        return {};
    const int line = EntryLine(group, mimeType);
    return line < 0 ? QStringList() : SplitIds(ValueOf(FLines[line]));
}

void TMimeAppsList::SetDefault(const QStringList &mimeTypes, const QString &desktopId)
{
    int group = GroupLine(DefaultGroup);
    if (group < 0) {
        // A blank line between the last group and the new one, as the tools write it.
        if (!FLines.isEmpty() && !FLines.last().trimmed().isEmpty())
            FLines << QString();
        FLines << DefaultGroup;
        group = int(FLines.size()) - 1;
    }
    for (const QString &type : mimeTypes) {
        const int line = EntryLine(group, type);
        QStringList ids = line < 0 ? QStringList() : SplitIds(ValueOf(FLines[line]));
        // Removing the id before prepending moves it to the front without a duplicate:
        // "a;tunelark.desktop;b" becomes "tunelark.desktop;a;b;".
        ids.removeAll(desktopId);
        ids.prepend(desktopId);
        const QString entry = type + u'=' + ids.join(u';') + u';';
        if (line >= 0) {
            FLines[line] = entry;
            continue;
        }
        // After the group's last entry, before any blank lines that part it from the next group.
        int at = group + 1;
        for (int i = group + 1; i < FLines.size() && !IsGroupHeader(FLines[i]); ++i)
            if (!FLines[i].trimmed().isEmpty())
                at = i + 1;
        FLines.insert(at, entry);
    }
}

QString TMimeAppsList::Text() const
{
    QString text = FLines.join(u'\n');
    if (FFinalNewline && !FLines.isEmpty())
        text += u'\n';
    return text;
}
