#pragma once

#include <QMessageBox>

// A message box that honours TUNELARK_NONINTERACTIVE=1: it is then answered at once with its default
// button, so scripted runs and tests never block on a dialog.
QMessageBox::StandardButton ShowMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                           const QString &text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::Ok);

bool IsNonInteractive();
