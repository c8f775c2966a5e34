// Rules of channels settings: the sets of each type, the allowed and default export channels and default
// variants of each set, the variant groups, the validation of a setting and the composition of export
// channels from kernel channels.
#include "PVNLib/Graph/ExportChannels.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <array>

namespace PVNLib
{

namespace
{

using Settings = RenderingSettings::ChannelsSettings;
using Layout = ExportRenderingInfo::ChannelsLayout;
using Composition = ExportRenderingInfo::ChannelComposition;
using Source = ExportRenderingInfo::ComponentSource;

struct SetRow
{
    int32_t type;
    uint64_t allowed;
    uint64_t defaults;
    int32_t default_variant;
};

constexpr std::array<SetRow, 8> set_rows = {{{0, 1, 1, 0},
                                             {1, 29575, 135, 1},
                                             {2, 236673, 40065, 257},
                                             {2, 234625, 38017, 21},
                                             {2, 236673, 40065, 1},
                                             {2, 131225, 153, 65},
                                             {2, 201857, 5249, 21},
                                             {2, 131297, 225, 1026}}};

// Variant groups in the order they are checked.
enum Group
{
    GROUP_NORMAL,
    GROUP_ALBEDO_ALPHA,
    GROUP_METALLIC_ALPHA,
    GROUP_MASK_MAP,
    GROUP_ROUGHNESS,
    GROUP_PACKED_ORDER,
    GROUP_COUNT
};

struct GroupFlags
{
    int count;
    int32_t flags[3];
};

constexpr GroupFlags group_flags[GROUP_COUNT] = {{2, {1, 2, 0}},    {2, {4, 8, 0}},     {2, {16, 32, 0}},
                                                 {2, {64, 128, 0}}, {2, {256, 512, 0}}, {3, {1024, 2048, 4096}}};

// Required groups of each set as a bit mask over Group.
constexpr uint32_t required_groups[8] = {
    0,
    1u << GROUP_NORMAL,
    (1u << GROUP_NORMAL) | (1u << GROUP_ROUGHNESS),
    (1u << GROUP_NORMAL) | (1u << GROUP_ALBEDO_ALPHA) | (1u << GROUP_METALLIC_ALPHA),
    1u << GROUP_NORMAL,
    (1u << GROUP_NORMAL) | (1u << GROUP_MASK_MAP),
    (1u << GROUP_NORMAL) | (1u << GROUP_ALBEDO_ALPHA) | (1u << GROUP_METALLIC_ALPHA),
    (1u << GROUP_NORMAL) | (1u << GROUP_PACKED_ORDER)};

std::wstring flag_name(int32_t flag)
{
    return ExportRenderingInfo::get_channels_variant_name(flag);
}

// The reason a group of the variant breaks its rule, or an empty text.
std::wstring check_group(int group, bool required, int32_t variant)
{
    const GroupFlags& flags = group_flags[group];
    int present = 0;
    int32_t last_present = 0;
    for (int i = 0; i < flags.count; ++i)
        if ((variant & flags.flags[i]) == flags.flags[i])
        {
            ++present;
            last_present = flags.flags[i];
        }
    if (!required)
        return present == 0 ? std::wstring()
                            : Zelk::Strings::format(L"flag '%ls' is not allowed", flag_name(last_present).c_str());
    if (present == 1)
        return {};
    const std::wstring a = flag_name(flags.flags[0]);
    const std::wstring b = flag_name(flags.flags[1]);
    if (flags.count == 2)
        return present == 0
                   ? Zelk::Strings::format(L"either flag '%ls' or flag '%ls' is required", a.c_str(), b.c_str())
                   : Zelk::Strings::format(L"flags '%ls' and '%ls' are mutually exclusive", a.c_str(), b.c_str());
    const std::wstring c = flag_name(flags.flags[2]);
    return present == 0 ? Zelk::Strings::format(L"either flag '%ls' or flag '%ls' or flag '%ls' is required", a.c_str(),
                                                b.c_str(), c.c_str())
                        : Zelk::Strings::format(L"flags '%ls', '%ls' and '%ls' are mutually exclusive", a.c_str(),
                                                b.c_str(), c.c_str());
}

// The argument checks of the per-set queries: a known type, a known set, a set of that type.
const SetRow& checked_set(const Settings& settings, int32_t set)
{
    if (settings.type < 0 || settings.type > 2)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unknown export channels type '%i'.", settings.type));
    if (static_cast<uint32_t>(set) > 7u)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unknown export channels set '%i'.", set));
    const SetRow& row = set_rows[static_cast<std::size_t>(set)];
    if (row.type != settings.type)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Channels set '%ls' is not allowed for channels type '%ls'.",
                                  ExportRenderingInfo::get_channels_set_name(set).c_str(),
                                  ExportRenderingInfo::get_channels_type_name(settings.type).c_str()));
    return row;
}

Source rgba_component(int32_t kernel_channel, int component, bool invert = false)
{
    return Source{kernel_channel, component, invert};
}

Composition rgba_of(int32_t export_channel, int32_t kernel_channel)
{
    return Composition{export_channel,
                       {rgba_component(kernel_channel, 1), rgba_component(kernel_channel, 2),
                        rgba_component(kernel_channel, 3), rgba_component(kernel_channel, 13)}};
}

constexpr Source constant_zero{ExportRenderingInfo::CONSTANT_SOURCE, 1, false};
constexpr Source constant_one{ExportRenderingInfo::CONSTANT_SOURCE, 1, true};

// Export channel numbers.
enum : int32_t
{
    EC_FINAL = 0,
    EC_DIFFUSE = 1,
    EC_BUMP = 2,
    EC_BASE_MAP = 3,
    EC_MASK_MAP = 4,
    EC_BASE_COLOR = 5,
    EC_PACKED = 6,
    EC_NORMAL = 7,
    EC_SPECULAR_STRENGTH = 8,
    EC_SPECULAR_EXPONENT = 9,
    EC_ALBEDO = 10,
    EC_ROUGHNESS = 11,
    EC_METALLIC = 12,
    EC_AMBIENT_OCCLUSION = 13,
    EC_REFLECTIVE_OCCLUSION = 14,
    EC_HEIGHT = 15,
    EC_OCCLUSION = 16,
    EC_EMISSION = 17,
};

} // namespace

// ---- Channels settings ----

RenderingSettings::ChannelsSettings::ChannelsSettings() : ChannelsSettings(0)
{
}

RenderingSettings::ChannelsSettings::ChannelsSettings(int32_t channels_type)
{
    type = channels_type;
    set = ExportRenderingInfo::get_default_channels_set(channels_type);
    variant = set_rows[static_cast<std::size_t>(set)].default_variant;
    validate();
}

void RenderingSettings::ChannelsSettings::validate() const
{
    if (type < 0 || type > 2)
        throw Zelk::StateError(Zelk::Strings::format(L"Unknown export channels type '%i'.", type));
    if (static_cast<uint32_t>(set) > 7u)
        throw Zelk::StateError(Zelk::Strings::format(L"Unknown export channels set '%i'.", set));
    if (set_rows[static_cast<std::size_t>(set)].type != type)
        throw Zelk::StateError(Zelk::Strings::format(L"'%ls' channels type cannot have a '%ls' channels set.",
                                                     ExportRenderingInfo::get_channels_type_name(type).c_str(),
                                                     ExportRenderingInfo::get_channels_set_name(set).c_str()));
    for (int group = 0; group < GROUP_COUNT; ++group)
    {
        const bool required = (required_groups[set] & (1u << group)) != 0;
        const std::wstring reason = check_group(group, required, variant);
        if (!reason.empty())
            throw Zelk::StateError(Zelk::Strings::format(
                L"'%ls' channels type with '%ls' channels set has invalid channels variant mask '%ls': %ls.",
                ExportRenderingInfo::get_channels_type_name(type).c_str(),
                ExportRenderingInfo::get_channels_set_name(set).c_str(),
                ExportRenderingInfo::get_channels_variants_names(variant).c_str(), reason.c_str()));
    }
}

// ---- Per-set queries ----

std::vector<int32_t> ExportRenderingInfo::get_allowed_channels_sets(int32_t type)
{
    switch (type)
    {
    case 0:
        return {0};
    case 1:
        return {1};
    case 2:
        return {2, 3, 5, 6, 4, 7};
    default:
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unknown export channels type '%i'.", type));
    }
}

int32_t ExportRenderingInfo::get_default_channels_variant(const RenderingSettings::ChannelsSettings& settings,
                                                          int32_t set)
{
    return checked_set(settings, set).default_variant;
}

ExportChannelsMask ExportRenderingInfo::get_allowed_export_channels(const RenderingSettings::ChannelsSettings& settings,
                                                                    int32_t set)
{
    return checked_set(settings, set).allowed;
}

ExportChannelsMask ExportRenderingInfo::get_default_export_channels(const RenderingSettings::ChannelsSettings& settings,
                                                                    int32_t set)
{
    return checked_set(settings, set).defaults;
}

std::vector<int32_t> ExportRenderingInfo::get_channel_variants(const RenderingSettings::ChannelsSettings& settings,
                                                               int32_t set, int32_t channel)
{
    const SetRow& row = checked_set(settings, set);
    if (static_cast<uint32_t>(channel) > 17u)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unknown export channel '%i'.", channel));
    if ((row.allowed & (ExportChannelsMask(1) << channel)) == 0)
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Export channel '%ls' is not allowed for channels type '%ls' with channels set '%ls'.",
            get_channel_name(channel).c_str(), get_channels_type_name(settings.type).c_str(),
            get_channels_set_name(set).c_str()));
    if (channel == EC_NORMAL)
        return set == 7 ? std::vector<int32_t>{2, 1} : std::vector<int32_t>{1, 2};
    if (channel == EC_ROUGHNESS && set == 2)
        return {256, 512};
    if (channel == EC_ALBEDO && (set == 3 || set == 6))
        return {4, 8};
    if (channel == EC_METALLIC && (set == 3 || set == 6))
        return {16, 32};
    if (channel == EC_MASK_MAP && set == 5)
        return {64, 128};
    if (channel == EC_PACKED && set == 7)
        return {1024, 2048, 4096};
    return {0};
}

std::wstring ExportRenderingInfo::describe_channels_settings(const RenderingSettings::ChannelsSettings& settings)
{
    return Zelk::Strings::format(
        L"'%ls' channels type with '%ls' channels set (variant '%ls')", get_channels_type_name(settings.type).c_str(),
        get_channels_set_name(settings.set).c_str(), get_channels_variants_names(settings.variant).c_str());
}

ExportRenderingInfo::ChannelsLayout ExportRenderingInfo::build_channels_layout(
    const RenderingSettings::ChannelsSettings& settings, ExportChannelsMask mask)
{
    settings.validate();
    Layout layout;
    const int32_t variant = settings.variant;
    const int32_t set = settings.set;
    auto requested = [mask](int32_t channel) { return (mask & (ExportChannelsMask(1) << channel)) != 0; };
    auto add = [&layout](const Composition& entry) {
        layout.entries.push_back(entry);
        for (const Source& source : entry.sources)
            if (source.kernel_channel != CONSTANT_SOURCE)
                layout.kernel_channels |= uint64_t(1) << source.kernel_channel;
    };
    auto normal_of = [&](int32_t kernel_channel) {
        Composition entry = rgba_of(EC_NORMAL, kernel_channel);
        entry.sources[1].invert = (variant & 1) == 0;
        return entry;
    };

    if (settings.type == 0)
    {
        if (requested(EC_FINAL))
            add(rgba_of(EC_FINAL, 0));
    }
    else if (settings.type == 1)
    {
        const std::pair<int32_t, int32_t> order[] = {{EC_DIFFUSE, 1},
                                                     {EC_BUMP, 2},
                                                     {EC_NORMAL, 3},
                                                     {EC_SPECULAR_STRENGTH, 4},
                                                     {EC_SPECULAR_EXPONENT, 5},
                                                     {EC_METALLIC, 6},
                                                     {EC_AMBIENT_OCCLUSION, 7},
                                                     {EC_REFLECTIVE_OCCLUSION, 8},
                                                     {EC_FINAL, 0}};
        for (const auto& [channel, kernel] : order)
            if (requested(channel))
                add(channel == EC_NORMAL ? normal_of(kernel) : rgba_of(channel, kernel));
    }
    else
    {
        // The entries of the set.
        if ((set == 2 || set == 4) && requested(EC_ROUGHNESS))
        {
            Composition entry = rgba_of(EC_ROUGHNESS, 12);
            if (set == 2)
                for (int i = 0; i < 3; ++i)
                    entry.sources[i].invert = (variant & 256) == 0;
            add(entry);
        }
        if (set == 5)
        {
            if (requested(EC_BASE_MAP))
                add(rgba_of(EC_BASE_MAP, 9));
            if (requested(EC_MASK_MAP))
                add(Composition{EC_MASK_MAP,
                                {rgba_component(13, 1), (variant & 64) != 0 ? rgba_component(15, 1) : constant_one,
                                 constant_zero, rgba_component(12, 1, true)}});
        }
        if (set == 7)
        {
            if (requested(EC_BASE_COLOR))
                add(rgba_of(EC_BASE_COLOR, 9));
            if (requested(EC_PACKED))
            {
                int32_t order[3] = {15, 12, 13};
                if ((variant & 1024) != 0)
                    order[0] = 12, order[1] = 13, order[2] = 15;
                else if ((variant & 2048) != 0)
                    order[0] = 13, order[1] = 12, order[2] = 15;
                add(Composition{EC_PACKED,
                                {rgba_component(order[0], 1), rgba_component(order[1], 1), rgba_component(order[2], 1),
                                 constant_one}});
            }
        }
        // The entries every set shares, when the set lists them.
        const bool legacy_alpha = set == 3 || set == 6;
        if (requested(EC_FINAL))
            add(rgba_of(EC_FINAL, 0));
        if (requested(EC_NORMAL))
            add(normal_of(11));
        if (requested(EC_ALBEDO))
        {
            if (set == 2 || set == 4)
                add(rgba_of(EC_ALBEDO, 9));
            else if (legacy_alpha)
            {
                Composition entry = rgba_of(EC_ALBEDO, 9);
                entry.sources[3] = (variant & 4) != 0 ? rgba_component(9, 13) : rgba_component(12, 1, true);
                add(entry);
            }
        }
        if (requested(EC_METALLIC))
        {
            if (set == 2 || set == 4)
                add(rgba_of(EC_METALLIC, 13));
            else if (legacy_alpha)
            {
                Composition entry = rgba_of(EC_METALLIC, 13);
                entry.sources[3] = (variant & 32) != 0 ? rgba_component(13, 13) : rgba_component(12, 1, true);
                add(entry);
            }
        }
        if (requested(EC_HEIGHT) && (set == 2 || set == 3 || set == 4))
            add(rgba_of(EC_HEIGHT, 10));
        if (requested(EC_OCCLUSION) && (set == 2 || set == 3 || set == 4 || set == 6))
            add(rgba_of(EC_OCCLUSION, 15));
        if (requested(EC_EMISSION))
            add(rgba_of(EC_EMISSION, 14));
    }

    const ExportChannelsMask misused = mask & ~set_rows[static_cast<std::size_t>(set)].allowed & 0x3FFFFull;
    if (misused != 0)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Misused channel(s) '%ls' for %ls",
                                                        get_channels_names(misused).c_str(),
                                                        describe_channels_settings(settings).c_str()));
    return layout;
}

} // namespace PVNLib
