#pragma once

#include <QList>
#include <QObject>
#include <QString>

// How a line of the sources menu can be pinned.
enum TSourceLineGroup : int {
    slgNotPinnable = 0, // a source of a track outside the library, or a message line
    slgPinnable = 1,    // found on the web for a library track
    slgPinned = 2,      // stored with the library track
};

struct TSourceLine {
    QString Caption;
    int Tag = -1; // index of the source in the track's list; -1 for placeholder and message lines
    int Group = slgNotPinnable;
    bool Enabled = true;
};

// The lines of a track's sources menu, with the marked (selected) line. The widget that pops it up
// only shows these lines and forwards clicks to the track item.
class TSourcesMenu : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int Count() const { return int(FLines.size()); }
    const TSourceLine &Line(int index) const { return FLines.at(index); }
    QList<TSourceLine> Lines() const { return FLines; }
    int IndexOfTag(int tag) const;
    QStringList Captions() const;

    int Add(const TSourceLine &line);
    void Insert(int index, const TSourceLine &line);
    void Remove(int index);
    void RemoveLast();
    void Clear();
    void Move(int from, int to);
    void SetGroup(int index, int group);
    void SetAllEnabled(bool enabled);

    // The marked line, or -1.
    int Checked() const { return FChecked; }
    void SetChecked(int index);

    // Pinning moves a line to the end of the pinned block; unpinning to the first place after it.
    // Both return the line's new index.
    int MovePinned(int index);
    int MoveUnpinned(int index);

signals:
    void Changed();

private:
    QList<TSourceLine> FLines;
    int FChecked = -1;
};
