// Export channel catalogue and channels settings: names, masks and MapTypes, the lists of every setting and
// their variant choices, single-channel updates, the XML form, the validation with its reasons, the per-set
// queries and the composition of export channels from kernel channels.
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ExportChannels.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <vector>
#include "support/ExceptionMessage.h"

using namespace PVNLib;
using Info = ExportRenderingInfo::ExportChannelInfo;
using Settings = RenderingSettings::ChannelsSettings;

namespace
{

using ParvaneTest::message_of;

// Sets the fields directly and does not validate, so the tests can also build combinations that
// the library refuses.
Settings make_settings(int32_t type, int32_t set, int32_t variant)
{
    Settings settings;
    settings.type = type;
    settings.set = set;
    settings.variant = variant;
    return settings;
}

// Keeps the order of the list, which the tests compare as well, since it does not follow the bit
// order.
std::vector<uint64_t> masks_of(const ExportRenderingInfo::ChannelList& list)
{
    std::vector<uint64_t> masks;
    for (const auto& pair : list)
        masks.push_back(pair.first);
    return masks;
}

} // namespace

// Masks have 64 bits with one bit per channel. The count of 3 comes from bits 63, 32 and 0, and
// the index of a single bit is its position: 128 = 2^7 gives 7.
TEST(ExportChannelsTest, MaskOperations)
{
    EXPECT_EQ(Info::count_channels(0), 0u);
    EXPECT_EQ(Info::count_channels(~0ull), 64u);
    EXPECT_EQ(Info::count_channels(0x8000000100000001ull), 3u);
    EXPECT_EQ(Info::get_channel_index(128), 7);
    EXPECT_EQ(Info::get_channel_index(1ull << 63), 63);
    EXPECT_EQ(message_of([] { Info::get_channel_index(0); }), L"Empty export channels mask.");

    std::vector<uint64_t> visited;
    // 133 = 1 + 4 + 128, and the bits are visited from the lowest up. The callback's result says
    // whether to go on, so returning false stops after the first bit.
    Info::for_each_channel(133, [&](uint64_t bit) {
        visited.push_back(bit);
        return true;
    });
    EXPECT_EQ(visited, (std::vector<uint64_t>{1, 4, 128}));
    visited.clear();
    Info::for_each_channel(133, [&](uint64_t bit) {
        visited.push_back(bit);
        return false;
    });
    EXPECT_EQ(visited, (std::vector<uint64_t>{1}));
}

// MapType numbers differ from bit positions: 18 stands for mask 64, which is bit 6. Unknown
// MapTypes give an empty mask, and masks without a single known channel give 0.
TEST(ExportChannelsTest, MapTypesConvertBothWays)
{
    EXPECT_EQ(Info::get_channel_mask(1), 1u);
    EXPECT_EQ(Info::get_channel_mask(18), 64u);
    EXPECT_EQ(Info::get_channel_mask(19), 0u);
    EXPECT_EQ(Info::get_channel_mask(-1), 0u);
    EXPECT_EQ(Info::get_map_type(1), 0);
    EXPECT_EQ(Info::get_map_type(64), 18);
    // 3 has two bits set and 262144 = 2^18 lies past the last channel, so both give 0, the same
    // answer as the valid mask 1.
    EXPECT_EQ(Info::get_map_type(3), 0);
    EXPECT_EQ(Info::get_map_type(262144), 0);
    // Bit 0 is left out because it does not come back the same way: mask 1 gives MapType 0, while
    // the checks above reach mask 1 from MapType 1.
    for (int32_t channel = 1; channel < 18; ++channel)
    {
        const uint64_t mask = 1ull << channel;
        EXPECT_EQ(Info::get_channel_mask(Info::get_map_type(mask)), mask) << channel;
    }
}

// The singular functions take a channel index and the plural ones a mask: 129 = 1 + 128 names
// channels 0 and 7. Bits without a name are skipped, so a mask of such bits gives an empty text,
// while mask 0 has a text of its own.
TEST(ExportChannelsTest, Names)
{
    EXPECT_EQ(ExportRenderingInfo::get_channel_name(6), L"Packed channels");
    EXPECT_EQ(ExportRenderingInfo::get_channel_name(18), L"Unknown export channel");
    EXPECT_EQ(KernelRenderingInfo::get_channel_name(-1), L"Unknown kernel channel");
    EXPECT_EQ(ExportRenderingInfo::get_channels_names(0), L"No channels");
    EXPECT_EQ(ExportRenderingInfo::get_channels_names(129), L"Final | Normal");
    EXPECT_EQ(ExportRenderingInfo::get_channels_names(262144), L"");
    EXPECT_EQ(KernelRenderingInfo::get_channels_names(2048), L"Normal");
    EXPECT_EQ(KernelRenderingInfo::get_channels_names(65536), L"");
    EXPECT_EQ(ExportRenderingInfo::get_channels_variants_names(0), L"Default");
    // 257 = 1 + 256, two flags from different groups: the direction of the normals and the meaning
    // of roughness.
    EXPECT_EQ(ExportRenderingInfo::get_channels_variants_names(257),
              L"Y+ (Unity, OpenGL, Blender) | Direct (Roughness)");
    EXPECT_EQ(ExportRenderingInfo::get_channels_variants_names(8192), L"");
    EXPECT_EQ(ExportRenderingInfo::get_channels_variant_name(4096), L"Ambient Occlusion + Roughness + Metal");
    // Takes a single flag, unlike the plural form; 3 = 1 + 2 is a combination and is refused.
    EXPECT_EQ(message_of([] { ExportRenderingInfo::get_channels_variant_name(3); }),
              L"Unknown export channels variant '3'.");
    EXPECT_EQ(ExportRenderingInfo::get_channels_type_name(2), L"PBR surface");
    EXPECT_EQ(message_of([] { ExportRenderingInfo::get_channels_type_name(3); }), L"Unknown export channels type '3'.");
    EXPECT_EQ(message_of([] { ExportRenderingInfo::get_channels_set_name(8); }), L"Unknown export channels set '8'.");
}

TEST(ExportChannelsTest, TypesSetsAndCategories)
{
    EXPECT_EQ(ExportRenderingInfo::get_default_channels_set(1), 1);
    EXPECT_EQ(ExportRenderingInfo::get_channels_categories(2), (std::vector<int32_t>{2, 3, 4}));
    // The order is part of the result and is not numeric: set 4 comes after 6.
    EXPECT_EQ(ExportRenderingInfo::get_channels_sets(2, 3), (std::vector<int32_t>{3, 5, 6, 4}));
    // The category is not checked for type 1, which answers with its one set even for 9. Type 2
    // refuses a category it does not have.
    EXPECT_EQ(ExportRenderingInfo::get_channels_sets(1, 9), (std::vector<int32_t>{1}));
    EXPECT_EQ(message_of([] { ExportRenderingInfo::get_channels_sets(2, 1); }),
              L"Unknown export channels category '1'.");
    EXPECT_EQ(message_of([] { ExportRenderingInfo::get_channels_categories(-1); }),
              L"Unknown export channels type '-1'.");
    // The sets of all categories in one list; those of category 3 stand together in the middle, in
    // the same order as above.
    EXPECT_EQ(ExportRenderingInfo::get_allowed_channels_sets(2), (std::vector<int32_t>{2, 3, 5, 6, 4, 7}));
}

TEST(ExportChannelsTest, ListsOfSettingsWithTheirVariantChoices)
{
    ExportRenderingInfo::ChannelList list;
    // 40065 = 1 + 128 + 1024 + 2048 + 4096 + 32768. The list also holds 65536 and 131072, so the
    // returned mask covers fewer channels than the list.
    EXPECT_EQ(ExportRenderingInfo::list_export_channels(make_settings(2, 2, 257), list), 40065u);
    EXPECT_EQ(masks_of(list), (std::vector<uint64_t>{1, 1024, 2048, 4096, 128, 32768, 65536, 131072}));
    // Position 2 is the record for mask 2048; the flag 256 in the variant selects "Roughness" for
    // it.
    EXPECT_EQ(list[2].second.DisplayName, L"Roughness");
    EXPECT_EQ(list[4].second.SubChannelInfo.RGBAName, L"Normals (Y+)");
    EXPECT_EQ(list[4].second.Suffix, L"-norm");
    EXPECT_TRUE(list[7].second.HDRWarning);
    EXPECT_EQ(list[7].second.SubChannelInfo.RName, L"Emission Red (HDR)");

    // Variant 1 has neither 256 nor 512, so the listing fails at the roughness record. The two
    // records before it, for masks 1 and 1024, remain, and the eight from the earlier call are
    // gone because the list is emptied first.
    EXPECT_EQ(message_of([&] { ExportRenderingInfo::list_export_channels(make_settings(2, 2, 1), list); }),
              L"Unexpected export channels variant '1'.");
    EXPECT_EQ(list.size(), 2u) << "the records before the failing step stay";

    // Variant 2 without 1 selects the Y- form of the normals.
    ExportRenderingInfo::list_export_channels(make_settings(1, 1, 2), list);
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list[3].second.Suffix, L"-normal");
    EXPECT_EQ(list[3].second.AdditionalInfo, L" (affected by Surface Height)");
    EXPECT_EQ(list[3].second.SubChannelInfo.RGBAName, L"Normals (Y-)");
    EXPECT_EQ(list[6].second.DisplayName, L"Metallicity");
    // 3 sets both directions of the normals. The record for them is the fourth one, so three
    // records are already in the list when the step fails.
    EXPECT_EQ(message_of([&] { ExportRenderingInfo::list_export_channels(make_settings(1, 1, 3), list); }),
              L"Unexpected export channels variant '3'.");
    EXPECT_EQ(list.size(), 3u);

    EXPECT_EQ(ExportRenderingInfo::list_export_channels(make_settings(0, 0, 0), list), 1u);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].second.SubChannelInfo.AName, L"Alpha");
    // Set 1 exists but does not belong to type 0, so it is called unexpected; type 5 does not
    // exist at all and is called unknown.
    EXPECT_EQ(message_of([&] { ExportRenderingInfo::list_export_channels(make_settings(0, 1, 0), list); }),
              L"Unexpected export channels set '1'.");
    EXPECT_EQ(message_of([&] { ExportRenderingInfo::list_export_channels(make_settings(5, 0, 0), list); }),
              L"Unknown export channels type '5'.");

    // Both packing flags are set, which validate() refuses, but listing does not validate: 1024
    // wins over 2048 and the packed record is "RMA".
    ExportRenderingInfo::list_export_channels(make_settings(2, 7, 1024 | 2048 | 2), list);
    EXPECT_EQ(list[2].second.ShortName, L"RMA");
    // Flag 64 would put occlusion into the green channel. It is missing here, so the record says
    // that it does not use occlusion and names the green part as unused.
    ExportRenderingInfo::list_export_channels(make_settings(2, 5, 1 | 128), list);
    EXPECT_EQ(masks_of(list), (std::vector<uint64_t>{1, 8, 16, 128, 131072}));
    EXPECT_FALSE(list[2].second.UsesOcclusion);
    EXPECT_EQ(list[2].second.SubChannelInfo.GName, L"Unused (Ambient Occlusion)");
}

TEST(ExportChannelsTest, UpdateOfOneChannel)
{
    ExportRenderingInfo::ChannelList list;
    ExportRenderingInfo::list_export_channels(make_settings(2, 2, 257), list);
    // Taken by value, so that the updated record can be compared with the one still in the list.
    auto height = list[5];
    // 513 - 256 + 1 = 258 = 256 + 2, that is Y- normals with direct roughness. Neither flag
    // concerns the height record, so it must come out unchanged.
    ExportRenderingInfo::update_channel_info(make_settings(2, 2, 513 - 256 + 1), height);
    EXPECT_EQ(height, list[5]);
    auto rough = list[2];
    // 513 = 512 + 1 swaps 256 for 512, and the same channel turns from "Roughness" into
    // "Smoothness".
    ExportRenderingInfo::update_channel_info(make_settings(2, 2, 513), rough);
    EXPECT_EQ(rough.second.DisplayName, L"Smoothness");

    // The mask alone identifies the channel: an empty record is filled in completely, here with
    // the Y- names and the suffix of type 1.
    std::pair<uint64_t, Info> normal{128, Info{}};
    ExportRenderingInfo::update_channel_info(make_settings(1, 1, 2), normal);
    EXPECT_EQ(normal.second.SubChannelInfo.RGBAName, L"Normals (Y-)");
    EXPECT_EQ(normal.second.Suffix, L"-normal");
    // -1 marks settings without a type and has a message of its own, unlike an unknown type such
    // as 5.
    EXPECT_EQ(message_of([&] { ExportRenderingInfo::update_channel_info(make_settings(-1, 0, 0), normal); }),
              L"Channels type is not initialized.");
}

TEST(ExportChannelsTest, XmlFormOfARecord)
{
    ExportRenderingInfo::ChannelList list;
    ExportRenderingInfo::list_export_channels(make_settings(2, 7, 1026), list);
    Serialization::DataItem parent(L"Channels");
    // The last argument is written as "Position". The normal record is stored first but with
    // position 5, which shows that the position does not move the item within its parent.
    Info::store(list[3].second, parent, 5);
    Info::store(list[0].second, parent, 0);
    // The pointers refer into parent, so they are collected after both records have been stored.
    std::vector<const Serialization::DataItem*> items;
    for (const auto& item : parent.get_items())
        items.push_back(&item);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items.front()->get_name(), L"ExportChannelInfo");
    const Serialization::DataItem& normal = *items.front();
    // MapType is the converted number and not the mask: mask 128 is written as 4, and mask 1 as 0.
    EXPECT_EQ(normal.get_parameter(L"MapType").get_unsigned(), 4u);
    EXPECT_EQ(normal.get_parameter(L"DisplayName").get_id(), L"Normal");
    EXPECT_FALSE(normal.get_parameter(L"AlphaWarning").get_boolean());
    EXPECT_EQ(normal.get_item(L"WebInfo").get_parameter(L"Position").get_unsigned(), 5u);
    EXPECT_EQ(normal.get_item(L"SubChannelInfo").get_parameter(L"RGBAName").get_id(), L"Normals (Y-)");
    EXPECT_EQ(items.back()->get_parameter(L"MapType").get_unsigned(), 0u);

    // The schema has to describe the same nested items that store() writes.
    Serialization::Schema schema = Info::create_schema();
    EXPECT_TRUE(schema.has_parameter(L"UsesOcclusion"));
    EXPECT_TRUE(schema.get_item(L"WebInfo").has_parameter(L"Position"));
    EXPECT_TRUE(schema.get_item(L"SubChannelInfo").has_parameter(L"AName"));
}

TEST(ChannelsSettingsTest, ConstructorsGiveValidDefaults)
{
    const Settings simple;
    EXPECT_EQ(simple, make_settings(0, 0, 0));
    EXPECT_EQ(Settings(1), make_settings(1, 1, 1));
    EXPECT_EQ(Settings(2), make_settings(2, 2, 257));
    EXPECT_EQ(message_of([] { Settings(3); }), L"Unknown export channels type '3'.");
    // Walks through sets 0 to 7. Sets 0 and 1 belong to the types of the same number and the rest
    // to type 2, and the default variant of each must pass its own validation.
    for (int32_t set = 0; set < 8; ++set)
    {
        const int32_t type = set < 2 ? set : 2;
        const int32_t variant = ExportRenderingInfo::get_default_channels_variant(make_settings(type, 0, 0), set);
        EXPECT_NO_THROW(make_settings(type, set, variant).validate()) << set;
    }
}

TEST(ChannelsSettingsTest, ValidationReasons)
{
    // Settings to validate and the full text of the StateError they must cause.
    struct Case
    {
        Settings settings;
        std::wstring message;
    };
    // The rows go from coarse to fine: unknown type, unknown set, set of another type, then the
    // variant flags. An exclusivity message names the whole group of flags, also those not set, as
    // with 2 + 1024 + 2048, where the third packing is listed too. A missing choice is reported
    // with its alternatives.
    const Case cases[] = {
        {make_settings(3, 0, 0), L"Unknown export channels type '3'."},
        {make_settings(2, 9, 0), L"Unknown export channels set '9'."},
        {make_settings(2, 1, 0),
         L"'PBR surface' channels type cannot have a 'Parvane - Legacy Channels' channels set."},
        {make_settings(2, 7, 2 | 1024 | 2048),
         L"'PBR surface' channels type with 'Unreal Engine 4' channels set has invalid channels variant mask "
         L"'Y- (Unreal, DirectX) | Roughness + Metal + Ambient Occlusion | Metal + Roughness + Ambient Occlusion': "
         L"flags 'Roughness + Metal + Ambient Occlusion', 'Metal + Roughness + Ambient Occlusion' and 'Ambient "
         L"Occlusion + Roughness + Metal' are mutually exclusive."},
        {make_settings(2, 3, 1 | 4 | 8 | 16),
         L"'PBR surface' channels type with 'Unity 2018.3 - Standard' channels set has invalid channels variant mask "
         L"'Y+ (Unity, OpenGL, Blender) | Albedo Alpha contains Opacity | Albedo Alpha contains Smoothness | "
         L"Metallic Alpha contains Smoothness': flags 'Albedo Alpha contains Opacity' and 'Albedo Alpha contains "
         L"Smoothness' are mutually exclusive."},
        {make_settings(0, 0, 3),
         L"'Simple filter' channels type with 'Parvane - Simple Filter' channels set has invalid channels variant "
         L"mask 'Y+ (Unity, OpenGL, Blender) | Y- (Unreal, DirectX)': flag 'Y- (Unreal, DirectX)' is not allowed."},
        {make_settings(2, 2, 1),
         L"'PBR surface' channels type with 'Generic PBR Channels' channels set has invalid channels variant mask "
         L"'Y+ (Unity, OpenGL, Blender)': either flag 'Direct (Roughness)' or flag 'Inverted (Smoothness)' is "
         L"required."},
        {make_settings(2, 7, 2),
         L"'PBR surface' channels type with 'Unreal Engine 4' channels set has invalid channels variant mask "
         L"'Y- (Unreal, DirectX)': either flag 'Roughness + Metal + Ambient Occlusion' or flag 'Metal + Roughness + "
         L"Ambient Occlusion' or flag 'Ambient Occlusion + Roughness + Metal' is required."},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.settings.validate();
            // Keeps the loop going, so the remaining rows are still checked when one of them does
            // not throw.
            ADD_FAILURE() << "no failure";
        }
        catch (const Zelk::StateError& error)
        {
            EXPECT_EQ(error.get_message(), c.message);
        }
    }
    // 8192 has no name among the variant flags, and validation lets such a bit pass.
    EXPECT_NO_THROW(make_settings(2, 2, 257 | 8192).validate());
}

// The set in question is passed as an argument; pbr supplies the type, and its own set 2 does not
// limit the answers.
TEST(ChannelsSettingsTest, PerSetQueries)
{
    const Settings pbr = make_settings(2, 2, 257);
    // 131225 = 1 + 8 + 16 + 128 + 131072, the same five channels that listing set 5 gives above.
    EXPECT_EQ(ExportRenderingInfo::get_allowed_export_channels(pbr, 5), 131225u);
    // 5249 = 1 + 128 + 1024 + 4096, that is channels 0, 7, 10 and 12.
    EXPECT_EQ(ExportRenderingInfo::get_default_export_channels(pbr, 6), 5249u);
    EXPECT_EQ(ExportRenderingInfo::get_default_channels_variant(pbr, 7), 1026);
    // Set 1 is known but belongs to another type, while -1 is not a set at all; the two cases have
    // different messages.
    EXPECT_EQ(message_of([&] { ExportRenderingInfo::get_allowed_export_channels(pbr, 1); }),
              L"Channels set 'Parvane - Legacy Channels' is not allowed for channels type 'PBR surface'.");
    EXPECT_EQ(message_of([&] { ExportRenderingInfo::get_allowed_export_channels(pbr, -1); }),
              L"Unknown export channels set '-1'.");
    // Returns the flags that compete for one channel in the given set: two directions for the
    // normals, three packings for channel 6. A channel without a choice gives the single entry 0
    // and not an empty list.
    EXPECT_EQ(ExportRenderingInfo::get_channel_variants(pbr, 7, 7), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(ExportRenderingInfo::get_channel_variants(pbr, 7, 6), (std::vector<int32_t>{1024, 2048, 4096}));
    EXPECT_EQ(ExportRenderingInfo::get_channel_variants(pbr, 3, 15), (std::vector<int32_t>{0}));
    EXPECT_EQ(
        message_of([&] { ExportRenderingInfo::get_channel_variants(pbr, 5, 10); }),
        L"Export channel 'Albedo' is not allowed for channels type 'PBR surface' with channels set 'Unity 2018.3 - "
        L"High Definition RP - Lit - Standard'.");
    EXPECT_EQ(message_of([&] { ExportRenderingInfo::get_channel_variants(pbr, 5, 18); }),
              L"Unknown export channel '18'.");
    EXPECT_EQ(ExportRenderingInfo::describe_channels_settings(make_settings(1, 1, 1)),
              L"'Legacy surface' channels type with 'Parvane - Legacy Channels' channels set (variant 'Y+ (Unity, "
              L"OpenGL, Blender)')");
}

TEST(ChannelsLayoutTest, CompositionsOfExportChannels)
{
    // An empty mask is a valid request and gives no entries and no kernel channels.
    auto empty = ExportRenderingInfo::build_channels_layout(Settings(), 0);
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_EQ(empty.kernel_channels, 0u);

    auto packed = ExportRenderingInfo::build_channels_layout(make_settings(2, 7, 1026), 64);
    ASSERT_EQ(packed.entries.size(), 1u);
    // Mask 64 is the packed channel, one export channel put together from three kernel channels:
    // 12, 13 and 15.
    EXPECT_EQ(packed.kernel_channels, (1u << 12) | (1u << 13) | (1u << 15));
    EXPECT_EQ(packed.entries[0].sources[0].kernel_channel, 12);
    // Index 3 is the alpha part. Its source, 16, has no bit in kernel_channels, so it asks for no
    // kernel channel to be produced.
    EXPECT_EQ(packed.entries[0].sources[3], (ExportRenderingInfo::ComponentSource{16, 1, true}));

    // Legacy: Final comes last; the Normal's green is inverted without flag 1.
    auto legacy = ExportRenderingInfo::build_channels_layout(make_settings(1, 1, 2), 1 | 128 | 2);
    ASSERT_EQ(legacy.entries.size(), 3u);
    EXPECT_EQ(legacy.entries[0].export_channel, 1);
    EXPECT_EQ(legacy.entries[1].export_channel, 7);
    EXPECT_TRUE(legacy.entries[1].sources[1].invert);
    EXPECT_EQ(legacy.entries[2].export_channel, 0);

    // Variant 129 lacks flag 64, so the green part gets source 16 in place of occlusion. The alpha
    // part takes kernel channel 12, which the packed layout above reads into red, and inverts it.
    auto mask_map = ExportRenderingInfo::build_channels_layout(make_settings(2, 5, 1 | 128), 16);
    EXPECT_EQ(mask_map.entries[0].sources[1], (ExportRenderingInfo::ComponentSource{16, 1, true}));
    EXPECT_EQ(mask_map.entries[0].sources[3], (ExportRenderingInfo::ComponentSource{12, 1, true}));

    // 1 + 1024 asks for channels 0 and 10. Set 5 has no channel 10, so the whole call is refused,
    // and the message names that channel alone.
    EXPECT_EQ(message_of([] { ExportRenderingInfo::build_channels_layout(make_settings(2, 5, 65), 1 | 1024); }),
              L"Misused channel(s) 'Albedo' for 'PBR surface' channels type with 'Unity 2018.3 - High Definition RP - "
              L"Lit - Standard' channels set (variant 'Y+ (Unity, OpenGL, Blender) | G-channel contains Occlusion')");
    // The settings are validated as well: the text is the one validate() gives for a set of
    // another type, although channel 0 itself would be a plain request.
    EXPECT_EQ(message_of([] { ExportRenderingInfo::build_channels_layout(make_settings(2, 1, 0), 1); }),
              L"'PBR surface' channels type cannot have a 'Parvane - Legacy Channels' channels set.");
}
