// The filter library's category tree in a tree view: each category's own children, recursively, with the
// category as the item's data.
#pragma once

#include "Controls/Lists/TreeView.h"

namespace PVNLib
{
class FilterCategory;
}

namespace PVN
{

// Adds the category's children under the parent item (null: the top level).
void fill_category_tree(Controls::TreeView& view, Controls::TreeView::Item* parent, PVNLib::FilterCategory& category);
// The item that holds the category; null for a null category.
Controls::TreeView::Item* find_category_entry(Controls::TreeView& view, const PVNLib::FilterCategory* category);

} // namespace PVN
