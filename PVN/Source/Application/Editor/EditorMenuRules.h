// Rules of the editor's Filter menu that need no window: what an anti-aliasing, jittering or diagnostics item
// stands for, which jittering item a jitter amount checks, and the identifiers of the Render Channels submenu.
#pragma once

#include "Application/Services/RenderQualityMenu.h"

#include <cstdint>
#include <vector>

namespace PVN
{

// The Anti-Aliasing submenu's items with the editor's identifiers.
const RenderQualityMenu& editor_render_quality_menu();

// The anti-aliasing level and the all-pixels flag after choosing the item, from the ones before it: items 56 to
// 63 set the level (Off, 5, 9, 17, 25, 37, 49, 65 samples: levels 0, 2 to 8), 64 and 65 the flag. ArgumentError
// "Unexpected item id %i for antialiasing menu item." for another item.
AntialiasingChoice antialiasing_choice(std::uint32_t item, const AntialiasingChoice& before);
// The level item (56 to 63) that shows the level; NO_LEVEL_ITEM for level 1, which stored filters hold but no
// item shows, and for a level above 8 or below 0.
inline constexpr std::uint32_t NO_LEVEL_ITEM = RenderQualityMenu::NO_ITEM;
std::uint32_t antialiasing_level_item(std::int32_t level);

// The jitter amount of items 67 to 72 (0.0 to 1.0 in steps of 0.2). ArgumentError "Unexpected item id %i for
// jittering menu item." for another item.
double jitter_of_item(std::uint32_t item);
// The item that shows the amount: 67 + the truncation of 5 × amount when that lies in 0..5, else 67.
std::uint32_t jitter_item_of(double amount);

// The output type of diagnostics items 75 to 77 (0 normal, 1 anti-aliasing zones, 2 anti-aliasing edges).
// ArgumentError "Unexpected item id %i for debug menu item." for another item.
std::uint32_t diagnostics_output_type(std::uint32_t item);
// The preview's block fetch mode for an output type: 0 for the normal output, 1 for the diagnostics.
int diagnostics_fetch_mode(std::uint32_t output_type);

// The Render Channels submenu for the channel entries' masks, in order: an entry is 80 + the number of its channel's
// bit (the channel the item selects), separator 79 after the first entry, separator 99 after the last when there
// are two or more, and 100 "Configure Channels..." last.
inline constexpr std::uint32_t RENDER_CHANNEL_FIRST = 80;
inline constexpr std::uint32_t RENDER_CHANNEL_SEPARATOR_FIRST = 79;
inline constexpr std::uint32_t RENDER_CHANNEL_SEPARATOR_LAST = 99;
inline constexpr std::uint32_t CONFIGURE_CHANNELS = 100;
std::vector<std::uint32_t> render_channels_menu_layout(const std::vector<std::uint64_t>& masks);

} // namespace PVN
