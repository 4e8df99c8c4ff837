/*
 * Each setter emits signals only on a real change. SetSection emits SectionChanged before Changed,
 * while SetCardOpen emits only Changed.
 */
#include "app/MainNavigation.h"

void TMainNavigation::SetSection(int section)
{
    if (section < sNews || section > sPopular || section == FSection)
        return;
    FSection = section;
    emit SectionChanged(section);
    emit Changed();
}

void TMainNavigation::SetCardOpen(bool open)
{
    if (open == FCardOpen)
        return;
    FCardOpen = open;
    emit Changed();
}
