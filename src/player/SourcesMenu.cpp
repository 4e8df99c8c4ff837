/*
 * Keeps the lines of a sources menu and the index of the checked line, and emits Changed after
 * each edit it actually makes. Insert, Remove and Move shift the checked index together with its
 * line, so it keeps pointing at the same line, or becomes -1 when that line is removed. MovePinned
 * and MoveUnpinned combine SetGroup with Move to put a line at the border between the pinned lines
 * and the pinnable ones.
 */
#include "player/SourcesMenu.h"

// Tag -1 matches the first placeholder or message line.
int TSourcesMenu::IndexOfTag(int tag) const
{
    for (int i = 0; i < FLines.size(); ++i)
        if (FLines[i].Tag == tag)
            return i;
    return -1;
}

QStringList TSourcesMenu::Captions() const
{
    QStringList captions;
    for (const TSourceLine &line : FLines)
        captions << line.Caption;
    return captions;
}

int TSourcesMenu::Add(const TSourceLine &line)
{
    FLines.append(line);
    emit Changed();
    return int(FLines.size()) - 1;
}

void TSourcesMenu::Insert(int index, const TSourceLine &line)
{
    // The index is clamped to 0..Count, so an out-of-range insert goes to the front or the end. A
    // checked line at or after that place moves down by one.
    index = qBound(0, index, int(FLines.size()));
    FLines.insert(index, line);
    if (FChecked >= index)
        ++FChecked;
    emit Changed();
}

void TSourcesMenu::Remove(int index)
{
    if (index < 0 || index >= FLines.size())
        return;
    FLines.removeAt(index);
    // Removing the checked line leaves nothing checked; a checked line after it moves up by one.
    if (FChecked == index)
        FChecked = -1;
    else if (FChecked > index)
        --FChecked;
    emit Changed();
}

void TSourcesMenu::RemoveLast()
{
    Remove(int(FLines.size()) - 1);
}

void TSourcesMenu::Clear()
{
    FLines.clear();
    FChecked = -1;
    emit Changed();
}

void TSourcesMenu::Move(int from, int to)
{
    if (from < 0 || from >= FLines.size())
        return;
    // to is clamped to the last valid index, so a move past the end lands in the last place.
    to = qBound(0, to, int(FLines.size()) - 1);
    if (from == to)
        return;
    const bool wasChecked = FChecked == from;
    const TSourceLine line = FLines.takeAt(from);
    if (!wasChecked && FChecked > from)
        --FChecked;
    FLines.insert(to, line);
    if (wasChecked)
        FChecked = to;
    else if (FChecked >= to)
        ++FChecked;
    emit Changed();
}

void TSourcesMenu::SetGroup(int index, int group)
{
    if (index < 0 || index >= FLines.size())
        return;
    FLines[index].Group = group;
    emit Changed();
}

void TSourcesMenu::SetAllEnabled(bool enabled)
{
    for (TSourceLine &line : FLines)
        line.Enabled = enabled;
    emit Changed();
}

void TSourcesMenu::SetChecked(int index)
{
    FChecked = index >= 0 && index < FLines.size() ? index : -1;
    emit Changed();
}

int TSourcesMenu::MovePinned(int index)
{
    // The place of the first pinnable line is the end of the pinned block.
    int target = -1;
    for (int i = 0; i < FLines.size(); ++i)
        if (i != index && FLines[i].Group == slgPinnable) {
            target = i;
            break;
        }
    SetGroup(index, slgPinned);
    // With no other pinnable line the line keeps its place and only its group changes.
    if (target < 0)
        return index;
    if (target > index)
        --target;
    Move(index, target);
    return target;
}

int TSourcesMenu::MoveUnpinned(int index)
{
    int target = -1;
    // The loop runs before SetGroup, so the line itself still counts as pinned. With [P0, P1, P2,
    // pinnable], MoveUnpinned(0) gets target 2 and gives [P1, P2, old P0, pinnable], returning 2.
    // When the line is the only pinned one, target equals index and Move changes nothing.
    for (int i = 0; i < FLines.size(); ++i)
        if (FLines[i].Group == slgPinned)
            target = i;
    SetGroup(index, slgPinnable);
    if (target < 0)
        return index;
    Move(index, target);
    return target;
}
