#pragma once

#include <QString>
#include <QStringList>

// The user's mimeapps.list as text: its lines are kept as they are, so comments, other groups and
// other programs' entries survive every change. Only "[Default Applications]" is read and written.
class TMimeAppsList {
public:
    TMimeAppsList() = default;
    explicit TMimeAppsList(const QString &text);

    // The desktop ids listed as defaults for a MIME type, in order of preference.
    QStringList Defaults(const QString &mimeType) const;
    // Puts desktopId first among the defaults of each type, keeping the others after it; adds the
    // group when the file has none.
    void SetDefault(const QStringList &mimeTypes, const QString &desktopId);

    QString Text() const;

private:
    // Index of the group's header line, -1 when absent.
    int GroupLine(const QString &group) const;
    // Index of the type's line inside the group starting at groupLine, -1 when absent.
    int EntryLine(int groupLine, const QString &mimeType) const;

    QStringList FLines;
    bool FFinalNewline = true;
};
