#pragma once

#include "app/SettingsLogic.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// "Настройки": the page with the default-player check box and "Сопоставить файлы" with its warning
// mark, and the page "Ключи сервисов" with one field per key of the web services. A window of its own
// above the main window, freed when closed; it shows its logic and forwards edits and clicks.
class TfSettings : public QWidget {
    Q_OBJECT
public:
    TfSettings(TSettingsLogic *logic, QWidget *owner);

    TSettingsLogic *Logic() const { return FLogic; }
    QCheckBox *CheckDefaultBox() const { return FCheck; }
    QPushButton *AssociateButton() const { return FAssociate; }
    QTabWidget *Pages() const { return FPages; }
    // The field of a service key by its name ("lastfm-key"); null for an unknown name.
    QLineEdit *KeyField(const QString &name) const { return FKeyFields.value(name); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *MakeGeneralPage();
    QWidget *MakeKeysPage();
    void Sync();

    QPointer<TSettingsLogic> FLogic;
    QTabWidget *FPages = nullptr;
    QCheckBox *FCheck = nullptr;
    QPushButton *FAssociate = nullptr;
    QMap<QString, QLineEdit *> FKeyFields;
};
