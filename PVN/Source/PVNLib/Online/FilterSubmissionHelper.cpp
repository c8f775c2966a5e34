/*
 * Sets up a rendering context for the images of a filter submission and turns the rendered result
 * into an 8-bit preview. Preparation applies a preset with raised occlusion quality, then, unless
 * the level is -1, randomizes it from a seed and writes the variation back to the context. The
 * context carries the state between these steps, so settings are read again after calls that may
 * alter them. The preview conversion is independent of the context: it dithers, clamps and blends
 * over a checkerboard, pixel by pixel. A separate query reduces a channel mask to the channels the
 * context can export.
 */
#include "PVNLib/Online/FilterSubmissionHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingContext.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

namespace
{

// Dither tiles are 16 x 16 pixels; the random state of a run of 16 columns comes from these.
constexpr int dither_tile = 16;
constexpr std::uint32_t dither_row_multiplier = 0x36913fedu;
constexpr std::uint32_t dither_column_multiplier = 0x29ddb2c5u;
constexpr double light_cell = 1.0;
// In the 8-bit result the light cells come out as 255 and the dark ones as 204.
constexpr double dark_cell = 0.8;

// The occlusion of the lighting defaults and the medium set are raised to submission quality.
const OcclusionSettings occlusion_default(0.2, 4, true, true, 3, 0, 3, true);
const OcclusionSettings occlusion_medium(0.5, 12, true, true, 3, 0, 6, true);
const OcclusionSettings occlusion_submission(0.7, 20, true, true, 3, 0, 8, true);

// Shared by both prepare_rendering_context overloads; a null channels pointer keeps the channel
// settings the context already has. The result is always 0, and errors leave as exceptions.
std::int32_t prepare(RenderingContext& context, const FilterInfo& filter, std::uint32_t preset_number,
                     std::int32_t width, std::int32_t height, std::int32_t final_width, std::int32_t final_height,
                     std::int32_t level, std::uint32_t seed, bool seamless,
                     const RenderingSettings::ChannelsSettings* channels)
{
    RenderingSettings settings = context.get_settings(false);
    settings.output_width = width;
    settings.output_height = height;
    settings.high_precision_bitmap = false;
    settings.result_blending = false;
    context.set_settings(settings);

    // A local copy, so raising the occlusion does not change the filter's own preset.
    Preset preset(filter.get_preset(preset_number));
    LightingSettings lighting = preset.get_lighting();
    // Only the two stock settings are raised; an occlusion that differs from both is taken as it
    // is.
    if (lighting.m_current_occlusion == occlusion_default || lighting.m_current_occlusion == occlusion_medium)
    {
        lighting.m_current_occlusion = occlusion_submission;
        preset.set_lighting(lighting);
    }
    context.apply_preset(&preset);

    // Read afresh, because applying the preset may have changed the settings and writing back the
    // earlier copy would undo that.
    settings = context.get_settings(false);
    // Called before the -1 exit, so an invalid level is rejected on this path too, though only
    // after the preset has been applied.
    const std::int32_t mode = FilterSubmissionHelper::get_randomization_mode(level);
    // The flag can only switch seamless on; false keeps what the preset left.
    if (seamless)
        settings.seamless = true;
    if (channels != nullptr)
        settings.channels = *channels;
    context.set_settings(settings);
    settings = context.get_settings(true);
    // Level -1 keeps the preset as it is, with the output at width x height. The other levels end
    // at the final size, set by randomize_preset.
    if (level == -1)
        return 0;

    ComponentManager& manager = context.get_component_manager();
    const PresetState variation = FilterSubmissionHelper::randomize_preset(
        context, manager, settings, width, height, final_width, final_height, mode, seed, filter.get_locks());
    // randomize_preset applies lighting, size and variation itself but only returns the controls,
    // so they are written here, matched by component name.
    for (const PresetControl& entry : variation.controls)
    {
        RenderableComponent* component = manager.get_renderable_component(entry.component->get_name());
        Zelk::checked_cast<ControlComponent>(component)->set_property(entry.value);
    }
    return 0;
}

// Non-finite colour values would reach the integer conversion unclamped. Alpha is read as it is: it is only
// compared and clamped, and one that is no number is not below 1, so the pixel shows as opaque.
double finite_channel(float value)
{
    if (std::isfinite(value))
        return value;
    // Positive infinity becomes 1. Negative infinity and NaN become 0, since a comparison with NaN
    // is false.
    return value > 0.0f ? 1.0 : 0.0;
}

// NaN passes through unchanged, so callers have to keep it out: colours go through finite_channel,
// and alpha gets here only when it is below 1.
double clamp_unit(double value)
{
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

// The random state at the first pixel of run k of row y.
std::uint32_t run_state(int y, int run)
{
    // Rows of one tile share a starting value, and each row skips the draws of the rows above it:
    // 16 pixels of 4 channels make 64. For y = 37 and run 3 the tile row is 32, the offset 32, and
    // 5 * 64 = 320 draws are skipped. Runs 0 and 1 both have offset 0 and so get the same noise.
    const auto tile_row = static_cast<std::uint32_t>(y - y % dither_tile);
    const std::uint32_t offset =
        run < 2 ? 0u : static_cast<std::uint32_t>(dither_tile) * static_cast<std::uint32_t>(run - 1);
    std::uint32_t state = (dither_row_multiplier * tile_row) ^ (dither_column_multiplier * offset);
    for (int draw = 0; draw < 4 * dither_tile * (y % dither_tile); ++draw)
        Zelk::Math::next_random(state);
    return state;
}

// Rounds up with probability of the fraction below the next 8-bit level.
double dither_channel(double value, std::uint32_t& state)
{
    // Moves the value to a neighbouring 8-bit level. For 0.5 the scaled value is 127.5 and the
    // fraction 0.5: a draw of 0.7 gives 127/255, a draw of 0.3 gives 128/255. Every call uses
    // exactly one draw, which run_state counts on.
    const double fraction = Zelk::Math::fraction(value * 255.0);
    const double draw = Zelk::Math::next_random(state);
    return fraction < draw ? value - fraction / 255.0 : value - (fraction - 1.0) / 255.0;
}

// Parity of the whole part of a non-negative quotient.
bool is_odd_cell(double quotient)
{
    return std::fmod(std::trunc(quotient), 2.0) != 0.0;
}

// Expects a value from 0 to 1; anything beyond would not fit the byte. Rounding also absorbs the
// small floating-point error left by dithering.
std::uint8_t to_byte(double value)
{
    return static_cast<std::uint8_t>(Zelk::Math::round_to_int(value * 255.0));
}

} // namespace

// Keeps the requested channels that the context provides, and drops constant ones unless they are
// wanted. With mask 101 and provided channels 110 in binary, only 100 can remain.
ExportChannelsMask FilterSubmissionHelper::get_valid_export_channels_mask(const RenderingContext& context,
                                                                          ExportChannelsMask mask,
                                                                          bool include_constant_channels)
{
    ExportChannelsMask result = 0;
    // Walks the mask bit by bit; the loop ends when the bit is shifted out and the value becomes
    // 0.
    for (ExportChannelsMask channel = 1; channel != 0; channel <<= 1)
    {
        if ((mask & channel) == 0)
            continue;
        // Each channel asked about is judged by the effective settings read for it.
        const RenderingSettings settings = context.get_settings(true);
        ExportRenderingInfo::ChannelList provided_list;
        const ExportChannelsMask provided = context.get_export_channels(settings.channels, provided_list);
        if ((provided & channel) == 0)
            continue;
        if (!include_constant_channels &&
            context.is_constant_channel(settings.channels, channel, &context.get_component_manager().get_root_map()))
            continue;
        result |= channel;
    }
    return result;
}

std::int32_t FilterSubmissionHelper::prepare_rendering_context(RenderingContext& context, const FilterInfo& filter,
                                                               std::uint32_t preset_number, std::int32_t width,
                                                               std::int32_t height, std::int32_t final_width,
                                                               std::int32_t final_height, std::int32_t level,
                                                               std::uint32_t seed, bool seamless)
{
    return prepare(context, filter, preset_number, width, height, final_width, final_height, level, seed, seamless,
                   nullptr);
}

std::int32_t FilterSubmissionHelper::prepare_rendering_context(RenderingContext& context, const FilterInfo& filter,
                                                               std::uint32_t preset_number, std::int32_t width,
                                                               std::int32_t height, std::int32_t final_width,
                                                               std::int32_t final_height, std::int32_t level,
                                                               std::uint32_t seed, bool seamless,
                                                               const RenderingSettings::ChannelsSettings& channels)
{
    return prepare(context, filter, preset_number, width, height, final_width, final_height, level, seed, seamless,
                   &channels);
}

// Applies lighting, size and variation to the context and returns the whole variation, whose
// controls the caller still has to set. The settings argument is also an output: it ends up
// holding what was last written to the context.
PresetState FilterSubmissionHelper::randomize_preset(RenderingContext& context, ComponentManager& manager,
                                                     RenderingSettings& settings, std::int32_t width,
                                                     std::int32_t height, std::int32_t final_width,
                                                     std::int32_t final_height, std::int32_t mode, std::uint32_t seed,
                                                     const LocksInfo& locks)
{
    // The size is scaled by the ratio of the shorter sides; a side of zero would make it infinite.
    if (width <= 0 || height <= 0 || final_width <= 0 || final_height <= 0)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid submission image size (%i x %i, final %i x %i).",
                                                        width, height, final_width, final_height));
    const RandomizationSettings randomization(mode);
    PresetState current;
    current.capture(context);
    // Works on a copy of the seed, as the generator takes its state by name and the parameter
    // should stay as passed.
    std::uint32_t random_state = seed;
    // The namespace has to be spelled out, because the member function of the same name hides the
    // free one.
    PresetState variation = PVNLib::randomize_preset(context, randomization, current, current, random_state, locks);
    // Keeps the pattern in proportion to the image: from 600 x 400 to 1200 x 1000 the shorter
    // sides give 1000 / 400, so the size grows 2.5 times.
    variation.size *=
        static_cast<double>(std::min(final_width, final_height)) / static_cast<double>(std::min(width, height));

    settings.output_width = final_width;
    settings.output_height = final_height;
    context.set_settings(settings);
    Zelk::checked_cast<RootComponent>(&manager.get_root_map())->set_lighting_settings(variation.lighting);

    // Read again so that size and variation are added to the context's own settings, which now
    // include the final output size.
    settings = context.get_settings(false);
    settings.size = variation.size;
    settings.variation = static_cast<std::int32_t>(variation.variation);
    context.set_settings(settings);
    return variation;
}

std::int32_t FilterSubmissionHelper::get_randomization_mode(std::int32_t level)
{
    // Indexed by level + 1, since levels start at -1: the levels -1, 0, 1 and 2 give the modes 1,
    // 0, 1 and 2.
    static constexpr std::int32_t modes[] = {1, 0, 1, 2};
    if (level < -1 || level > 2)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid randomization level %i.", level));
    return modes[level + 1];
}

// Both bitmaps must have the same size. The cell sizes are in pixels and may be fractional.
void FilterSubmissionHelper::convert_to_preview_bitmap(Zelk::Graphics::BitmapBGR_U8& destination,
                                                       const Zelk::Graphics::BitmapRGBA_F32& source, double cell_width,
                                                       double cell_height, bool dither)
{
    if (destination.get_width() != source.get_width() || destination.get_height() != source.get_height())
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Preview bitmap size (%i x %i) differs from the image (%i x %i).", destination.get_width(),
            destination.get_height(), source.get_width(), source.get_height()));
    // Written as a negated condition so that NaN, for which the comparisons are false, is rejected
    // too.
    if (!(cell_width > 0.0 && cell_height > 0.0 && std::isfinite(cell_width) && std::isfinite(cell_height)))
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid checkerboard cell size (%g, %g).", cell_width, cell_height));

    const int width = source.get_width();
    std::uint32_t state = 0;
    for (int y = 0; y < source.get_height(); ++y)
    {
        const std::uint8_t* source_row = source.get_row_data(y);
        std::uint8_t* destination_row = destination.get_row_data(y);
        // A cell is dark when column and row parity differ. With 8-pixel cells, x = 9 in row 4 is
        // in column 1 and row 0, so it is dark; x = 20 is in column 2 and light.
        const bool odd_row = is_odd_cell(y / cell_height);
        for (int x = 0; x < width; ++x)
        {
            float pixel[4];
            // The row is a byte pointer; copying reads the floats without any demand on alignment.
            std::memcpy(pixel, source_row + static_cast<std::size_t>(x) * sizeof(pixel), sizeof(pixel));
            double red = finite_channel(pixel[0]);
            double green = finite_channel(pixel[1]);
            double blue = finite_channel(pixel[2]);
            double alpha = pixel[3];
            if (dither)
            {
                // The state is set anew every 16 columns, starting at x = 0, and runs on within
                // them.
                if (x % dither_tile == 0)
                    state = run_state(y, x / dither_tile);
                // The four draws per pixel, alpha included, must stay together: run_state skips 4
                // per pixel to find the start of a row.
                red = dither_channel(red, state);
                green = dither_channel(green, state);
                blue = dither_channel(blue, state);
                alpha = dither_channel(alpha, state);
            }
            // Clamping follows dithering, since rounding up can lift a value past 1.
            red = clamp_unit(red);
            green = clamp_unit(green);
            blue = clamp_unit(blue);
            if (alpha < 1.0)
            {
                // Blends towards the cell by what alpha leaves uncovered. Red 1.0 with alpha 0.25
                // over a dark cell gives 1 + (0.8 - 1) * 0.75 = 0.85, stored as 217.
                const double cover = 1.0 - clamp_unit(alpha);
                const double cell = (is_odd_cell(x / cell_width) != odd_row) ? dark_cell : light_cell;
                red += (cell - red) * cover;
                green += (cell - green) * cover;
                blue += (cell - blue) * cover;
            }
            std::uint8_t* out = destination_row + static_cast<std::size_t>(x) * 3;
            // The destination stores blue first, the reverse of the source order.
            out[0] = to_byte(blue);
            out[1] = to_byte(green);
            out[2] = to_byte(red);
        }
    }
}

} // namespace PVNLib
