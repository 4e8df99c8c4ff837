/*
 * Keeps the menu's two flags and turns each request into signals, which are emitted only when a
 * flag actually changes.
 */
#include "app/LeftMenuState.h"

QString TLeftMenuState::Caption(TEntry entry)
{
    switch (entry) {
    case meRemoteControl:
        return QStringLiteral("Пульт ДУ");
    case meSources:
        return QStringLiteral("Источники");
    case meAbout:
        return QStringLiteral("О программе");
    case meUpdates:
        return QStringLiteral("Проверить обновления");
    case meSettings:
        return QStringLiteral("Настройки");
    case meCount:
        break;
    }
    return {};
}

void TLeftMenuState::Show()
{
    if (FOpen)
        return;
    FOpen = true;
    emit OpenChanged(true);
}

bool TLeftMenuState::Close()
{
    if (!FOpen)
        return false;
    FOpen = false;
    emit OpenChanged(false);
    // The about flag is cleared after OpenChanged(false), so listeners see the menu already closed
    // when AboutChanged(false) arrives.
    SetAbout(false);
    return true;
}

void TLeftMenuState::Choose(TEntry entry)
{
    // Ignored while the menu is closed, and for out-of-range values such as meCount.
    if (!FOpen || entry < 0 || entry >= meCount)
        return;
    if (entry == meAbout) {
        SetAbout(true);
        return;
    }
    // Chosen comes after Close, so the entry's action runs with the menu already closed and its
    // entry list restored.
    Close();
    emit Chosen(entry);
}

void TLeftMenuState::BackFromAbout()
{
    SetAbout(false);
}

void TLeftMenuState::SetAbout(bool shown)
{
    if (shown == FAboutShown)
        return;
    FAboutShown = shown;
    emit AboutChanged(shown);
}
