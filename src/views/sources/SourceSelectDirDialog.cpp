/*
 * Shows the folder picker as a modal dialog around a TSourceSelectDir. The picker's Changed signal
 * redraws the path, title, back button, folder list and message from its getters. The buttons and
 * list clicks call its Back and OpenEntry. The dialog's Done and reject results decide whether the
 * caller reads the picked path.
 */
#include "views/sources/SourceSelectDirDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfSourceSelectDir::TfSourceSelectDir(TSourceSelectDir::TKind kind, TAccountTokens &tokens, const QString &path,
                                     const QString &idPath, QWidget *parent)
    : QDialog(parent), FLogic(kind, tokens)
{
    setObjectName(QStringLiteral("SourceSelectDir"));
    setWindowTitle(QStringLiteral("Выбор папки"));
    resize(420, 480);
    auto *layout = new QVBoxLayout(this);
    FPathLine = new QLabel(this);
    FPathLine->setObjectName(QStringLiteral("PathLine"));
    layout->addWidget(FPathLine);
    auto *titleRow = new QHBoxLayout();
    FBack = new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Назад"), this);
    FBack->setObjectName(QStringLiteral("Back"));
    FTitle = new QLabel(this);
    FTitle->setObjectName(QStringLiteral("Title"));
    QFont bold = FTitle->font();
    bold.setBold(true);
    FTitle->setFont(bold);
    auto *done = new QPushButton(QStringLiteral("Готово"), this);
    done->setObjectName(QStringLiteral("Done"));
    titleRow->addWidget(FBack);
    titleRow->addWidget(FTitle, 1);
    titleRow->addWidget(done);
    layout->addLayout(titleRow);
    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("Message"));
    FMessage->setAlignment(Qt::AlignCenter);
    FMessage->setWordWrap(true);
    layout->addWidget(FMessage);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("Folders"));
    layout->addWidget(FList, 1);

    // Changed is connected before the Open at the end, because Open emits Changed at once with the
    // loading state.
    connect(&FLogic, &TSourceSelectDir::Changed, this, &TfSourceSelectDir::Refresh);
    // A lost authorisation rejects the dialog, so the caller sees no pick.
    connect(&FLogic, &TSourceSelectDir::CloseRequested, this, &QDialog::reject);
    connect(FBack, &QPushButton::clicked, &FLogic, &TSourceSelectDir::Back);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // The row number is the index into Entries, because Refresh adds the items in the same order.
    connect(FList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { FLogic.OpenEntry(FList->row(item)); });
    connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { FLogic.OpenEntry(FList->row(item)); });
    // Stops the listing whether the dialog is accepted or rejected.
    connect(this, &QDialog::finished, &FLogic, &TSourceSelectDir::Stop);
    FLogic.Open(path, idPath);
}

void TfSourceSelectDir::Refresh()
{
    FPathLine->setText(FLogic.PathText());
    FTitle->setText(FLogic.Title());
    FBack->setVisible(FLogic.BackVisible());
    FBack->setEnabled(FLogic.BackEnabled());
    FList->clear();
    for (const TSourceSelectDir::TEntry &entry : FLogic.Entries())
        FList->addItem(new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon), entry.Name));
    // The list is hidden while loading and when there are no folders, and the message label takes
    // its place.
    FList->setVisible(!FLogic.Loading() && !FLogic.Entries().isEmpty());
    FMessage->setText(FLogic.MessageText());
    // The message label is hidden when there is no message, for example after a listing that found
    // folders.
    FMessage->setVisible(!FLogic.MessageText().isEmpty());
}
