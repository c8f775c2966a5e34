// The filter root: filter types and their inputs, properties, lighting and its file items, constant channels,
// kernel channel sampling, compositing, clipping and export channels, and the surface shading formulas.
#include "ComponentTestClasses.h"

#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/ConnectionPoints/ColorConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/GrayscaleConnectionPoint.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/PixelPositionComponents.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Graph/RootShading.h"
#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using ParvaneTests::ModelFixture;

namespace
{

// A map of one colour everywhere, with a fixed sample checksum.
class RootTestConstant : public Map
{
public:
    // The empty interface description gives the map no inputs, so nothing has to be connected
    // before it can be sampled.
    RootTestConstant(ComponentManager* manager, const ComponentCreateParams& params)
        : Map(manager, params, ComponentInterfaceDescription())
    {
    }
    // While this body runs the object is still a RootTestConstant. In the destructor of Map,
    // virtual calls would no longer reach the overrides of this class.
    ~RootTestConstant() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    // The position and the context are ignored. The value 11 is folded into the checksum the
    // record arrives with, so a record starting at 0 leaves with merge_sample_checksum(0, 11); the
    // checksum tests below build their expected values from that.
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        record.red = color[0];
        record.green = color[1];
        record.blue = color[2];
        record.alpha = color[3];
        record.checksum = merge_sample_checksum(record.checksum, 11);
    }

    static const ClassInfo& get_class_info_static()
    {
        // A function-local static is built on the first call, so it is ready whenever it is first
        // asked for, even during static initialisation.
        static const ClassInfo info(L"RootTestConstant", L"Constant", L"Test", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Schema& item) { FilterComponent::create_component_schema(item); }
    static void create_defaults_schema(Schema&) {}

    // Public so that a test can change the colour after the component is connected; compute_sample
    // reads it at every call. The defaults differ per channel, so swapped channels would show.
    // Values outside 0 to 1 are passed on as they are, which the clipping test uses.
    double color[4] = {0.25, 0.5, 0.75, 1.0};
};

// Registration runs as the initialiser of this constant, before the tests start. It is what lets
// create_component find the class under the name RootTestConstant.
const bool constant_registered = ComponentRegistrar<RootTestConstant>::register_class();

// Runs the action and returns the message of the expected exception type E. The handler for E
// stands first because handlers are tried in order. Another Zelk exception gets a prefix, so the
// right text thrown as the wrong type still fails the comparison; exceptions from outside Zelk
// pass through.
template <class E>
std::wstring message_of(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const E& error)
    {
        return error.get_message();
    }
    catch (const Zelk::Exception& error)
    {
        return L"<other exception> " + error.get_message();
    }
    return L"<no exception>";
}

// Names come out in the order of the interface. The tests compare whole lists, so they pin the
// order of the inputs as well as their visibility.
std::vector<std::wstring> visible_inputs(RootComponent& root)
{
    std::vector<std::wstring> names;
    for (ConnectionPoint* point : root.get_interface())
        if (point->is_visible())
            names.push_back(point->get_name());
    return names;
}

// The cache storage outlives the filter, whose root keeps cells in it.
struct StorageHolder
{
    // The deleter calls release before delete, a step that the default deleter would leave out.
    // The lambda captures nothing and so converts to the plain function pointer in the type.
    std::unique_ptr<CacheStorage, void (*)(CacheStorage*)> storage{new CacheStorage(64ull << 20, L"/tmp"),
                                                                   [](CacheStorage* cache) {
                                                                       cache->release();
                                                                       delete cache;
                                                                   }};
};

// The order of the bases matters. They are built from left to right and destroyed in reverse, so
// the storage exists before ModelFixture sets up its part and goes after it. The members of this
// class, the renderer among them, are destroyed before either base.
class RootTest : public StorageHolder, public ModelFixture, public ::testing::Test
{
protected:
    RootTest() { (void)constant_registered; }
    // The thread scope is closed and dropped before the renderer it is bound to is released. Tests
    // that end their pass themselves reset the pointer, hence the check for null.
    ~RootTest() override
    {
        if (scope)
            scope->close();
        scope.reset();
        renderer.release();
    }

    // A new folder of the test's own for an environment storage.
    static std::filesystem::path lit_folder(const std::string& prefix)
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            (prefix + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        // Clears what an earlier run with the same seed may have left, so the storage starts from
        // an empty folder. The prefix keeps the folders of different tests apart.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }
    // An environment storage in the folder holding the default environment and the factory area light, both
    // mid-grey maps with levels from 1 to 10000, the exponents the lighting asks for.
    static std::unique_ptr<MainEnvironmentStorage> lit_environments(const std::filesystem::path& folder)
    {
        auto environments = std::make_unique<MainEnvironmentStorage>(folder.wstring(), L"");
        Zelk::Graphics::BitmapRGB_F32 map(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                for (float& c : map.get_row(y)[x].channels)
                    c = 0.5f;
        // Alps is the environment that a root falls back to when its lighting names one that the
        // storage does not have; the lit tests ask for "Missing" and then count the references to
        // Alps.
        environments->add_environment(true, Zelk::LocalizedString(L"Alps"), map, {1, 10000}, 4, 4, nullptr);
        // This is the light map looked up for an angular width index of 2. Index 0 asks for the
        // Light10 name, which is left out here, and a test relies on its absence.
        environments->add_environment(true, Zelk::LocalizedString(L"Light60_PV2_FACTORY_AREA_LIGHT"), map, {1, 10000},
                                      4, 4, nullptr);
        return environments;
    }

    // The cast is to a reference, so a root of another type throws std::bad_cast at once. The grey
    // and color helpers below do the same for an input of the wrong kind.
    RootComponent& root() { return dynamic_cast<RootComponent&>(manager->get_root_map()); }
    // The name has to be one that the root's interface has, because the returned pointer is
    // dereferenced directly.
    ConnectionPoint& input(const wchar_t* name) { return *root().get_interface().get_connection_point(name); }
    GrayscaleConnectionPoint& grey(const wchar_t* name) { return dynamic_cast<GrayscaleConnectionPoint&>(input(name)); }
    ColorConnectionPoint& color(const wchar_t* name) { return dynamic_cast<ColorConnectionPoint&>(input(name)); }

    // Creates a constant map and connects it to the named input. The returned reference lets the
    // test set its colour later, without connecting it again.
    RootTestConstant& connect_constant(const wchar_t* name, const std::wstring& component)
    {
        auto* map = dynamic_cast<RootTestConstant*>(manager->create_component(L"RootTestConstant", component));
        input(name).connect(map);
        return *map;
    }

    // Makes the settings effective through a small render of the root, which also prepares the pass.
    void apply_settings(const RenderingSettings& settings)
    {
        // Setting comes first, then the render that puts the settings into effect. One pixel of
        // one channel is enough. The block is only passed by address and has to outlive the render
        // call.
        renderer.set_settings(settings);
        RenderingBlock block(RenderingBlock::Rectangle{0, 0, 1, 1}, true, false);
        RenderTarget target;
        target.add(1, &block);
        renderer.render(target, root(), MapRenderRequest{.prepare_components = true});
    }

    // Prepares and initialises every samplable component under the root and binds them to this thread.
    void start_pass()
    {
        // Gathers the root and what feeds it. The list is taken anew at each pass, so inputs
        // connected since the last one are included.
        std::vector<SamplableComponent*> components;
        root().collect_samplable_components(components);
        renderer.reset_sampling_context_slots();
        // Preparation finishes for all components before the first one is initialised, so an
        // initialisation can count on the others being prepared. Merging the two loops would break
        // that.
        for (SamplableComponent* component : components)
            component->prepare(renderer);
        for (SamplableComponent* component : components)
            component->initialize(renderer, {});
        // The new scope is built before the assignment destroys an old one. A test that starts a
        // second pass therefore closes and resets its scope first, so that two never exist at
        // once.
        scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, components);
    }

    // Samples the root for the channel bit given in the record's leading word. A pass must have
    // been started, since the context comes from the scope. The default point 0.5, 0.5 is the
    // centre of the first pixel.
    SampleRecord sample(uint64_t channel, double x = 0.5, double y = 0.5)
    {
        SampleRecord record;
        record.leading_word = channel;
        record.x = x;
        record.y = y;
        root().compute_sample(record, scope->get_context(), nullptr, 0);
        return record;
    }

    // Uses the storage of the base class, which is already built when members are initialised. The
    // second argument, the environment storage, is null, so tests that need environment maps make
    // their own renderer. The scope is declared after the renderer and is thus destroyed first.
    Renderer renderer{storage.get(), nullptr, nullptr, nullptr};
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
};

} // namespace

// Starts from a new root of type 0, with Source as its only visible input, and then follows what
// the advanced switch and an attached size component do to its properties.
TEST_F(RootTest, NewRootIsASimpleFilterWithItsProperties)
{
    RootComponent& r = root();
    EXPECT_EQ(r.get_filter_type(), 0);
    EXPECT_TRUE(r.is_simple_filter());
    EXPECT_EQ(visible_inputs(r), std::vector<std::wstring>{L"Source"});
    EXPECT_EQ(r.get_property(L"FilterTypeComment", 1).get_string(),
              L"- Produces 2D textures and effects\n- No Lighting Tab in Filter Controls\n- Most Render Channels are "
              L"disabled");
    const Property type = r.get_property(L"FilterType", 1);
    ASSERT_EQ(type.get_list_item_count(), 3u);
    EXPECT_EQ(type.get_list_item(2).first, L"PBR surface");
    EXPECT_EQ(type.get_attributes(), 0x26u);

    // Lists the properties that belong to the root itself. The full list also holds one for each
    // connection point, and those are filtered out by name.
    auto own_properties = [&] {
        PropertiesList list;
        r.get_properties(list, 1);
        std::vector<std::wstring> names;
        for (const Property& property : list)
            if (!r.get_interface().has_connection_point(property.get_name()))
                names.push_back(property.get_name());
        return names;
    };
    // The three are the filter type, its comment and the advanced switch; turning the switch on
    // adds the four entries for pixel and size components, after the others.
    EXPECT_EQ(own_properties().size(), 3u);
    Property advanced = r.get_property(L"Advanced", 1);
    advanced.set_bool(true);
    r.set_property(advanced);
    EXPECT_EQ(own_properties(), (std::vector<std::wstring>{L"FilterType", L"FilterTypeComment", L"Advanced",
                                                           L"AddPixelX", L"AddPixelY", L"AddWidth", L"AddHeight"}));
    EXPECT_TRUE(r.get_property(L"AddPixelX", 1).is_enabled());
    auto* pixel = dynamic_cast<RenderableComponent*>(manager->create_component(L"PixelX", L"pixel x"));
    // Naming the root as master attaches the component to it. From then on the root counts one
    // component of this kind and disables the entry that would add another, while AddWidth stays
    // enabled because each kind is counted separately.
    pixel->set_master_by_name(r.get_name());
    EXPECT_EQ(r.get_image_size_slave_count(2), 1u);
    EXPECT_FALSE(r.get_property(L"AddPixelX", 1).is_enabled());
    EXPECT_TRUE(r.get_property(L"AddWidth", 1).is_enabled());
    EXPECT_EQ(r.get_property(L"AddPixelX", 1).get_action_target().first, L"PixelX");
    EXPECT_TRUE(RootComponent::is_image_size_component(pixel));
    EXPECT_FALSE(RootComponent::is_image_size_component(&r));
}

// Type 1 is the legacy surface and type 2 the PBR surface. Switching between them changes the
// visible inputs and copies the constants of matching inputs across, in both directions.
TEST_F(RootTest, FilterTypeChangesShowInputsAndCarryConstants)
{
    RootComponent& r = root();
    r.set_filter_type(2);
    EXPECT_EQ(visible_inputs(r), (std::vector<std::wstring>{L"PBRAlbedo", L"PBRHeight", L"PBRRoughness", L"PBRMetallic",
                                                            L"PBREmission", L"PBRSurfaceHeight"}));
    // The albedo starts as magenta, red and blue at 1 with green at 0.
    const RGBAColor albedo = color(L"PBRAlbedo").get_color_value();
    EXPECT_EQ(albedo.r, 1.0);
    EXPECT_EQ(albedo.g, 0.0);
    EXPECT_EQ(albedo.b, 1.0);

    r.set_filter_type(1);
    grey(L"Metallic").set_real_value(0.7);
    grey(L"ReflectionBlur").set_real_value(0.3);
    // Connects a map over the constant 0.7. The switch to type 2 drops the connection but still
    // carries the constant, as the checks below show.
    connect_constant(L"Metallic", L"metal");
    EXPECT_TRUE(input(L"Metallic").is_connected());
    r.set_filter_type(2);
    EXPECT_DOUBLE_EQ(grey(L"PBRMetallic").get_real_value(), 0.7);
    EXPECT_DOUBLE_EQ(grey(L"PBRRoughness").get_real_value(), 0.3);
    // The legacy surface takes its height scale from the lighting settings, so that is where the
    // PBR surface height gets its starting value.
    EXPECT_DOUBLE_EQ(grey(L"PBRSurfaceHeight").get_real_value(), r.get_lighting_settings().m_height_scale);
    EXPECT_FALSE(input(L"Metallic").is_connected());

    // Now the way back: the 0.1 set on the PBR input replaces the 0.7 that Metallic held before.
    grey(L"PBRMetallic").set_real_value(0.1);
    r.set_filter_type(1);
    EXPECT_DOUBLE_EQ(grey(L"Metallic").get_real_value(), 0.1);

    // The same type again changes nothing and notifies nothing.
    const uint32_t counter = r.get_change_counter();
    r.set_filter_type(1);
    EXPECT_EQ(r.get_change_counter(), counter);
}

// The type must be checked before anything is changed. If the inputs were switched first and the
// error thrown afterwards, the visible list or the change counter would differ.
TEST_F(RootTest, InvalidFilterTypeLeavesTheRootUnchanged)
{
    RootComponent& r = root();
    // Starting from type 1 rather than the default 0 means that a fall back to the default would
    // also be noticed.
    r.set_filter_type(1);
    const auto visible = visible_inputs(r);
    const uint32_t counter = r.get_change_counter();
    EXPECT_EQ(message_of<Zelk::StateError>([&] { r.set_filter_type(3); }),
              L"Unexpected filter type 3 in root component '" + r.get_name() + L"'.");
    EXPECT_EQ(r.get_filter_type(), 1);
    EXPECT_EQ(visible_inputs(r), visible);
    EXPECT_EQ(r.get_change_counter(), counter);
}

TEST_F(RootTest, LightingSettingsAreValidatedAndComparedBeforeStoring)
{
    RootComponent& r = root();
    LightingSettings same = r.get_lighting_settings();
    // A rotation component off by 1e-9 counts as equal, so the call stores nothing new and the
    // change counter stays put. The comparison therefore has a tolerance for rotations.
    same.m_environment.m_rotation.x = 1e-9;
    uint32_t counter = r.get_change_counter();
    r.set_lighting_settings(same);
    EXPECT_EQ(r.get_change_counter(), counter);

    LightingSettings invalid;
    invalid.m_height_scale = 2.0;
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { r.set_lighting_settings(invalid); }), L"Invalid height scale 2.");
    // The height scale is still the default 0.2, so the refused record was checked before it
    // replaced the stored one.
    EXPECT_DOUBLE_EQ(r.get_lighting_settings().m_height_scale, 0.2);

    LightingSettings other;
    other.m_height_scale = 0.5;
    r.set_lighting_settings(other); // a 2D filter stores it without a change notification
    EXPECT_EQ(r.get_change_counter(), counter);
    EXPECT_DOUBLE_EQ(r.get_lighting_settings().m_height_scale, 0.5);
}

// Sets the fields away from simple values, writes them as items and reads them back into a new
// record. Rotation and light directions are converted to angles on the way, so equality has to
// survive that conversion too.
TEST(RootLightingItems, WriteThenReadGivesAnEqualRecord)
{
    LightingSettings settings;
    settings.m_height_scale = 0.4;
    settings.m_pbr_elevation = 1;
    settings.m_custom_height_scale = 0.7;
    settings.m_environment.m_name = L"Beach";
    settings.m_environment.m_brightness = 2.5;
    settings.m_environment.m_saturation = 0.5;
    // A quarter turn about the y axis. A quaternion holds half the angle, so sin and cos of 45
    // degrees stand for 90 degrees, the value expected in the Rotation item below.
    const double s = std::sin(3.141592653589793 / 4.0);
    settings.m_environment.m_rotation = Quaternion{0.0, s, 0.0, std::cos(3.141592653589793 / 4.0)};
    settings.m_ambient_light = LightingColor{0.1, 0.2, 0.3};
    settings.m_ambient_occlusion = true;
    settings.m_reflective_occlusion = true;
    settings.m_current_occlusion.m_ray_directions = 12;
    settings.m_adjustments.m_midtones = 0.25;
    // All three have unit length, for example 0.36² + 0.48² + 0.8² = 1. A direction is stored as
    // angles, so a vector of another length would not come back the same.
    const double directions[3][3] = {{-1.0, 0.0, 0.0}, {0.0, -0.6, 0.8}, {0.36, 0.48, -0.8}};
    for (int i = 0; i < 3; ++i)
    {
        AreaLight light;
        std::copy(directions[i], directions[i] + 3, light.m_direction);
        light.m_color = LightingColor{1.0, 0.5, 0.25 * i};
        light.m_angular_width_index = static_cast<uint32_t>(i + 2);
        // Light 0 affects both channels, light 1 only the diffuse and light 2 only the specular. A
        // light that affects neither cannot be written; BadItemsFailWithTheirMessages covers that
        // case.
        light.m_affects_diffuse = i != 2;
        light.m_affects_specular = i != 1;
        settings.m_lights.push_back(light);
    }
    DataItem item(L"Result");
    RootComponent::write_lighting_settings(item, settings);
    const DataItem& environment = item.get_item(L"Lighting").get_item(L"Environment");
    EXPECT_NEAR(environment.get_item(L"Rotation").get_parameter(L"value").get_real(), 90.0, 1e-12);
    LightingSettings read;
    ASSERT_TRUE(RootComponent::read_lighting_settings(item, read));
    EXPECT_TRUE(read == settings);
    EXPECT_EQ(read.m_current_occlusion.m_heightmap_miplevel, 3u); // not part of the file

    // Without a Lighting item the reader returns false and leaves the record alone, so the 0.9 set
    // beforehand survives.
    DataItem empty(L"Result");
    LightingSettings untouched;
    untouched.m_height_scale = 0.9;
    EXPECT_FALSE(RootComponent::read_lighting_settings(empty, untouched));
    EXPECT_DOUBLE_EQ(untouched.m_height_scale, 0.9);
}

TEST(RootLightingItems, RotationAnglesAndAxes)
{
    // The identity is written as angle 0 with a zero axis, and a zero axis stays zero on reading.
    DataItem item(L"Result");
    RootComponent::write_lighting_settings(item, LightingSettings());
    DataItem& environment = item.get_item(L"Lighting").get_item(L"Environment");
    EXPECT_EQ(environment.get_item(L"Rotation").get_parameter(L"value").get_real(), 0.0);
    EXPECT_EQ(environment.get_item(L"RotationAxis").get_parameter(L"y").get_real(), 0.0);

    struct Case
    {
        double angle;
        bool axis;
        Quaternion expected;
    };
    const double h = std::sqrt(0.5);
    // The angle is halved for the quaternion and the y axis is used when no axis item exists. 90
    // gives sin 45 and cos 45. 360 gives cos 180 = -1 and is not folded back to 0. -90 is first
    // brought to 270, so y is sin 135 and w is cos 135, about 0.707 and -0.707; halving -90
    // directly would give both signs reversed.
    const Case cases[] = {
        {90.0, false, {0.0, h, 0.0, h}},
        {360.0, false, {0.0, 0.0, 0.0, -1.0}},
        {-90.0,
         false,
         {0.0, std::sin(270.0 * 3.141592653589793 / 360.0), 0.0, std::cos(270.0 * 3.141592653589793 / 360.0)}},
        {180.0, true, {1.0, 0.0, 0.0, 0.0}}, // the axis (2, 0, 0) is scaled to unit length
    };
    for (const Case& test : cases)
    {
        environment.get_item(L"Rotation").get_parameter(L"value").set_real(test.angle);
        // All cases reuse one item tree, so an axis left by the writer or by an earlier case is
        // removed before the next one decides whether to add its own.
        if (environment.has_item(L"RotationAxis"))
            environment.remove_unique_item(L"RotationAxis");
        if (test.axis)
        {
            DataItem& axis = environment.add_unique_item(L"RotationAxis");
            axis.add_parameter(TYPE_REAL, L"x").set_real(2.0);
            axis.add_parameter(TYPE_REAL, L"y").set_real(0.0);
            axis.add_parameter(TYPE_REAL, L"z").set_real(0.0);
        }
        LightingSettings read;
        RootComponent::read_lighting_settings(item, read);
        const Quaternion& q = read.m_environment.m_rotation;
        EXPECT_NEAR(q.x, test.expected.x, 1e-12) << test.angle;
        EXPECT_NEAR(q.y, test.expected.y, 1e-12) << test.angle;
        EXPECT_NEAR(q.w, test.expected.w, 1e-12) << test.angle;
    }
}

// A rotation or a light direction rounded just past unit length is written as its limit, not as NaN.
TEST(RootLightingItems, ValuesRoundedPastUnitLengthAreWrittenAsTheirLimits)
{
    // The next double above 1, an excess of about 2.2e-16 such as rounding can leave. acos and
    // asin return NaN for it, so the writer has to limit the value before converting it to an
    // angle.
    const double above_one = std::nextafter(1.0, 2.0);
    LightingSettings settings;
    settings.m_environment.m_rotation = Quaternion{0.0, 0.0, 0.0, above_one};
    AreaLight light;
    light.m_direction[0] = 0.0;
    light.m_direction[1] = 0.0;
    light.m_direction[2] = above_one;
    settings.m_lights.push_back(light);
    DataItem item(L"Result");
    RootComponent::write_lighting_settings(item, settings);
    const DataItem& lighting = item.get_item(L"Lighting");
    const DataItem& environment = lighting.get_item(L"Environment");
    EXPECT_EQ(environment.get_item(L"Rotation").get_parameter(L"value").get_real(), 0.0);
    for (const wchar_t* name : {L"x", L"y", L"z"})
        EXPECT_EQ(environment.get_item(L"RotationAxis").get_parameter(name).get_real(), 0.0) << name;
    // The first item under Lighting is the light. Its z component, limited to 1, gives a longitude
    // of 90 degrees.
    EXPECT_EQ(lighting.get_items().begin()->get_item(L"Longitude").get_parameter(L"value").get_real(), 90.0);
}

// Each block damages one thing in an otherwise valid tree and checks both the exception type and
// its text. Unknown values are a StateError, an unknown item name is an ArgumentError and a
// missing required item is DataItemNotFound.
TEST(RootLightingItems, BadItemsFailWithTheirMessages)
{
    // Returns a new valid tree on every call, with occlusion on and one light, so that the
    // Shadowing item and the light's items are there to be changed.
    auto base = [] {
        DataItem item(L"Result");
        LightingSettings settings;
        settings.m_ambient_occlusion = true;
        settings.m_lights.push_back(AreaLight());
        RootComponent::write_lighting_settings(item, settings);
        return item;
    };
    auto read = [](const DataItem& item) {
        LightingSettings settings;
        RootComponent::read_lighting_settings(item, settings);
    };
    // Overwrites the value of one existing item. A light is taken as the first entry of the
    // Lighting list, while any other parent is looked up by its name.
    auto set_unsigned = [](DataItem& item, const wchar_t* parent, const wchar_t* name, uint32_t value) {
        DataItem& lighting = item.get_item(L"Lighting");
        DataItem& holder = std::wstring(parent) == L"Light" ? *lighting.get_items().begin() : lighting.get_item(parent);
        holder.get_item(name).get_parameter(L"value").set_unsigned(value);
    };
    {
        DataItem item = base();
        set_unsigned(item, L"Ambience", L"Shadowing", 3);
        EXPECT_EQ(message_of<Zelk::StateError>([&] { read(item); }), L"Unknown shadowing mode 3.");
    }
    {
        DataItem item = base();
        set_unsigned(item, L"Light", L"AffectDiffuseSpecular", 5);
        EXPECT_EQ(message_of<Zelk::StateError>([&] { read(item); }),
                  L"Unknown light diffuse specular influence mode 5.");
    }
    {
        DataItem item = base();
        set_unsigned(item, L"Light", L"AngularWidthIndex", 7);
        EXPECT_EQ(message_of<Zelk::StateError>([&] { read(item); }), L"Unknown light type 7.");
    }
    {
        DataItem item = base();
        item.get_item(L"Lighting").add_item(L"Lamp");
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { read(item); }), L"Unexpected item name 'Lamp'.");
    }
    {
        DataItem item = base();
        // Height is required, so leaving it out fails the read. Ambience, removed in the next
        // block, is optional and yields the defaults.
        item.get_item(L"Lighting").remove_unique_item(L"Height");
        EXPECT_THROW(read(item), DataItemNotFound);
    }
    {
        DataItem item = base();
        item.get_item(L"Lighting").remove_unique_item(L"Ambience");
        // Occlusion was on when the tree was written. Finding it off afterwards shows that the
        // reader used the defaults for the missing item.
        LightingSettings settings;
        RootComponent::read_lighting_settings(item, settings);
        EXPECT_FALSE(settings.m_ambient_occlusion);
        EXPECT_TRUE(settings.m_current_occlusion == LightingSettings().m_current_occlusion);
    }

    // The remaining two cases fail on writing instead: the settings hold combinations for which
    // the file has no form. Reflective occlusion is stored only together with ambient occlusion.
    LightingSettings reflective_only;
    reflective_only.m_reflective_occlusion = true;
    DataItem target(L"Result");
    EXPECT_EQ(message_of<Zelk::StateError>([&] { RootComponent::write_lighting_settings(target, reflective_only); }),
              L"Storing settings: Incorrect combination of ambient (=false) and reflective (=true) occlusion "
              L"paramenters");
    LightingSettings dark_light;
    dark_light.m_lights.push_back(AreaLight());
    dark_light.m_lights[0].m_affects_diffuse = false;
    dark_light.m_lights[0].m_affects_specular = false;
    DataItem other(L"Result");
    EXPECT_EQ(message_of<Zelk::StateError>([&] { RootComponent::write_lighting_settings(other, dark_light); }),
              L"Light doesn't affect diffuse and specular channels");
}

// A channel counts as constant only while the inputs behind it are unconnected. Kernel channels
// are asked for by number, export channels through a layout that says which kernel channels they
// are made of.
TEST_F(RootTest, ConstantChannelsFollowTheConnectionsOfTheInputs)
{
    RootComponent& r = root();
    r.set_filter_type(1);
    grey(L"ReflectionBlur").set_real_value(0.25);
    EXPECT_TRUE(r.is_constant_kernel_channel(5));
    // Channel 0, the final shaded colour, is not reported as constant although no input is
    // connected yet.
    EXPECT_FALSE(r.is_constant_kernel_channel(0));
    double value[4];
    r.get_constant_kernel_value(5, value);
    // Channel 5 gives one minus the reflection blur: 1 - 0.25 = 0.75. Its fourth component, the
    // alpha, is 1.
    EXPECT_DOUBLE_EQ(value[0], 0.75);
    EXPECT_EQ(value[3], 1.0);
    // Channel 9 belongs to the PBR surface. Both queries refuse it for a legacy root, each with
    // its own ending to the message.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { r.is_constant_kernel_channel(9); }),
              L"Invalid kernel channel 'Albedo' is requested for 'Legacy surface' filter type while checking for "
              L"constant channel.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { r.get_constant_kernel_value(9, value); }),
              L"Invalid kernel channel 'Albedo' is requested for 'Legacy surface' filter type while getting "
              L"constant value.");

    r.set_filter_type(2);
    grey(L"PBRRoughness").set_real_value(0.4);
    ExportRenderingInfo::ChannelsLayout layout;
    ExportRenderingInfo::ChannelComposition entry;
    // Export channel 3 takes three components from kernel channel 9 and the fourth from channel
    // 12. It is constant only if both of those are.
    entry.export_channel = 3;
    entry.sources[0] = {9, 1, false};
    entry.sources[1] = {9, 2, false};
    entry.sources[2] = {9, 3, false};
    entry.sources[3] = {12, 1, true};
    layout.entries.push_back(entry);
    EXPECT_TRUE(r.is_constant_export_channel(3, layout));
    // The layout has no entry for export channel 4, and such a channel is not called constant.
    EXPECT_FALSE(r.is_constant_export_channel(4, layout));
    // One connected source is enough to make the composed channel vary, even though the albedo is
    // still a constant.
    connect_constant(L"PBRRoughness", L"rough");
    EXPECT_FALSE(r.is_constant_export_channel(3, layout));
}

// Clipping changes the colour and also the checksum, so a clipped result can be told apart from a
// source that had the clipped values to begin with.
TEST_F(RootTest, SimpleFilterSamplesItsSourceAndClipsWithTheSalt)
{
    RootTestConstant& source = connect_constant(L"Source", L"source");
    source.color[0] = 1.2;
    source.color[1] = -0.5;
    RenderingSettings settings;
    settings.clip_hdr_for_result = true;
    // The settings have to be in effect before the pass starts, since the pass initialises the
    // root with them.
    apply_settings(settings);
    start_pass();
    EXPECT_TRUE(root().is_simple_filter_in_force());
    const SampleRecord record = sample(RootComponent::KERNEL_FINAL);
    EXPECT_EQ(record.red, 1.0);
    EXPECT_EQ(record.green, 0.0);
    EXPECT_EQ(record.blue, 0.75);
    // The constant's own checksum, merge(0, 11), is merged once more as a cached sample and then
    // into the root's record, which starts at 0.
    uint32_t expected = merge_sample_checksum(0, merge_sample_checksum(0, 11)); // the source entry's checksum
    const uint32_t salt = root().get_checksum_salt();
    // Every clipped component folds in the salt with its own code, red before green. Blue at 0.75
    // is within range and adds nothing.
    expected = merge_sample_checksum(expected, salt ^ 2u); // red above 1
    expected = merge_sample_checksum(expected, salt ^ 3u); // green below 0
    EXPECT_EQ(record.checksum, expected);

    // A filter of type 0 has a single result, so the call for several channels is refused even
    // when only the final channel is asked for.
    ExportRenderingMultidata data;
    data.mask = RootComponent::KERNEL_FINAL;
    EXPECT_EQ(
        message_of<Zelk::RuntimeError>([&] { root().sample_multichannel(data, scope->get_context(), nullptr, 0); }),
        L"Simple filter doesn't support multi-channel data.");
}

// Reads the channels of an unconnected legacy root one at a time, then several in one call, and
// expects the same numbers from both.
TEST_F(RootTest, LegacyChannelsOfConstantInputs)
{
    RootComponent& r = root();
    r.set_filter_type(1);
    color(L"SurfaceColor").set_color_value(RGBAColor{0.5, 0.25, 1.0, 0.5});
    grey(L"Reflectivity").set_real_value(0.6);
    grey(L"ReflectionBlur").set_real_value(0.25);
    grey(L"Metallic").set_real_value(0.3);
    LightingSettings lighting;
    // A brightness of 0 removes the contribution of the environment. With no lights and black
    // ambient the final colour must then be black, whatever the surface is.
    lighting.m_environment.m_brightness = 0.0;
    r.set_lighting_settings(lighting);
    start_pass();
    EXPECT_TRUE(r.is_legacy_surface_in_force());

    struct Case
    {
        uint64_t bit;
        double red;
        double alpha;
    };
    // The specular exponent channel is one minus the blur, 1 - 0.25 = 0.75. Only the diffuse and
    // final channels carry the surface colour's alpha of 0.5; the others are opaque.
    const Case cases[] = {
        {RootComponent::KERNEL_DIFFUSE, 0.5, 0.5},
        {RootComponent::KERNEL_SPECULAR_STRENGTH, 0.6, 1.0},
        {RootComponent::KERNEL_SPECULAR_EXPONENT, 0.75, 1.0},
        {RootComponent::KERNEL_METALLIC, 0.3, 1.0},
        {RootComponent::KERNEL_FINAL, 0.0, 0.5}, // no environment, no lights, black ambient: black
    };
    for (const Case& test : cases)
    {
        const SampleRecord record = sample(test.bit);
        EXPECT_DOUBLE_EQ(record.red, test.red) << test.bit;
        EXPECT_DOUBLE_EQ(record.alpha, test.alpha) << test.bit;
    }
    // Sampling does not skip a channel that the surface type lacks: the albedo bit on a legacy
    // root ends in an error.
    EXPECT_EQ(message_of<Zelk::LogicError>([&] { sample(RootComponent::KERNEL_PBR_ALBEDO); }),
              L"Error processing single channel.");

    // Several channels at once give the values of the single-channel calls.
    ExportRenderingMultidata data;
    data.mask = RootComponent::KERNEL_FINAL | RootComponent::KERNEL_AMBIENT_OCCLUSION | RootComponent::KERNEL_METALLIC;
    data.x = data.y = 0.5;
    r.sample_multichannel(data, scope->get_context(), nullptr, 0);
    const SampleRecord final_colour = sample(RootComponent::KERNEL_FINAL);
    EXPECT_DOUBLE_EQ(data.slots[0].red, final_colour.red);
    EXPECT_DOUBLE_EQ(data.slots[0].alpha, final_colour.alpha);
    // A slot is numbered after its channel: 0 is the final colour, 6 the metallic value and 7 the
    // ambient occlusion, which is 1 because occlusion is off.
    EXPECT_DOUBLE_EQ(data.slots[6].red, 0.3);
    EXPECT_DOUBLE_EQ(data.slots[7].red, 1.0);
    // The exponent follows the blur of 0.25: 10 to the power (1 - 0.25) * 4 = 3, so 1000.
    EXPECT_DOUBLE_EQ(data.exponent, std::pow(10.0, 3.0));
}

// The exponents follow their formulas also for inputs outside 0..1 (a lookup at an exponent outside the map's
// levels then fails in the environment); a negative roughness, which has no real power, counts as 0.
TEST(RootShading, ExponentsFollowTheirFormulasAndANegativeRoughnessCountsAsZero)
{
    // The blur exponent is 10 to the power (1 - blur) * 4. A blur of 0 gives 10^4, 1 gives 1, 2
    // gives 10^-4 and -0.5 gives 10^6, so nothing is limited to the usual range.
    EXPECT_DOUBLE_EQ(get_blur_exponent(0.0), 10000.0);
    EXPECT_DOUBLE_EQ(get_blur_exponent(1.0), 1.0);
    EXPECT_DOUBLE_EQ(get_blur_exponent(2.0), 1e-4);
    EXPECT_DOUBLE_EQ(get_blur_exponent(-0.5), 1e6);
    // Roughness is raised to 0.75 before it enters the same formula. That power is what a negative
    // number has no real value for.
    EXPECT_DOUBLE_EQ(get_roughness_exponent(3.0), std::pow(10.0, (1.0 - std::pow(3.0, 0.75)) * 4.0));
    for (double v : {-0.5, -1e9})
        EXPECT_DOUBLE_EQ(get_roughness_exponent(v), 10000.0) << v;
    // The sign is kept and the power is applied to the magnitude: -(0.25²) = -0.0625. With the
    // inverse exponent the second call restores -0.3, so values below 0 survive a round trip.
    EXPECT_DOUBLE_EQ(linearize(-0.25, 2.0), -0.0625);
    EXPECT_DOUBLE_EQ(linearize(linearize(-0.3, 2.2), 1.0 / 2.2), -0.3);
}

// A legacy surface's reflection looks the environment up at its own exponent: one above the map's largest
// level fails with the environment's error, which passes through unchanged.
TEST(RootShading, ALegacyReflectionBeyondTheMapsLevelsFailsInTheEnvironment)
{
    Zelk::Graphics::BitmapRGB_F32 pixels(8, 12);
    EnvironmentStorage::EnvironmentBitmap bitmap(pixels, nullptr);
    // Three exponent levels, 1, 10 and 100. The handle and the bitmap are locals passed by
    // address, so they have to stay alive for both shading calls.
    const EnvironmentStorage::BitmapHandle map(&bitmap, {1, 10, 100}, false);
    ShadingEnvironment environment;
    environment.environment = &map;
    LegacySurface surface;
    surface.reflectivity = 1.0;
    double result[4];
    surface.reflection_blur = 0.5; // exponent 100, the largest level
    // The return value is the exponent of the surface, 10 to the power (1 - 0.5) * 4 = 100. The
    // largest level is still accepted.
    EXPECT_DOUBLE_EQ(shade_legacy(environment, surface, result), 100.0);
    surface.reflection_blur = 0.25; // exponent 1000
    const std::wstring message = message_of<Zelk::StateError>([&] { shade_legacy(environment, surface, result); });
    // A search backwards from position 0 can only match at the start, so this tests the beginning
    // of the message and leaves the rest of it open.
    EXPECT_EQ(message.rfind(L"Specular exponent 1000 is too large (greater than 100) for environment", 0), 0u)
        << Zelk::Strings::to_utf8(message);
}

// Puts several extreme inputs into one shading call without an environment map and asks only for
// finite, predictable output.
TEST(RootShading, PbrWithoutEnvironment)
{
    ShadingEnvironment environment;
    environment.gamma = 2.2;
    environment.ambient = LightingColor{0.5, 0.5, 0.5};
    std::vector<AreaLight> lights(1);
    lights[0].m_direction[0] = 0.0;
    lights[0].m_direction[2] = -1.0; // straight against the view: the half vector's floor keeps it finite
    environment.lights = &lights;
    PbrSurface surface;
    surface.albedo[0] = surface.albedo[1] = surface.albedo[2] = 0.5;
    surface.metallic = 1.0;
    // A negative roughness, which counts as 0 in the exponent, must not turn the result into NaN.
    surface.roughness = -0.2;
    // The emission alpha of 0 has to cancel the red value of 5. If it did not, the first component
    // would differ from the other two.
    surface.emission[3] = 0.0;
    surface.emission[0] = 5.0;
    double result[4];
    bool specular = false;
    const double exponent = shade_pbr(environment, surface, result, specular);
    EXPECT_TRUE(specular);
    EXPECT_TRUE(std::isfinite(exponent));
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_TRUE(std::isfinite(result[c]));
        EXPECT_NEAR(result[c], 0.5, 1e-12); // metallic: no diffuse; emission alpha 0 adds nothing
    }
    EXPECT_EQ(result[3], 1.0);
}

namespace
{

// Opened in binary mode so that line ends arrive unchanged, because the saved text is compared
// byte for byte. A file that cannot be opened yields no characters and raises nothing here.
std::string read_fixture(const char* name)
{
    std::ifstream file(std::string(PARVANE_TEST_DATA_DIR) + "/PVNLib/filters/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Fixture for roots that come from a filter file. The manager is created by load, not by the
// constructor, so a test can watch a load fail.
class RootFileTest : public ::testing::Test
{
protected:
    RootFileTest()
    {
        ParvaneTests::ensure_test_point_type();
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        (void)constant_registered;
    }
    // Undoes the setup in reverse: the manager goes before the dispatcher it was created with, and
    // the installed defaults are removed last. The manager is null when a load has thrown, so it
    // is checked first.
    ~RootFileTest() override
    {
        if (manager)
            manager->release();
        manager.reset();
        dispatcher.release();
        ComponentDefaults::remove_instance();
    }

    // Parses the text and builds a new manager from it. A test that loads twice releases and
    // resets the manager in between, because the assignment at the end would build the new one
    // while the old one still exists.
    void load(const std::string& text)
    {
        Zelk::IO::MemoryStream stream;
        stream.write(text.size(), text.data());
        // Writing leaves the stream position at the end, so it goes back to the start before the
        // parser reads.
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        std::unique_ptr<DataItem> root;
        try
        {
            root = XMLSerializer(get_filter_schema()).read(stream, false);
        }
        catch (...)
        {
            // The stream is released on both ways out; the parser's exception then goes on to the
            // test.
            stream.release();
            throw;
        }
        stream.release();
        // The manager does not write the Information item, so it is kept here and added again by
        // save.
        information = std::make_unique<DataItem>(root->get_item(L"Information"));
        manager = std::make_unique<ComponentManager>(dispatcher, &curve_presets, *root);
    }

    std::string save()
    {
        DataItem root(L"Filter");
        manager->save(root);
        root.add_unique_item(*information);
        // Reading uses the general filter schema, while writing uses one made for this manager and
        // its dispatcher.
        std::unique_ptr<Schema> schema = create_filter_schema(dispatcher, *manager);
        Zelk::IO::MemoryStream stream;
        XMLSerializer(*schema).write(stream, root);
        std::string text(stream.get_size(), '\0');
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        stream.read(text.size(), text.data());
        stream.release();
        return text;
    }

    RootComponent& root() { return dynamic_cast<RootComponent&>(manager->get_root_map()); }

    // The smallest preset tree the tests use, with one Index item and no content. The manager
    // receives a pointer to it, so it is declared before the manager and destroyed after it.
    DataItem curve_presets = [] {
        DataItem presets(L"CurvePresets");
        presets.add_unique_item(L"Index");
        return presets;
    }();
    TheComponentDispatcher dispatcher;
    std::unique_ptr<ComponentManager> manager;
    std::unique_ptr<DataItem> information;
};

} // namespace

TEST_F(RootFileTest, LitFilterLoadsAndSavesUnchanged)
{
    // The input and the expected file are different files, because loading drops some items. The
    // second half of the test loads the expected file itself.
    const std::string expected = read_fixture("root_lit.pvxml");
    load(read_fixture("root_lit_input.pvxml"));
    EXPECT_TRUE(root().is_pbr_surface());
    EXPECT_TRUE(root().is_advanced());
    const LightingSettings& lighting = root().get_lighting_settings();
    EXPECT_EQ(lighting.m_environment.m_name, L"Beach");
    EXPECT_EQ(lighting.m_pbr_elevation, 1u);
    EXPECT_TRUE(lighting.m_ambient_occlusion);
    EXPECT_FALSE(lighting.m_reflective_occlusion);
    EXPECT_EQ(lighting.m_current_occlusion.m_ray_directions, 8u);
    // An ASSERT, since the checks after it index the first light and must not run on an empty
    // list.
    ASSERT_EQ(lighting.m_lights.size(), 1u);
    EXPECT_FALSE(lighting.m_lights[0].m_affects_specular);
    EXPECT_DOUBLE_EQ(lighting.m_lights[0].m_direction[0], -1.0);
    EXPECT_TRUE(root().get_interface().get_connection_point(L"PBRHeight")->is_connected());

    // The opacity items are accepted but not kept.
    const std::string saved = save();
    EXPECT_EQ(saved, expected);
    // Leaves the saved text on disk when it differs, so that it can be compared with the fixture
    // by other tools.
    if (saved != expected)
        std::ofstream("/tmp/root_lit.saved.pvxml", std::ios::binary) << saved;
    // The first manager is ended in full before the second load builds another.
    manager->release();
    manager.reset();
    // Loading and saving the stored form again must reproduce it exactly, so saving is stable
    // after the first round.
    load(expected);
    EXPECT_EQ(save(), expected);
}

TEST_F(RootFileTest, UnknownFilterTypeFailsTheLoad)
{
    try
    {
        load(read_fixture("root_bad_type.pvxml"));
        // Reached only when no exception was thrown. Without this line a load that accepts the
        // file would pass unnoticed.
        ADD_FAILURE() << "loaded";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Unexpected filter type 3 in root component 'result'.");
    }
}

// Runs two passes with a source image attached and changes the image's revision in between, then
// checks how a half transparent result is blended over the image.
TEST_F(RootTest, SourceImageRevisionWithoutNewCachesReinitialisesAndComposites)
{
    DataExchange exchange(nullptr, false, 1.0);
    const double grey[4] = {0.2, 0.4, 0.6, 1.0};
    exchange.create_image(4, 4, grey);
    renderer.set_data_exchange(&exchange);
    RootTestConstant& source = connect_constant(L"Source", L"source");
    source.color[3] = 0.5;
    start_pass();
    // The first pass ends here; its scope must be gone before start_pass makes the next one.
    scope->close();
    scope.reset();

    // Same image and mask, a new revision: the root initialises again instead of failing its check.
    exchange.remove_mask();
    EXPECT_NO_THROW(start_pass());

    // Blending over the opaque source: alpha 1 and the mean of the two colours.
    const SampleRecord record = sample(RootComponent::KERNEL_FINAL, 1.5, 1.5);
    EXPECT_DOUBLE_EQ(record.alpha, 1.0);
    // With a result alpha of 0.5 over an opaque pixel each side weighs one half: red (0.25 + 0.2)
    // / 2 = 0.225 and blue (0.75 + 0.6) / 2 = 0.675.
    EXPECT_DOUBLE_EQ(record.red, (0.25 + 0.2) / 2.0);
    EXPECT_DOUBLE_EQ(record.blue, (0.75 + 0.6) / 2.0);
    // The exchange is a local and dies before the fixture's renderer. The scope is closed first,
    // then the renderer lets go of the pointer, and only then is the exchange released.
    scope->close();
    scope.reset();
    renderer.set_data_exchange(nullptr);
    exchange.release();
}

// Several channels at once: each slot that is not opaque is blended over the source pixel, the opaque ones stay.
TEST_F(RootTest, MultichannelSlotsCompositeEachOverTheSource)
{
    DataExchange exchange(nullptr, false, 1.0);
    const double grey_source[4] = {0.2, 0.4, 0.6, 1.0};
    exchange.create_image(4, 4, grey_source);
    renderer.set_data_exchange(&exchange);
    RootComponent& r = root();
    r.set_filter_type(1);
    // Alpha 0.5 makes the diffuse slot half transparent, while the metallic slot stays opaque. One
    // call thus covers both the blended and the untouched case.
    color(L"SurfaceColor").set_color_value(RGBAColor{0.5, 0.25, 1.0, 0.5});
    grey(L"Metallic").set_real_value(0.3);
    start_pass();

    ExportRenderingMultidata data;
    data.mask = RootComponent::KERNEL_DIFFUSE | RootComponent::KERNEL_METALLIC;
    data.x = data.y = 1.5;
    r.sample_multichannel(data, scope->get_context(), nullptr, 0);
    EXPECT_DOUBLE_EQ(data.slots[1].alpha, 1.0);
    // Red is (0.5 + 0.2) / 2 = 0.35 and blue (1.0 + 0.6) / 2 = 0.8.
    EXPECT_DOUBLE_EQ(data.slots[1].red, (0.5 + 0.2) / 2.0);
    EXPECT_DOUBLE_EQ(data.slots[1].blue, (1.0 + 0.6) / 2.0);
    EXPECT_DOUBLE_EQ(data.slots[6].red, 0.3);
    EXPECT_DOUBLE_EQ(data.slots[6].alpha, 1.0);

    // A point far beyond the int range reads the same source pixel as the one-channel path.
    ExportRenderingMultidata far;
    far.mask = RootComponent::KERNEL_DIFFUSE;
    far.x = far.y = 1e12;
    r.sample_multichannel(far, scope->get_context(), nullptr, 0);
    // The expected value comes from the other path instead of being written out, so the test asks
    // only that both treat the far point alike. A plain conversion of 1e12 to int would be
    // undefined, as an int usually ends at 2147483647.
    const SampleRecord single = sample(RootComponent::KERNEL_DIFFUSE, 1e12, 1e12);
    EXPECT_DOUBLE_EQ(far.slots[1].red, single.red);
    EXPECT_DOUBLE_EQ(far.slots[1].alpha, single.alpha);
    scope->close();
    scope.reset();
    renderer.set_data_exchange(nullptr);
    exchange.release();
}

// The cache is used only while the output is strictly smaller than the limit. 4 by 2 pixels are 8
// pixels or 8e-6 megapixels, so a limit of 8e-6 leaves it off and 9e-6 turns it on.
TEST_F(RootTest, NormalCacheBelowTheMegapixelLimit)
{
    RootComponent& r = root();
    r.set_filter_type(1);
    RootTestConstant& height = connect_constant(L"Height", L"height");
    height.color[0] = height.color[1] = height.color[2] = 0.5;
    RenderingSettings settings;
    settings.output_width = 4;
    settings.output_height = 2;
    settings.use_cache_preservation = true;
    settings.cache_preservation_megapixels = 8e-6; // exactly the output: not in use
    apply_settings(settings);
    EXPECT_FALSE(r.is_normal_cache_in_use());
    settings.cache_preservation_megapixels = 9e-6;
    apply_settings(settings);
    EXPECT_TRUE(r.is_normal_cache_in_use());
    start_pass();

    // A pixel centre reads the cache, any other point computes; both see the flat height field.
    for (double x : {2.5, 2.3})
    {
        // With y at 1.5, x = 2.5 is a pixel centre and 2.3 is not. A flat field has the normal (0,
        // 0, 1), stored as 0.5, 0.5, 1, so both ways of getting it must agree on these numbers.
        const SampleRecord record = sample(RootComponent::KERNEL_NORMAL, x, 1.5);
        EXPECT_NEAR(record.red, 0.5, 1e-12) << x;
        EXPECT_NEAR(record.green, 0.5, 1e-12) << x;
        EXPECT_NEAR(record.blue, 1.0, 1e-12) << x;
    }
}

// Counts the references a lit root holds in the environment storage: taken when a pass initialises
// the root, shared between equal lights and given back once the filter is no longer lit.
TEST_F(RootTest, EnvironmentAndLightMapsOfLitFilters)
{
    const std::filesystem::path folder = lit_folder("parvane_root_env_");
    auto environments = lit_environments(folder);
    // The fixture's renderer has no environment storage, so this test runs its passes on a
    // renderer of its own.
    Renderer lit(storage.get(), environments.get(), nullptr, nullptr);

    RootComponent& r = root();
    r.set_filter_type(1);
    connect_constant(L"Height", L"height");
    grey(L"Reflectivity").set_real_value(0.5);
    LightingSettings lighting;
    lighting.m_environment.m_name = L"Missing"; // falls back to the default environment
    for (int i = 0; i < 2; ++i)
    {
        AreaLight light;
        light.m_angular_width_index = 2;
        light.m_color = LightingColor{1.0, 1.0, 1.0};
        lighting.m_lights.push_back(light);
    }
    r.set_lighting_settings(lighting);

    std::vector<SamplableComponent*> components;
    r.collect_samplable_components(components);
    // The same order as start_pass, but on the local renderer and without binding a thread scope.
    // Holding and releasing maps needs no sampling, so most of the test manages without one.
    auto pass = [&] {
        lit.reset_sampling_context_slots();
        for (SamplableComponent* component : components)
            component->prepare(lit);
        for (SamplableComponent* component : components)
            component->initialize(lit, {});
    };
    pass();
    EXPECT_EQ(environments->get_reference_count(L"Alps#M"), 1u);
    // Two lights of one width share one handle.
    EXPECT_EQ(environments->get_reference_count(L"Light60_PV2_FACTORY_AREA_LIGHT#M"), 1u);
    {
        // The scope lives in a block of its own and is closed at its end, before the next pass
        // resets the context slots.
        Renderer::ThreadSamplingScope bound(lit, components);
        SampleRecord record;
        record.leading_word = RootComponent::KERNEL_FINAL;
        record.x = record.y = 0.5;
        r.compute_sample(record, bound.get_context(), nullptr, 0);
        EXPECT_TRUE(std::isfinite(record.red));
        EXPECT_GT(record.red, 0.0);
        bound.close();
    }

    // Index 0 asks for a light map that lit_environments did not add. Storing the settings
    // succeeds; the missing map is reported only when the next pass initialises the root.
    lighting.m_lights[1].m_angular_width_index = 0;
    r.set_lighting_settings(lighting);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { pass(); }),
              L"Light10_PV2_FACTORY_AREA_LIGHT error: the light doesn't exist in environment storage");

    // A 2D filter releases the maps it held.
    r.set_filter_type(0);
    // Changing the type does not release anything by itself in this test's view; the counts are
    // read after a pass has initialised the root as a 2D filter.
    pass();
    EXPECT_EQ(environments->get_reference_count(L"Alps#M"), 0u);
    EXPECT_EQ(environments->get_reference_count(L"Light60_PV2_FACTORY_AREA_LIGHT#M"), 0u);
    // The renderer is released before the storage whose maps it used, and the folder is deleted
    // only after the storage is gone.
    lit.release();
    environments->release();
    environments.reset();
    std::filesystem::remove_all(folder);
}

// A lit root reads its environment picture and light maps only for a render that has the shaded channel: the
// albedo channel of a PBR root leaves them unread, the final colour reads them, and the shaded channel refuses
// to be sampled in a pass that did not read them.
TEST_F(RootTest, EveryLitInitialisationOpensTheEnvironmentAndItsLights)
{
    const std::filesystem::path folder = lit_folder("parvane_root_unread_env_");
    auto environments = lit_environments(folder);
    Renderer lit(storage.get(), environments.get(), nullptr, nullptr);
    RootComponent& r = root();
    r.set_filter_type(2);
    LightingSettings lighting;
    lighting.m_environment.m_name = L"Missing"; // the default environment
    AreaLight light;
    light.m_angular_width_index = 2;
    light.m_color = LightingColor{1.0, 1.0, 1.0};
    lighting.m_lights.push_back(light);
    r.set_lighting_settings(lighting);
    // Reads both counts afresh at each call, the environment first and the light second, so one
    // comparison covers the pair.
    const auto held = [&] {
        return std::pair{environments->get_reference_count(L"Alps#M"),
                         environments->get_reference_count(L"Light60_PV2_FACTORY_AREA_LIGHT#M")};
    };
    using Counts = std::pair<std::uint32_t, std::uint32_t>;
    RenderingSettings settings;
    settings.channels = RenderingSettings::ChannelsSettings(2);
    lit.set_settings(settings);

    // Renders one pixel of one channel through the full renderer instead of sampling the root
    // directly. The pixel is returned by value, because the block that holds it ends with the
    // call.
    const auto render = [&](uint64_t channel) {
        RenderingBlock block(RenderingBlock::Rectangle{0, 0, 1, 1}, true, false);
        RenderTarget target;
        target.add(channel, &block);
        lit.render(target, r, MapRenderRequest{.prepare_components = true, .channels = channel});
        EXPECT_TRUE(block.is_complete());
        return block.get_high_precision_bitmap().get_row(0)[0];
    };
    // A channel that does not shade opens them as well: the initialisation of a lit root takes them.
    const uint64_t albedo = uint64_t(1) << 10;
    render(albedo);
    EXPECT_EQ(held(), Counts(1, 1));
    const auto shaded = render(1);
    // The counts stay at 1 rather than reaching 2, so another render does not add references to
    // maps that are already held.
    EXPECT_EQ(held(), Counts(1, 1));
    EXPECT_GT(shaded.channels[0], 0.0);
    // Back to the albedo: the pictures stay held.
    render(albedo);
    EXPECT_EQ(held(), Counts(1, 1));
    // A 2D filter lets it go before the storage ends.
    r.set_filter_type(0);
    // The render after the change of type is what makes the root give the maps back; the count is
    // checked only after it.
    render(1);
    EXPECT_EQ(held(), Counts(0, 0));
    lit.release();
    environments->release();
    environments.reset();
    std::filesystem::remove_all(folder);
}

TEST_F(RootTest, OcclusionChannelsOfALegacyRoot)
{
    RootComponent& r = root();
    r.set_filter_type(1);
    RootTestConstant& height = connect_constant(L"Height", L"height");
    // The height is 0 everywhere, so no point has anything higher around it that could shade it.
    height.color[0] = height.color[1] = height.color[2] = 0.0;
    LightingSettings lighting;
    lighting.m_ambient_occlusion = true;
    lighting.m_adjustments.m_black_point = 0.0;
    r.set_lighting_settings(lighting);
    start_pass();
    // A flat field is open everywhere: both channels are white after the adjustment.
    for (uint64_t bit :
         {uint64_t(RootComponent::KERNEL_AMBIENT_OCCLUSION), uint64_t(RootComponent::KERNEL_REFLECTIVE_OCCLUSION)})
    {
        const SampleRecord record = sample(bit, 0.3, 0.7);
        EXPECT_NEAR(record.red, 1.0, 1e-9) << bit;
        // The further results hold raw words, so the exponent is stored as the bits of a double
        // and has to be cast back by bits, not converted by value.
        EXPECT_EQ(std::bit_cast<double>(record.further_results[0]), 10000.0);
    }
    ExportRenderingMultidata data;
    data.mask = RootComponent::KERNEL_FINAL | RootComponent::KERNEL_AMBIENT_OCCLUSION;
    data.x = 0.3;
    data.y = 0.7;
    r.sample_multichannel(data, scope->get_context(), nullptr, 0);
    // The final colour must not depend on whether the occlusion was asked for in the same call or
    // only computed for the shading.
    const SampleRecord final_colour = sample(RootComponent::KERNEL_FINAL, 0.3, 0.7);
    EXPECT_DOUBLE_EQ(data.slots[0].red, final_colour.red);
    EXPECT_NEAR(data.slots[7].red, 1.0, 1e-9);
}

// The occlusion's checksum (what its direct height samples folded in) joins the results that use the occlusion:
// the occlusion channels and the final colour when a switch is on.
TEST_F(RootTest, OcclusionChecksumJoinsTheResultsThatUseIt)
{
    RootComponent& r = root();
    r.set_filter_type(1);
    RootTestConstant& height = connect_constant(L"Height", L"height");
    height.color[0] = height.color[1] = height.color[2] = 1.0; // a plateau at full height: nothing is traced
    LightingSettings lighting;
    lighting.m_ambient_occlusion = true;
    lighting.m_current_occlusion.m_direct_samples = 1;
    r.set_lighting_settings(lighting);
    start_pass();
    const double x = 0.30331, y = 0.70173; // off the pixel centres: the point's height is sampled directly
    ExportRenderingMultidata data;
    // Besides the final colour the mask asks for all the channels it is made from, so their
    // checksums can be read from the slots and put together again below.
    data.mask = RootComponent::KERNEL_FINAL | RootComponent::KERNEL_DIFFUSE | RootComponent::KERNEL_NORMAL |
                RootComponent::KERNEL_SPECULAR_STRENGTH | RootComponent::KERNEL_SPECULAR_EXPONENT |
                RootComponent::KERNEL_METALLIC | RootComponent::KERNEL_AMBIENT_OCCLUSION;
    data.x = x;
    data.y = y;
    r.sample_multichannel(data, scope->get_context(), nullptr, 0);
    // The height sample's own checksum, merged as every cached sample merges it.
    EXPECT_EQ(data.slots[7].checksum, merge_sample_checksum(0, merge_sample_checksum(0, 11)));
    // Sampled alone, the occlusion channel also carries the checksum of the normal in slot 3,
    // merged before its own. In the call for several channels slot 7 holds only the occlusion's
    // part.
    EXPECT_EQ(sample(RootComponent::KERNEL_AMBIENT_OCCLUSION, x, y).checksum,
              merge_sample_checksum(data.slots[3].checksum, data.slots[7].checksum));
    // The final colour: surface colour, normal, reflectivity, reflection blur, metallic, then the occlusion.
    uint32_t final_checksum = 0;
    // The order of this list is part of the result, because each merge starts from the one before.
    // Slot 2 is absent since its channel is not in the mask.
    for (int slot : {1, 3, 4, 5, 6, 7})
        final_checksum = merge_sample_checksum(final_checksum, data.slots[slot].checksum);
    EXPECT_EQ(data.slots[0].checksum, final_checksum);
}
