#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>

class TSourceSynchState;

// The status line of a running source, as its worker reports it. Reports are handed to the panel at
// most once per interval, so a scan of many files does not flood the user-interface thread; the
// latest text wins.
class TStatusReporter {
public:
    explicit TStatusReporter(TSourceSynchState &state, int intervalMs = 100);
    // A report made now would reach the panel (callers skip building the text otherwise).
    bool Due() const;
    void Show(const QString &text);

private:
    TSourceSynchState &FState;
    int FIntervalMs;
    QElapsedTimer FSinceShown;
};

// How a failed run reads in the panel: "Ошибка синхронизации", or "Ошибка: " + the message.
enum class TStepErrorText { Generic, WithMessage };

// The common frame of a source's run: claim the source (a source never runs twice at once), test the
// switch and the interval unless forced, the start and end log lines, the panel's begin, status and
// end, and the bookkeeping of a complete run. work does the source's work and returns true when the run is
// not complete (an item it skipped is tried again on the next pass).
// Returns false when the source was busy or not due.
bool RunSourceStep(TSourceSynchState &state, bool forced, const std::function<bool(TStatusReporter &)> &work,
                   TStepErrorText errorText = TStepErrorText::Generic);
