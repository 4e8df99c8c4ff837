/*
 * Keeps per-account tokens and renewers behind FMutex. A separate per-account FRenewing mutex
 * serialises renewals without blocking plain reads. Renew snapshots the token and renewer, calls
 * the renewer outside FMutex, then checks again under FMutex before storing. The save and loss
 * callbacks are likewise copied under the lock and run through HandBack with the lock released.
 */
#include "services/AccountTokens.h"

#include "support/Errors.h"
#include "support/UiHandBack.h"

TAccountToken TAccountTokens::Token(TAccount account) const
{
    std::lock_guard lock(FMutex);
    return FTokens[int(account)];
}

void TAccountTokens::Set(TAccount account, const TAccountToken &token)
{
    std::lock_guard lock(FMutex);
    FTokens[int(account)] = token;
}

void TAccountTokens::SetRenewer(TAccount account, TRenewer renewer)
{
    std::lock_guard lock(FMutex);
    FRenewers[int(account)] = std::move(renewer);
}

int TAccountTokens::Renewals(TAccount account) const
{
    std::lock_guard lock(FMutex);
    return FRenewals[int(account)];
}

QString TAccountTokens::Renew(TAccount account, const QString &usedAccess)
{
    // Held across the whole renewal, network call included, so a second worker for the same
    // account waits here and then finds the token already changed.
    std::lock_guard renewing(FRenewing[int(account)]);
    TAccountToken current;
    TRenewer renewer;
    {
        std::lock_guard lock(FMutex);
        current = FTokens[int(account)];
        renewer = FRenewers[int(account)];
    }
    if (current.Access.isEmpty())
        throw EError(QStringLiteral("Not signed in"));
    // Another worker renewed while this one waited: its token is the one to use.
    if (current.Access != usedAccess)
        return current.Access;
    if (!renewer)
        throw EError(QStringLiteral("Token renewal is not available"));
    TAccountToken renewed = renewer(current);
    if (renewed.Access.isEmpty())
        throw EError(QStringLiteral("Token renewal gave no token"));
    {
        std::lock_guard lock(FMutex);
        // Signed out while renewing: the renewed token is dropped.
        if (FTokens[int(account)].Access != current.Access)
            throw EError(QStringLiteral("Not signed in"));
        if (renewed.Refresh.isEmpty())
            renewed.Refresh = current.Refresh;
        if (renewed.User.isEmpty())
            renewed.User = current.User;
        FTokens[int(account)] = renewed;
        ++FRenewals[int(account)];
    }
    // Runs with FMutex released but FRenewing still held, so the save finishes before another
    // worker on this account can start a renewal.
    SaveOnUi(account);
    return renewed.Access;
}

void TAccountTokens::SetUi(QObject *context, std::function<void(TAccount)> save, std::function<void(TAccount)> lost)
{
    std::lock_guard lock(FMutex);
    FUi = context;
    FSave = std::move(save);
    FLost = std::move(lost);
}

void TAccountTokens::SaveOnUi(TAccount account)
{
    QPointer<QObject> ui;
    std::function<void(TAccount)> save;
    {
        std::lock_guard lock(FMutex);
        ui = FUi;
        save = FSave;
    }
    if (save)
        HandBack(ui.data(), [&] { save(account); });
}

void TAccountTokens::ReportLost(TAccount account)
{
    QPointer<QObject> ui;
    std::function<void(TAccount)> lost;
    {
        std::lock_guard lock(FMutex);
        ui = FUi;
        lost = FLost;
    }
    // Copies taken under the lock let the callback run without FMutex; a null context is passed on
    // as it is.
    if (lost)
        HandBack(ui.data(), [&] { lost(account); });
}
