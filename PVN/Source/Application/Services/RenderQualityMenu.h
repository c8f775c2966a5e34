// The Anti-Aliasing submenu as the main window and the filter editor both offer it: one table of items (caption,
// place in its run, the value it sets) and the mapping between a window's item identifiers and the rendering
// settings they set. Each window gives its own identifiers; the captions, order and values are shared.
#pragma once

#include <cstdint>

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

// The anti-aliasing level (the supersampling kernel) and the all-pixels flag that the sample and edges items set.
struct AntialiasingChoice
{
    std::int32_t level = 0;
    bool all_pixels = false;
    bool operator==(const AntialiasingChoice&) const = default;
};

class RenderQualityMenu
{
public:
    // One item of a run: its caption, its place after the run's first identifier and the value it sets.
    template <class Value>
    struct Item
    {
        const wchar_t* caption;
        std::uint32_t offset;
        Value value;
    };

    // The sample items set the level: Off 0, then 2 to 8 (level 1 is no menu choice).
    static constexpr Item<std::int32_t> SAMPLES[] = {
        {L"Off", 0, 0},        {L"5 Samples", 1, 2},  {L"9 Samples", 2, 3},  {L"17 Samples", 3, 4},
        {L"25 Samples", 4, 5}, {L"37 Samples", 5, 6}, {L"49 Samples", 6, 7}, {L"65 Samples", 7, 8}};
    // The jitter items set the amount, 0.2 apart.
    static constexpr Item<double> JITTER[] = {{L"Off", 0, 0.0}, {L"20%", 1, 0.2}, {L"40%", 2, 0.4},
                                              {L"60%", 3, 0.6}, {L"80%", 4, 0.8}, {L"100%", 5, 1.0}};
    // The diagnostics items set the preview's output type: normal, anti-aliasing zones, anti-aliasing edges.
    static constexpr Item<std::uint32_t> DIAGNOSTICS[] = {{L"Off", 0, 0}, {L"AA Zones", 1, 1}, {L"AA Edges", 2, 2}};

    // No item shows the setting.
    static constexpr std::uint32_t NO_ITEM = 0;

    constexpr explicit RenderQualityMenu(const RenderQualityIds& ids) : m_ids(ids) {}

    const RenderQualityIds& ids() const { return m_ids; }

    // The level and the flag after choosing a sample or edges item, from the ones before it: a sample item sets
    // the level, Edges Only and All Pixels the flag. ArgumentError "Unexpected item id %i for antialiasing menu
    // item." for another item.
    AntialiasingChoice antialiasing_choice(std::uint32_t item, const AntialiasingChoice& before) const;
    // The sample item that sets the level; NO_ITEM for a level no item sets (1, above 8, below 0).
    std::uint32_t samples_item(std::int32_t level) const;
    std::uint32_t edges_item(bool all_pixels) const;

    // The jitter amount of a jitter item. ArgumentError "Unexpected item id %i for jittering menu item." for
    // another item.
    double jitter_amount(std::uint32_t item) const;
    // The item that shows the amount: the truncation of 5 × amount items on from Off when that lies in 0..5,
    // else Off.
    std::uint32_t jitter_item(double amount) const;

    // The output type of a diagnostics item. ArgumentError "Unexpected item id %i for debug menu item." for
    // another item.
    std::uint32_t diagnostics_output_type(std::uint32_t item) const;

private:
    RenderQualityIds m_ids;
};

} // namespace PVN
