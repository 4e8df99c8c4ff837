#include "app/MainWindow.h"

#include "app/MainFormGeometry.h"
#include "storage/DB.h"
#include "support/BuildConfig.h"
#include "support/Errors.h"
#include "support/Log.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TfMain::TfMain(TDB &db, QWidget *parent) : QMainWindow(parent), FDB(db)
{
    setWindowTitle(QStringLiteral("Tunelark v") + TUNELARK_VERSION);
    setMinimumSize(970, 700);
    resize(970, 700);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateNavigationBar());

    FLayers = new QStackedWidget(central);
    for (const QString &caption : TMainNavigation::SectionCaptions()) {
        auto *layer = new QWidget(FLayers);
        layer->setObjectName(caption);
        FLayers->addWidget(layer);
    }
    layout->addWidget(FLayers, 1);
    setCentralWidget(central);

    connect(&FNavigation, &TMainNavigation::SectionChanged, this, [this](int section) {
        FLayers->setCurrentIndex(section);
        if (QAbstractButton *button = FSectionButtons->button(section))
            button->setChecked(true);
    });
}

QWidget *TfMain::CreateNavigationBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName("Menu");
    auto *layout = new QHBoxLayout(bar);
    layout->addStretch(1);
    FSectionButtons = new QButtonGroup(this);
    FSectionButtons->setExclusive(true);
    const QStringList captions = TMainNavigation::SectionCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QPushButton(captions[i], bar);
        button->setCheckable(true);
        button->setChecked(i == FNavigation.Section());
        FSectionButtons->addButton(button, i);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    connect(FSectionButtons, &QButtonGroup::idClicked, &FNavigation, &TMainNavigation::SetSection);
    return bar;
}

void TfMain::RunStartupBlock()
{
    try {
        const TMainFormGeometry geometry = LoadMainFormGeometry(FDB);
        resize(geometry.Width, geometry.Height);
        FShowMaximized = geometry.Maximized();
        FDB.LoadMyLocation();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("FormCreate error ") + QString::fromUtf8(e.what()));
    }
}

void TfMain::ShowAsStored()
{
    if (FShowMaximized)
        showMaximized();
    else
        show();
}

void TfMain::RestoreFromOtherInstance(const QStringList &)
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

int TfMain::StoredState() const
{
    if (isMinimized())
        return 1;
    if (isMaximized())
        return 2;
    return 0;
}

void TfMain::closeEvent(QCloseEvent *event)
{
    try {
        // normalGeometry() is the restore size, which a maximised window keeps unchanged anyway.
        StoreMainFormGeometry(FDB, StoredState(), isMaximized() || isMinimized() ? normalGeometry().size() : size());
        FDB.CloseMain();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("FormClose error ") + QString::fromUtf8(e.what()));
    }
    event->accept();
}
