#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TAppUpdate;
class TDB;

// The update window ("Обновления"): the check's status line, its progress, the changes of a new
// version and "Обновить". Created hidden at start-up; showing it starts a check.
class TfUpdate : public QWidget {
    Q_OBJECT
public:
    // update: the check it shows, owned by the caller.
    explicit TfUpdate(TAppUpdate *update, QWidget *parent = nullptr);

    TAppUpdate *Update() const { return FUpdate; }
    QLabel *StatusLabel() const { return FLabel1; }
    QLabel *ToolLabel() const { return FTool; }
    QProgressBar *Progress() const { return FProgressBar1; }
    QPlainTextEdit *ChangesText() const { return FMemo1; }
    QPushButton *UpdateButton() const { return FButton1; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Refresh();

    TAppUpdate *FUpdate;
    QLabel *FLabel1;
    QLabel *FTool;
    QProgressBar *FProgressBar1;
    QPlainTextEdit *FMemo1;
    QPushButton *FButton1;
};
