/*
 * Builds the remote-control window and keeps it a view of a TRemoteControlModel. User actions go
 * to the model, and every Changed signal reruns Refresh, which copies the model's state into the
 * widgets. The FRefreshing flag keeps those copies from being read back as user edits. Port edits
 * reach the model on each keystroke and take effect when editing finishes. The password is sent on
 * Enter, and showing or hiding the window tells the model whether a QR code is wanted.
 */
#include "remote/RemoteControl.h"

#include "remote/RemoteControlModel.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

TRemoteControl::TRemoteControl(TDB *db, TPlayerFrame *player, QWidget *parent, const QString &staticRoot)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Дистанционное управление"));
    setObjectName(QStringLiteral("RemoteControl"));
    // The program ends with the main window, whether or not this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Удаленное управление плеером"), this);
    QFont titleFont = title->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    title->setFont(titleFont);
    layout->addWidget(title);

    FActive = new QCheckBox(QStringLiteral("Включить"), this);
    layout->addWidget(FActive);

    FError = new QLabel(this);
    FError->setStyleSheet(QStringLiteral("color: red"));
    FError->setWordWrap(true);
    FError->hide();
    layout->addWidget(FError);

    // The port stays at hand after a failed start, when the rest of the settings is hidden.
    FPortRow = new QWidget(this);
    auto *portRow = new QVBoxLayout(FPortRow);
    portRow->setContentsMargins(0, 0, 0, 0);
    portRow->addWidget(new QLabel(QStringLiteral("Настройки"), FPortRow));
    portRow->addWidget(new QLabel(QStringLiteral("Порт"), FPortRow));
    FPort = new QSpinBox(FPortRow);
    FPort->setRange(TRemoteControlModel::MinPort, TRemoteControlModel::MaxPort);
    // Keyboard tracking sends valueChanged on every keystroke. EditPort only records the port, and
    // CommitPort on editingFinished restarts the server, so a half-typed number never restarts it.
    FPort->setKeyboardTracking(true);
    portRow->addWidget(FPort);
    layout->addWidget(FPortRow);

    FPanel = new QWidget(this);
    auto *panel = new QVBoxLayout(FPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    FPasswordLabel = new QLabel(FPanel);
    panel->addWidget(FPasswordLabel);
    FPassword = new QLineEdit(FPanel);
    FPassword->setEchoMode(QLineEdit::Password);
    panel->addWidget(FPassword);
    FAddress = new QPlainTextEdit(FPanel);
    FAddress->setReadOnly(true);
    FAddress->setFixedHeight(150);
    panel->addWidget(FAddress);
    FQR = new QLabel(FPanel);
    FQR->setFixedSize(TRemoteControlModel::QRSize, TRemoteControlModel::QRSize);
    panel->addWidget(FQR);
    layout->addWidget(FPanel);
    layout->addStretch();

    FModel = new TRemoteControlModel(db, player, staticRoot, this);
    // The connection is made after the model is built, so changes made inside its constructor
    // reach the widgets only through the explicit Refresh at the end.
    connect(FModel, &TRemoteControlModel::Changed, this, &TRemoteControl::Refresh);
    // Without the FRefreshing check, Refresh setting the box would call SetActive and store the
    // setting again.
    connect(FActive, &QCheckBox::toggled, this, [this](bool on) {
        if (!FRefreshing)
            FModel->SetActive(on);
    });
    connect(FPort, &QSpinBox::valueChanged, this, [this](int port) {
        if (!FRefreshing)
            FModel->EditPort(port);
    });
    connect(FPort, &QSpinBox::editingFinished, this, [this] { FModel->CommitPort(); });
    FPassword->installEventFilter(this);
    Refresh();
}

TRemoteControl::~TRemoteControl() = default;

bool TRemoteControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FPassword && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString text = FPassword->text();
            // The field is cleared before the model gets the text, so the typed password does not
            // stay in the window; an empty Enter removes the password in force.
            FPassword->clear();
            FModel->EnterPassword(text);
            FAddress->setFocus();
            return true; // swallowed
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TRemoteControl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FModel->SetWindowShowing(true);
}

void TRemoteControl::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    FModel->SetWindowShowing(false);
}

void TRemoteControl::Refresh()
{
    FRefreshing = true;
    FActive->setChecked(FModel->Active());
    FError->setText(FModel->ErrorText());
    FError->setVisible(FModel->ErrorVisible());
    FPanel->setVisible(FModel->PanelVisible());
    FPortRow->setVisible(FModel->PortVisible());
    FPort->setEnabled(FModel->FieldsEnabled());
    FPassword->setEnabled(FModel->FieldsEnabled());
    // While the user has an uncommitted port edit, the field keeps what was typed.
    if (!FModel->PortChanged())
        FPort->setValue(FModel->Port());
    FPassword->setPlaceholderText(FModel->PasswordHint());
    FPasswordLabel->setText(FModel->PasswordLabel());
    const QString info = FModel->InfoLines().join(u'\n');
    // The text is set only when it differs, so a refresh does not reset the selection or the
    // scroll position.
    if (FAddress->toPlainText() != info)
        FAddress->setPlainText(info);
    FQR->setPixmap(FModel->QRImage().isNull() ? QPixmap() : QPixmap::fromImage(FModel->QRImage()));
    FRefreshing = false;
}
