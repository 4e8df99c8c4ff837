#pragma once

#include "app/SettingsLogic.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPushButton;

// "Настройки": the default-player check box and "Сопоставить файлы" with its warning mark. A window of
// its own above the main window, freed when closed; it shows its logic and forwards clicks.
class TfSettings : public QWidget {
    Q_OBJECT
public:
    TfSettings(TSettingsLogic *logic, QWidget *owner);

    TSettingsLogic *Logic() const { return FLogic; }
    QCheckBox *CheckDefaultBox() const { return FCheck; }
    QPushButton *AssociateButton() const { return FAssociate; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Sync();

    QPointer<TSettingsLogic> FLogic;
    QCheckBox *FCheck = nullptr;
    QPushButton *FAssociate = nullptr;
};
