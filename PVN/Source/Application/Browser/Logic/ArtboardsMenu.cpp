#include "Application/Browser/Logic/ArtboardsMenu.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN::ArtboardsMenu
{

std::vector<Item> items(std::size_t selected, bool from_button)
{
    return {
        {NEW_ARTBOARD, L"New Artboard...", from_button || selected == 0},
        {0, L"", true},
        {DUPLICATE, L"Duplicate...", selected == 1},
        {DELETE, L"Delete", selected > 0},
        {0, L"", true},
        {PROPERTIES, L"Properties...", selected == 1},
    };
}

Command command_of(std::int32_t id)
{
    switch (id)
    {
    case NEW_ARTBOARD:
    case DUPLICATE:
    case DELETE:
    case PROPERTIES:
        return static_cast<Command>(id);
    default:
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid artboards popup menu item (%i).", id));
    }
}

std::wstring delete_question(std::size_t selected, const std::wstring& name)
{
    return selected == 1 ? Zelk::Strings::format(L"Delete %ls?", name.c_str()) : L"Delete the selected artboards?";
}

SettingsChanges compare(const ArtboardSettings& before, const ArtboardSettings& after)
{
    SettingsChanges changes;
    changes.dithering = before.UseOutputDithering != after.UseOutputDithering;
    changes.gamma = before.EnforceConsistentGamma != after.EnforceConsistentGamma || std::isnan(before.Gamma) ||
                    std::isnan(after.Gamma) || before.Gamma != after.Gamma;
    return changes;
}

std::vector<std::uint32_t> moved_order(std::size_t count, const std::vector<int>& selected, int target)
{
    std::vector<bool> moving(count, false);
    std::vector<std::uint32_t> moved;
    for (const int row : selected)
        if (row >= 0 && static_cast<std::size_t>(row) < count && !moving[static_cast<std::size_t>(row)])
        {
            moving[static_cast<std::size_t>(row)] = true;
            moved.push_back(static_cast<std::uint32_t>(row));
        }
    std::sort(moved.begin(), moved.end());
    const std::size_t insert =
        target < 0 || static_cast<std::size_t>(target) > count ? count : static_cast<std::size_t>(target);
    std::vector<std::uint32_t> order;
    for (std::size_t row = 0; row <= count; ++row)
    {
        if (row == insert)
            order.insert(order.end(), moved.begin(), moved.end());
        if (row < count && !moving[row])
            order.push_back(static_cast<std::uint32_t>(row));
    }
    return order;
}

} // namespace PVN::ArtboardsMenu
