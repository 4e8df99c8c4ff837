#pragma once

#include "sync/LocalFilesBrowser.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;

// The folder-browsing frame: a path bar with the usual places, the entries of the current folder and a
// label while it loads or when there is nothing to show. Used to choose folders for the local-files
// source and to pick files elsewhere.
class TLocalFiles : public QWidget {
    Q_OBJECT
public:
    explicit TLocalFiles(bool onlyFolders = false, const QString &filesMask = QStringLiteral("*.*"), QWidget *parent = nullptr);

    TLocalFilesBrowser &Browser() { return FBrowser; }
    QString Path() const { return FBrowser.Path(); }
    void SetPath(const QString &path);

signals:
    void OnPathChanged(const QString &path);

private:
    void Show();

    TLocalFilesBrowser FBrowser;
    QLineEdit *FPathBar;
    QListWidget *FList;
    QLabel *FLabel;
};
