#pragma once

#include <QDialog>

class TLocalFiles;

// "Выбор папки": a folder-only browsing frame with "Назад" (the parent folder) and "Готово".
class TfFolderChooser : public QDialog {
    Q_OBJECT
public:
    explicit TfFolderChooser(const QString &startPath = QString(), QWidget *parent = nullptr);

    QString Path() const;
    // The chosen folder, or "" when the window was closed otherwise.
    static QString Choose(QWidget *parent, const QString &startPath = QString());

private:
    TLocalFiles *FFrame;
};
