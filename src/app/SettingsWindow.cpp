/*
 * A window with two tabs that takes ownership of its TSettingsLogic and is deleted when closed.
 * The general tab's check box and button call the logic directly. The keys tab makes one line edit
 * per key field and passes its text to SetKey when editing ends. Each Changed from the logic runs
 * Sync, which copies the logic's state back into the widgets, so they hold nothing of their own
 * beyond what is being typed.
 */
#include "app/SettingsWindow.h"

#include "app/SettingsLogic.h"
#include "views/common/PlayerIcons.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

TfSettings::TfSettings(TSettingsLogic *logic, QWidget *owner) : QWidget(owner, Qt::Window), FLogic(logic)
{
    setObjectName(QStringLiteral("Settings"));
    setWindowTitle(QStringLiteral("Настройки"));
    // Closing through Escape or the title bar frees the window, and with it the logic, which is
    // made its child on the next line.
    setAttribute(Qt::WA_DeleteOnClose);
    // Reparented so the logic is destroyed together with the window.
    logic->setParent(this);
    setStyleSheet(QStringLiteral(
        "#Settings { background: white; }"
        "QCheckBox { font-size: 13px; color: #202020; spacing: 8px; }"
        "QLabel { font-size: 13px; color: #202020; }"
        "QLabel#KeysNote { color: #606060; }"
        "QLineEdit { font-size: 13px; padding: 4px 6px; border: 1px solid #c8c8c8; border-radius: 3px; }"
        "QLineEdit:focus { border-color: #0080d7; }"
        "QPushButton { font-size: 13px; color: white; background: #0080d7; border: none; border-radius: 4px;"
        " padding: 7px 16px; }"
        "QPushButton:hover { background: #1a8fe0; }"
        "QPushButton:pressed { background: #006db8; }"
        "QPushButton:disabled { background: #8fbfe3; }"));
    // Needed for the #Settings background rule to paint on a plain QWidget.
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("SettingsPages"));
    FPages->addTab(MakeGeneralPage(), QStringLiteral("Основные"));
    FPages->addTab(MakeKeysPage(), QStringLiteral("Ключи сервисов"));
    layout->addWidget(FPages);

    connect(logic, &TSettingsLogic::Changed, this, &TfSettings::Sync);
    Sync();
    resize(QSize(560, 600));
    setMinimumSize(QSize(460, 300));
}

QWidget *TfSettings::MakeGeneralPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 14, 12, 14);
    layout->setSpacing(16);
    FCheck = new QCheckBox(QStringLiteral("Проверять, является ли программа по умолчанию"), page);
    FCheck->setObjectName(QStringLiteral("FileAssocCheck"));
    layout->addWidget(FCheck);
    auto *row = new QHBoxLayout;
    FAssociate = new QPushButton(QStringLiteral("Сопоставить файлы"), page);
    FAssociate->setObjectName(QStringLiteral("FileAssocButton"));
    FAssociate->setCursor(Qt::PointingHandCursor);
    FAssociate->setIconSize(QSize(16, 16));
    row->addWidget(FAssociate);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    // Unlike toggled, clicked fires only on a user's action, so the setChecked in Sync does not
    // store the setting again.
    connect(FCheck, &QCheckBox::clicked, FLogic, &TSettingsLogic::SetCheckDefault);
    connect(FAssociate, &QPushButton::clicked, FLogic, &TSettingsLogic::Associate);
    return page;
}

QWidget *TfSettings::MakeKeysPage()
{
    // The page scrolls so that a long list of keys can still be reached at the minimum height of
    // 300 px.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ServiceKeysPage"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    auto *note = new QLabel(QStringLiteral("Свои ключи веб-сервисов. Ключ действует сразу после ввода. Пустое поле — ключ "
                                           "сборки, если он есть; без ключа картинки, биографии и обложки приходят из "
                                           "открытых сервисов."),
                            page);
    note->setObjectName(QStringLiteral("KeysNote"));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setVerticalSpacing(8);
    for (const TSettingsLogic::TKeyField &field : FLogic->KeyFields()) {
        auto *edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("ServiceKey.") + field.Name);
        // The placeholder tells whether an empty field falls back to a build key or leaves the
        // service without any key.
        edit->setPlaceholderText(field.BuildHasOne ? QStringLiteral("ключ сборки") : QStringLiteral("не задан"));
        edit->setClearButtonEnabled(true);
        // A secret is shown only while it is typed in.
        if (field.Secret)
            edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
        // The name is copied into the lambda, which lives on after this loop's field is gone.
        const QString name = field.Name;
        // editingFinished fires on Return or when focus leaves the field, and SetKey ignores a
        // value equal to the stored one after trimming.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, name] {
            if (FLogic)
                FLogic->SetKey(name, edit->text());
        });
        // Kept by name so that Sync can find each field's edit again.
        FKeyFields.insert(field.Name, edit);
        form->addRow(field.Label, edit);
    }
    layout->addLayout(form);
    layout->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

void TfSettings::keyPressEvent(QKeyEvent *event)
{
    // Escape closes and so deletes the window; any other key goes to the base class.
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
    // Disabled while a registration runs, so it cannot be started twice from this window.
    FAssociate->setEnabled(!FLogic->Running());
    const bool warning = FLogic->WarningShown();
    // The warning icon is drawn at the screen's pixel ratio so that the 16 px picture stays sharp.
    FAssociate->setIcon(warning ? QIcon(TPlayerIcons::Get(QStringLiteral("warning"), 16, devicePixelRatioF())) : QIcon());
    FAssociate->setToolTip(warning ? QStringLiteral("Tunelark не является плеером по умолчанию для аудиофайлов") : QString());
    for (const TSettingsLogic::TKeyField &field : FLogic->KeyFields()) {
        QLineEdit *edit = FKeyFields.value(field.Name);
        // A field being typed in keeps what the user types.
        if (edit && !edit->hasFocus() && edit->text() != field.Value)
            edit->setText(field.Value);
    }
}
