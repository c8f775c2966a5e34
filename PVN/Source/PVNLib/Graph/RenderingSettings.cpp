#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

bool RenderingSettings::operator==(const RenderingSettings& other) const
{
    if (this == &other)
        return true;
    return size == other.size && variation == other.variation && seamless == other.seamless &&
           optimize_blurs == other.optimize_blurs && supersample_explicit_inputs == other.supersample_explicit_inputs &&
           output_width == other.output_width && output_height == other.output_height &&
           sampling_rate == other.sampling_rate && supersampling_kernel == other.supersampling_kernel &&
           jitter_amount == other.jitter_amount && full_antialiasing == other.full_antialiasing &&
           clip_hdr_for_result == other.clip_hdr_for_result && high_precision_bitmap == other.high_precision_bitmap &&
           result_blending == other.result_blending && unsafe_scripts_enabled == other.unsafe_scripts_enabled &&
           lua_instructions_limit == other.lua_instructions_limit &&
           use_cache_preservation == other.use_cache_preservation &&
           cache_preservation_megapixels == other.cache_preservation_megapixels &&
           size_override == other.size_override && variation_override == other.variation_override &&
           seamless_override == other.seamless_override && result_blending_override == other.result_blending_override &&
           channels == other.channels && antialiasing_off == other.antialiasing_off;
}

void RenderingSettings::validate() const
{
    // Each rule is written so that a NaN fails it: a record holding one never equals its own copy, so every
    // comparison would take it for changed settings. An infinite size or sampling rate is refused too: a preset
    // stored from it gets the size factor 0, which reads back as 1 (the size is lost), and the size range's
    // rounding of an infinite side fails in the integer conversion.
    if (!(std::isfinite(size) && size > 0.0))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid size %g.", size));
    if (std::min(output_width, output_height) <= 0)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid output size %ix%i.", output_width, output_height));
    if (!(std::isfinite(sampling_rate) && sampling_rate > 0.0))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid sampling rate %g.", sampling_rate));
    if (!(jitter_amount >= 0.0 && jitter_amount <= 1.0))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid jitter amount %g.", jitter_amount));
    if (lua_instructions_limit > MAX_LUA_INSTRUCTIONS_LIMIT)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid Lua instructions limit %u (greater than max allowed value = %u)",
                                  lua_instructions_limit, MAX_LUA_INSTRUCTIONS_LIMIT));
    // No upper bound: an infinite size keeps the caches of every image.
    if (!(cache_preservation_megapixels >= 0.0))
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid max image size for cache preservation %g.", cache_preservation_megapixels));
    if (supersampling_kernel > MAX_SUPERSAMPLING_KERNEL)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid supersampling kernel %i.", static_cast<int32_t>(supersampling_kernel)));
}

bool CurveRenderingSettings::operator==(const CurveRenderingSettings& other) const
{
    return output_width == other.output_width && output_height == other.output_height && samples == other.samples &&
           std::equal(first_color, first_color + 4, other.first_color) &&
           std::equal(second_color, second_color + 4, other.second_color);
}

void CurveRenderingSettings::validate() const
{
    if (std::min(output_width, output_height) <= 0)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid curve output size %ix%i.", output_width, output_height));
    if (samples == 0)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid curve samples value %u.", samples));
}

} // namespace PVNLib
