// Walks a filter storage's category tree as the browser would, to depth 64.
#pragma once

#include "PVNLib/Library/FilterCategory.h"

namespace ParvaneFuzz
{

inline void walk_categories(const PVNLib::FilterCategory* category, int depth = 0)
{
    if (category == nullptr || depth > 64)
        return;
    (void)category->get_items_count(false);
    (void)category->get_filters_count(false);
    for (const PVNLib::FilterCategory* below : category->get_subcategories())
        walk_categories(below, depth + 1);
}

} // namespace ParvaneFuzz
