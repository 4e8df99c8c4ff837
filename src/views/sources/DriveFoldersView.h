#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class TDriveFolders;
class TSourceAccounts;

// The "Папки" list of a drive page: a row per chosen folder (a click edits it, the cross deletes it)
// and "Добавить папку"; every action goes through the accounts, which refuse it while the source runs.
class TDriveFoldersView : public QWidget {
    Q_OBJECT
public:
    TDriveFoldersView(TSourceAccounts &accounts, int page, TDriveFolders &folders, QWidget *parent = nullptr);

private:
    void Rebuild();

    QPointer<TSourceAccounts> FAccounts;
    int FPage;
    QPointer<TDriveFolders> FFolders;
    QVBoxLayout *FRows;
};
