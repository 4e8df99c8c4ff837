#include "app/SettingsWindow.h"

#include "app/SettingsLogic.h"
#include "views/common/PlayerIcons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TfSettings::TfSettings(TSettingsLogic *logic, QWidget *owner) : QWidget(owner, Qt::Window), FLogic(logic)
{
    setObjectName(QStringLiteral("Settings"));
    setWindowTitle(QStringLiteral("Настройки"));
    setAttribute(Qt::WA_DeleteOnClose);
    logic->setParent(this);
    setStyleSheet(QStringLiteral(
        "#Settings { background: white; }"
        "QCheckBox { font-size: 13px; color: #202020; spacing: 8px; }"
        "QPushButton { font-size: 13px; color: white; background: #0080d7; border: none; border-radius: 4px;"
        " padding: 7px 16px; }"
        "QPushButton:hover { background: #1a8fe0; }"
        "QPushButton:pressed { background: #006db8; }"
        "QPushButton:disabled { background: #8fbfe3; }"));
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(16);
    FCheck = new QCheckBox(QStringLiteral("Проверять, является ли программа по умолчанию"), this);
    FCheck->setObjectName(QStringLiteral("FileAssocCheck"));
    layout->addWidget(FCheck);
    auto *row = new QHBoxLayout;
    FAssociate = new QPushButton(QStringLiteral("Сопоставить файлы"), this);
    FAssociate->setObjectName(QStringLiteral("FileAssocButton"));
    FAssociate->setCursor(Qt::PointingHandCursor);
    FAssociate->setIconSize(QSize(16, 16));
    row->addWidget(FAssociate);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);

    connect(FCheck, &QCheckBox::clicked, logic, &TSettingsLogic::SetCheckDefault);
    connect(FAssociate, &QPushButton::clicked, logic, &TSettingsLogic::Associate);
    connect(logic, &TSettingsLogic::Changed, this, &TfSettings::Sync);
    Sync();
    setFixedSize(sizeHint().expandedTo(QSize(420, 130)));
}

void TfSettings::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void TfSettings::Sync()
{
    if (!FLogic)
        return;
    FCheck->setChecked(FLogic->CheckDefault());
    FAssociate->setEnabled(!FLogic->Running());
    const bool warning = FLogic->WarningShown();
    FAssociate->setIcon(warning ? QIcon(TPlayerIcons::Get(QStringLiteral("warning"), 16, devicePixelRatioF())) : QIcon());
    FAssociate->setToolTip(warning ? QStringLiteral("Tunelark не является плеером по умолчанию для аудиофайлов") : QString());
}
