// How one render job samples a filter (size, variation, seamless tiling, output size, antialiasing, script
// limits, cache preservation, the filter's override modes and the export channels), and the settings of a
// curve drawn into an image. Plain values, copied everywhere.
#pragma once

#include <cstdint>

namespace PVNLib
{

// How the root component weights the filter's result by the source image's selection
// (RenderingSettings::result_blending_override); the numbers are the filters' own.
enum class ResultBlendingMode : int32_t
{
    // The root component's own rule: a filter with a connected selection is not weighted again; otherwise the
    // result is weighted by the selection, mixed with the source when the filter reads it, else laid over it.
    own_rule = 0,
    // Not weighted by the selection.
    unweighted = 1,
    // Weighted by the selection, mixed with the source.
    weighted_mix = 2,
    // Weighted by the selection, laid over the source by its coverage.
    weighted_over = 3,
};

struct RenderingSettings
{
    // The export channel configuration of a job: channels type, channels set and variant flags. Both
    // constructors validate the record.
    struct ChannelsSettings
    {
        int32_t type = 0;
        int32_t set = 0;
        int32_t variant = 0;

        // Type 0 with its default set and variant.
        ChannelsSettings();
        // The type with its default set and that set's default variant; ArgumentError for an unknown type.
        explicit ChannelsSettings(int32_t channels_type);
        // StateError naming the first rule the record breaks.
        void validate() const;

        bool operator==(const ChannelsSettings& other) const = default;
    };

    double size = 1.0;
    int32_t variation = 0;
    bool seamless = false;
    bool optimize_blurs = true;
    // Components that read explicit inputs (blurs and other bitmap-backed components) supersample them.
    bool supersample_explicit_inputs = false;
    int32_t output_width = 1;
    int32_t output_height = 1;
    double sampling_rate = 1.0;
    uint32_t supersampling_kernel = 0;
    double jitter_amount = 0.0;
    bool full_antialiasing = false;
    bool clip_hdr_for_result = false;
    // The result is kept in high-precision blocks; no component's output depends on it.
    bool high_precision_bitmap = false;
    bool result_blending = true;
    bool unsafe_scripts_enabled = false;
    uint32_t lua_instructions_limit = 0;
    bool use_cache_preservation = false;
    double cache_preservation_megapixels = 0.0;
    int32_t size_override = 0;
    int32_t variation_override = 0;
    int32_t seamless_override = 0;
    ResultBlendingMode result_blending_override = ResultBlendingMode::own_rule;
    ChannelsSettings channels;
    bool antialiasing_off = false;

    static constexpr uint32_t MAX_LUA_INSTRUCTIONS_LIMIT = 1000000000u;
    static constexpr uint32_t MAX_SUPERSAMPLING_KERNEL = 8u;

    // True for the record itself; else field by field in declaration order, stopping at the first difference,
    // doubles compared as numbers (so a copy with a size that is not a number differs). A new field must be
    // added to the comparison too.
    bool operator==(const RenderingSettings& other) const;

    // ArgumentError for the first violated rule: size, output size, sampling rate, jitter amount, Lua
    // instructions limit, cache preservation size, supersampling kernel. Values that are not finite fail
    // their rule as well.
    void validate() const;
};

struct CurveRenderingSettings
{
    int32_t output_width = 1;
    int32_t output_height = 1;
    uint32_t samples = 1;
    float first_color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float second_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    bool operator==(const CurveRenderingSettings& other) const;

    // ArgumentError "Invalid curve output size %ix%i." then "Invalid curve samples value %u.".
    void validate() const;
};

} // namespace PVNLib
