// The conversion of a high-dynamic-range panorama into the stacked levels of a lighting environment: each
// level the picture convolved with a cosine-power lobe of one exponent (widest first), the whole stack then
// turned so that a bright column of the widest level comes first. Pure functions: no window, no storage.
#pragma once

#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/Bitmap.h"

#include <array>
#include <cstdint>
#include <functional>

namespace PVN
{

inline constexpr std::array<std::uint32_t, 11> ENVIRONMENT_EXPONENTS = {1,   3,   6,    16,   40,   100,
                                                                        251, 630, 1585, 3981, 10000};

// Called after each row: the index of the row just finished counted over all levels (level k's row i is
// k * height + i), and the rows of all levels.
using LevelsProgress = std::function<void(std::uint32_t done, std::uint32_t total)>;

// Fills the target (the source's width, eleven times its height) with the levels, level by level and row by
// row on the calling thread, one integrator per level. The context is checked for every pixel.
void compute_environment_levels(const Zelk::Graphics::BitmapRGB_F32& source, Zelk::Graphics::BitmapRGB_F32& target,
                                Zelk::Threading::ExecutionContext* context, const LevelsProgress& progress);

// The column that comes first: scanning the rows of the first level, the first pixel of a row brighter than
// the brightest found so far (by luminance) becomes the choice.
std::int32_t choose_environment_first_column(const Zelk::Graphics::BitmapRGB_F32& target, std::int32_t level_height);

// Turns every row left by the column count (the pixel at that column goes to column 0).
void rotate_environment_rows(Zelk::Graphics::BitmapRGB_F32& target, std::int32_t column);

} // namespace PVN
