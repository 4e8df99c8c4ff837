#include "app/MainNavigation.h"

void TMainNavigation::SetSection(int section)
{
    if (section < sNews || section > sPopular || section == FSection)
        return;
    FSection = section;
    emit SectionChanged(section);
}
