// Which drags the category tree and the filter list accept, and with which effect: 0 none, 1 move, 2 copy (copy
// while the Option key is down). Kinds are the library's category kinds 1 to 16. Also the check of files dropped
// from the desktop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PVN::DragRules
{

// A category dragged within the tree onto the target entry.
struct TreeDrag
{
    int dragged_kind = 0;
    int target_kind = 0;
    bool target_is_dragged = false;
    // The target lies inside the dragged category (see `is_inside`).
    bool target_inside_dragged = false;
    bool dragged_is_default_favorites = false;
};
std::int32_t tree_drag_effect(const TreeDrag& drag, bool option);

// Rows of the filter list dragged onto a tree entry.
struct ListDrag
{
    int source_kind = 0;
    int target_kind = 0;
    int items = 0;
    int folders = 0;
    int filters = 0;
    // Every dragged filter belongs to the downloaded library (not the user's own).
    bool all_library_filters = true;
    // A dragged sub-folder is the target or holds it.
    bool folder_is_or_holds_target = false;
    // The default favourites folder is dragged out of the "Favorites" root.
    bool default_favorites_out_of_root = false;
    // The target is the "Favorites" root itself.
    bool target_is_favorites_root = false;
};
std::int32_t list_drag_effect(const ListDrag& drag, bool option);

// The filter list takes drags from the tree and the list only.
std::int32_t filter_list_drag_effect(bool from_tree_or_list, bool option);

// Whether a category path lies inside (or is) a folder's path, compared by whole path elements, so that "A/Bc" does
// not count as inside "A/B". Either separator counts; a trailing separator is ignored.
bool is_inside(const std::wstring& path, const std::wstring& folder);

// A file dropped from the desktop, by its extension compared in lower case: a filter file ("pvxml") or a project
// ("pvproj"); any other file is not the window's.
enum class DroppedFile
{
    Unknown,
    Filter,
    Project,
};
DroppedFile classify_dropped_file(const std::wstring& path);

// The endings the window registers for desktop drops. The window layer compares endings exactly, so every spelling
// of ".pvxml" and ".pvproj" in upper and lower case is listed: "Glow.PVXML" reaches the window as "glow.pvxml" does.
std::vector<std::wstring> dropped_file_endings();

} // namespace PVN::DragRules
