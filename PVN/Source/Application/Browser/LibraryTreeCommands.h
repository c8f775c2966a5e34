// What the main window does for the library column's commands: the context menus' items and the run of a chosen
// one, the drags from the tree and the list with their drops, the files dropped on the window, whether a folder is
// the default favourites folder, the renames in place, the deletes, and the thumbnails' work dropped. The browser form implements it. UI thread only.
#pragma once

#include "Application/Browser/Logic/CategoryMenus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{
class FilterCategory;
class FilterCategoryItem;
} // namespace PVNLib

namespace PVN
{

class LibraryTreeCommands
{
public:
    virtual bool is_default_folder(const PVNLib::FilterCategory* category) const = 0;
    virtual std::vector<CategoryMenus::Item> tree_menu_items() const = 0;
    virtual std::vector<CategoryMenus::Item> list_menu_items() const = 0;
    virtual void run_context_item(const std::wstring& text, bool from_list, bool for_selection) = 0;
    // Drags from the tree (its current category) or the list (its marked rows); effects 0 none, 1 move, 2 copy;
    // a drop on no list row is one elsewhere in the list.
    virtual void begin_tree_drag() = 0;
    virtual void begin_list_drag() = 0;
    virtual std::int32_t tree_drop_effect(const PVNLib::FilterCategory* target, bool option) const = 0;
    virtual void drop_on_tree(PVNLib::FilterCategory* target, bool option) = 0;
    virtual void drop_on_list(PVNLib::FilterCategoryItem* row, bool copy) = 0;
    virtual void open_dropped_files(const std::vector<std::wstring>& paths) = 0;
    // Starts renaming the tree's current category, or the list's current row, in place; false when the item
    // takes no new name there.
    virtual bool start_tree_rename() = 0;
    virtual bool start_list_rename() = 0;
    // Apply the rename edit's text; a refused name keeps the edit open.
    virtual void commit_tree_rename() = 0;
    virtual void commit_list_rename(bool leaving) = 0;
    virtual void delete_current_category() = 0;
    // Filter > Delete: the selected rows, after the question of the category's kind.
    virtual void delete_selected_items() = 0;
    // Stops the thumbnails without waiting, their queue emptied, late results dropped.
    virtual void drop_thumbnail_work() = 0;

protected:
    ~LibraryTreeCommands() = default;
};

} // namespace PVN
