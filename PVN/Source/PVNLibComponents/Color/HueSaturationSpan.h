// The Hue / Saturation arithmetic on one colour and on a run of pixels. A run goes four pixels at a time in AVX2
// where the processor has it: the same operations on the same values in the same order, each choice of the
// scalar path a select, so the results are the same bits.
#pragma once

#include <cstdint>

namespace PVNLib
{
namespace HueSaturationSpan
{

struct Settings
{
    double hue, saturation, lightness;
};

// One RGBA colour turned, saturated and lightened in place; the clip mark of the saturation (1 at the top,
// a saturation of exactly 1 included, 2 at 0) or 0.
uint32_t adjust_colour(const Settings& settings, double (&colour)[4]);

// adjust_colour over `count` RGBA pixels in place, each channel first clamped to [0, 1] when `clamped`;
// `allow_wide` false keeps to the scalar path.
void adjust_span(const Settings& settings, double* rgba, int32_t count, bool clamped, bool allow_wide = true);

bool has_wide_path();

} // namespace HueSaturationSpan
} // namespace PVNLib
