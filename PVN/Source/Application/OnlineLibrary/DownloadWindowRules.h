// The download window's rules without a window: the separators and the family map of the category list, the
// message of an empty filter list, the commands a selection allows, the preset pager's steps and commands,
// where the selection goes after a removal, and the limits that keep the library's data (which comes from the
// network) within what the window shows: preview sizes and names drawn as plain text.
#pragma once

#include "Application/OnlineLibrary/LibraryListRules.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace PVN
{

// Largest preview drawn, in pixels, as the client accepts; larger ones are drawn as a missing preview.
constexpr std::int64_t MAX_LIBRARY_PREVIEW_PIXELS = 4096 * 4096;
// Longest name or author drawn, in characters.
constexpr std::size_t MAX_LIBRARY_TEXT_LENGTH = 255;

// Per category in list order (library categories first, then "Downloads", "Search" and "Updates"): whether a
// separator follows it. One follows the last library category and each whose next library category is in
// another group; none follows the three special categories. `group_orders` holds the library categories' groups.
std::vector<bool> library_category_separators(const std::vector<std::int32_t>& group_orders);

// The category index of each family: the first category that lists it, except that "Updates" (the last
// category) wins over every other. `families` holds per category in list order the family ids it lists.
std::map<std::int32_t, std::uint32_t> map_families_to_categories(
    const std::vector<std::vector<std::int32_t>>& families);

// "Your search - %ls - did not match any filters." with the text as an argument.
std::wstring library_search_message(const std::wstring& text);
// The label of an empty filter list: the search message for "Search", else the category kind's text.
std::wstring empty_library_list_message(LibraryListKind kind, const std::wstring& search_message);

struct LibrarySelectionEntry
{
    std::int32_t state = 2;
    bool in_downloads = false;
};

struct LibrarySelectionActions
{
    bool can_add = false;
    bool can_remove = false;
};

// An entry in the download list may be removed; any other that is neither installed (1) nor in need of a newer
// program (4) may be added.
LibrarySelectionActions get_library_selection_actions(const std::vector<LibrarySelectionEntry>& selected);

// The pager's next and previous page of `count`, wrapping at both ends; 0 without pages.
std::uint32_t next_preset_page(std::uint32_t page, std::uint32_t count);
std::uint32_t previous_preset_page(std::uint32_t page, std::uint32_t count);

struct PresetCommands
{
    // "Next Preset", "Previous Preset" and the presets cursor.
    bool step = false;
    // "Show Original", menu item and check box.
    bool show_original = false;
};

// What a filter with `count` presets allows; "Show Original" only for a filter on an image (type 1) when one
// is open.
PresetCommands get_preset_commands(std::uint32_t count, bool filter_open, std::int32_t filter_type);

// The row selected after a removal from "Downloads" left `row_count` rows: the row that had the focus when it
// still exists, else the last row; none in an empty list. A focus of -1 means no row had it.
std::optional<std::uint32_t> row_after_removal(std::int32_t focus_row, std::uint32_t row_count);

// A name, author or category from the library as the plain text drawn: control characters and line breaks
// become blanks and the text is cut at MAX_LIBRARY_TEXT_LENGTH characters. It is never read as mark-up.
std::wstring library_display_text(const std::wstring& text);

// Whether a preview of this size is drawn: both sides positive and no more than MAX_LIBRARY_PREVIEW_PIXELS.
bool is_drawable_library_preview(std::int64_t width, std::int64_t height);

} // namespace PVN
