// The catalogue of kernel channels (what the root component computes) and export channels (the images a
// render produces), the channels types, sets and variant flags of a channels setting, the records that
// describe each export channel image, the mask operations of the renderer's per-block path, the rules of
// channels settings and the composition of export channels from kernel channels.
#pragma once

#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Imaging/RenderPasses.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
class Schema;
} // namespace Serialization

struct KernelRenderingInfo
{
    struct KernelChannelInfo
    {
        using KernelChannelsMask = uint64_t;
    };

    static constexpr int32_t KERNEL_CHANNEL_COUNT = 16;

    // "Unknown kernel channel" outside 0..15.
    static std::wstring get_channel_name(int32_t channel);
    // Names of the set bits 0..15 joined by " | "; "No channels" for 0.
    static std::wstring get_channels_names(KernelChannelInfo::KernelChannelsMask mask);
    static uint32_t count_channels(KernelChannelInfo::KernelChannelsMask mask);
};

struct ExportRenderingInfo
{
    using RenderPass = PVNLib::RenderPass;

    struct ExportChannelInfo
    {
        using ExportChannelsMask = uint64_t;

        struct WebInfoRecord
        {
            std::wstring WebName;
            std::wstring WebSuffix;
            bool operator==(const WebInfoRecord& other) const = default;
        };

        struct SubChannelInfoRecord
        {
            std::wstring RGBAName;
            std::wstring RName;
            std::wstring GName;
            std::wstring BName;
            std::wstring AName;
            bool operator==(const SubChannelInfoRecord& other) const = default;
        };

        int32_t channel = 0;
        std::wstring DisplayName;
        std::wstring ShortName;
        std::wstring Suffix;
        std::wstring AdditionalInfo;
        bool AlphaWarning = false;
        bool HDRWarning = false;
        bool UsesOcclusion = false;
        WebInfoRecord WebInfo;
        SubChannelInfoRecord SubChannelInfo;

        bool operator==(const ExportChannelInfo& other) const = default;

        // Set bits among all 64, branch-free.
        // Branch-free parallel bit count of each 32-bit half (sums of bit pairs, nibbles and bytes).
        static uint32_t count_channels(ExportChannelsMask mask)
        {
            return count_half(static_cast<uint32_t>(mask)) + count_half(static_cast<uint32_t>(mask >> 32));
        }

        // Calls the function with each set bit as a one-bit mask, lowest first, until it answers false.
        template <class Function>
        static void for_each_channel(ExportChannelsMask mask, Function&& function)
        {
            for (ExportChannelsMask bit = 1; bit != 0; bit <<= 1)
                if ((mask & bit) != 0 && !function(bit))
                    return;
        }

        // Number of the lowest set bit. A mask of 0 has no channel: ArgumentError "Empty export channels mask.".
        static uint16_t get_channel_index(ExportChannelsMask mask)
        {
            if (mask == 0)
                raise_empty_mask();
            uint16_t index = 0;
            for (; (mask & 1) == 0; mask >>= 1)
                ++index;
            return index;
        }

        // The mask of a MapType; 0 outside 0..18.
        static ExportChannelsMask get_channel_mask(int32_t map_type);
        // The MapType of a one-channel mask; 0 for Final, for 0, for several bits and for bits above 17.
        static int32_t get_map_type(ExportChannelsMask mask);

        static Serialization::Schema create_schema();
        static void store(const ExportChannelInfo& info, Serialization::DataItem& parent, uint32_t position);

    private:
        static uint32_t count_half(uint32_t bits)
        {
            bits = bits - ((bits >> 1) & 0x55555555u);
            bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
            bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
            return (bits * 0x01010101u) >> 24;
        }

        [[noreturn]] static void raise_empty_mask();
    };

    using ExportChannelsMask = ExportChannelInfo::ExportChannelsMask;
    using ChannelList = std::vector<std::pair<ExportChannelsMask, ExportChannelInfo>>;

    // One component of an export channel's pixel: a kernel channel (16 is the constant source, which reads
    // 0), the pixel class read from it (1 red, 2 green, 3 blue, 13 alpha) and whether 1 minus it is used.
    struct ComponentSource
    {
        int32_t kernel_channel = 0;
        int32_t component = 1;
        bool invert = false;
        bool operator==(const ComponentSource& other) const = default;
    };

    struct ChannelComposition
    {
        int32_t export_channel = 0;
        ComponentSource sources[4];
    };

    struct ChannelsLayout
    {
        std::vector<ChannelComposition> entries;
        KernelRenderingInfo::KernelChannelInfo::KernelChannelsMask kernel_channels = 0;
    };

    static constexpr int32_t EXPORT_CHANNEL_COUNT = 18;
    static constexpr int32_t CONSTANT_SOURCE = 16;
    // Kernel channels Final, Normal, Ambient occlusion and Reflective occlusion: those whose content
    // depends on the surface of the sample.
    static constexpr uint64_t SURFACE_DEPENDENT_KERNEL_CHANNELS = 0x189;

    // Render passes.
    static RenderPass get_next_pass(RenderPass pass) { return PVNLib::get_next_pass(pass); }
    static RenderPass get_previous_pass(RenderPass pass) { return PVNLib::get_previous_pass(pass); }
    static int32_t get_pixel_step(RenderPass pass) { return PVNLib::get_pixel_step(pass); }
    static bool is_progressive_rendering(RenderPass pass) { return PVNLib::is_progressive_rendering(pass); }

    // Names ("Unknown export channel" outside 0..17, no failure).
    static std::wstring get_channel_name(int32_t channel);
    static std::wstring get_channels_names(ExportChannelsMask mask);
    static std::wstring get_channels_type_name(int32_t type);
    static std::wstring get_channels_set_name(int32_t set);
    static std::wstring get_channels_variant_name(int32_t flag);
    static std::wstring get_channels_variants_names(int32_t variant);

    static int32_t get_default_channels_set(int32_t type);
    static std::vector<int32_t> get_channels_categories(int32_t type);
    static std::vector<int32_t> get_channels_sets(int32_t type, int32_t category);

    // Clears the list and fills it with the records of the setting in catalogue order; returns the
    // setting's default export channels.
    static ExportChannelsMask list_export_channels(const RenderingSettings::ChannelsSettings& settings,
                                                   ChannelList& list);
    // Replaces the pair's record by the one the variant selects for that channel, or leaves it.
    static void update_channel_info(const RenderingSettings::ChannelsSettings& settings,
                                    std::pair<ExportChannelsMask, ExportChannelInfo>& pair);

    // Rules of channels settings.
    static std::vector<int32_t> get_allowed_channels_sets(int32_t type);
    static int32_t get_default_channels_variant(const RenderingSettings::ChannelsSettings& settings, int32_t set);
    static ExportChannelsMask get_allowed_export_channels(const RenderingSettings::ChannelsSettings& settings,
                                                          int32_t set);
    static ExportChannelsMask get_default_export_channels(const RenderingSettings::ChannelsSettings& settings,
                                                          int32_t set);
    static std::vector<int32_t> get_channel_variants(const RenderingSettings::ChannelsSettings& settings, int32_t set,
                                                     int32_t channel);
    static ChannelsLayout build_channels_layout(const RenderingSettings::ChannelsSettings& settings,
                                                ExportChannelsMask mask);
    static std::wstring describe_channels_settings(const RenderingSettings::ChannelsSettings& settings);
};

using ExportChannelsMask = ExportRenderingInfo::ExportChannelsMask;

} // namespace PVNLib
