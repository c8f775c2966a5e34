// Preparation of the images of a filter submission: which export channels are worth rendering, the
// randomiser mode of a randomisation level, and the conversion of a rendered floating-point image into
// the 8-bit image that is uploaded, with transparency shown over a checkerboard.
#pragma once

#include <cstdint>

#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "Zelk_Graphics/Bitmap.h"

namespace PVNLib
{

class ComponentManager;
class FilterInfo;
class LocksInfo;
class RenderingContext;

class FilterSubmissionHelper
{
public:
    // The channels of the mask that the context's effective channel settings provide, without those that
    // render as one constant colour unless include_constant_channels is set.
    static ExportChannelsMask get_valid_export_channels_mask(const RenderingContext& context, ExportChannelsMask mask,
                                                             bool include_constant_channels);

    // Sets the context up to render a factory preset at the submission size: the output size, both
    // blending flags after clip-HDR off, the preset applied with the default occlusion sets raised to
    // submission quality, seamless set when asked (the second form also sets the channels). Levels 0 to 2
    // then apply a variation drawn from the seed around the preset, keeping what the filter's locks hold,
    // rendered at the final size. Returns 0. The level is checked after the preset is applied.
    static std::int32_t prepare_rendering_context(RenderingContext& context, const FilterInfo& filter,
                                                  std::uint32_t preset_number, std::int32_t width, std::int32_t height,
                                                  std::int32_t final_width, std::int32_t final_height,
                                                  std::int32_t level, std::uint32_t seed, bool seamless);
    static std::int32_t prepare_rendering_context(RenderingContext& context, const FilterInfo& filter,
                                                  std::uint32_t preset_number, std::int32_t width, std::int32_t height,
                                                  std::int32_t final_width, std::int32_t final_height,
                                                  std::int32_t level, std::uint32_t seed, bool seamless,
                                                  const RenderingSettings::ChannelsSettings& channels);

    // Draws a variation of the context's current state with the randomiser of the mode (0 to 2) from the
    // seed, and applies its output size (the final size), size (scaled from the shorter side of the size to
    // that of the final size), variation and root lighting to the context; settings ends as the requested
    // settings stored last. The control values are left to the caller. ArgumentError when a side of either
    // size is not positive.
    static PresetState randomize_preset(RenderingContext& context, ComponentManager& manager,
                                        RenderingSettings& settings, std::int32_t width, std::int32_t height,
                                        std::int32_t final_width, std::int32_t final_height, std::int32_t mode,
                                        std::uint32_t seed, const LocksInfo& locks);

    // The randomiser's mode for a level of -1 (none) to 2; ArgumentError "Invalid randomization level %i."
    // outside.
    static std::int32_t get_randomization_mode(std::int32_t level);

    // Converts a four-float RGBA image into a blue-green-red image of the same size: partial transparency
    // over a checkerboard of the cell size (tones 1.0 and 0.8), quantisation optionally dithered by one
    // level. Non-finite channels count as 0 (+inf as 1). ArgumentError for a size mismatch or a cell size
    // that is not a positive number.
    static void convert_to_preview_bitmap(Zelk::Graphics::BitmapBGR_U8& destination,
                                          const Zelk::Graphics::BitmapRGBA_F32& source, double cell_width,
                                          double cell_height, bool dither);
};

} // namespace PVNLib
