// The samplable base: change detection across passes, seamless wrapping, precision needs spreading upstream,
// dependency order and raster-backed sources.
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace PVNLib;
using ParvaneTests::ModelFixture;

namespace
{

// A map with one colour input; perks and the raster answer can be set per instance.
class SamplableTestMap : public Map
{
public:
    SamplableTestMap(ComponentManager* manager, const ComponentCreateParams& params)
        : Map(manager, params, get_class_interface_description())
    {
    }
    ~SamplableTestMap() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    Perks get_own_perks() const override { return perks; }
    bool is_bitmap_based() const override { return bitmap_based; }
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        record.red = record.green = record.blue = 0.5;
        record.alpha = 1.0;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"SamplableTestMap", L"Samplable", L"Test", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Input", L"Input", CONNECTION_POINT_COLOR, 0);
        return description;
    }
    static void create_component_schema(Serialization::Schema& item)
    {
        FilterComponent::create_component_schema(item);
        get_class_interface_description().create_schema(item);
    }
    static void create_defaults_schema(Serialization::Schema&) {}

    Perks perks{};
    bool bitmap_based = false;
};

const bool samplable_test_map_registered = ComponentRegistrar<SamplableTestMap>::register_class();

class SamplableTest : public ModelFixture, public ::testing::Test
{
protected:
    SamplableTest() { (void)samplable_test_map_registered; }
    ~SamplableTest() override { renderer.release(); }

    SamplableTestMap& create(const wchar_t* name)
    {
        return dynamic_cast<SamplableTestMap&>(*manager->create_component(L"SamplableTestMap", name));
    }

    // One render of a single pixel: the renderer prepares and initialises the map with these settings.
    void render(Map& map, const RenderingSettings& settings)
    {
        renderer.set_settings(settings);
        RenderingBlock block(RenderingBlock::Rectangle{0, 0, 1, 1}, true, false);
        RenderTarget target;
        target.add(1, &block);
        renderer.render(target, map, MapRenderRequest{.prepare_components = true});
    }

    Renderer renderer{nullptr, nullptr, nullptr, nullptr};
};

} // namespace

TEST_F(SamplableTest, PrepareDecidesWhetherTheComponentChanged)
{
    SamplableTestMap& map = create(L"map");
    EXPECT_TRUE(map.is_changed());
    RenderingSettings settings;
    render(map, settings);
    EXPECT_TRUE(map.is_changed()); // first pass
    render(map, settings);
    EXPECT_FALSE(map.is_changed());

    settings.variation = 7; // a new seed matters only to randomizable components
    render(map, settings);
    EXPECT_FALSE(map.is_changed());
    map.perks[PERK_RANDOMIZABLE] = 1;
    settings.variation = 8;
    render(map, settings);
    EXPECT_TRUE(map.is_changed());

    settings.supersampling_kernel = 1;
    render(map, settings);
    EXPECT_TRUE(map.is_changed());
    settings.jitter_amount = 0.5; // jitter counts only from kernel 2 on
    render(map, settings);
    EXPECT_FALSE(map.is_changed());
    settings.supersampling_kernel = 2;
    render(map, settings);
    settings.jitter_amount = 0.25;
    render(map, settings);
    EXPECT_TRUE(map.is_changed());

    map.notify_changed(nullptr);
    render(map, settings);
    EXPECT_TRUE(map.is_changed());
    render(map, settings);
    EXPECT_FALSE(map.is_changed());
}

TEST_F(SamplableTest, StaleSampleCachesMakeTheNextPassSampleEveryComponentAgain)
{
    SamplableTestMap& map = create(L"map");
    SamplableTestMap& source = create(L"source");
    map.get_interface().get_connection_point(L"Input")->connect(&source);
    const RenderingSettings settings;
    render(map, settings);
    render(map, settings);
    ASSERT_FALSE(map.is_changed());
    ASSERT_FALSE(source.is_changed());

    manager->mark_samplables_changed();
    render(map, settings);
    EXPECT_TRUE(map.is_changed());
    EXPECT_TRUE(source.is_changed());
    // Only the pass after the invalidation samples again.
    render(map, settings);
    EXPECT_FALSE(map.is_changed());
    EXPECT_FALSE(source.is_changed());
}

TEST_F(SamplableTest, PerksDecideWhichOptionalSettingsMatter)
{
    SamplableTestMap& map = create(L"map");
    RenderingSettings settings;
    render(map, settings);
    render(map, settings);
    ASSERT_FALSE(map.is_changed());

    // Each optional setting is ignored without its perk and re-initialises the component with it.
    struct Case
    {
        int perk;
        void (*change)(RenderingSettings&);
    };
    const Case cases[] = {
        {PERK_BLUR_RADIUS, [](RenderingSettings& s) { s.optimize_blurs = !s.optimize_blurs; }},
        {PERK_SUPERSAMPLE_INPUTS,
         [](RenderingSettings& s) { s.supersample_explicit_inputs = !s.supersample_explicit_inputs; }},
        {PERK_CLIP, [](RenderingSettings& s) { s.clip_hdr_for_result = !s.clip_hdr_for_result; }},
        {PERK_BASE, [](RenderingSettings& s) { s.result_blending = !s.result_blending; }},
        {PERK_NORMAL_CACHE, [](RenderingSettings& s) { s.cache_preservation_megapixels += 1.0; }},
    };
    for (const Case& test : cases)
    {
        map.perks = Perks{};
        test.change(settings);
        render(map, settings);
        EXPECT_FALSE(map.is_changed()) << "perk " << test.perk;
        map.perks[test.perk] = 1;
        test.change(settings);
        render(map, settings);
        EXPECT_TRUE(map.is_changed()) << "perk " << test.perk;
        render(map, settings);
    }

    // The high-precision bitmap flag, the force modes and the mask mode never matter.
    map.perks.fill(1);
    render(map, settings);
    settings.high_precision_bitmap = true;
    settings.size_override = 1;
    settings.variation_override = 1;
    settings.seamless_override = 2;
    settings.result_blending_override = ResultBlendingMode::weighted_over;
    render(map, settings);
    EXPECT_FALSE(map.is_changed());
}

TEST_F(SamplableTest, SeamlessRegionWrapsSamplePoints)
{
    SamplableTestMap& map = create(L"map");
    double x = -3.0, y = 7.0;
    map.wrap_point(x, y); // not seamless: unchanged
    EXPECT_EQ(x, -3.0);
    RenderingSettings settings;
    settings.seamless = true;
    settings.output_width = 2;
    settings.output_height = 1;
    render(map, settings);
    EXPECT_EQ(map.get_seamless_region_x(), 2.0);
    EXPECT_EQ(map.get_seamless_region_y(), 1.0);
    struct Case
    {
        double x, y, wrapped_x, wrapped_y;
    };
    const Case cases[] = {
        {2.5, -0.25, 0.5, 0.75}, {-2.0, 1.0, 2.0, 0.0}, {1.0, 0.5, 1.0, 0.5}, {-4.5, 3.25, 1.5, 0.25}};
    for (const Case& test : cases)
    {
        double px = test.x, py = test.y;
        map.wrap_point(px, py);
        EXPECT_DOUBLE_EQ(px, test.wrapped_x) << test.x;
        EXPECT_DOUBLE_EQ(py, test.wrapped_y) << test.y;
    }
}

TEST_F(SamplableTest, HeightInputNeedsSpreadUpstreamAndOrderTheComponents)
{
    auto& root = dynamic_cast<RootComponent&>(manager->get_root_map());
    root.set_filter_type(1);
    SamplableTestMap& near = create(L"near");
    SamplableTestMap& far = create(L"far");
    near.get_interface().get_connection_point(L"Input")->connect(&far);
    EXPECT_FALSE(far.needs_high_precision());
    root.get_interface().get_connection_point(L"Height")->connect(&near);
    EXPECT_TRUE(near.needs_high_precision());
    EXPECT_TRUE(near.needs_derivative());
    EXPECT_TRUE(far.needs_high_precision());
    EXPECT_TRUE(far.needs_derivative());

    std::vector<SamplableComponent*> components;
    root.collect_samplable_components(components);
    const auto position = [&](const SamplableComponent* component) {
        return std::find(components.begin(), components.end(), component) - components.begin();
    };
    EXPECT_LT(position(&far), position(&near));
    EXPECT_LT(position(&near), position(&root));
    EXPECT_EQ(components.back(), &root);

    EXPECT_FALSE(near.is_bitmap_based_upstream());
    far.bitmap_based = true;
    EXPECT_TRUE(near.is_bitmap_based_upstream());
    EXPECT_FALSE(near.is_bitmap_based());
}

TEST_F(SamplableTest, RendererIsKnownOnlyAfterPrepare)
{
    SamplableTestMap& map = create(L"map");
    try
    {
        map.get_renderer();
        ADD_FAILURE() << "no error";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message().find(L"Renderer was not initialized in samplable component "), 0u);
    }
    map.prepare(renderer);
    EXPECT_EQ(&map.get_renderer(), &renderer);
}

// A filter and the renderers that draw it live independently: a renderer that goes leaves no component bound to
// it, a component that goes leaves its renderer, and a component drawn by another renderer moves there.
TEST_F(SamplableTest, RendererAndComponentsMayGoInEitherOrder)
{
    SamplableTestMap& kept = create(L"kept");
    SamplableTestMap& removed = create(L"removed");
    kept.get_interface().get_connection_point(L"Input")->connect(&removed);
    RenderingSettings settings;
    {
        Renderer first{nullptr, nullptr, nullptr, nullptr};
        first.set_settings(settings);
        RenderingBlock block(RenderingBlock::Rectangle{0, 0, 1, 1}, true, false);
        RenderTarget target;
        target.add(1, &block);
        EXPECT_EQ(first.render(target, kept, MapRenderRequest{.prepare_components = true}), RenderResult::done);
        EXPECT_EQ(&kept.get_renderer(), &first);
        EXPECT_EQ(&removed.get_renderer(), &first);
        first.release();
    }
    EXPECT_FALSE(kept.has_renderer());
    EXPECT_FALSE(removed.has_renderer());
    // Bound to a new renderer the component counts as changed and is initialised again.
    render(kept, settings);
    EXPECT_TRUE(kept.is_changed());
    EXPECT_EQ(&kept.get_renderer(), &renderer);
    // The renderer drops a component removed from the filter and prepares its run again.
    manager->remove_component(L"removed");
    render(kept, settings);
    EXPECT_EQ(&kept.get_renderer(), &renderer);
    // A component prepared by another renderer leaves this one.
    Renderer other{nullptr, nullptr, nullptr, nullptr};
    kept.prepare(other);
    EXPECT_EQ(&kept.get_renderer(), &other);
    other.release();
    EXPECT_FALSE(kept.has_renderer());
}

namespace
{

// The flags as the OR over the points a component feeds of the point's flags and its samplable owner's, found
// by walking the graph from the consumers up until nothing changes.
std::map<const SamplableComponent*, std::pair<bool, bool>> expected_needs(
    const std::vector<const SamplableComponent*>& components)
{
    std::map<const SamplableComponent*, std::pair<bool, bool>> needs;
    for (bool changed = true; changed;)
    {
        changed = false;
        for (const SamplableComponent* component : components)
        {
            std::pair<bool, bool> flags{false, false};
            for (const ConnectionPoint* point : component->get_outgoing_connections())
                if (const auto* owner = dynamic_cast<const SamplableComponent*>(point->get_component()))
                {
                    flags.first = flags.first || point->is_high_precision() || needs[owner].first;
                    flags.second = flags.second || point->is_derivative() || needs[owner].second;
                }
            if (needs[component] != flags)
                changed = true;
            needs[component] = flags;
        }
    }
    return needs;
}

} // namespace

// A shared source fed into two branches, one of which reaches the height input: the needs follow every change of
// the connections, exactly as the graph's walk finds them.
TEST_F(SamplableTest, PrecisionNeedsFollowBranchesAndSharedSources)
{
    auto& root = dynamic_cast<RootComponent&>(manager->get_root_map());
    root.set_filter_type(1);
    SamplableTestMap& far = create(L"far");
    SamplableTestMap& a = create(L"a");
    SamplableTestMap& b = create(L"b");
    SamplableTestMap& c = create(L"c");
    const std::vector<const SamplableComponent*> all{&far, &a, &b, &c, &root};
    ConnectionPoint* height = root.get_interface().get_connection_point(L"Height");
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        const auto needs = expected_needs(all);
        for (const SamplableComponent* component : all)
        {
            EXPECT_EQ(component->needs_high_precision(), needs.at(component).first)
                << Zelk::Strings::to_utf8(component->get_name());
            EXPECT_EQ(component->needs_derivative(), needs.at(component).second)
                << Zelk::Strings::to_utf8(component->get_name());
        }
    };
    a.get_interface().get_connection_point(L"Input")->connect(&far);
    b.get_interface().get_connection_point(L"Input")->connect(&far);
    c.get_interface().get_connection_point(L"Input")->connect(&b);
    check("shared source, no demand");
    EXPECT_FALSE(far.needs_high_precision());
    height->connect(&a);
    check("one branch at the height");
    EXPECT_TRUE(far.needs_high_precision());
    EXPECT_FALSE(b.needs_derivative());
    height->connect(&c);
    check("the other branch at the height");
    EXPECT_FALSE(a.needs_high_precision());
    EXPECT_TRUE(far.needs_derivative());
    EXPECT_TRUE(b.needs_derivative());
    c.get_interface().get_connection_point(L"Input")->connect(&far);
    check("the branch moved to the shared source");
    EXPECT_FALSE(b.needs_high_precision());
    height->connect(nullptr);
    check("no demand left");
    EXPECT_FALSE(far.needs_high_precision());
}

// Connections made and broken at random among components that each feed several others, one of them reaching
// the height input: after every step each component's needs are the OR that the walk of the graph finds.
TEST_F(SamplableTest, PrecisionNeedsStayTheOrOverRandomConnections)
{
    auto& root = dynamic_cast<RootComponent&>(manager->get_root_map());
    root.set_filter_type(1);
    constexpr int component_count = 24;
    constexpr int step_count = 600;
    std::vector<SamplableTestMap*> maps;
    std::vector<const SamplableComponent*> all{&root};
    std::vector<ConnectionPoint*> inputs{root.get_interface().get_connection_point(L"Height")};
    for (int i = 0; i < component_count; ++i)
    {
        maps.push_back(&create((L"random" + std::to_wstring(i)).c_str()));
        all.push_back(maps.back());
        inputs.push_back(maps.back()->get_interface().get_connection_point(L"Input"));
    }
    uint32_t state = 12345;
    const auto next = [&](uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    int demanding_steps = 0;
    int quiet_steps = 0;
    for (int step = 0; step < step_count; ++step)
    {
        ConnectionPoint* input = inputs[next(static_cast<uint32_t>(inputs.size()))];
        // One step in four breaks the connection; the others connect a random component, unless that would
        // make a loop.
        SamplableTestMap* source = next(4) == 0 ? nullptr : maps[next(component_count)];
        try
        {
            input->connect(source);
        }
        catch (const Zelk::RuntimeError&)
        {
            continue;
        }
        const auto needs = expected_needs(all);
        for (const SamplableComponent* component : all)
        {
            ASSERT_EQ(component->needs_high_precision(), needs.at(component).first)
                << "step " << step << ", " << Zelk::Strings::to_utf8(component->get_name());
            ASSERT_EQ(component->needs_derivative(), needs.at(component).second)
                << "step " << step << ", " << Zelk::Strings::to_utf8(component->get_name());
        }
        if (std::any_of(maps.begin(), maps.end(), [](const SamplableTestMap* map) { return map->needs_derivative(); }))
            ++demanding_steps;
        else
            ++quiet_steps;
    }
    // The walk met demands that came and went.
    EXPECT_GT(demanding_steps, step_count / 10);
    EXPECT_GT(quiet_steps, 0);
}
