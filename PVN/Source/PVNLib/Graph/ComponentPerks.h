// Perks: eleven flag bytes describing properties of a component's output, and the memo of a perks query.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

namespace PVNLib
{

class RenderableComponent;

constexpr std::size_t PERKS_COUNT = 11;

enum PerkIndex : std::size_t
{
    PERK_DISCRETE = 0,
    PERK_SIZABLE = 1,
    PERK_RANDOMIZABLE = 2,
    PERK_INPUT_IMAGE_LOADED = 3,
    PERK_IMAGE_DEPENDENT = 4,
    PERK_NOT_SEAMLESS = 5,
    PERK_BLUR_RADIUS = 6,
    PERK_SUPERSAMPLE_INPUTS = 7,
    PERK_BASE = 8,
    PERK_NORMAL_CACHE = 9,
    PERK_CLIP = 10,
};

using Perks = std::array<uint8_t, PERKS_COUNT>;

// Perks computed once per query for each component reached.
using PerksMemo = std::map<const RenderableComponent*, Perks>;

} // namespace PVNLib
