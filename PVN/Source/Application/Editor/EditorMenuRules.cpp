#include "Application/Editor/EditorMenuRules.h"

#include "Application/Editor/FilterEditorMenuIds.h"

#include "PVNLib/Graph/ExportChannels.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

// The Anti-Aliasing submenu's items of the editor's menu bar.
constexpr std::uint32_t LEVEL_OFF = FilterEditorMenuIds::ANTIALIASING_OFF;
constexpr std::uint32_t LEVEL_LAST = FilterEditorMenuIds::ANTIALIASING_65;
constexpr std::uint32_t EDGES_ONLY = FilterEditorMenuIds::EDGES_ONLY;
constexpr std::uint32_t ALL_PIXELS = FilterEditorMenuIds::ALL_PIXELS;
constexpr std::uint32_t JITTER_OFF = FilterEditorMenuIds::JITTER_OFF;
constexpr std::uint32_t JITTER_LAST = FilterEditorMenuIds::JITTER_100;
constexpr std::uint32_t DIAGNOSTICS_OFF = FilterEditorMenuIds::DIAGNOSTICS_OFF;
constexpr std::uint32_t DIAGNOSTICS_LAST = FilterEditorMenuIds::DIAGNOSTICS_EDGES;

} // namespace

AntialiasingChoice antialiasing_choice(std::uint32_t item, const AntialiasingChoice& before)
{
    AntialiasingChoice after = before;
    if (item == LEVEL_OFF)
        after.level = 0;
    else if (item > LEVEL_OFF && item <= LEVEL_LAST)
        after.level = static_cast<std::int32_t>(item - LEVEL_OFF) + 1;
    else if (item == EDGES_ONLY || item == ALL_PIXELS)
        after.all_pixels = item == ALL_PIXELS;
    else
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Unexpected item id %i for antialiasing menu item.", static_cast<int>(item)));
    return after;
}

std::uint32_t antialiasing_level_item(std::int32_t level)
{
    // Level 1 has no item, but stored filters hold it: the editor opens them with no level checked.
    if (level == 1)
        return NO_LEVEL_ITEM;
    if (level == 0)
        return LEVEL_OFF;
    if (level >= 2 && level <= static_cast<std::int32_t>(LEVEL_LAST - LEVEL_OFF) + 1)
        return LEVEL_OFF + static_cast<std::uint32_t>(level) - 1;
    return NO_LEVEL_ITEM;
}

double jitter_of_item(std::uint32_t item)
{
    if (item < JITTER_OFF || item > JITTER_LAST)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Unexpected item id %i for jittering menu item.", static_cast<int>(item)));
    return static_cast<double>(item - JITTER_OFF) / 5.0;
}

std::uint32_t jitter_item_of(double amount)
{
    const double steps = std::trunc(5.0 * amount);
    if (!std::isfinite(steps) || steps < 0 || steps > 5)
        return JITTER_OFF;
    return JITTER_OFF + static_cast<std::uint32_t>(steps);
}

std::uint32_t diagnostics_output_type(std::uint32_t item)
{
    if (item < DIAGNOSTICS_OFF || item > DIAGNOSTICS_LAST)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Unexpected item id %i for debug menu item.", static_cast<int>(item)));
    return item - DIAGNOSTICS_OFF;
}

int diagnostics_fetch_mode(std::uint32_t output_type)
{
    return output_type == 0 ? 0 : 1;
}

std::vector<std::uint32_t> render_channels_menu_layout(const std::vector<std::uint64_t>& masks)
{
    std::vector<std::uint32_t> ids;
    for (std::size_t index = 0; index < masks.size(); ++index)
    {
        ids.push_back(RENDER_CHANNEL_FIRST +
                      PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_index(masks[index]));
        if (index == 0)
            ids.push_back(RENDER_CHANNEL_SEPARATOR_FIRST);
    }
    if (masks.size() >= 2)
        ids.push_back(RENDER_CHANNEL_SEPARATOR_LAST);
    ids.push_back(CONFIGURE_CHANNELS);
    return ids;
}

} // namespace PVN
