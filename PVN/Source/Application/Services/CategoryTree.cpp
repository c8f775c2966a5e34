#include "Application/Services/CategoryTree.h"

#include "PVNLib/Library/FilterCategory.h"

namespace PVN
{

void fill_category_tree(Controls::TreeView& view, Controls::TreeView::Item* parent, PVNLib::FilterCategory& category)
{
    for (PVNLib::FilterCategory* child : category.get_subcategories())
    {
        Controls::TreeView::Item* item = view.model().add_item_with_data(
            child->get_name(), parent, child->is_expanded(0), child, false, child->is_spaced_above());
        fill_category_tree(view, item, *child);
    }
}

Controls::TreeView::Item* find_category_entry(Controls::TreeView& view, const PVNLib::FilterCategory* category)
{
    if (category == nullptr)
        return nullptr;
    return view.model().find_item_by_data(category);
}

} // namespace PVN
