// How the main window's areas move in the filter library: the current category and row, a category or filter
// selected, the tree's history stepped, the current row opened, the tree and list filled again, and the side
// pages' message brought in step with the list's selection, and a search started. The browser
// form implements it. UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace PVNLib
{
class FilterCategory;
class FilterCategoryItem;
class FilterInfo;
} // namespace PVNLib

namespace PVN
{

class LibraryNavigation
{
public:
    virtual PVNLib::FilterCategory* get_current_category() const = 0;
    // Where the window starts when the library remembers no category.
    virtual PVNLib::FilterCategory* get_first_start_category() const = 0;
    // The single selected row's item, else null.
    virtual PVNLib::FilterCategoryItem* find_current_item() const = 0;
    // Selects the category in the tree (the list follows with the category's remembered row); false when it has no
    // entry. by_user tells the user's choice from the window's own.
    virtual bool select_category(const PVNLib::FilterCategory* category, bool by_user = false) = 0;
    // Selects the category with the list's selection held, then shows the item's row selected (no row when the
    // category does not list it, or without an item): nothing is loaded or remembered.
    virtual bool select_category_showing(const PVNLib::FilterCategory* category, PVNLib::FilterCategoryItem* item) = 0;
    // Selects the filter by id (else the first filter, unless keep_empty), then the category when given.
    virtual void reselect_filter(const std::wstring& id, PVNLib::FilterCategory* category, bool keep_empty) = 0;
    // Steps the tree's selection history without recording a new entry.
    virtual void navigate_back() = 0;
    virtual void navigate_forward() = 0;
    // Opens the single selected row: a sub-folder becomes the current category.
    virtual void open_current_item() = 0;
    virtual void rebuild_category_tree() = 0;
    // Fills the list with the current category's items; the row of `select` is then selected, which shows it.
    virtual void fill_filter_list(PVNLib::FilterCategoryItem* select) = 0;
    // Selects the filter's row of the current category (which shows it) and remembers it as the category's row;
    // nothing when the category does not hold the filter.
    virtual void select_filter_in_list(PVNLib::FilterInfo* filter) = 0;
    // The message over the side pages and whether the pages show, from the list's selection.
    virtual void update_selection_state() = 0;
    // Posts a search of the text (the placeholder and an empty text are no search); kind 0 from the pause in
    // typing, 1 from Return.
    virtual void search(const std::wstring& text, std::int32_t request_kind) = 0;
    // Opens the waiting requests from outside once the library column has settled.
    virtual void process_pending_requests() = 0;

protected:
    ~LibraryNavigation() = default;
};

} // namespace PVN
