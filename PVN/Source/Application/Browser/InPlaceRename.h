// The rules of renaming a tree entry or a list row in place: which items take a new name there, and the typed
// text cleaned into the name that the library gets.
#pragma once

#include <string>

namespace PVNLib
{
class FilterCategory;
class FilterCategoryItem;
} // namespace PVNLib

namespace PVN
{

class InPlaceRename
{
public:
    // User sub-folders (not the storage folders), favourites folders and project folders.
    static bool is_renamable_category(const PVNLib::FilterCategory& category);
    // In the list: folders of those kinds, and the user's own filters (not downloaded ones) while the current
    // category is a user folder, a storage folder or a project folder.
    static bool is_renamable_row(const PVNLib::FilterCategoryItem& item, const PVNLib::FilterCategory* current);
    // The typed text without surrounding white space and without control characters (a pasted line break or NUL
    // would reach a file name otherwise).
    static std::wstring clean_name(const std::wstring& text);
};

} // namespace PVN
