// The artboards menu of the project column (under its menu button or as the list's context menu), the
// question its Delete asks, and which of an artboard's image settings a Properties dialog changed.
#pragma once

#include "Application/Documents/Model/ArtboardSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVN::ArtboardsMenu
{

enum Command : std::int32_t
{
    NEW_ARTBOARD = 1,
    DUPLICATE = 3,
    DELETE = 4,
    PROPERTIES = 5,
};

struct Item
{
    // 0 for a separator.
    std::int32_t id = 0;
    std::wstring text;
    bool enabled = true;
    bool operator==(const Item&) const = default;
};

// The items for the number of selected rows; from_button: opened by the menu button, where New Artboard is
// always enabled.
std::vector<Item> items(std::size_t selected, bool from_button);

// The command of a chosen identifier; Zelk::StateError "Invalid artboards popup menu item (%i)." for any other.
Command command_of(std::int32_t id);

// "Delete %ls?" for one artboard, "Delete the selected artboards?" for several.
std::wstring delete_question(std::size_t selected, const std::wstring& name);

// What a Properties dialog changed in an artboard's image settings; a gamma that is not a number before or
// after counts as changed.
struct SettingsChanges
{
    bool dithering = false;
    bool gamma = false;
};
SettingsChanges compare(const ArtboardSettings& before, const ArtboardSettings& after);

// The artboards' order after the selected rows (in their order) are dropped before the target row, or after the
// last row for a target outside the list: for each new position, the old one.
std::vector<std::uint32_t> moved_order(std::size_t count, const std::vector<int>& selected, int target);

} // namespace PVN::ArtboardsMenu
