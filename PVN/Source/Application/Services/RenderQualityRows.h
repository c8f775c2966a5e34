// The Anti-Aliasing submenu as the main window and the filter editor both offer it: the sample counts with the
// edges-only pair, Jittered Sampling from Off to 100 %, Clip HDR Before Averaging and Show Diagnostics. The captions,
// radio groups and order are one table; each window gives its own identifiers, handlers and first checked items.
#pragma once

#include "Controls/CommandTable.h"

#include <cstdint>
#include <iterator>
#include <vector>

namespace PVN
{

// A window's identifiers of the submenu. Each run of items is numbered on from its first: the eight sample items
// from samples_off (Off, 5 ... 65 samples), the six jitter items from jitter_off, the three diagnostics items from
// diagnostics_off.
struct RenderQualityIds
{
    std::uint32_t parent_menu = 0;
    std::uint32_t antialiasing_menu = 0;
    std::uint32_t samples_off = 0;
    std::uint32_t edges_only = 0;
    std::uint32_t all_pixels = 0;
    std::uint32_t jitter_menu = 0;
    std::uint32_t jitter_off = 0;
    std::uint32_t clip_hdr = 0;
    std::uint32_t diagnostics_menu = 0;
    std::uint32_t diagnostics_off = 0;
};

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

inline constexpr const wchar_t* RENDER_QUALITY_SAMPLE_CAPTIONS[] = {
    L"Off", L"5 Samples", L"9 Samples", L"17 Samples", L"25 Samples", L"37 Samples", L"49 Samples", L"65 Samples"};
inline constexpr const wchar_t* RENDER_QUALITY_JITTER_CAPTIONS[] = {L"Off", L"20%", L"40%", L"60%", L"80%", L"100%"};
inline constexpr const wchar_t* RENDER_QUALITY_DIAGNOSTICS_CAPTIONS[] = {L"Off", L"AA Zones", L"AA Edges"};

// Appends the submenu's rows to a window's table, in menu order.
template <class Window>
void append_render_quality_rows(std::vector<Controls::Command<Window>>& rows, const RenderQualityIds& ids,
                                const RenderQualityCommands<Window>& commands)
{
    using Row = Controls::Command<Window>;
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
    for (std::uint32_t item = 0; item < std::size(RENDER_QUALITY_SAMPLE_CAPTIONS); ++item)
        rows.push_back(Row{.id = ids.samples_off + item,
                           .menu = ids.antialiasing_menu,
                           .caption = RENDER_QUALITY_SAMPLE_CAPTIONS[item],
                           .radio_group = SAMPLES_GROUP,
                           .flags = checked_if(item == commands.first_samples_item),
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
    for (std::uint32_t item = 0; item < std::size(RENDER_QUALITY_JITTER_CAPTIONS); ++item)
        rows.push_back(Row{.id = ids.jitter_off + item,
                           .menu = ids.jitter_menu,
                           .caption = RENDER_QUALITY_JITTER_CAPTIONS[item],
                           .radio_group = JITTER_GROUP,
                           .flags = checked_if(item == 0 && commands.jitter_off_checked),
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
    for (std::uint32_t item = 0; item < std::size(RENDER_QUALITY_DIAGNOSTICS_CAPTIONS); ++item)
        rows.push_back(Row{.id = ids.diagnostics_off + item,
                           .menu = ids.diagnostics_menu,
                           .caption = RENDER_QUALITY_DIAGNOSTICS_CAPTIONS[item],
                           .radio_group = DIAGNOSTICS_GROUP,
                           .flags = checked_if(item == 0),
                           .handler = commands.diagnostics});
}

} // namespace PVN
