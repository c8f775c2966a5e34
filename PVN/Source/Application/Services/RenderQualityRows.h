// The Anti-Aliasing submenu's rows as the main window and the filter editor both offer it: the sample counts with
// the edges-only pair, Jittered Sampling from Off to 100 %, Clip HDR Before Averaging and Show Diagnostics. The
// captions and order are RenderQualityMenu's table, the radio groups are here; each window gives its own
// identifiers (its RenderQualityMenu), handlers and first checked items.
#pragma once

#include "Application/Services/RenderQualityMenu.h"

#include "Controls/CommandTable.h"

#include <cstdint>
#include <vector>

namespace PVN
{

template <class Window>
struct RenderQualityCommands
{
    using Row = Controls::Command<Window>;

    typename Row::Handler antialiasing = nullptr;
    typename Row::Handler jitter = nullptr;
    typename Row::Handler clip_hdr = nullptr;
    typename Row::Handler diagnostics = nullptr;
    // The Anti-Aliasing submenu's own flags beside COMMAND_SUBMENU, and its enabling rule.
    std::uint32_t submenu_flags = 0;
    typename Row::Rule submenu_enabled = nullptr;
    // The sample item checked first (0 Off, 1 five samples ... 7 sixty-five samples); whether Jittered Sampling's
    // Off starts checked.
    std::uint32_t first_samples_item = 0;
    bool jitter_off_checked = false;
};

// Appends the submenu's rows to a window's table, in menu order, with the window's identifiers.
template <class Window>
void append_render_quality_rows(std::vector<Controls::Command<Window>>& rows, const RenderQualityMenu& menu,
                                const RenderQualityCommands<Window>& commands)
{
    using Row = Controls::Command<Window>;
    const RenderQualityIds& ids = menu.ids();
    constexpr std::uint32_t SAMPLES_GROUP = 1;
    constexpr std::uint32_t EDGES_GROUP = 2;
    constexpr std::uint32_t JITTER_GROUP = 3;
    constexpr std::uint32_t DIAGNOSTICS_GROUP = 1;
    const auto checked_if = [](bool checked) { return checked ? Controls::COMMAND_STARTS_CHECKED : 0u; };

    rows.push_back(Row{.id = ids.antialiasing_menu,
                       .menu = ids.parent_menu,
                       .caption = L"Anti-Aliasing",
                       .flags = Controls::COMMAND_SUBMENU | commands.submenu_flags,
                       .enabled = commands.submenu_enabled});
    for (const RenderQualityMenu::Item<std::int32_t>& item : RenderQualityMenu::SAMPLES)
        rows.push_back(Row{.id = ids.samples_off + item.offset,
                           .menu = ids.antialiasing_menu,
                           .caption = item.caption,
                           .radio_group = SAMPLES_GROUP,
                           .flags = checked_if(item.offset == commands.first_samples_item),
                           .handler = commands.antialiasing});
    rows.push_back(Row{.id = ids.edges_only,
                       .menu = ids.antialiasing_menu,
                       .caption = L"Edges Only",
                       .radio_group = EDGES_GROUP,
                       .flags = Controls::COMMAND_SEPARATOR_BEFORE | Controls::COMMAND_STARTS_CHECKED,
                       .handler = commands.antialiasing});
    rows.push_back(Row{.id = ids.all_pixels,
                       .menu = ids.antialiasing_menu,
                       .caption = L"All Pixels",
                       .radio_group = EDGES_GROUP,
                       .handler = commands.antialiasing});
    rows.push_back(Row{.id = ids.jitter_menu,
                       .menu = ids.antialiasing_menu,
                       .caption = L"Jittered Sampling",
                       .flags = Controls::COMMAND_SUBMENU | Controls::COMMAND_SEPARATOR_BEFORE});
    for (const RenderQualityMenu::Item<double>& item : RenderQualityMenu::JITTER)
        rows.push_back(Row{.id = ids.jitter_off + item.offset,
                           .menu = ids.jitter_menu,
                           .caption = item.caption,
                           .radio_group = JITTER_GROUP,
                           .flags = checked_if(item.offset == 0 && commands.jitter_off_checked),
                           .handler = commands.jitter});
    rows.push_back(Row{.id = ids.clip_hdr,
                       .menu = ids.antialiasing_menu,
                       .caption = L"Clip HDR Before Averaging",
                       .flags = Controls::COMMAND_SEPARATOR_BEFORE,
                       .handler = commands.clip_hdr});
    rows.push_back(Row{.id = ids.diagnostics_menu,
                       .menu = ids.antialiasing_menu,
                       .caption = L"Show Diagnostics",
                       .flags = Controls::COMMAND_SUBMENU | Controls::COMMAND_SEPARATOR_BEFORE});
    for (const RenderQualityMenu::Item<std::uint32_t>& item : RenderQualityMenu::DIAGNOSTICS)
        rows.push_back(Row{.id = ids.diagnostics_off + item.offset,
                           .menu = ids.diagnostics_menu,
                           .caption = item.caption,
                           .radio_group = DIAGNOSTICS_GROUP,
                           .flags = checked_if(item.offset == 0),
                           .handler = commands.diagnostics});
}

} // namespace PVN
