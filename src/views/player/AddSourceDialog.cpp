/*
 * Builds a modal dialog that picks a track source three ways: a file in a tree under the home
 * folder, a typed address, or one of the artist's suitable sources read from the database. The
 * radio ids, the page order and TMode share the numbers 0 to 2, so SetMode switches both the
 * button and the page. Every edit calls UpdateAction, which shows the action button only while
 * ActionVisible holds. Confirm turns the choice into FSource, or shows the failure and returns
 * false.
 */
#include "views/player/AddSourceDialog.h"

#include "player/AddSource.h"
#include "support/Log.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

TfAddSource::TfAddSource(TDB &db, int artistID, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Добавить источник для трека"));
    setModal(true);
    resize(560, 420);
    auto *layout = new QVBoxLayout(this);

    auto *switches = new QHBoxLayout;
    FModes = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral("Указать файл"), QStringLiteral("Вставить URL"), QStringLiteral("Подходящие из БД")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QRadioButton(captions[i], this);
        // The button id is the mode and the page index, so these captions must stay in the order
        // of the pages below.
        FModes->addButton(button, i);
        switches->addWidget(button);
    }
    layout->addLayout(switches);

    FPages = new QStackedWidget(this);
    // Files.
    FFiles = new QFileSystemModel(this);
    FFiles->setRootPath(QDir::homePath());
    FFiles->setNameFilters(TAddSource::FileFilters());
    // With filter disables off, files that do not match the filters are hidden instead of greyed.
    FFiles->setNameFilterDisables(false);
    FFileView = new QTreeView(FPages);
    FFileView->setModel(FFiles);
    FFileView->setRootIndex(FFiles->index(QDir::homePath()));
    // Only the name column is kept.
    for (int column = 1; column < FFiles->columnCount(); ++column)
        FFileView->hideColumn(column);
    FFileView->header()->hide();
    FPages->addWidget(FFileView);
    connect(FFileView->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfAddSource::UpdateAction);
    connect(FFileView, &QTreeView::expanded, this, &TfAddSource::UpdateAction);
    // A double-click on a folder only expands it, since ActionVisible holds only for files.
    connect(FFileView, &QTreeView::doubleClicked, this, [this] {
        if (ActionVisible() && Confirm())
            accept();
    });
    // Address.
    auto *urlPage = new QWidget(FPages);
    auto *urlLayout = new QVBoxLayout(urlPage);
    urlLayout->addWidget(new QLabel(QStringLiteral("Вставте ссылку на аудио\\видео поток. Допускаются ссылки из YouTube, SoundCloud"), urlPage));
    auto *urlLine = new QHBoxLayout;
    urlLine->addWidget(new QLabel(QStringLiteral("URL: "), urlPage));
    FUrl = new QLineEdit(urlPage);
    urlLine->addWidget(FUrl, 1);
    urlLayout->addLayout(urlLine);
    urlLayout->addStretch(1);
    FPages->addWidget(urlPage);
    connect(FUrl, &QLineEdit::textChanged, this, &TfAddSource::UpdateAction);
    // The artist's suitable sources.
    FSuitable = new QListWidget(FPages);
    // A database failure is logged and leaves the list empty, so the "Нет треков" row is shown.
    try {
        FSuitableSources = TAddSource::Suitable(db, artistID);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Suitable sources error: ") + QString::fromUtf8(e.what()));
    }
    for (const TSourceItem &source : FSuitableSources)
        FSuitable->addItem(new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon), TAddSource::LineText(source)));
    if (FSuitableSources.isEmpty()) {
        auto *none = new QListWidgetItem(QStringLiteral("Нет треков"));
        // The placeholder cannot be selected; ActionVisible also rejects its row because the
        // source list is empty.
        none->setFlags(Qt::NoItemFlags);
        FSuitable->addItem(none);
    }
    FPages->addWidget(FSuitable);
    connect(FSuitable, &QListWidget::currentRowChanged, this, &TfAddSource::UpdateAction);
    connect(FSuitable, &QListWidget::itemDoubleClicked, this, [this] {
        if (ActionVisible() && Confirm())
            accept();
    });
    layout->addWidget(FPages, 1);

    FError = new QLabel(this);
    FError->setStyleSheet(QStringLiteral("color: red"));
    FError->hide();
    layout->addWidget(FError);
    FAction = new QPushButton(QStringLiteral("Добавить источник"), this);
    layout->addWidget(FAction, 0, Qt::AlignRight);
    connect(FAction, &QPushButton::clicked, this, [this] {
        if (Confirm())
            accept();
    });
    connect(FModes, &QButtonGroup::idClicked, this, &TfAddSource::SetMode);
    // Runs after the connections so the first page's button is checked and the action state is
    // set.
    SetMode(amFile);
}

void TfAddSource::SetMode(int mode)
{
    // The button is checked too, so a call from code keeps the radios in step with the page.
    if (QAbstractButton *button = FModes->button(mode))
        button->setChecked(true);
    FPages->setCurrentIndex(mode);
    // Hiding keeps the text, so ErrorText still returns the last failure.
    FError->hide();
    UpdateAction();
}

int TfAddSource::Mode() const
{
    return FModes->checkedId();
}

QString TfAddSource::SelectedFile() const
{
    const QModelIndex index = FFileView->currentIndex();
    return index.isValid() ? FFiles->filePath(index) : QString();
}

void TfAddSource::SelectFile(const QString &path)
{
    const QModelIndex index = FFiles->index(path);
    FFileView->setCurrentIndex(index);
    UpdateAction();
}

bool TfAddSource::ActionVisible() const
{
    switch (Mode()) {
    case amFile:
        // A folder, or no selection, gives false.
        return QFileInfo(SelectedFile()).isFile();
    case amUrl:
        // An address of only spaces does not count.
        return !FUrl->text().trimmed().isEmpty();
    case amSuitable:
        return FSuitable->currentRow() >= 0 && FSuitable->currentRow() < FSuitableSources.size();
    default:
        return false;
    }
}

void TfAddSource::UpdateAction()
{
    FAction->setVisible(ActionVisible());
}

QString TfAddSource::ErrorText() const
{
    return FError->isVisible() || !FError->text().isEmpty() ? FError->text() : QString();
}

bool TfAddSource::Confirm()
{
    // Checked again because the button handler calls Confirm directly.
    if (!ActionVisible())
        return false;
    try {
        switch (Mode()) {
        case amFile:
            FSource = TAddSource::FromFile(SelectedFile());
            break;
        case amUrl:
            FSource = TAddSource::FromUrl(FUrl->text());
            break;
        case amSuitable:
            // The row was checked against the source list by ActionVisible above.
            FSource = FSuitableSources.at(FSuitable->currentRow());
            break;
        }
    } catch (const std::exception &e) {
        FError->setText(QString::fromUtf8(e.what()));
        FError->show();
        return false;
    }
    return true;
}
