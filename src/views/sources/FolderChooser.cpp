/*
 * Shows a modal dialog wrapping a TLocalFiles frame in folders-only mode. Choose runs the dialog
 * and returns the frame's current path only when the user accepted it.
 */
#include "views/sources/FolderChooser.h"

#include "views/sources/LocalFiles.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfFolderChooser::TfFolderChooser(const QString &startPath, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Выбор папки"));
    resize(500, 500);
    auto *layout = new QVBoxLayout(this);
    FFrame = new TLocalFiles(true, QStringLiteral("*.*"), this);
    if (!startPath.isEmpty())
        FFrame->SetPath(startPath);
    layout->addWidget(FFrame, 1);
    auto *buttons = new QHBoxLayout();
    auto *back = new QPushButton(QStringLiteral("Назад"), this);
    auto *done = new QPushButton(QStringLiteral("Готово"), this);
    buttons->addWidget(back);
    buttons->addStretch(1);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    connect(back, &QPushButton::clicked, this, [this] {
        // The browser moves up one level, and the frame is then set to the new path so that its
        // list is redrawn.
        FFrame->Browser().Up();
        FFrame->SetPath(FFrame->Browser().Path());
    });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

QString TfFolderChooser::Path() const
{
    return FFrame->Path();
}

QString TfFolderChooser::Choose(QWidget *parent, const QString &startPath)
{
    TfFolderChooser chooser(startPath, parent);
    // The dialog lives on the stack for the whole exec call; a rejected or closed dialog yields an
    // empty string.
    return chooser.exec() == QDialog::Accepted ? chooser.Path() : QString();
}
