#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <mutex>

enum class TAccount { VK = 0, OneDrive = 1, Google = 2, DropBox = 3, LastFM = 4 };
inline constexpr int AccountCount = 5;

// One account's secrets: the access token (the Last.fm session key), the refresh token, the user
// (VK's user id, the Last.fm session name).
struct TAccountToken {
    QString Access;
    QString Refresh;
    QString User;
    bool operator==(const TAccountToken &) const = default;
};

// The tokens of the connected accounts, for every thread. Reads and writes are under one lock. A
// request refused with a token asks Renew: at most one renewal per service runs at a time, and a worker
// whose token has been replaced meanwhile takes the new one instead of renewing again (a second use of
// a rotating refresh token would sign the user out).
class TAccountTokens {
public:
    // Renews from the current token; returns the new one or raises (the service's refusal).
    using TRenewer = std::function<TAccountToken(const TAccountToken &current)>;

    TAccountToken Token(TAccount account) const;
    QString Access(TAccount account) const { return Token(account).Access; }
    bool SignedIn(TAccount account) const { return !Access(account).isEmpty(); }
    void Set(TAccount account, const TAccountToken &token);
    void Clear(TAccount account) { Set(account, {}); }

    void SetRenewer(TAccount account, TRenewer renewer);
    // A request made with usedAccess was refused: the access token to repeat it with. Renewed tokens
    // are saved on the user-interface thread before this returns. Raises the renewal's failure, or
    // EError when the account was signed out meanwhile.
    QString Renew(TAccount account, const QString &usedAccess);
    // Renewals run so far (tests).
    int Renewals(TAccount account) const;

    // Where saving and lost-authorisation notices run (the accounts' owner, on the user-interface thread).
    void SetUi(QObject *context, std::function<void(TAccount)> save, std::function<void(TAccount)> lost);
    // From a worker: stores the account's tokens on the user-interface thread and waits.
    void SaveOnUi(TAccount account);
    // From a worker: the account lost its authorisation; the owner signs it out (waits for it).
    void ReportLost(TAccount account);

private:
    mutable std::mutex FMutex;
    TAccountToken FTokens[AccountCount];
    TRenewer FRenewers[AccountCount];
    int FRenewals[AccountCount] = {};
    std::mutex FRenewing[AccountCount];
    QPointer<QObject> FUi;
    std::function<void(TAccount)> FSave;
    std::function<void(TAccount)> FLost;
};
