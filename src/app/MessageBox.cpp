/*
 * Modal message boxes that are skipped when TUNELARK_NONINTERACTIVE is exactly "1"; the caller
 * then gets the default button back at once.
 */
#include "app/MessageBox.h"

bool IsNonInteractive()
{
    // Only "1" counts: an unset, empty or "true" value keeps dialogs on.
    return qEnvironmentVariable("TUNELARK_NONINTERACTIVE") == "1";
}

QMessageBox::StandardButton ShowMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                           const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    if (IsNonInteractive())
        return defaultButton;
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
