/*
 * Declares the remote-control window, a Qt window that exposes its child widgets to the tests. The
 * model is created by the window with the window as its Qt parent, so it ends with the window.
 */
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;
class TDB;
class TPlayerFrame;
class TRemoteControlModel;

// The remote-control window ("Дистанционное управление"): shows and edits the model's state. Created
// hidden; the server runs whether or not it is shown.
class TRemoteControl : public QWidget {
    Q_OBJECT
public:
    TRemoteControl(TDB *db, TPlayerFrame *player, QWidget *parent = nullptr, const QString &staticRoot = {});
    ~TRemoteControl() override;

    TRemoteControlModel *Model() const { return FModel; }

    // For the tests of the window.
    QCheckBox *ActiveBox() const { return FActive; }
    QSpinBox *PortField() const { return FPort; }
    QLineEdit *PasswordField() const { return FPassword; }
    QPlainTextEdit *AddressText() const { return FAddress; }
    QLabel *ErrorLabel() const { return FError; }
    QLabel *PasswordLabel() const { return FPasswordLabel; }
    QWidget *SettingsPanel() const { return FPanel; }
    QWidget *PortRow() const { return FPortRow; }
    QLabel *QRImage() const { return FQR; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs on each Changed signal and once at the end of construction.
    void Refresh();

    TRemoteControlModel *FModel;
    QCheckBox *FActive;
    QLabel *FError;
    QWidget *FPanel;
    QWidget *FPortRow;
    QSpinBox *FPort;
    QLabel *FPasswordLabel;
    QLineEdit *FPassword;
    QPlainTextEdit *FAddress;
    QLabel *FQR;
    // Set while Refresh writes the widgets, so the change signals they send are ignored.
    bool FRefreshing = false;
};
