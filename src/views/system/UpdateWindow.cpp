/*
 * Builds the update window's widgets in one vertical column and keeps them in step with a
 * TAppUpdate. Each Changed signal from the update runs Refresh, which copies the update's status
 * text, progress or busy state, tool line, changes text and button state into the widgets. Showing
 * the window asks the update to start a check, and the button asks it to open the package. The
 * window reads and calls the update only through the pointer it was given.
 */
#include "views/system/UpdateWindow.h"

#include "system/AppUpdate.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfUpdate::TfUpdate(TAppUpdate *update, QWidget *parent) : QWidget(parent, Qt::Window), FUpdate(update)
{
    setWindowTitle(QStringLiteral("Обновления"));
    resize(480, 320);
    auto *layout = new QVBoxLayout(this);
    FLabel1 = new QLabel(this);
    FLabel1->setObjectName(QStringLiteral("Label1"));
    FLabel1->setWordWrap(true);
    layout->addWidget(FLabel1);
    FProgressBar1 = new QProgressBar(this);
    FProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    FProgressBar1->setTextVisible(false);
    layout->addWidget(FProgressBar1);
    FTool = new QLabel(this);
    FTool->setObjectName(QStringLiteral("YouTubeDL"));
    FTool->setWordWrap(true);
    FTool->setStyleSheet(QStringLiteral("color: gray"));
    layout->addWidget(FTool);
    FMemo1 = new QPlainTextEdit(this);
    FMemo1->setObjectName(QStringLiteral("Memo1"));
    FMemo1->setReadOnly(true);
    layout->addWidget(FMemo1, 1);
    layout->addStretch(0);
    FButton1 = new QPushButton(QStringLiteral("Обновить"), this);
    FButton1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(FButton1, 0, Qt::AlignRight);
    // The button only forwards to the update; whether a click can happen is decided by Refresh
    // through UpdateEnabled.
    connect(FButton1, &QPushButton::clicked, this, [this] { FUpdate->OpenPackage(); });
    connect(FUpdate, &TAppUpdate::Changed, this, &TfUpdate::Refresh);
    // Runs once here so the widgets show the update's present state before its first Changed
    // signal arrives.
    Refresh();
}

void TfUpdate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show event, not only the first, so each time the window is shown again a new
    // check is asked for.
    FUpdate->StartCheck();
}

void TfUpdate::Refresh()
{
    FLabel1->setText(FUpdate->StatusText());
    if (FUpdate->Marquee()) {
        // A range of 0 to 0 makes QProgressBar show its busy indicator instead of a value, for
        // steps whose length is unknown.
        FProgressBar1->setRange(0, 0);
    } else {
        FProgressBar1->setRange(0, 100);
        FProgressBar1->setValue(FUpdate->Progress());
    }
    FTool->setText(FUpdate->YouTubeDLText());
    // Hidden when empty, so the tool line takes no space in the layout.
    FTool->setVisible(!FUpdate->YouTubeDLText().isEmpty());
    // Compared first because setPlainText resets the text view, its scroll position included, on
    // every Refresh even when nothing changed.
    if (FMemo1->toPlainText() != FUpdate->Changes())
        FMemo1->setPlainText(FUpdate->Changes());
    FMemo1->setVisible(FUpdate->ChangesVisible());
    FButton1->setEnabled(FUpdate->UpdateEnabled());
}
