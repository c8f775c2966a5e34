// The main window's drags in the library column: what a drag from the category tree or the filter list carries
// while it runs.
#pragma once

#include <vector>

namespace Controls
{
class Control;
class ListBox;
} // namespace Controls

namespace PVNLib
{
class FilterCategory;
class FilterCategoryItem;
} // namespace PVNLib

namespace PVN
{

struct BrowserTreeArea
{
    // The dragged sub-folders and filters in order (not owned), the category they come from, and the control the
    // drag started in (the tree or the list; null while no drag of the column runs).
    std::vector<PVNLib::FilterCategoryItem*> drag_items;
    PVNLib::FilterCategory* drag_source = nullptr;
    const Controls::Control* drag_control = nullptr;
};

// The items of the list's marked rows in their order (none when nothing is marked).
std::vector<PVNLib::FilterCategoryItem*> marked_list_items(const Controls::ListBox& list);

} // namespace PVN
