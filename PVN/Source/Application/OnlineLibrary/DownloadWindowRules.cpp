#include "Application/OnlineLibrary/DownloadWindowRules.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{
constexpr std::size_t SPECIAL_CATEGORIES = 3;
}

std::vector<bool> library_category_separators(const std::vector<std::int32_t>& group_orders)
{
    const std::size_t count = group_orders.size();
    std::vector<bool> separators(count + SPECIAL_CATEGORIES, false);
    for (std::size_t index = 0; index < count; ++index)
        separators[index] = index + 1 == count || group_orders[index + 1] != group_orders[index];
    return separators;
}

std::map<std::int32_t, std::uint32_t> map_families_to_categories(const std::vector<std::vector<std::int32_t>>& families)
{
    std::map<std::int32_t, std::uint32_t> categories;
    for (std::size_t index = 0; index < families.size(); ++index)
    {
        const bool updates = index + 1 == families.size() && families.size() >= SPECIAL_CATEGORIES;
        for (const std::int32_t family : families[index])
        {
            if (updates)
                categories[family] = static_cast<std::uint32_t>(index);
            else
                categories.emplace(family, static_cast<std::uint32_t>(index));
        }
    }
    return categories;
}

std::wstring library_search_message(const std::wstring& text)
{
    return Zelk::Strings::format(L"Your search - %ls - did not match any filters.", text.c_str());
}

std::wstring empty_library_list_message(LibraryListKind kind, const std::wstring& search_message)
{
    switch (kind)
    {
    case LibraryListKind::search:
        return search_message;
    case LibraryListKind::downloads:
        return L"The download list is currently empty.";
    case LibraryListKind::updates:
        return L"There are currently no updates for the filters you downloaded.";
    case LibraryListKind::library_category:
        break;
    }
    return L"You have already downloaded all filters in this category.";
}

LibrarySelectionActions get_library_selection_actions(const std::vector<LibrarySelectionEntry>& selected)
{
    LibrarySelectionActions actions;
    for (const LibrarySelectionEntry& entry : selected)
    {
        if (entry.in_downloads)
            actions.can_remove = true;
        else if (entry.state != 1 && entry.state != 4)
            actions.can_add = true;
    }
    return actions;
}

std::uint32_t next_preset_page(std::uint32_t page, std::uint32_t count)
{
    return page + 1 < count ? page + 1 : 0;
}

std::uint32_t previous_preset_page(std::uint32_t page, std::uint32_t count)
{
    if (count == 0)
        return 0;
    return page == 0 || page >= count ? count - 1 : page - 1;
}

PresetCommands get_preset_commands(std::uint32_t count, bool filter_open, std::int32_t filter_type)
{
    PresetCommands commands;
    commands.step = count > 1;
    commands.show_original = count > 0 && (!filter_open || filter_type == 1);
    return commands;
}

std::optional<std::uint32_t> row_after_removal(std::int32_t focus_row, std::uint32_t row_count)
{
    if (row_count == 0)
        return std::nullopt;
    if (focus_row >= 0 && static_cast<std::uint32_t>(focus_row) < row_count)
        return static_cast<std::uint32_t>(focus_row);
    return row_count - 1;
}

std::wstring library_display_text(const std::wstring& text)
{
    std::wstring shown = text.substr(0, MAX_LIBRARY_TEXT_LENGTH);
    for (wchar_t& character : shown)
        if (character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0) || character == 0x2028 ||
            character == 0x2029)
            character = L' ';
    return shown;
}

bool is_drawable_library_preview(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= MAX_LIBRARY_PREVIEW_PIXELS / height;
}

} // namespace PVN
