/*
 * Holds the catalogue of export channels and answers questions about it: names, map type numbers,
 * the sets and categories of each type, and the channels a given setting produces. A channel is a
 * bit number and a mask is a combination of such bits, while a fixed table of numbered records
 * describes how a channel is presented. Listing turns type, set and variant flags into record
 * numbers and expands them into channel descriptions. Updating uses the same record choices to
 * refresh one description already in a list. Saving writes a description under its map type
 * number, in the layout given by the schema.
 */
#include "PVNLib/Graph/ExportChannels.h"

#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <array>

namespace PVNLib
{

namespace
{

using Info = ExportRenderingInfo::ExportChannelInfo;

// Indexed by kernel channel. Names are not unique: 3 and 11 are both Normal, 6 and 13 both
// Metallic, so a name can't be turned back into a channel.
const wchar_t* const kernel_channel_names[16] = {L"Final",
                                                 L"Diffuse",
                                                 L"Bump",
                                                 L"Normal",
                                                 L"Specular strength",
                                                 L"Specular exponent",
                                                 L"Metallic",
                                                 L"Ambient occlusion",
                                                 L"Reflective occlusion",
                                                 L"Albedo",
                                                 L"Height",
                                                 L"Normal",
                                                 L"Roughness",
                                                 L"Metallic",
                                                 L"Emission",
                                                 L"Occlusion"};

// Indexed by export channel, the same numbering as the channel field of the records below.
// Reordering one without the other would mislabel channels.
const wchar_t* const export_channel_names[18] = {
    L"Final",      L"Diffuse",         L"Bump",     L"Base map",          L"Mask map",
    L"Base color", L"Packed channels", L"Normal",   L"Specular strength", L"Specular exponent",
    L"Albedo",     L"Roughness",       L"Metallic", L"Ambient occlusion", L"Reflective occlusion",
    L"Height",     L"Occlusion",       L"Emission"};

const wchar_t* const type_names[3] = {L"Simple filter", L"Legacy surface", L"PBR surface"};

// Indexed by set number. Sets 0 and 1 belong to types 0 and 1, and sets 2 to 7 to type 2.
const wchar_t* const set_names[8] = {L"Parvane - Simple Filter",
                                     L"Parvane - Legacy Channels",
                                     L"Generic PBR Channels",
                                     L"Unity 2018.3 - Standard",
                                     L"Unity 2018.3 - Autodesk Interactive",
                                     L"Unity 2018.3 - High Definition RP - Lit - Standard",
                                     L"Unity 2018.3 - Lightweight RP - Lit - Metallic",
                                     L"Unreal Engine 4"};

// Variant flag names by bit number (flag 1 << i); flag 0 is "Default".
const wchar_t* const variant_names[13] = {L"Y+ (Unity, OpenGL, Blender)",
                                          L"Y- (Unreal, DirectX)",
                                          L"Albedo Alpha contains Opacity",
                                          L"Albedo Alpha contains Smoothness",
                                          L"Metallic Alpha contains Smoothness",
                                          L"Metallic Alpha is not used",
                                          L"G-channel contains Occlusion",
                                          L"Without Occlusion",
                                          L"Direct (Roughness)",
                                          L"Inverted (Smoothness)",
                                          L"Roughness + Metal + Ambient Occlusion",
                                          L"Metal + Roughness + Ambient Occlusion",
                                          L"Ambient Occlusion + Roughness + Metal"};

// Indexed by map type, each entry a mask with one bit. The map type order differs from the channel
// order: map type 4 is 128, which is 1 << 7, channel 7 (Normal). Entries 0 and 1 both hold mask 1,
// so channel 0 has two map types; every other channel has exactly one.
constexpr std::array<uint64_t, 19> map_type_masks = {1,    1,  2, 4,  128,  256,   512,   4096,   8192, 16384,
                                                     1024, 32, 8, 16, 2048, 32768, 65536, 131072, 64};

// One way of presenting a channel. Several rows may share a channel when a variant changes its
// meaning, as rows 8, 9 and 10 do for channel 6. The rows are filled by position, so the field
// order must match the initialisers.
struct RecordRow
{
    // The bit number in an export mask, not the map type.
    int32_t channel;
    const wchar_t* display;
    const wchar_t* short_name;
    const wchar_t* suffix;
    // Chooses between a fixed note about Surface Height and an empty text.
    bool height_info;
    bool alpha;
    bool hdr;
    // Can differ between rows of one channel: row 5 uses occlusion in its green component, row 6
    // marks that component unused.
    bool occlusion;
    const wchar_t* web_name;
    const wchar_t* web_suffix;
    const wchar_t* rgba;
    const wchar_t* r;
    const wchar_t* g;
    const wchar_t* b;
    const wchar_t* a;
};

// The catalogue records 1 to 28 (index 0 unused).
const RecordRow records[29] = {
    {},
    {0, L"Final", L"Final", L"", false, false, false, false, L"", L"", L"Final", L"Red", L"Green", L"Blue", L"Alpha"},
    {1, L"Diffuse", L"Diffuse", L"-diffuse", false, true, false, false, L"Diffuse Map", L"diffuse",
     L"Diffuse + Opacity", L"Diffuse Red", L"Diffuse Green", L"Diffuse Blue", L"Opacity"},
    {2, L"Bump", L"Bump", L"-bump", true, false, false, false, L"Bump Map", L"bump", L"Bump", L"Bump", L"Bump", L"Bump",
     L"Bump"},
    {3, L"Base Map", L"Base", L"-base", false, true, false, false, L"Base Map", L"base", L"Base Color + Opacity",
     L"Base Red", L"Base Green", L"Base Blue", L"Opacity"},
    {4, L"Mask Map", L"Mask", L"-mask", false, true, false, true, L"Mask Map", L"mask", L"Mask Map", L"Metallic",
     L"Ambient Occlusion", L"Unused (Detail Mask)", L"Smoothness"},
    {4, L"Mask Map", L"Mask", L"-mask", false, true, false, false, L"Mask Map", L"mask", L"Mask Map", L"Metallic",
     L"Unused (Ambient Occlusion)", L"Unused (Detail Mask)", L"Smoothness"},
    {5, L"Base Color", L"Base", L"-base", false, true, false, false, L"Base Color", L"base", L"Base Color + Opacity",
     L"Base Red", L"Base Green", L"Base Blue", L"Opacity"},
    {6, L"Roughness + Metal + AmbOccl", L"RMA", L"-rma", false, false, false, true, L"RMA Map", L"rma", L"RMA Map",
     L"Roughness", L"Metallic", L"Ambient Occlusion", L"Unused"},
    {6, L"Metal + Roughness + AmbOccl", L"MRA", L"-mra", false, false, false, true, L"MRA Map", L"mra", L"MRA Map",
     L"Metallic", L"Roughness", L"Ambient Occlusion", L"Unused"},
    {6, L"AmbOccl + Roughness + Metal", L"ARM", L"-arm", false, false, false, true, L"ARM Map", L"arm", L"ARM Map",
     L"Ambient Occlusion", L"Roughness", L"Metallic", L"Unused"},
    {7, L"Normal", L"Normal", L"-norm", false, false, false, false, L"Normal Map", L"normal", L"Normals (Y+)",
     L"X axis", L"Y axis", L"Z axis", L"Unused"},
    {7, L"Normal", L"Normal", L"-norm", false, false, false, false, L"Normal Map", L"normal", L"Normals (Y-)",
     L"X axis", L"Y axis", L"Z axis", L"Unused"},
    {7, L"Normal", L"Normal", L"-normal", true, false, false, false, L"Normal Map", L"normal", L"Normals (Y+)",
     L"X axis", L"Y axis", L"Z axis", L"Unused"},
    {7, L"Normal", L"Normal", L"-normal", true, false, false, false, L"Normal Map", L"normal", L"Normals (Y-)",
     L"X axis", L"Y axis", L"Z axis", L"Unused"},
    {8, L"Specular Strength", L"SpecStr", L"-spec", false, false, false, false, L"Spec Strength Map", L"specstrength",
     L"Specular Strength", L"Specular Strength", L"Specular Strength", L"Specular Strength", L"Unused"},
    {9, L"Specular Exponent", L"SpecExp", L"-specexp", false, false, false, false, L"Spec Exponent Map",
     L"specexponent", L"Specular Exponent", L"Specular Exponent", L"Specular Exponent", L"Specular Exponent",
     L"Unused"},
    {10, L"Albedo", L"Albedo", L"-albedo", false, true, false, false, L"Albedo Map", L"albedo", L"Albedo + Opacity",
     L"Albedo Red", L"Albedo Green", L"Albedo Blue", L"Opacity"},
    {10, L"Albedo + Smoothness", L"AlbedoSmooth", L"-albedosm", false, true, false, false, L"Albedo Map", L"albedo",
     L"Albedo + Smoothness", L"Albedo Red", L"Albedo Green", L"Albedo Blue", L"Smoothness"},
    {11, L"Roughness", L"Roughness", L"-rough", false, false, false, false, L"Roughness Map", L"rough", L"Roughness",
     L"Roughness", L"Roughness", L"Roughness", L"Unused"},
    {11, L"Smoothness", L"Smoothness", L"-smooth", false, false, false, false, L"Smoothness Map", L"smooth",
     L"Smoothness", L"Smoothness", L"Smoothness", L"Smoothness", L"Unused"},
    {12, L"Metallic", L"Metallic", L"-metal", false, false, false, false, L"Metallic Map", L"metallic", L"Metallic",
     L"Metallic", L"Metallic", L"Metallic", L"Unused"},
    {12, L"Metallic + Smoothness", L"MetalSmooth", L"-metalsm", false, true, false, false, L"Metallic Map", L"metallic",
     L"Metallic + Smoothness", L"Metallic", L"Metallic", L"Metallic", L"Smoothness"},
    {12, L"Metallicity", L"Metal", L"-metal", false, false, false, false, L"Metallic Map", L"metallic", L"Metallicity",
     L"Metallicity", L"Metallicity", L"Metallicity", L"Unused"},
    {13, L"Ambient Occlusion", L"AO", L"-ao", true, false, false, true, L"Ambient Occlusion Map", L"ambientocclusion",
     L"Ambient Occlusion", L"Ambient Occlusion", L"Ambient Occlusion", L"Ambient Occlusion", L"Unused"},
    {14, L"Reflective Occlusion", L"RO", L"-ro", true, false, false, true, L"Reflective Occlusion Map",
     L"reflectiveocclusion", L"Reflective Occlusion", L"Reflective Occlusion", L"Reflective Occlusion",
     L"Reflective Occlusion", L"Unused"},
    {15, L"Height", L"Height", L"-height", false, false, false, false, L"Height Map", L"height", L"Height", L"Height",
     L"Height", L"Height", L"Unused"},
    {16, L"Occlusion", L"Occlusion", L"-occl", false, false, false, true, L"Occlusion Map", L"occlusion", L"Occlusion",
     L"Occlusion", L"Occlusion", L"Occlusion", L"Unused"},
    {17, L"Emission", L"Emission", L"-emis", false, false, true, false, L"Emission Map", L"emission", L"Emission (HDR)",
     L"Emission Red (HDR)", L"Emission Green (HDR)", L"Emission Blue (HDR)", L"Unused"},
};

// The number must be 1 to 28. Row 0 is value-initialised, so its text pointers are null and can't
// be turned into strings.
Info make_record(int number)
{
    const RecordRow& row = records[number];
    Info info;
    info.channel = row.channel;
    info.DisplayName = row.display;
    info.ShortName = row.short_name;
    info.Suffix = row.suffix;
    info.AdditionalInfo = row.height_info ? L" (affected by Surface Height)" : L"";
    info.AlphaWarning = row.alpha;
    info.HDRWarning = row.hdr;
    info.UsesOcclusion = row.occlusion;
    info.WebInfo.WebName = row.web_name;
    info.WebInfo.WebSuffix = row.web_suffix;
    info.SubChannelInfo.RGBAName = row.rgba;
    info.SubChannelInfo.RName = row.r;
    info.SubChannelInfo.GName = row.g;
    info.SubChannelInfo.BName = row.b;
    info.SubChannelInfo.AName = row.a;
    return info;
}

// Being [[noreturn]], these helpers can end a branch of a function that returns a value without a
// return statement after them.
[[noreturn]] void raise_unknown_type(int32_t type)
{
    throw Zelk::ArgumentError(Zelk::Strings::format(L"Unknown export channels type '%i'.", type));
}

[[noreturn]] void raise_unexpected_set(int32_t set)
{
    throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected export channels set '%i'.", set));
}

[[noreturn]] void raise_unexpected_variant(int32_t variant)
{
    throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected export channels variant '%i'.", variant));
}

// Names of the set bits in [0, count) joined by " | ".
template <class Name>
std::wstring join_names(uint64_t mask, int count, Name&& name)
{
    std::wstring text;
    // Bits at or above count are skipped silently, so a mask holding only such bits gives an empty
    // text. With the export names, mask 5 gives "Final | Bump".
    for (int bit = 0; bit < count; ++bit)
    {
        if ((mask & (uint64_t(1) << bit)) == 0)
            continue;
        if (!text.empty())
            text += L" | ";
        text += name(bit);
    }
    return text;
}

// One record chosen by the first set flag among the alternatives; the variant fails when none is set.
int choose(int32_t variant, std::initializer_list<std::pair<int32_t, int>> alternatives)
{
    // The order of the alternatives decides when several flags are set: the first match wins.
    // Variant 513 (1 + 512) picks 20 from {256, 19}, {512, 20}, and 11 from {1, 11}, {2, 12}, so
    // one variant can answer several independent choices.
    for (const auto& [flag, record] : alternatives)
        if ((variant & flag) != 0)
            return record;
    raise_unexpected_variant(variant);
}

// The same for a single-channel update: 0 when no flag is set.
int choose_or_none(int32_t variant, std::initializer_list<std::pair<int32_t, int>> alternatives)
{
    for (const auto& [flag, record] : alternatives)
        if ((variant & flag) != 0)
            return record;
    // 0 can't be mistaken for a choice, because record 0 is the unused row.
    return 0;
}

} // namespace

// ---- Kernel channels ----

std::wstring KernelRenderingInfo::get_channel_name(int32_t channel)
{
    // An out-of-range channel yields a placeholder text here, whereas the type, set and variant
    // lookups throw.
    if (channel < 0 || channel >= KERNEL_CHANNEL_COUNT)
        return L"Unknown kernel channel";
    return kernel_channel_names[channel];
}

std::wstring KernelRenderingInfo::get_channels_names(KernelChannelInfo::KernelChannelsMask mask)
{
    if (mask == 0)
        return L"No channels";
    return join_names(mask, KERNEL_CHANNEL_COUNT, [](int bit) { return kernel_channel_names[bit]; });
}

uint32_t KernelRenderingInfo::count_channels(KernelChannelInfo::KernelChannelsMask mask)
{
    return ExportRenderingInfo::ExportChannelInfo::count_channels(mask);
}

// ---- Export channels ----

void ExportRenderingInfo::ExportChannelInfo::raise_empty_mask()
{
    throw Zelk::ArgumentError(L"Empty export channels mask.");
}

ExportChannelsMask ExportRenderingInfo::ExportChannelInfo::get_channel_mask(int32_t map_type)
{
    // An unknown map type gives the empty mask, which matches no channel.
    if (map_type < 0 || map_type >= static_cast<int32_t>(map_type_masks.size()))
        return 0;
    return map_type_masks[static_cast<std::size_t>(map_type)];
}

int32_t ExportRenderingInfo::ExportChannelInfo::get_map_type(ExportChannelsMask mask)
{
    // 0 stands for Final and also for masks that name no single channel, so a caller can't tell
    // these apart from the result alone.
    if (count_channels(mask) != 1 || mask == 1)
        return 0;
    // Starts at 2 because the first two entries both hold mask 1, which was answered above. Mask
    // 64 is found at index 18.
    for (std::size_t map_type = 2; map_type < map_type_masks.size(); ++map_type)
        if (map_type_masks[map_type] == mask)
            return static_cast<int32_t>(map_type);
    // Reached by a single bit beyond the 18 known channels.
    return 0;
}

Serialization::Schema ExportRenderingInfo::ExportChannelInfo::create_schema()
{
    using namespace Serialization;
    // Parameter names and types here must stay in step with those written by store; a field added
    // to one needs adding to the other.
    Schema schema(L"ExportChannelInfo", ITEM_NORMAL);
    schema.add_parameter(L"MapType", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    for (const wchar_t* name : {L"DisplayName", L"ShortName", L"Suffix", L"AdditionalInfo"})
        schema.add_parameter(name, TYPE_ID, PARAMETER_REQUIRED);
    for (const wchar_t* name : {L"AlphaWarning", L"HDRWarning", L"UsesOcclusion"})
        schema.add_parameter(name, TYPE_BOOLEAN, PARAMETER_REQUIRED);
    Schema& web = schema.add_item(L"WebInfo", ITEM_REQUIRED_UNIQUE);
    web.add_parameter(L"WebName", TYPE_ID, PARAMETER_REQUIRED);
    web.add_parameter(L"WebSuffix", TYPE_ID, PARAMETER_REQUIRED);
    web.add_parameter(L"Position", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    Schema& sub = schema.add_item(L"SubChannelInfo", ITEM_REQUIRED_UNIQUE);
    for (const wchar_t* name : {L"RGBAName", L"RName", L"GName", L"BName", L"AName"})
        sub.add_parameter(name, TYPE_ID, PARAMETER_REQUIRED);
    return schema;
}

void ExportRenderingInfo::ExportChannelInfo::store(const ExportChannelInfo& info, Serialization::DataItem& parent,
                                                   uint32_t position)
{
    using namespace Serialization;
    DataItem& item = parent.add_item(L"ExportChannelInfo", 0);
    // The saved number is the map type, not the channel: channel 6 becomes mask 64 and is stored
    // as 18, while channel 0 is stored as 0.
    item.add_parameter(TYPE_UNSIGNED, L"MapType")
        .set_unsigned(static_cast<uint32_t>(get_map_type(ExportChannelsMask(1) << info.channel)));
    item.add_parameter(TYPE_ID, L"DisplayName").set_id(info.DisplayName);
    item.add_parameter(TYPE_ID, L"ShortName").set_id(info.ShortName);
    item.add_parameter(TYPE_ID, L"Suffix").set_id(info.Suffix);
    item.add_parameter(TYPE_ID, L"AdditionalInfo").set_id(info.AdditionalInfo);
    item.add_parameter(TYPE_BOOLEAN, L"AlphaWarning").set_boolean(info.AlphaWarning);
    item.add_parameter(TYPE_BOOLEAN, L"HDRWarning").set_boolean(info.HDRWarning);
    item.add_parameter(TYPE_BOOLEAN, L"UsesOcclusion").set_boolean(info.UsesOcclusion);
    DataItem& web = item.add_unique_item(L"WebInfo", 0);
    web.add_parameter(TYPE_ID, L"WebName").set_id(info.WebInfo.WebName);
    web.add_parameter(TYPE_ID, L"WebSuffix").set_id(info.WebInfo.WebSuffix);
    // The position comes from the caller, since the description itself is not asked for one.
    web.add_parameter(TYPE_UNSIGNED, L"Position").set_unsigned(position);
    DataItem& sub = item.add_unique_item(L"SubChannelInfo", 0);
    sub.add_parameter(TYPE_ID, L"RGBAName").set_id(info.SubChannelInfo.RGBAName);
    sub.add_parameter(TYPE_ID, L"RName").set_id(info.SubChannelInfo.RName);
    sub.add_parameter(TYPE_ID, L"GName").set_id(info.SubChannelInfo.GName);
    sub.add_parameter(TYPE_ID, L"BName").set_id(info.SubChannelInfo.BName);
    sub.add_parameter(TYPE_ID, L"AName").set_id(info.SubChannelInfo.AName);
}

std::wstring ExportRenderingInfo::get_channel_name(int32_t channel)
{
    // Checked before indexing, as the name table has no entry outside this range.
    if (channel < 0 || channel >= EXPORT_CHANNEL_COUNT)
        return L"Unknown export channel";
    return export_channel_names[channel];
}

std::wstring ExportRenderingInfo::get_channels_names(ExportChannelsMask mask)
{
    if (mask == 0)
        return L"No channels";
    return join_names(mask, EXPORT_CHANNEL_COUNT, [](int bit) { return export_channel_names[bit]; });
}

std::wstring ExportRenderingInfo::get_channels_type_name(int32_t type)
{
    if (type < 0 || type > 2)
        raise_unknown_type(type);
    return type_names[type];
}

std::wstring ExportRenderingInfo::get_channels_set_name(int32_t set)
{
    if (set < 0 || set > 7)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unknown export channels set '%i'.", set));
    return set_names[set];
}

std::wstring ExportRenderingInfo::get_channels_variant_name(int32_t flag)
{
    if (flag == 0)
        return L"Default";
    // Accepts exactly one flag up to 1 << 12, the last of the 13 names. A combination such as 3
    // fails the single-bit test and throws. Flag 512 has nine trailing zeros and so takes name 9,
    // "Inverted (Smoothness)".
    if (flag > 0 && flag <= 4096 && std::has_single_bit(static_cast<uint32_t>(flag)))
        return variant_names[std::countr_zero(static_cast<uint32_t>(flag))];
    throw Zelk::ArgumentError(Zelk::Strings::format(L"Unknown export channels variant '%i'.", flag));
}

std::wstring ExportRenderingInfo::get_channels_variants_names(int32_t variant)
{
    if (variant == 0)
        return L"Default";
    // Takes combinations, unlike the single-flag lookup above: 514 (2 + 512) gives "Y- (Unreal,
    // DirectX) | Inverted (Smoothness)". The cast to unsigned stops a negative value from being
    // sign-extended, and bits past the 13 names are ignored.
    return join_names(static_cast<uint32_t>(variant), 13, [](int bit) { return variant_names[bit]; });
}

int32_t ExportRenderingInfo::get_default_channels_set(int32_t type)
{
    if (type < 0 || type > 2)
        raise_unknown_type(type);
    // The default set has the same number as its type: 0, 1 or 2. Renumbering the sets would break
    // this shortcut.
    return type;
}

std::vector<int32_t> ExportRenderingInfo::get_channels_categories(int32_t type)
{
    switch (type)
    {
    case 0:
        return {0};
    case 1:
        return {1};
    case 2:
        // Category numbers don't restart for each type: 0 and 1 are taken by the other two types.
        return {2, 3, 4};
    default:
        raise_unknown_type(type);
    }
}

std::vector<int32_t> ExportRenderingInfo::get_channels_sets(int32_t type, int32_t category)
{
    switch (type)
    {
    // For types 0 and 1 the category is not looked at, since each has a single set.
    case 0:
        return {0};
    case 1:
        return {1};
    case 2:
        switch (category)
        {
        case 2:
            return {2};
        case 3:
            // The order is deliberate data, not numeric: set 4 comes after 5 and 6, and callers
            // receive the sets in this sequence.
            return {3, 5, 6, 4};
        case 4:
            return {7};
        default:
            throw Zelk::ArgumentError(Zelk::Strings::format(L"Unknown export channels category '%i'.", category));
        }
    default:
        raise_unknown_type(type);
    }
}

ExportChannelsMask ExportRenderingInfo::list_export_channels(const RenderingSettings::ChannelsSettings& settings,
                                                             ChannelList& list)
{
    // Cleared before anything is checked, so the old entries are gone even when a bad setting
    // throws, and a throw midway leaves the entries added so far.
    list.clear();
    const int32_t variant = settings.variant;
    auto add = [&list](int number) {
        Info info = make_record(number);
        // The mask is derived from the record's own channel, so key and description agree. It is
        // computed before info is moved into the list.
        const ExportChannelsMask mask = ExportChannelsMask(1) << info.channel;
        list.emplace_back(mask, std::move(info));
    };
    switch (settings.type)
    {
    // Accepts only set 0 with no variant flags, and yields the single Final record.
    case 0:
        if (settings.set != 0)
            raise_unexpected_set(settings.set);
        if (variant != 0)
            raise_unexpected_variant(variant);
        add(1);
        break;
    case 1:
        if (settings.set != 1)
            raise_unexpected_set(settings.set);
        add(1);
        add(2);
        add(3);
        // The variant is compared as a whole here, so it must be exactly 1 or 2; extra flags are
        // refused, while the type 2 choices below only test the bits they need.
        if (variant == 1)
            add(13);
        else if (variant == 2)
            add(14);
        else
            raise_unexpected_variant(variant);
        // Specular strength and exponent, metallicity, then the two occlusion channels.
        for (int number : {15, 16, 23, 24, 25})
            add(number);
        break;
    case 2:
    {
        // Sets 2 to 7 all need a normal direction, so a type 2 variant with neither flag 1 nor
        // flag 2 throws. It is a lambda so that each set can place the normal map at its own point
        // in the order.
        auto normal = [&] { add(choose(variant, {{1, 11}, {2, 12}})); };
        switch (settings.set)
        {
        // Variant 257 (1 + 256) lists records 1, 17, 19, 21, 11, 26, 27 and 28; with 512 instead
        // of 256, smoothness (20) replaces roughness (19).
        case 2:
            add(1);
            add(17);
            add(choose(variant, {{256, 19}, {512, 20}}));
            add(21);
            normal();
            add(26);
            add(27);
            add(28);
            break;
        // Needs one flag from each of three pairs. Variant 37 (1 + 4 + 32) picks albedo with
        // opacity (17), plain metallic (21) and Y+ normals (11); leaving out a pair throws.
        case 3:
            add(1);
            add(choose(variant, {{4, 17}, {8, 18}}));
            add(choose(variant, {{16, 22}, {32, 21}}));
            normal();
            add(26);
            add(27);
            add(28);
            break;
        // Only the normal direction depends on the variant; roughness and metallic are always
        // separate records.
        case 4:
            add(1);
            add(17);
            add(19);
            add(21);
            normal();
            add(26);
            add(27);
            add(28);
            break;
        // Metallic, occlusion and smoothness travel together in the mask map, so no separate
        // records are added for them. Flags 64 and 128 decide whether its green component carries
        // occlusion.
        case 5:
            add(1);
            add(4);
            add(choose(variant, {{64, 5}, {128, 6}}));
            normal();
            add(28);
            break;
        // The same choices as set 3, but without the height record.
        case 6:
            add(1);
            add(choose(variant, {{4, 17}, {8, 18}}));
            add(choose(variant, {{16, 22}, {32, 21}}));
            normal();
            add(27);
            add(28);
            break;
        // Flags 1024, 2048 and 4096 select the component order of the packed map. Variant 1026 (2
        // + 1024) gives record 8 with Y- normals.
        case 7:
            add(1);
            add(7);
            add(choose(variant, {{1024, 8}, {2048, 9}, {4096, 10}}));
            normal();
            add(28);
            break;
        default:
            raise_unexpected_set(settings.set);
        }
        break;
    }
    default:
        raise_unknown_type(settings.type);
    }
    // The result is the default selection for this type and set, obtained separately from the list
    // just filled.
    return get_default_export_channels(settings, settings.set);
}

// Refreshes the description of one listed channel after the variant has changed. The mask in
// pair.first is only read, and each candidate record has the channel that mask stands for, so the
// pair stays consistent.
void ExportRenderingInfo::update_channel_info(const RenderingSettings::ChannelsSettings& settings,
                                              std::pair<ExportChannelsMask, ExportChannelInfo>& pair)
{
    const int32_t variant = settings.variant;
    const ExportChannelsMask mask = pair.first;
    int record = 0;
    switch (settings.type)
    {
    // -1 is reported on its own as uninitialised; other unhandled types fall through to default
    // and leave the pair as it is.
    case -1:
        throw Zelk::ArgumentError(L"Channels type is not initialized.");
    case 1:
        // Mask 128 is channel 7, the only type 1 channel whose record depends on the variant.
        // Without flag 1 the Y- record is taken.
        if (mask == 128)
            record = (variant & 1) != 0 ? 13 : 14;
        break;
    case 2:
    {
        const int32_t set = settings.set;
        // The masks are single channels: 128 normal, 2048 roughness, 1024 albedo, 4096 metallic,
        // 16 mask map, 64 packed map. These pairs must stay in step with the choices made when
        // listing; set 4, for example, varies only in its normals.
        if (set >= 2 && set <= 7 && mask == 128)
            record = choose_or_none(variant, {{1, 11}, {2, 12}});
        else if (set == 2 && mask == 2048)
            record = choose_or_none(variant, {{256, 19}, {512, 20}});
        else if ((set == 3 || set == 6) && mask == 1024)
            record = choose_or_none(variant, {{4, 17}, {8, 18}});
        else if ((set == 3 || set == 6) && mask == 4096)
            record = choose_or_none(variant, {{16, 22}, {32, 21}});
        else if (set == 5 && mask == 16)
            record = choose_or_none(variant, {{64, 5}, {128, 6}});
        else if (set == 7 && mask == 64)
            record = choose_or_none(variant, {{1024, 8}, {2048, 9}, {4096, 10}});
        break;
    }
    default:
        break;
    }
    // A channel that doesn't depend on the variant, or a variant with no matching flag, leaves
    // record at 0 and keeps the present description.
    if (record != 0)
        pair.second = make_record(record);
}

} // namespace PVNLib
