// Script settings and the stored form of script components: defaults, refusals, perks, the "Settings" item,
// the "Script" item and a filter with script components that loads and saves byte for byte; and the two
// custom bases in the registry.
#include "ScriptFixture.h"

#include "PVNLibComponents/ClassTable.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentRegistry.h"

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

using ScriptSettingsTest = ScriptFixture;

// A curve refuses these setters by kind, before the value matters: set_hdr(false) throws a
// StateError although is_hdr() is already false.
TEST(ScriptSettings, DefaultsRefusalsAndPerks)
{
    ScriptSettings curve(ScriptSettings::KIND_CURVE);
    EXPECT_EQ(curve.get_output_type(), 1);
    EXPECT_FALSE(curve.is_sizable());
    EXPECT_FALSE(curve.is_hdr());
    EXPECT_THROW(curve.set_output_type(2), Zelk::StateError);
    EXPECT_THROW(curve.set_discrete(false), Zelk::StateError);
    EXPECT_THROW(curve.set_seamless(false), Zelk::StateError);
    EXPECT_THROW(curve.set_hdr(false), Zelk::StateError);

    ScriptSettings map(ScriptSettings::KIND_MAP);
    EXPECT_EQ(map.get_output_type(), 2);
    EXPECT_TRUE(map.is_sizable() && map.is_hdr() && map.is_safe_script());
    // A map accepts an output type but checks its range, so the error here is an ArgumentError and
    // not the curve's StateError: 2 is the default, 3 is taken, 4 is refused.
    EXPECT_THROW(map.set_output_type(4), Zelk::ArgumentError);
    map.set_output_type(3);
    EXPECT_EQ(map.get_perks(), (Perks{0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0}));
    map.set_seamless(true);
    map.set_discrete(true);
    map.set_randomizable(true);
    // Against the list before the three setters, entries 0 and 2 rise to 1 and entry 5 falls from
    // 1 to 0, so a setter can clear a perk as well as raise one. The other eight entries must
    // stay.
    EXPECT_EQ(map.get_perks(), (Perks{1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0}));

    ScriptSettings twin(ScriptSettings::KIND_MAP);
    ScriptSettings other_kind(ScriptSettings::KIND_CURVE);
    EXPECT_TRUE(twin.equals(ScriptSettings(ScriptSettings::KIND_MAP)));
    EXPECT_FALSE(twin.equals(other_kind));
    // By now map has output type 3 and three changed flags. With the line before it this shows
    // that equals() looks at the values as well as the kind.
    EXPECT_FALSE(twin.equals(map));
}

TEST(ScriptSettings, TheSettingsItem)
{
    ScriptSettings map(ScriptSettings::KIND_MAP);
    map.set_seamless(true);
    map.set_safe_script(false);
    map.set_output_type(3);
    Serialization::DataItem item(L"Component");
    map.store(item);
    // A map stores seven entries, also for values left at their defaults; the curve at the end of
    // this test stores three.
    EXPECT_EQ(std::distance(item.get_item(L"Settings").get_unique_items().begin(),
                            item.get_item(L"Settings").get_unique_items().end()),
              7);
    ScriptSettings read(ScriptSettings::KIND_MAP);
    read.fetch(item);
    // The reading object starts from the defaults, so the three changed values can have come from
    // the item alone.
    EXPECT_TRUE(read.equals(map));
    // The stored value was true. With the entry gone, fetch does not throw and the new object
    // keeps its own default, false.
    item.get_item(L"Settings").remove_unique_item(L"Seamless");
    ScriptSettings without(ScriptSettings::KIND_MAP);
    without.fetch(item);
    EXPECT_FALSE(without.is_seamless());
    // Reading applies a range check like the setter's: 7 is refused with the same ArgumentError.
    // This edit comes last because the item cannot be fetched any more after it.
    item.get_item(L"Settings").get_item(L"OutputType").get_parameter(L"value").set_integer(7);
    EXPECT_THROW(without.fetch(item), Zelk::ArgumentError);

    Serialization::DataItem curve_item(L"Component");
    ScriptSettings(ScriptSettings::KIND_CURVE).store(curve_item);
    EXPECT_EQ(std::distance(curve_item.get_item(L"Settings").get_unique_items().begin(),
                            curve_item.get_item(L"Settings").get_unique_items().end()),
              3);
}

TEST(ScriptSettings, TheSettingsSchema)
{
    struct Case
    {
        const wchar_t* name;
        uint32_t item_mode;
        uint32_t type;
        uint32_t value_mode;
    };
    // "Seamless" is the one row that is not required, which fits the fetch that accepts an item
    // without it. A setting added to the map's schema needs a row here, or the size check below
    // fails.
    const Case cases[] = {{L"OutputType", Serialization::ITEM_REQUIRED_UNIQUE, Serialization::TYPE_INTEGER, 1},
                          {L"Discrete", Serialization::ITEM_REQUIRED_UNIQUE, Serialization::TYPE_BOOLEAN, 1},
                          {L"HDR", Serialization::ITEM_REQUIRED_UNIQUE, Serialization::TYPE_BOOLEAN, 1},
                          {L"Seamless", Serialization::ITEM_UNIQUE, Serialization::TYPE_BOOLEAN, 0},
                          {L"Sizable", Serialization::ITEM_REQUIRED_UNIQUE, Serialization::TYPE_BOOLEAN, 1},
                          {L"Randomizable", Serialization::ITEM_REQUIRED_UNIQUE, Serialization::TYPE_BOOLEAN, 1},
                          {L"SafeScript", Serialization::ITEM_REQUIRED_UNIQUE, Serialization::TYPE_BOOLEAN, 1}};
    Serialization::Schema map_item(L"ScriptMap", Serialization::ITEM_UNIQUE);
    ScriptSettings::create_schema(ScriptSettings::KIND_MAP, map_item);
    const Serialization::Schema& settings = map_item.get_item(L"Settings");
    EXPECT_EQ(settings.get_mode(), Serialization::ITEM_REQUIRED_UNIQUE);
    // The equal size together with the lookup of each name in the loop shows that the schema holds
    // these seven entries and no further one.
    EXPECT_EQ(settings.get_items().size(), std::size(cases));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Zelk::Strings::to_utf8(c.name));
        // A fatal check, so that a missing name ends the test here instead of reaching the
        // get_item calls below.
        ASSERT_TRUE(settings.has_item(c.name));
        EXPECT_EQ(settings.get_item(c.name).get_mode(), c.item_mode);
        const Serialization::SchemaParameter& value = settings.get_item(c.name).get_parameter(L"value");
        EXPECT_EQ(value.get_type(), c.type);
        EXPECT_EQ(value.get_mode(), c.value_mode);
    }
    Serialization::Schema curve_item(L"ScriptCurve", Serialization::ITEM_UNIQUE);
    ScriptSettings::create_schema(ScriptSettings::KIND_CURVE, curve_item);
    // The same three that a curve's settings store in the test above.
    EXPECT_EQ(curve_item.get_item(L"Settings").get_items().size(), 3u);
}

TEST_F(ScriptSettingsTest, PropertiesAndTheScriptText)
{
    ScriptMap& map = make_map("");
    EXPECT_EQ(map.get_property(L"DefaultScriptTemplate", 1).get_bytes(), ScriptMap::get_default_template());
    Property read_only = map.get_property(L"DefaultScriptTemplate", 1);
    // The value handed back is the unchanged one, so the refusal comes from the property being
    // read-only and not from its content.
    EXPECT_THROW(map.set_property(read_only), Zelk::StateError);
    PropertiesList properties;
    map.get_properties(properties, PROPERTY_INTERFACE_ORDINARY);
    // This has to be fatal: with fewer than two properties, size() - 2 would wrap around and index
    // far past the end.
    ASSERT_GE(properties.size(), 2u);
    EXPECT_EQ(properties[properties.size() - 2].get_name(), L"Script");
    EXPECT_EQ(properties.back().get_name(), L"ScriptSettings");
    // A mask that holds the ordinary interface among others lists them too.
    PropertiesList masked;
    map.get_properties(masked, PROPERTY_INTERFACE_ORDINARY | PROPERTY_INTERFACE_PROXY);
    ASSERT_GE(masked.size(), 2u);
    EXPECT_EQ(masked[masked.size() - 2].get_name(), L"Script");
    EXPECT_EQ(masked.back().get_name(), L"ScriptSettings");

    Property settings = map.get_property(L"ScriptSettings", 1);
    ScriptSettings changed(ScriptSettings::KIND_MAP);
    changed.set_randomizable(true);
    // The settings travel as one object: a ScriptSettings of the map's own kind goes into the
    // property, and set_property hands it to the map.
    settings.set_object(changed);
    map.set_property(settings);
    EXPECT_TRUE(map.get_script_settings().is_randomizable());

    // Both line ends, "\r\n" and a lone "\n", become the same mark, and decoding writes "\r\n" for
    // each. The lone "\n" after b therefore comes back as "\r\n", so decoding does not restore the
    // input byte for byte.
    EXPECT_EQ(ScriptMap::encode_script("a\r\nb\n\tc"), L"a\\[br]b\\[br]\\[tb]c");
    EXPECT_EQ(ScriptMap::decode_script(L"a\\[br]b\\[br]\\[tb]c"), "a\r\nb\r\n\tc");
    // A character that does not fit the byte string turns into a single question mark, and its
    // neighbours stay.
    EXPECT_EQ(ScriptMap::decode_script(L"x\u4e2dy"), "x?y");
}

TEST_F(ScriptSettingsTest, FiltersWithScriptsLoadAndSaveByteForByte)
{
    ScriptMap& map = make_map("-- a map\nfunction get_sample(x, y)\n\treturn x, y, 0\nend",
                              {{L"Source", CONNECTION_POINT_COLOR}, {L"Amount", CONNECTION_POINT_GRAYSCALE}});
    ScriptSettings settings(ScriptSettings::KIND_MAP);
    settings.set_seamless(true);
    // A map is HDR by default, so false is a real change that has to survive the file.
    settings.set_hdr(false);
    settings.set_output_type(3);
    map.set_script_settings(settings);
    set_off_defaults(bench, map);
    ScriptCurve& curve = make_curve("function get_sample(x, y, t) return t end");
    ScriptSettings curve_settings(ScriptSettings::KIND_CURVE);
    curve_settings.set_randomizable(true);
    curve.set_script_settings(curve_settings);
    const std::string first = bench.save_filter_text();
    // The text is compared with what is saved after loading it, so the first save already has to
    // be in its final form.
    EXPECT_EQ(bench.reloaded_filter_text(first), first);
    // The round trip alone would also pass with another way of escaping, so this pins the stored
    // form: the line break and the tab appear as marks in the text.
    EXPECT_NE(first.find("\\[br]\\[tb]return x, y, 0"), std::string::npos);
    const auto loaded = bench.load_components(*bench.load_filter_text(first));
    // The cast to a reference throws if the component found under this name is of another class,
    // which fails the test before the script is read.
    const auto& reloaded = dynamic_cast<const ScriptMap&>(*loaded->get_renderable_component(map.get_name()));
    // The script was given with "\n" line ends and comes back with "\r\n". The expected text also
    // ends with a prepare function that the text passed to make_map above does not contain.
    EXPECT_EQ(reloaded.get_script(),
              "-- a map\r\nfunction get_sample(x, y)\r\n\treturn x, y, 0\r\nend\r\nfunction prepare() end");
    EXPECT_TRUE(reloaded.get_script_settings().equals(settings));
    // Released last, because reloaded refers to a component held by loaded.
    loaded->release();
}

// The component's reading takes the "Settings" item into its current settings: what the item leaves out (an
// absent "Seamless") stays as it was.
TEST_F(ScriptSettingsTest, ReadingTakesTheSettingsIntoTheCurrentOnes)
{
    ScriptMap& map = make_map("function get_sample(x, y) return x, y, 0 end");
    ScriptSettings settings(ScriptSettings::KIND_MAP);
    // True differs from the default false, so a reading that reset the settings first would show
    // once the entry is removed.
    settings.set_seamless(true);
    map.set_script_settings(settings);
    Serialization::DataItem item(map.get_class_info().get_class_name());
    StoreItemHolder store(item);
    map.store(store);
    item.get_item(L"Settings").remove_unique_item(L"Seamless");
    // A map is sizable by default; the changed value proves that the fetch did read the item,
    // while the missing entry left its setting alone.
    item.get_item(L"Settings").get_item(L"Sizable").get_parameter(L"value").set_boolean(false);
    FetchItemHolder fetch(item);
    map.fetch(fetch);
    EXPECT_TRUE(map.get_script_settings().is_seamless());
    EXPECT_FALSE(map.get_script_settings().is_sizable());
}

TEST(ScriptBases, RegisteredAsCustomBases)
{
    struct Case
    {
        const wchar_t* name;
        const wchar_t* display_name;
        uint32_t type;
    };
    for (const Case& c : {Case{L"ScriptCurve", L"Curve Script", 1}, Case{L"ScriptMap", L"Map Script", 0}})
    {
        const auto functions = get_custom_component_class_registry().find(c.name);
        // Fatal, since the checks below read through the optional.
        ASSERT_TRUE(functions.has_value());
        EXPECT_EQ(functions->display_name, c.display_name);
        EXPECT_EQ(functions->get_class_type(), c.type);
        EXPECT_EQ(functions->get_class_domain(), 1u);
        EXPECT_EQ(functions->get_serialization_kind(), 2u);
        EXPECT_EQ(functions->get_instantiation_kind(), 0u);
        // A taken name is refused even with the very functions already registered under it.
        EXPECT_THROW(add_custom_component_class(c.name, *functions), Zelk::ArgumentError);
    }
}

} // namespace
