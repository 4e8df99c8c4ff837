/*
 * Lists the folders of a TDriveFolders object as rows, plus an "Добавить папку" button. No change
 * is made here: add, edit and delete are forwarded to TSourceAccounts with this view's page number
 * and, where needed, the row index. Each Changed signal from the folders runs Rebuild, which
 * replaces every row.
 */
#include "views/sources/DriveFoldersView.h"

#include "sync/DriveFolders.h"
#include "views/sources/SourceAccounts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TDriveFoldersView::TDriveFoldersView(TSourceAccounts &accounts, int page, TDriveFolders &folders, QWidget *parent)
    : QWidget(parent), FAccounts(&accounts), FPage(page), FFolders(&folders)
{
    // The view is named after its folders object.
    setObjectName(folders.Name());
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Папки"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto *hint = new QLabel(QStringLiteral("Укажите папки для сканирования песен, если папки не указаны будет произведен поиск на всем диске"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *add = new QPushButton(QStringLiteral("Добавить папку"), this);
    add->setObjectName(QStringLiteral("AddFolder"));
    layout->addWidget(add);
    FRows = new QVBoxLayout();
    layout->addLayout(FRows);
    layout->addStretch(1);
    connect(add, &QPushButton::clicked, this, [this] {
        // Both pointers are QPointers, so a destroyed accounts or folders object turns clicks and
        // rebuilds into no-ops.
        if (FAccounts)
            FAccounts->FolderAdd(FPage);
    });
    connect(&folders, &TDriveFolders::Changed, this, &TDriveFoldersView::Rebuild);
    Rebuild();
}

void TDriveFoldersView::Rebuild()
{
    // Later, not now: the click that changed the list may still be running in one of these rows.
    while (QLayoutItem *item = FRows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    if (!FFolders)
        return;
    const QStringList folders = FFolders->Folders();
    for (int i = 0; i < folders.size(); ++i) {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *path = new QPushButton(folders.at(i), row);
        path->setObjectName(QStringLiteral("PathLabel"));
        path->setFlat(true);
        path->setStyleSheet(QStringLiteral("text-align: left"));
        auto *del = new QToolButton(row);
        del->setObjectName(QStringLiteral("DelFolder"));
        del->setText(QStringLiteral("✕"));
        layout->addWidget(path, 1);
        layout->addWidget(del);
        // The captured index i matches the folder's position in Folders() until the next Rebuild
        // replaces the rows.
        connect(path, &QPushButton::clicked, this, [this, i] {
            if (FAccounts)
                FAccounts->FolderEdit(FPage, i);
        });
        connect(del, &QToolButton::clicked, this, [this, i] {
            if (FAccounts)
                FAccounts->FolderDelete(FPage, i);
        });
        FRows->addWidget(row);
    }
}
