/*
 * Checks the filter file schema by walking its tree and comparing parts of it with each other,
 * with expected name lists and with schemas built on the spot from the class registries. The
 * recursive comparison same_content does most of this work and ignores the names of the two items
 * it is given, so it can match differently named or separately built nodes. Other tests call the
 * flag and lock helpers on small schemas of their own, and one writes a minimal filter as XML and
 * reads it back. The tests of the whole tree read the one schema that get_filter_schema hands out.
 */
#include "PVNLib/Graph/FilterFileSchema.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistry.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"
#include "support/SchemaNames.h"

#include <gtest/gtest.h>

using namespace PVNLib::Serialization;

namespace
{

// Same declarations below two items, whatever the items' own names.
bool same_content(const Schema& a, const Schema& b)
{
    // The item counts have to match because the loop further down walks only the items of a. If b
    // held the same items plus one more, each lookup would succeed and the extra item would go
    // unnoticed.
    if (a.get_mode() != b.get_mode() || a.get_item_flags() != b.get_item_flags() ||
        ParvaneTest::names_of(a.get_parameter_order()) != ParvaneTest::names_of(b.get_parameter_order()) ||
        ParvaneTest::names_of(a.get_unique_item_order()) != ParvaneTest::names_of(b.get_unique_item_order()) ||
        a.get_items().size() != b.get_items().size())
        return false;
    // Parameters are compared by type and mode, so two that share a name but differ in either make
    // the items unequal.
    for (const auto& [name, parameter] : a.get_parameters())
    {
        const SchemaParameter& other = b.get_parameter(name);
        if (other.get_type() != parameter.get_type() || other.get_mode() != parameter.get_mode())
            return false;
    }
    for (const auto& [name, child] : a.get_items())
    {
        // has_item has to come first: get_item throws SchemaItemNotFound for an unknown name,
        // which would end the test with an exception instead of a plain false. The child's name is
        // matched here, by the lookup, since the recursive call does not compare it.
        if (!b.has_item(name) || !same_content(child, b.get_item(name)))
            return false;
    }
    return true;
}

} // namespace

TEST(FilterFileSchema, PlainTreeLayout)
{
    const Schema& root = PVNLib::get_filter_schema();
    // Both calls must give the same object, not merely equal ones; the addresses are compared to
    // show that the schema is shared.
    EXPECT_EQ(&root, &PVNLib::get_filter_schema());
    EXPECT_EQ(root.get_name(), L"Filter");
    EXPECT_EQ(root.get_mode(), ITEM_REQUIRED_UNIQUE);
    EXPECT_EQ(ParvaneTest::names_of(root.get_unique_item_order()),
              (std::vector<std::wstring>{L"CustomClasses", L"Components", L"GroupNames", L"Groups", L"SettingsOverride",
                                         L"Settings", L"Presets", L"Locks", L"Information", L"ControlsOrder",
                                         L"FilterEditor"}));
    // The editor's "Settings" are a preset's rendering settings.
    EXPECT_EQ(root.get_item(L"Settings").get_mode(), ITEM_UNIQUE);
    EXPECT_TRUE(root.get_item(L"Settings").has_parameter(L"size_factor"));
    // The two places for components differ in their result item: the filter's own components have
    // no "MapGroupResult", and those of a group have no "Result".
    EXPECT_FALSE(root.get_item(L"Components").has_item(L"MapGroupResult"));
    EXPECT_FALSE(root.get_item(L"Groups").get_item(L"Group").get_item(L"Components").has_item(L"Result"));

    const Schema& presets = root.get_item(L"Presets");
    const Schema& preset = presets.get_item(L"Preset");
    const Schema& default_preset = presets.get_item(L"DefaultPreset");
    // The modes of the two presets differ, so same_content would return false for the pair at its
    // first check. That is why their unique orders and then their children are compared one by one
    // instead.
    EXPECT_EQ(preset.get_mode(), ITEM_NORMAL);
    EXPECT_EQ(default_preset.get_mode(), ITEM_REQUIRED_UNIQUE);
    EXPECT_EQ(ParvaneTest::names_of(preset.get_unique_item_order()),
              ParvaneTest::names_of(default_preset.get_unique_item_order()));
    for (const auto& [name, child] : preset.get_items())
        EXPECT_TRUE(same_content(child, default_preset.get_item(name))) << Zelk::Strings::narrow(name);
    EXPECT_EQ(ParvaneTest::names_of(preset.get_unique_item_order()),
              (std::vector<std::wstring>{L"Settings", L"Lighting", L"Controls"}));

    // The same parameter name carries a different type in each place: unsigned below "Canvas", but
    // a signed integer below "Viewport". Code that handles one cannot assume the type of the
    // other.
    const Schema& canvas = root.get_item(L"FilterEditor").get_item(L"Canvas");
    EXPECT_EQ(canvas.get_parameter(L"zoom_factor").get_type(), TYPE_UNSIGNED);
    EXPECT_EQ(root.get_item(L"FilterEditor").get_item(L"Viewport").get_parameter(L"zoom_factor").get_type(),
              TYPE_INTEGER);

    const Schema& information = PVNLib::get_information_schema();
    EXPECT_EQ(information.get_name(), L"Information");
    // This also ties the mode and the item flags of the standalone schema to those of the item
    // inside the filter, as same_content compares them at every level.
    EXPECT_TRUE(same_content(information, root.get_item(L"Information")));
    EXPECT_EQ(ParvaneTest::names_of(information.get_parameter_order()),
              (std::vector<std::wstring>{L"author", L"name", L"url", L"description", L"keywords", L"update_notes",
                                         L"major_version", L"minor_version"}));
}

TEST(FilterFileSchema, InputFlagHelpers)
{
    Schema plain(L"Color", ITEM_NORMAL);
    // The first argument decides which flags are declared: 0 gives both "required" and "hdr",
    // while 2 leaves "required" out and declares "hdr" alone.
    PVNLib::declare_input_flags(0, plain);
    EXPECT_EQ(ParvaneTest::names_of(plain.get_parameter_order()), (std::vector<std::wstring>{L"required", L"hdr"}));
    Schema hdr(L"HDRColor", ITEM_NORMAL, 2);
    PVNLib::declare_input_flags(2, hdr);
    EXPECT_EQ(ParvaneTest::names_of(hdr.get_parameter_order()), (std::vector<std::wstring>{L"hdr"}));
    Schema curve(L"Curve", ITEM_NORMAL);
    PVNLib::declare_required_flag(0, curve);
    EXPECT_EQ(curve.get_parameter(L"required").get_mode(), PARAMETER_OPTIONAL);

    DataItem item(L"RequiredColor");
    // Setting flags on a data item writes just what applies: the value 1 stores "required" as true
    // and adds no "hdr" parameter at all, rather than one that is false.
    PVNLib::set_input_flags(1, item);
    EXPECT_TRUE(item.get_parameter(L"required").get_boolean());
    EXPECT_FALSE(item.has_parameter(L"hdr"));
}

TEST(FilterFileSchema, MinimalFilterRoundTrip)
{
    DataItem filter(L"Filter");
    // Every filter holds its "Result" root.
    DataItem& result = filter.add_unique_item(L"Components").add_unique_item(L"Result");
    result.add_parameter(TYPE_ID, L"id").set_id(L"result");
    // ---- Added by ROOT: the root's item requires its filter type ----
    result.add_unique_item(L"FilterType").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(0);
    // ---- end of ROOT's addition ----
    DataItem& information = filter.add_unique_item(L"Information");
    information.add_parameter(TYPE_ID, L"author").set_id(L"me");
    information.add_parameter(TYPE_STRING, L"name").set_string(Zelk::LocalizedString(L"Test"));
    information.add_parameter(TYPE_UNSIGNED, L"major_version").set_unsigned(10);
    information.add_parameter(TYPE_UNSIGNED, L"minor_version").set_unsigned(8);

    XMLSerializer serializer(PVNLib::get_filter_schema());
    Zelk::IO::MemoryStream stream;
    serializer.write(stream, filter);
    // Writing leaves the stream positioned after the XML, so it has to go back to the start before
    // the same stream can be read.
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    const std::unique_ptr<DataItem> back = serializer.read(stream, false);
    stream.release();
    EXPECT_TRUE(*back == filter);
    // The serializer was given a reference to the shared schema, so it must not count itself as
    // the owner.
    EXPECT_FALSE(serializer.owns_schema());
}

TEST(FilterFileSchema, LocksSchemaServesAnyNode)
{
    // The node is deliberately not a "Filter": the locks are added below whatever schema is passed
    // in.
    PVNLib::Serialization::Schema node(L"Preset", PVNLib::Serialization::ITEM_NORMAL);
    PVNLib::create_locks_schema(node);
    const PVNLib::Serialization::Schema& locks = node.get_item(L"Locks");
    EXPECT_TRUE(locks.get_item(L"Settings").has_parameter(L"variation"));
    EXPECT_TRUE(locks.get_item(L"Lighting").has_parameter(L"pbr_customheight"));
    EXPECT_TRUE(locks.get_item(L"Controls").get_item(L"Control").has_parameter(L"lock"));
    EXPECT_TRUE(PVNLib::get_filter_schema().has_item(L"Locks"));
}

// The component items are those the registries declare: every class of both registries, in both places
// components live, the unique ones in registry order.
TEST(FilterFileSchema, ComponentItemsAreThoseTheRegistriesDeclare)
{
    const Schema& root = PVNLib::get_filter_schema();
    const Schema& in_groups = root.get_item(L"Groups").get_item(L"Group").get_item(L"Components");
    // Each place is paired with the one class it must leave out, and the expected items are
    // rebuilt from the registries for each pair.
    for (const auto& [place, excluded] :
         {std::pair<const Schema*, const wchar_t*>{&root.get_item(L"Components"), L"MapGroupResult"},
          {&in_groups, L"Result"}})
    {
        Schema declared(L"Components", ITEM_REQUIRED_UNIQUE);
        // A class without a create_component_schema function declares no item and is passed over.
        for (const auto& [name, functions] : PVNLib::get_component_class_registry().get_entries())
            if (name != excluded && functions.create_component_schema)
                functions.create_component_schema(declared);
        // This registry comes second because the unique order compared below depends on the order
        // of declaration; swapping the two loops could change it.
        for (const auto& [name, functions] : PVNLib::get_nonrenderable_class_registry().get_entries())
            if (functions.create_component_schema)
                functions.create_component_schema(declared);
        ASSERT_FALSE(declared.get_items().empty());
        EXPECT_EQ(ParvaneTest::names_of(place->get_unique_item_order()),
                  ParvaneTest::names_of(declared.get_unique_item_order()));
        for (const auto& [name, item] : declared.get_items())
        {
            ASSERT_TRUE(place->has_item(name)) << Zelk::Strings::narrow(name);
            EXPECT_TRUE(same_content(place->get_item(name), item)) << Zelk::Strings::narrow(name);
        }
        // The loop has shown that every declared item is in place; equal counts then rule out
        // extra ones. With 10 declared and 11 in place, only this line would fail.
        EXPECT_EQ(place->get_items().size(), declared.get_items().size());
        EXPECT_FALSE(place->has_item(excluded));
        EXPECT_FALSE(place->has_item(L"NoSuchClass"));
        EXPECT_THROW(place->get_item(L"NoSuchClass"), SchemaItemNotFound);
    }
}

// Every preset carries the preset items of every registered class, listed with the schema as it is built.
TEST(FilterFileSchema, PresetControlsAreThoseTheRegistryDeclares)
{
    // The mode matters here, since same_content compares this item itself with "Controls"; its
    // name is not compared.
    Schema declared(L"Controls", ITEM_REQUIRED_UNIQUE);
    for (const auto& [name, functions] : PVNLib::get_component_class_registry().get_entries())
        if (functions.create_preset_schema)
            functions.create_preset_schema(declared);
    // Without any declared items, the comparison below could succeed with nothing on either side.
    ASSERT_FALSE(declared.get_items().empty());
    const Schema& presets = PVNLib::get_filter_schema().get_item(L"Presets");
    for (const wchar_t* preset : {L"DefaultPreset", L"Preset"})
    {
        SCOPED_TRACE(Zelk::Strings::narrow(preset));
        const Schema& controls = presets.get_item(preset).get_item(L"Controls");
        EXPECT_TRUE(same_content(controls, declared));
        EXPECT_EQ(controls.get_items().size(), declared.get_items().size());
    }
}
