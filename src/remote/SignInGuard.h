#pragma once

#include <QHash>
#include <QString>
#include <deque>
#include <mutex>

// Slows down password guessing: after FreeTries wrong passwords from one address, that address's tries
// are not checked until a pause has passed since its last wrong one. The pause starts at FirstPauseMs
// and doubles with every further wrong try, up to MaxPauseMs. Over all addresses together at most
// GlobalTries wrong passwords are checked within GlobalWindowMs, so many addresses guess no faster
// than one; that ceiling holds back only addresses that have given a wrong password, so whoever guesses
// can never keep the owner out: a first try from an address is always checked. Times come from Clock().
class TSignInGuard {
public:
    static constexpr int FreeTries = 5;
    static constexpr qint64 FirstPauseMs = 1000;
    static constexpr qint64 MaxPauseMs = 3600 * 1000;
    static constexpr int GlobalTries = 10;
    static constexpr qint64 GlobalWindowMs = 60 * 1000;

    // True while the address has to wait: its try is answered with the sign-in page unchecked.
    bool Locked(const QString &address);
    void Failed(const QString &address);
    void Succeeded(const QString &address);
    // The pause after the given number of wrong tries (0 while free).
    static qint64 PauseAfter(int failures);

private:
    struct TEntry {
        int Failures = 0;
        qint64 LastFailureMs = 0;
    };
    void Prune(qint64 now);

    std::mutex FMutex;
    QHash<QString, TEntry> FEntries;
    std::deque<qint64> FRecentFailures; // of every address, oldest first
};
