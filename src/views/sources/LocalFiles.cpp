/*
 * Wraps a TLocalFilesBrowser in a browsing widget. It has a path bar, a menu of standard places, a
 * list of folders followed by files, and a label that replaces the list whenever the browser
 * reports label text. SetPath shows a loading text, moves the browser and redraws through Show.
 * Clicks on list entries ask the browser to open them and redraw on success. The browser's
 * PathChanged signal is routed to OnPathChanged, and the widget opens at the browser's last
 * folder.
 */
#include "views/sources/LocalFiles.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TLocalFiles::TLocalFiles(bool onlyFolders, const QString &filesMask, QWidget *parent)
    : QWidget(parent), FBrowser(onlyFolders, filesMask)
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout();
    FPathBar = new QLineEdit(this);
    FPathBar->setObjectName(QStringLiteral("PathBar"));
    FPathBar->setPlaceholderText(QStringLiteral("Компьютер"));
    auto *places = new QToolButton(this);
    places->setText(QStringLiteral("…"));
    places->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(places);
    // Places are offered only for standard locations that exist as folders on this machine.
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                                QStandardPaths::PicturesLocation, QStandardPaths::MusicLocation,
                                QStandardPaths::MoviesLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        if (path.isEmpty() || !QFileInfo(path).isDir())
            continue;
        menu->addAction(QStandardPaths::displayName(location), this, [this, path] { SetPath(path); });
    }
    places->setMenu(menu);
    bar->addWidget(FPathBar, 1);
    bar->addWidget(places);
    layout->addLayout(bar);

    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("Entries"));
    FList->setIconSize(QSize(20, 20));
    FList->setStyleSheet(QStringLiteral("QListWidget::item { height: 40px; padding-left: 10px; }"
                                        "QListWidget::item:selected { background: #F0F0F0; color: black; }"));
    layout->addWidget(FList, 1);
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("Label"));
    FLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(FLabel, 1);

    // Only existing folders are taken from the path bar.
    connect(FPathBar, &QLineEdit::returnPressed, this, [this] {
        if (QFileInfo(FPathBar->text()).isDir())
            SetPath(FPathBar->text());
        else
            FPathBar->setText(FBrowser.Path());
    });
    connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The row index counts folders first, then files, the order in which Show adds them; the
        // list is redrawn only when Open reports success.
        if (FBrowser.Open(FList->row(item)))
            Show();
    });
    connect(&FBrowser, &TLocalFilesBrowser::PathChanged, this, &TLocalFiles::OnPathChanged);
    SetPath(TLocalFilesBrowser::LastFolder());
}

void TLocalFiles::SetPath(const QString &path)
{
    FList->hide();
    // The list is hidden and a loading text is shown until Show replaces them with the new
    // contents.
    FLabel->setText(QStringLiteral("Загрузка..."));
    FLabel->show();
    FBrowser.SetPath(path);
    Show();
}

void TLocalFiles::Show()
{
    FPathBar->setText(FBrowser.Path());
    FList->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QString &name : FBrowser.Folders())
        FList->addItem(new QListWidgetItem(folderIcon, name));
    for (const QString &name : FBrowser.Files())
        FList->addItem(new QListWidgetItem(fileIcon, name));
    FLabel->setText(FBrowser.Label());
    // Exactly one of the label and the list is visible, depending on whether the browser has label
    // text.
    FLabel->setVisible(!FBrowser.Label().isEmpty());
    FList->setVisible(FBrowser.Label().isEmpty());
    // Focus moves to the list only when this window is active, so a background window does not
    // take focus.
    if (FList->isVisible() && window()->isActiveWindow())
        FList->setFocus();
}
