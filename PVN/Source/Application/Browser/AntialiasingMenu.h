// What the Anti-Aliasing submenu's items mean for the rendering settings: the sample count and edges-only radio
// groups, jittered sampling and the diagnostics output.
#pragma once

#include "Application/Services/RenderQualityMenu.h"

#include "PVNLib/Graph/RenderingSettings.h"

#include <cstdint>

namespace PVN
{

class AntialiasingMenu
{
public:
    // The submenu's items with the main window's identifiers.
    static const RenderQualityMenu& menu();

    // Sample counts (52 to 59) and edges only / all pixels (61, 62); ArgumentError "Unexpected item id %i for
    // antialiasing menu item." for another item.
    static void apply_item(std::uint32_t item_id, PVNLib::RenderingSettings& settings);
    // Jitter 0 % to 100 % (64 to 69); ArgumentError "Unexpected item id %i for jittering menu item.".
    static void apply_jitter_item(std::uint32_t item_id, PVNLib::RenderingSettings& settings);
    // The output type of a Show Diagnostics item (72 to 74 give 0 to 2); ArgumentError "Unexpected item id %i for
    // debug menu item.".
    static std::int32_t diagnostics_output_type(std::uint32_t item_id);

    // The fixed sampling of the filter controls' small previews: 5 samples on edges only, HDR values clipped before
    // averaging, no cache preservation; the other fields stay.
    static void apply_controls_sampling(PVNLib::RenderingSettings& settings);

    // The checked items for the settings. Kernel 1 is no menu choice: StateError "Unexpected supersampling kernel
    // %i."; a kernel above 8 checks no item (NO_ITEM).
    static constexpr std::uint32_t NO_ITEM = RenderQualityMenu::NO_ITEM;
    static std::uint32_t samples_item(const PVNLib::RenderingSettings& settings);
    static std::uint32_t edges_item(const PVNLib::RenderingSettings& settings);
    static std::uint32_t jitter_item(const PVNLib::RenderingSettings& settings);
};

} // namespace PVN
