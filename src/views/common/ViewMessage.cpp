/*
 * Logs a view message, then shows it in an information box unless the run is non-interactive.
 */
#include "views/common/ViewMessage.h"

#include "support/Log.h"

#include <QMessageBox>

bool ViewsNonInteractive()
{
    return qEnvironmentVariable("TUNELARK_NONINTERACTIVE") == QLatin1String("1");
}

void ShowViewMessage(QWidget *parent, const QString &text)
{
    WriteLog(text);
    if (ViewsNonInteractive())
        return;
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tunelark"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, and the box deletes itself when it is closed.
    box->open();
}
