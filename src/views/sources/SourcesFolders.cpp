/*
 * Edits the local-files folder list through one widget row per folder plus an add button. Every
 * change goes through TLocalFilesFolders after its CanChange check, and the folders object's
 * Changed signal rebuilds all rows. Each row's buttons carry the index of their folder, so the
 * rows must be rebuilt whenever the list changes.
 */
#include "views/sources/SourcesFolders.h"

#include "views/sources/FolderChooser.h"
#include "sync/LocalFilesBrowser.h"
#include "sync/LocalFilesFolders.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TSourcesFolders::TSourcesFolders(TLocalFilesFolders &folders, QWidget *parent) : QWidget(parent), FFolders(&folders)
{
    setObjectName(QStringLiteral("LocalFilesFolders"));
    auto *layout = new QVBoxLayout(this);
    FRows = new QVBoxLayout();
    layout->addLayout(FRows);
    auto *add = new QPushButton(QStringLiteral("Добавить папку"), this);
    layout->addWidget(add);
    layout->addStretch(1);
    connect(add, &QPushButton::clicked, this, &TSourcesFolders::AddClick);
    // Rows bind fixed indices, so every change to the list has to rebuild them.
    connect(&folders, &TLocalFilesFolders::Changed, this, &TSourcesFolders::Rebuild);
    Rebuild();
}

bool TSourcesFolders::CheckCanChange()
{
    QString message;
    // CanChange supplies the refusal text that the message box shows.
    if (FFolders && FFolders->CanChange(&message))
        return true;
    QMessageBox::information(this, QStringLiteral("Tunelark"), message);
    return false;
}

void TSourcesFolders::AddClick()
{
    if (!CheckCanChange())
        return;
    // The chooser starts in the last browsed folder. An empty result means it was cancelled.
    const QString path = TfFolderChooser::Choose(this, TLocalFilesBrowser::LastFolder());
    if (!path.isEmpty())
        FFolders->Add(path);
}

void TSourcesFolders::EditClick(int index)
{
    if (!CheckCanChange())
        return;
    // The list is read again and the index checked, since the folders may have changed after the
    // rows were built.
    const QStringList folders = FFolders->Folders();
    if (index < 0 || index >= folders.size())
        return;
    if (!QFileInfo(folders.at(index)).isDir()) {
        // A folder that is gone can only be removed.
        if (QMessageBox::question(this, QStringLiteral("Tunelark"), TLocalFilesFolders::MissingFolderQuestion(),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes)
            FFolders->Remove(index);
        return;
    }
    const QString path = TfFolderChooser::Choose(this, folders.at(index));
    if (!path.isEmpty())
        FFolders->Replace(index, path);
}

void TSourcesFolders::DeleteClick(int index)
{
    if (CheckCanChange())
        FFolders->Remove(index);
}

void TSourcesFolders::Rebuild()
{
    // Later, not now: the click that changed the list may still be running in one of these rows.
    while (QLayoutItem *item = FRows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // Hidden at once so that old rows do not show next to the new ones before they are
            // deleted.
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    // The folders object may be gone; then the rows stay empty.
    if (!FFolders)
        return;
    const QStringList folders = FFolders->Folders();
    for (int i = 0; i < folders.size(); ++i) {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *path = new QPushButton(folders.at(i), row);
        path->setFlat(true);
        path->setStyleSheet(QStringLiteral("text-align: left"));
        auto *del = new QToolButton(row);
        del->setText(QStringLiteral("✕"));
        layout->addWidget(path, 1);
        layout->addWidget(del);
        // The index is captured by value, so it matches the list as it was when these rows were
        // built.
        connect(path, &QPushButton::clicked, this, [this, i] { EditClick(i); });
        connect(del, &QToolButton::clicked, this, [this, i] { DeleteClick(i); });
        FRows->addWidget(row);
    }
}
