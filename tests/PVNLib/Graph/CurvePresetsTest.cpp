// Curve presets cache: reading "CurvePresets.xml" against its schema, and the thumbnail bitmaps.
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/CurvePresets.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

using namespace PVNLib;

namespace
{

// A minimal curve class that can be stored; it exists so that the presets schema has a registered
// curve to list.
class TestPresetCurve : public Curve
{
public:
    TestPresetCurve(ComponentManager* manager, const ComponentCreateParams& params)
        : Curve(manager, params, ComponentInterfaceDescription())
    {
    }
    ~TestPresetCurve() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        record.value = record.t;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"TestPresetCurve", L"Preset Curve", L"Test", PLACEMENT_CURVES, true,
                                    CLASS_TYPE_CURVE);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item) { FilterComponent::create_component_schema(item); }
    static void create_defaults_schema(Serialization::Schema&) {}
};

// Registered during static initialization, so the class is known before any test asks for the
// schema.
const bool preset_curve_registered = ComponentRegistrar<TestPresetCurve>::register_class();

std::wstring curves_folder()
{
    // The data folder is a narrow string set by the build. The explicit std::string turns the plus
    // into a concatenation, and the result is decoded as UTF-8 to give a wide path.
    return Zelk::Strings::from_utf8(std::string(PARVANE_TEST_DATA_DIR) + "/PVNLib/curves");
}

Zelk::Graphics::BitmapRGB_U8 make_bitmap(uint8_t value)
{
    Zelk::Graphics::BitmapRGB_U8 bitmap(2, 2);
    // Two pixels of three bytes make 6 bytes per row. Going through the row pointers avoids
    // assuming that rows lie next to each other in memory.
    for (int row = 0; row < 2; ++row)
        std::fill_n(bitmap.get_row_data(row), 6, value);
    return bitmap;
}

} // namespace

TEST(CurvePresetsTest, SchemaHoldsTheIndexAndTheCurveClassesOnly)
{
    const std::unique_ptr<Serialization::Schema> schema = create_curve_presets_schema();
    EXPECT_EQ(schema->get_name(), L"CurvePresets");
    // Fatal if missing, because the next line reads into this item.
    ASSERT_TRUE(schema->has_item(L"Index"));
    const Serialization::Schema& preset = schema->get_item(L"Index").get_item(L"CurvePreset");
    EXPECT_EQ(preset.get_mode(), Serialization::ITEM_NORMAL);
    EXPECT_EQ(preset.get_parameter(L"source").get_type(), Serialization::TYPE_ID);
    EXPECT_EQ(preset.get_item(L"Name").get_parameter(L"value").get_type(), Serialization::TYPE_STRING);
    // Present only because of the registration above; its content comes from the class's
    // create_component_schema.
    EXPECT_TRUE(schema->has_item(L"TestPresetCurve"));
    // Classes that are not curves, and curves that are never stored, have no item.
    EXPECT_FALSE(schema->has_item(L"TestMap"));
    // DefaultCurve is a curve too, so being one is not enough to get an item.
    EXPECT_FALSE(schema->has_item(L"DefaultCurve"));
}

TEST(CurvePresetsTest, ReadsThePresetsFile)
{
    CurvePresetsCache cache(curves_folder());
    EXPECT_EQ(cache.get_path(), curves_folder() + L"/CurvePresets.xml");
    const Serialization::DataItem& presets = cache.get_presets();
    const auto entries = presets.get_item(L"Index").get_items();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.begin()->get_parameter(L"id").get_id(), L"Linear");
    // The Index is the only top-level item, so neither of its two entries brings a curve item of
    // its own.
    EXPECT_EQ(presets.get_items().size(), 1u);
}

TEST(CurvePresetsTest, MissingOrMalformedFilesReachTheCreator)
{
    // The constructor reads the file, so a missing or unparsable one surfaces here and no
    // half-filled cache is left behind.
    EXPECT_THROW(CurvePresetsCache(curves_folder() + L"/absent"), Zelk::Exception);
    EXPECT_THROW(CurvePresetsCache(curves_folder() + L"/malformed"), Zelk::Exception);
}

TEST(CurvePresetsTest, Bitmaps)
{
    CurvePresetsCache cache(curves_folder());
    // Linear is listed in the presets file, yet it has no thumbnail until one is added: bitmaps
    // are kept apart from the entries.
    EXPECT_FALSE(cache.has_bitmap(L"Linear"));
    try
    {
        cache.get_bitmap(L"Linear");
        FAIL();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Bitmap 'Linear' could not be found in curve presets cache.");
    }
    Zelk::Graphics::BitmapRGB_U8 first = make_bitmap(10);
    cache.add_bitmap(L"Linear", first);
    // The cache keeps its own copy.
    std::fill_n(first.get_row_data(0), 6, 99);
    try
    {
        // A second bitmap under the same name is refused, not taken as a replacement.
        cache.add_bitmap(L"Linear", make_bitmap(20));
        FAIL();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Found duplicate bitmap 'Linear' in curve presets cache.");
    }
    ASSERT_TRUE(cache.has_bitmap(L"Linear"));
    // A 10 rules out both other outcomes: 99 would mean that the cache shares the caller's pixels,
    // and 20 that the refused duplicate was stored after all.
    EXPECT_EQ(cache.get_bitmap(L"Linear").get_row_data(0)[0], 10);
    EXPECT_EQ(cache.get_bitmap(L"Linear").get_width(), 2);
}
