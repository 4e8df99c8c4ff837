#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The logic of the folder-browsing frame (TLocalFiles): the current folder, its entries (subfolders
// first, then the files that match the mask, unless only folders are shown) and the label shown instead
// of an empty or unreadable list. Every frame starts where the last one of the process left off.
class TLocalFilesBrowser : public QObject {
    Q_OBJECT
public:
    explicit TLocalFilesBrowser(bool onlyFolders = false, const QString &filesMask = QStringLiteral("*.*"),
                                QObject *parent = nullptr);

    // The folder the last frame of this process showed; the first time, the music folder (or "/").
    static QString LastFolder();

    bool OnlyFolders() const { return FOnlyFolders; }
    const QString &Path() const { return FPath; }
    const QStringList &Folders() const { return FFolders; }
    const QStringList &Files() const { return FFiles; }
    // "" while the list is shown; otherwise "Нет папок", "Нет аудио\видео файлов" or the error.
    const QString &Label() const { return FLabel; }

    // Shows a folder. False (the label carries the reason, nothing else changes) when it cannot be read.
    bool SetPath(const QString &path);
    // A click on an entry (folders first, then files): a folder is opened. False for a file.
    bool Open(int row);
    // "Назад": the parent folder.
    void Up();

signals:
    void PathChanged(const QString &path);

private:
    bool FOnlyFolders;
    QString FMask;
    QString FPath;
    QStringList FFolders;
    QStringList FFiles;
    QString FLabel;
};
