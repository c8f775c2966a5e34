#include "Application/Editor/EditorMenuRules.h"

#include "Application/Editor/FilterEditorMenuIds.h"

#include "PVNLib/Graph/ExportChannels.h"

#include <algorithm>

namespace PVN
{

namespace
{

namespace Ids = FilterEditorMenuIds;

// The editor's identifiers of the submenu.
constexpr RenderQualityMenu MENU{RenderQualityIds{.parent_menu = Ids::FILTER_MENU,
                                                  .antialiasing_menu = Ids::ANTIALIASING_MENU,
                                                  .samples_off = Ids::ANTIALIASING_OFF,
                                                  .edges_only = Ids::EDGES_ONLY,
                                                  .all_pixels = Ids::ALL_PIXELS,
                                                  .jitter_menu = Ids::JITTER_MENU,
                                                  .jitter_off = Ids::JITTER_OFF,
                                                  .clip_hdr = Ids::CLIP_HDR,
                                                  .diagnostics_menu = Ids::DIAGNOSTICS_MENU,
                                                  .diagnostics_off = Ids::DIAGNOSTICS_OFF}};

} // namespace

const RenderQualityMenu& editor_render_quality_menu()
{
    return MENU;
}

AntialiasingChoice antialiasing_choice(std::uint32_t item, const AntialiasingChoice& before)
{
    return MENU.antialiasing_choice(item, before);
}

std::uint32_t antialiasing_level_item(std::int32_t level)
{
    // Level 1 has no item, but stored filters hold it: the editor opens them with no level checked.
    return MENU.samples_item(level);
}

double jitter_of_item(std::uint32_t item)
{
    return MENU.jitter_amount(item);
}

std::uint32_t jitter_item_of(double amount)
{
    return MENU.jitter_item(amount);
}

std::uint32_t diagnostics_output_type(std::uint32_t item)
{
    return MENU.diagnostics_output_type(item);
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
