// Presets and their settings: reading and writing the preset items of filter files, the conversion to and
// from the settings of a render job, notes, preview images and equality.
#include "PVNLib/Filters/Preset.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace
{

// A "Settings" item with the required parameters only.
DataItem make_settings_item(double size_factor)
{
    DataItem item(L"Settings");
    // Size factor, variation, seamless and antialiasing get values that are easy to recognise when
    // read back. The false edges_only turns up inverted in a render job, as full_antialiasing
    // true.
    item.add_parameter(TYPE_REAL, L"size_factor").set_real(size_factor);
    item.add_parameter(TYPE_UNSIGNED, L"variation").set_unsigned(7);
    item.add_parameter(TYPE_BOOLEAN, L"seamless").set_boolean(true);
    item.add_parameter(TYPE_UNSIGNED, L"antialiasing").set_unsigned(2);
    item.add_parameter(TYPE_UNSIGNED, L"map_type").set_unsigned(0);
    item.add_parameter(TYPE_BOOLEAN, L"edges_only").set_boolean(false);
    return item;
}

// A preset with one control and neither "notes" nor "preview_image", so reading it must fall back
// to the default picture.
DataItem make_preset_item()
{
    DataItem item(L"Preset");
    item.add_unique_item(make_settings_item(2.0));
    item.add_unique_item(L"Controls").add_item(L"IntSliderControl").add_parameter(TYPE_ID, L"id").set_id(L"count");
    return item;
}

} // namespace

TEST(PresetTest, SettingsReadWithOptionalParametersAbsent)
{
    const PresetSettings settings(make_settings_item(2.0));
    EXPECT_EQ(settings.m_size_factor, 2.0);
    EXPECT_EQ(settings.m_variation, 7u);
    EXPECT_FALSE(settings.m_clip_hdr_for_result);
    EXPECT_EQ(settings.m_jittering, 0.0);
    // -1 in a channel field marks it as not given; apply_to leaves the job's channels alone unless
    // all three are set.
    EXPECT_EQ(settings.m_channels.type, -1);
    EXPECT_EQ(settings.m_channels.set, -1);
    EXPECT_EQ(settings.m_channels.variant, -1);

    // The render job keeps its channels; the size follows the shorter side and the factor.
    RenderingSettings job;
    job.output_width = 800;
    job.output_height = 600;
    job.sampling_rate = 2.0;
    job.channels = RenderingSettings::ChannelsSettings(1);
    const RenderingSettings::ChannelsSettings before = job.channels;
    settings.apply_to(job);
    EXPECT_EQ(job.channels, before);
    // Shorter side times sampling rate, divided by the factor: 600 * 2.0 / 2.0 = 600.
    EXPECT_EQ(job.size, 600.0);
    EXPECT_EQ(job.variation, 7);
    EXPECT_TRUE(job.seamless);
    EXPECT_EQ(job.supersampling_kernel, 2u);
    EXPECT_TRUE(job.full_antialiasing);

    DataItem missing = make_settings_item(1.0);
    missing.remove_parameter(L"edges_only");
    // Braces are needed here: with round brackets the statement would declare a variable called
    // missing instead of constructing settings from the item.
    EXPECT_THROW(PresetSettings{missing}, DataParameterNotFound);
}

TEST(PresetTest, JitteringLevels)
{
    struct Case
    {
        uint32_t level;
        double read;
    };
    // A level is a fifth of the jittering: 5 reads as 1.0 and 1 as 0.2. Level 6 lies past the end
    // of the scale and reads as 0.0, not as 1.2 or a clamped 1.0.
    for (const Case c : {Case{5, 1.0}, Case{6, 0.0}, Case{1, 0.2}})
    {
        DataItem item = make_settings_item(1.0);
        item.add_parameter(TYPE_UNSIGNED, L"jittering_sampling").set_unsigned(c.level);
        EXPECT_DOUBLE_EQ(PresetSettings(item).m_jittering, c.read) << c.level;
    }
    PresetSettings settings;
    // Writing goes the other way: 1.0 * 5 gives 5, while 0.5 * 5 = 2.5 is written as 2, so a
    // stored value can come back smaller (0.4).
    for (const auto& [jittering, written] : {std::pair{1.0, 5u}, std::pair{0.5, 2u}})
    {
        settings.m_jittering = jittering;
        DataItem item(L"Settings");
        settings.store(item);
        EXPECT_EQ(item.get_parameter(L"jittering_sampling").get_unsigned(), written);
        // The unset channel type of -1 is stored in an unsigned parameter and so wraps to the
        // largest 32-bit value.
        EXPECT_EQ(item.get_parameter(L"channels_type").get_unsigned(), 0xFFFFFFFFu);
        EXPECT_EQ(item.get_parameter(L"units").get_id(), L"pixels");
        // store adds parameters and does not overwrite them, so each call needs a fresh item; that
        // is why item is made inside the loop.
        EXPECT_THROW(settings.store(item), DataParameterAlreadyPresent);
    }
}

TEST(PresetTest, SizeFactorAndChannelsInTheRenderJob)
{
    PresetSettings settings;
    settings.m_size_factor = 0.0;
    RenderingSettings job;
    job.output_width = 300;
    job.output_height = 200;
    settings.apply_to(job);
    // A factor of 0 cannot be divided by; the job gets a size of 1.0 instead of an infinite one.
    EXPECT_EQ(job.size, 1.0);

    // Only two of the three channel fields: the job keeps its channels.
    settings.m_channels.type = 1;
    settings.m_channels.set = 0;
    const RenderingSettings::ChannelsSettings before = job.channels;
    settings.apply_to(job);
    EXPECT_EQ(job.channels, before);
    const RenderingSettings::ChannelsSettings legacy(1);
    settings.m_channels = legacy;
    settings.apply_to(job);
    EXPECT_EQ(job.channels, legacy);

    // The inverse: a size of 50 at scale 1 on a 200 pixel side is a factor of 4; the map type stays.
    job.size = 50.0;
    // Inverted on the way back too: full_antialiasing false must give edges_only true.
    job.full_antialiasing = false;
    settings.m_map_type = 3;
    settings.from_rendering_settings(job);
    EXPECT_EQ(settings.m_size_factor, 4.0);
    EXPECT_TRUE(settings.m_edges_only);
    EXPECT_EQ(settings.m_map_type, 3u);
}

TEST(PresetTest, PresetItemRoundTripAndNotes)
{
    Preset preset(make_preset_item());
    EXPECT_EQ(preset.get_preview_image(), L"LIFESAVER_OPAQUE");
    EXPECT_EQ(preset.get_settings().m_size_factor, 2.0);
    EXPECT_EQ(preset.get_controls().get_items().size(), 1u);
    // All three kinds of line ending. The pair "\r\n" has to become one [br]; replacing its
    // characters singly would give two.
    preset.set_notes(L"one\r\ntwo\nthree\rfour");
    preset.set_preview_image(L"GARLIC_TRANSPARENT");

    DataItem item(L"Preset");
    preset.store(item);
    EXPECT_EQ(item.get_parameter(L"notes").get_string().get_value(), L"one[br]two[br]three[br]four");
    const Preset read(item);
    // Reading turns each [br] into "\r\n", so the lone "\n" and "\r" of the original text are not
    // restored.
    EXPECT_EQ(read.get_notes(), L"one\r\ntwo\r\nthree\r\nfour");
    EXPECT_EQ(read.get_preview_image(), L"GARLIC_TRANSPARENT");
    EXPECT_TRUE(read == preset);

    // Notes are not compared; the controls are.
    Preset other(read);
    other.set_notes(L"different");
    EXPECT_TRUE(other == read);
    other.get_controls().add_item(L"CheckboxControl").add_parameter(TYPE_ID, L"id").set_id(L"flag");
    EXPECT_FALSE(other == read);
    EXPECT_EQ(read.get_controls().get_items().size(), 1u) << "copies own their controls";
}

TEST(PresetTest, PreviewImagesAndControlsOwnership)
{
    DataItem item = make_preset_item();
    item.add_parameter(TYPE_ID, L"preview_image").set_id(L"/tmp/picture.png");
    try
    {
        Preset preset(item);
        // Reached only if the constructor accepts the path; the expected exception skips it.
        ADD_FAILURE();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid preview image id = '/tmp/picture.png'");
    }
    Preset preset;
    // Ids are matched by case, and a refused id leaves the previous picture in place.
    EXPECT_THROW(preset.set_preview_image(L"lifesaver_opaque"), Zelk::ArgumentError);
    EXPECT_EQ(preset.get_preview_image(), L"LIFESAVER_OPAQUE");

    DataItem* held = &preset.get_controls();
    // Hands the preset the very item it already owns. set_controls has to notice this: deleting
    // the old controls first would leave it holding a dangling pointer.
    preset.set_controls(std::unique_ptr<DataItem>(held));
    EXPECT_EQ(&preset.get_controls(), held);
    auto replacement = std::make_unique<DataItem>(L"Controls");
    // Taken before the move, since replacement is null afterwards.
    DataItem* fresh = replacement.get();
    preset.set_controls(std::move(replacement));
    EXPECT_EQ(&preset.get_controls(), fresh);
}

TEST(PresetTest, InputImagesAreRenamed)
{
    Preset preset;
    // This reference is used again after a second add_item, so the test relies on adding items not
    // moving the earlier ones.
    DataItem& map = preset.get_controls().add_item(L"ColorMapControl");
    map.add_unique_item(L"InputImage").add_parameter(TYPE_ID, L"value").set_id(L"old.png");
    DataItem& other = preset.get_controls().add_item(L"ColorMapControl");
    other.add_unique_item(L"InputImage").add_parameter(TYPE_ID, L"value").set_id(L"kept.png");
    // Maps old names to new ones. Images whose name is not a key, such as "kept.png", must stay as
    // they are.
    preset.rename_input_images({{L"old.png", L"new.png"}});
    EXPECT_EQ(map.get_item(L"InputImage").get_parameter(L"value").get_id(), L"new.png");
    EXPECT_EQ(other.get_item(L"InputImage").get_parameter(L"value").get_id(), L"kept.png");
}

TEST(PresetTest, SizeFactorMustBeFiniteAndNotNegative)
{
    const double infinity = std::numeric_limits<double>::infinity();
    for (double factor : {0.0, 2.5, -1.0, infinity, -infinity, std::numeric_limits<double>::quiet_NaN()})
    {
        DataItem item(L"Settings");
        // Storing default settings supplies every required parameter, so the overwritten size
        // factor is the only possible reason for a refusal.
        PresetSettings().store(item);
        item.get_parameter(L"size_factor").set_real(factor);
        // 0.0 and 2.5 are read back unchanged; -1.0, both infinities and NaN must throw. Zero is
        // valid here even though apply_to treats it specially.
        if (std::isfinite(factor) && factor >= 0.0)
            EXPECT_EQ(PresetSettings(item).m_size_factor, factor);
        else
            EXPECT_THROW(PresetSettings{item}, Zelk::RuntimeError) << factor;
    }

    // Nor is such a factor taken from the settings of a render job.
    RenderingSettings settings;
    settings.output_width = 100;
    settings.output_height = 100;
    // The factor is the side divided by the size, so a size of 0 makes it infinite.
    settings.size = 0.0;
    PresetSettings preset;
    EXPECT_THROW(preset.from_rendering_settings(settings), Zelk::ArgumentError);
    // The refused factor is not kept: the member still has its default of 1.0.
    EXPECT_EQ(preset.m_size_factor, 1.0);
}
