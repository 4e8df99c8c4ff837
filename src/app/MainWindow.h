#pragma once

#include "app/MainNavigation.h"

#include <QMainWindow>
#include <QStringList>

class QButtonGroup;
class QStackedWidget;
class TDB;

// The main window: header, navigation bar with the section switch, and one content layer per section.
class TfMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMain(TDB &db, QWidget *parent = nullptr);

    // The guarded part of the start-up: geometry, region. An error is logged as "FormCreate error"
    // and skips the rest of the block; the window still opens.
    void RunStartupBlock();
    // Shows the window in the state the settings ask for.
    void ShowAsStored();
    // Another instance asked for this window: restore a minimised window and bring it to the front.
    void RestoreFromOtherInstance(const QStringList &files);

    TMainNavigation &Navigation() { return FNavigation; }
    // The window state as stored: 0 normal, 1 minimised, 2 maximised.
    int StoredState() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *CreateNavigationBar();

    TDB &FDB;
    TMainNavigation FNavigation;
    QButtonGroup *FSectionButtons = nullptr;
    QStackedWidget *FLayers = nullptr;
    bool FShowMaximized = false;
};
