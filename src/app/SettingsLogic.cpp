/*
 * Holds the settings window's state and stores it in the library: the FileAssocCheck flag, whether
 * the default-player warning shows, whether a registration is running, and the service keys. Each
 * change that reaches the window emits Changed so that it reads the state again.
 */
#include "app/SettingsLogic.h"

#include "storage/DB.h"
#include "storage/ServiceKeysStore.h"
#include "support/Log.h"
#include "support/ServiceKeys.h"

#include <QPointer>

TSettingsLogic::TSettingsLogic(TDB &db, TIsDefault isDefault, TAssociate associate, QObject *parent)
    : QObject(parent), FDB(db), FIsDefault(std::move(isDefault)), FAssociate(std::move(associate))
{
    try {
        FCheckDefault = FDB.GetSetting(SettingsKeys::FileAssocCheck);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("FileAssocCheck error: ") + QString::fromUtf8(e.what()));
    }
    AskDefault();
}

void TSettingsLogic::SetCheckDefault(bool check)
{
    try {
        FDB.SetSetting(QString::fromLatin1(SettingsKeys::FileAssocCheck.Key), check);
        FCheckDefault = check;
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("FileAssocCheck error: ") + QString::fromUtf8(e.what()));
    }
    // Emitted on failure too, so the box goes back to the stored value.
    emit Changed();
}

void TSettingsLogic::Associate()
{
    // A second click while a registration runs, or a missing registration function, does nothing.
    if (FRunning || !FAssociate)
        return;
    FRunning = true;
    emit Changed();
    // The done callback may arrive after this object is destroyed; the QPointer makes it return
    // instead.
    QPointer<TSettingsLogic> self(this);
    FAssociate([self] {
        if (!self)
            return;
        self->FRunning = false;
        self->AskDefault();
        emit self->Changed();
    });
}

void TSettingsLogic::AskDefault()
{
    try {
        // Without an IsDefault function the warning stays off; an exception from it turns the
        // warning on.
        FWarning = FIsDefault && !FIsDefault();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("FileAssoc error: ") + QString::fromUtf8(e.what()));
        FWarning = true;
    }
}

QList<TSettingsLogic::TKeyField> TSettingsLogic::KeyFields() const
{
    QList<TKeyField> fields;
    for (const TServiceKeyInfo &info : ServiceKeyTable()) {
        const QString name = QString::fromLatin1(info.Name);
        fields.append({name, QString::fromUtf8(info.Label), info.Secret, UserServiceKey(name), !BuildServiceKey(name).isEmpty()});
    }
    return fields;
}

void TSettingsLogic::SetKey(const QString &name, const QString &value)
{
    // The value is compared after trimming, so entering the same key again, or the same key with
    // spaces, stores nothing and emits nothing.
    if (UserServiceKey(name) == value.trimmed())
        return;
    try {
        SaveServiceKey(FDB, name, value);
    } catch (const std::exception &e) {
        WriteLog(ServiceKeySetting(name) + QStringLiteral(" error: ") + QString::fromUtf8(e.what()));
    }
    emit Changed();
}
