#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class TDB;

// The settings window's logic: the start-up check of the default player ("FileAssocCheck", stored at
// each click) and "Сопоставить файлы", which registers the program and makes it the default player.
// The button carries a warning mark while the program is not the default player, asked again after
// every run. The page "Ключи сервисов" holds the user's own keys of the web services: each is stored in
// the library's settings and used from the next request on; an empty field means the build's key.
class TSettingsLogic : public QObject {
    Q_OBJECT
public:
    // Whether the program is registered and the default player.
    using TIsDefault = std::function<bool()>;
    // Runs the registration; done is called on this thread once it ended, whatever the outcome.
    using TAssociate = std::function<void(std::function<void()> done)>;

    TSettingsLogic(TDB &db, TIsDefault isDefault, TAssociate associate, QObject *parent = nullptr);

    bool CheckDefault() const { return FCheckDefault; }
    // Stored at once; a failure to store is logged and the box shows what is stored.
    void SetCheckDefault(bool check);
    bool WarningShown() const { return FWarning; }
    // A registration is under way: the button waits.
    bool Running() const { return FRunning; }
    void Associate();

    // One field of "Ключи сервисов".
    struct TKeyField {
        QString Name;
        QString Label;
        bool Secret = false;
        QString Value;     // the user's own, "" when none
        bool BuildHasOne = false; // an empty field still leaves the service configured
    };
    QList<TKeyField> KeyFields() const;
    // Stores the user's value (trimmed; empty: the build's again) and uses it at once. A failure to store
    // is logged without the value and leaves the key as it was.
    void SetKey(const QString &name, const QString &value);

signals:
    void Changed();

private:
    void AskDefault();

    TDB &FDB;
    TIsDefault FIsDefault;
    TAssociate FAssociate;
    bool FCheckDefault = true;
    bool FWarning = false;
    bool FRunning = false;
};
