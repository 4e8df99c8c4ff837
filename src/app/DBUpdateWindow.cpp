/*
 * A small fixed-size waiting dialog that acts as the schema-upgrade view. ShowUpgrading centres it
 * on the primary screen and shows it. HideUpgrading hides it again.
 */
#include "app/DBUpdateWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

// These hints ask for a title bar without close, minimise or maximise buttons, so the user cannot
// dismiss the dialog during the upgrade.
TDBUpdate::TDBUpdate(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle("Tunelark");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(new QLabel("Обновление базы данных... Пожалуйста подождите", this));
    // The size is fixed to the layout's hint after the label is added, so the window fits its one
    // line of text.
    setFixedSize(sizeHint());
}

void TDBUpdate::ShowUpgrading()
{
    // With no primary screen, the dialog keeps its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // The upgrade blocks this thread: let the window paint once before it starts.
    QApplication::processEvents();
}

void TDBUpdate::HideUpgrading()
{
    hide();
}
