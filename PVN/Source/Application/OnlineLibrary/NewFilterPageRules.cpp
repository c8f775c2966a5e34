#include "Application/OnlineLibrary/NewFilterPageRules.h"

namespace PVN
{

bool category_goes_first(const OfferedCategory& a, const OfferedCategory& b)
{
    if (a.group_display_order != b.group_display_order)
        return a.group_display_order < b.group_display_order;
    // Code units compared as numbers, so that the order does not depend on the locale.
    return a.name < b.name;
}

} // namespace PVN
