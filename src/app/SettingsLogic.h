#pragma once

#include <QObject>
#include <functional>

class TDB;

// The settings window's logic: the start-up check of the default player ("FileAssocCheck", stored at
// each click) and "Сопоставить файлы", which registers the program and makes it the default player.
// The button carries a warning mark while the program is not the default player, asked again after
// every run.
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
