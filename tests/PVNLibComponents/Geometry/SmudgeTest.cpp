// The Smudge components and their wind engine: class table and round trips, the stored "Orthogonal" item, the
// engine's settings (bypass, orientation, density, the trail limit and the checks), trails of a single dot
// rendered through the caches in every orientation, pass-through when bypassed, samples inside a loop, a
// failed set-up that leaves the component changed, and the cell-size score against a walk over every cell.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/ComponentBench.h"
#include "PVNLibComponents/ExchangeInputFixture.h"
#include "PVNLibComponents/Geometry/SmudgeCells.h"
#include "PVNLibComponents/Geometry/SmudgeEngine.h"

#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

const wchar_t* const INPUTS[] = {L"Source",   L"Trail",   L"Angle",         L"OrthogonalAngle", L"Density",
                                 L"MaxTrail", L"Reverse", L"Supersampling", L"CacheSource",     L"CacheRadius"};

TEST(SmudgeClasses, RegisterWithTheirNamesInputsAndRoundTrips)
{
    const ExpectedClass rows[] = {
        {L"Smudge2", L"Smudge", L"Processing", PLACEMENT_MAPS},
        {L"Smudge", L"Smudge 3.007", L"Obsolete", PLACEMENT_OTHERS},
    };
    for (const ExpectedClass& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name));
        ComponentBench bench;
        Map& smudge = bench.create_map(row.class_name);
        expect_class_info(smudge.get_class_info(), row, CLASS_TYPE_MAP);
        expect_inputs(bench.dispatcher.get_interface_description(row.class_name),
                      std::vector<const wchar_t*>(std::begin(INPUTS), std::end(INPUTS)));
        // Defaults: orthogonal, so the free angle and the cache flags are hidden.
        EXPECT_DOUBLE_EQ(bench.point(smudge, L"Trail").get_real_value(), 0.7);
        EXPECT_EQ(bench.point(smudge, L"OrthogonalAngle").get_unsigned_value(), 3u);
        EXPECT_FALSE(bench.point(smudge, L"Angle").is_visible());
        EXPECT_TRUE(bench.point(smudge, L"OrthogonalAngle").is_visible());
        EXPECT_FALSE(smudge.get_property(L"Orthogonal", 1).get_bool() == false);

        bench.connect_constant(smudge, L"Source", {0.2, 0.4, 0.6, 1.0});
        Property orthogonal = smudge.get_property(L"Orthogonal", 1);
        orthogonal.set_bool(false);
        smudge.set_property(orthogonal);
        EXPECT_TRUE(bench.point(smudge, L"Angle").is_visible());
        EXPECT_FALSE(bench.point(smudge, L"OrthogonalAngle").is_visible());
        for (const wchar_t* name : {L"Trail", L"Density", L"MaxTrail"})
            bench.point(smudge, name).set_real_value(0.3);
        bench.point(smudge, L"Angle").set_real_value(30.0);
        for (const wchar_t* name : {L"Reverse", L"Supersampling", L"CacheSource", L"CacheRadius"})
            bench.point(smudge, name).set_bool_value(true);
        expect_round_trip(bench, row.class_name);
        const std::string text = bench.save_filter_text();
        EXPECT_NE(text.find("<Orthogonal value=\"false\""), std::string::npos) << text;
    }
}

// The "Orthogonal" property is listed whatever interface is asked for (the base lists nothing for 0 or 4).
TEST(SmudgeClasses, TheOrthogonalPropertyIsListedForEveryInterface)
{
    ComponentBench bench;
    Map& smudge = bench.create_map(L"Smudge2");
    for (uint32_t interface_id : {0u, 1u, 4u, 255u})
    {
        SCOPED_TRACE(interface_id);
        PropertiesList properties;
        smudge.get_properties(properties, interface_id);
        const auto orthogonal = std::find_if(properties.begin(), properties.end(),
                                             [](const Property& p) { return p.get_name() == L"Orthogonal"; });
        ASSERT_NE(orthogonal, properties.end());
        EXPECT_TRUE(orthogonal->get_bool());
    }
}

TEST(SmudgeClasses, AStoredItemWithoutOrthogonalDoesNotLoad)
{
    ComponentBench bench;
    Map& smudge = bench.create_map(L"Smudge2", L"wind");
    bench.point(smudge, L"Trail").set_real_value(0.25);
    Serialization::DataItem item(L"Smudge2");
    {
        StoreItemHolder holder(item);
        smudge.store(holder);
        holder.mark_handled();
    }
    ASSERT_TRUE(item.has_item(L"Orthogonal"));
    Serialization::DataItem without(L"Smudge2");
    for (const Serialization::DataItem& child : item.get_items())
        if (child.get_name() != L"Orthogonal")
            without.add_item(child);
    for (const auto& parameter : item.get_parameters())
        without.add_parameter(parameter.second);
    // The refused item leaves the component's inputs as they were: no input is read from it.
    Map& other = bench.create_map(L"Smudge2", L"other");
    FetchItemHolder holder(without);
    const std::wstring message = message_of<Serialization::DataItemNotFound>([&] { other.fetch(holder); });
    EXPECT_EQ(message, L"Item 'Orthogonal' not found in item 'Smudge2'.");
    EXPECT_TRUE(holder.is_handled());
    EXPECT_DOUBLE_EQ(bench.point(other, L"Trail").get_real_value(), 0.7);
}

// ---- Engine settings ----

struct SettingsCase
{
    const char* name;
    bool mapped;
    bool supersampled;
    double radius;
    double amplitude;
    double angle;
    bool bypass;
    int32_t orientation;
};

TEST(SmudgeEngine, SettingsDecideBypassAndOrientation)
{
    ComponentBench bench;
    Map& smudge = bench.create_map(L"Smudge2");
    Map& trail = bench.connect_grey(smudge, L"Trail", 0.5);
    ValueInput mapped(bench.point(smudge, L"Trail"));
    mapped.map = &trail;
    ValueInput constant(bench.point(smudge, L"Trail"));
    const SettingsCase cases[] = {
        {"amplitude below a pixel", false, false, 1.0, 0.9, 0.0, true, 0},
        {"trail below a pixel", false, false, 0.5, 1.5, 0.0, true, 0},
        {"trail below a pixel, mapped", true, false, 0.5, 1.5, 0.0, false, 0},
        {"supersampling doubles", false, true, 0.5, 1.5, 0.0, false, 0},
        {"angle 360", false, false, 1.0, 10.0, 360.0, false, 0},
        {"angle 90", false, false, 1.0, 10.0, 90.0, false, 1},
        {"angle 90.0000001", false, false, 1.0, 10.0, 90.0000001, false, 2},
        {"angle -90", false, false, 1.0, 10.0, -90.0, false, 2},
    };
    for (const SettingsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SmudgeImplementation2 engine;
        engine.set_settings(c.mapped ? &mapped : &constant, false, c.supersampled, c.radius, c.amplitude, c.angle, 0.5);
        EXPECT_EQ(engine.is_bypassed(), c.bypass);
        EXPECT_EQ(engine.has_render_functions(), !c.bypass);
        EXPECT_EQ(engine.get_orientation(), c.orientation);
    }
    // A new engine of the obsolete generation starts bypassed, the current one does not.
    EXPECT_TRUE(SmudgeImplementation().is_bypassed());
    EXPECT_FALSE(SmudgeImplementation2().is_bypassed());

    SmudgeImplementation2 engine;
    const std::pair<double, double> densities[] = {{0.5, 0.5},
                                                   {1.0, 0.9999999999999998},
                                                   {0.0, 2.220446049250313e-16},
                                                   {-1.0, 2.220446049250313e-16},
                                                   {std::nan(""), 2.220446049250313e-16}};
    for (const auto& [density, b] : densities)
    {
        engine.set_settings(&constant, false, false, 1.0, 10.0, 0.0, density);
        EXPECT_NEAR(engine.get_density(), b, 1e-16) << density;
    }
}

TEST(SmudgeEngine, RefusesBadSettingsAndUnboundUse)
{
    ComponentBench bench;
    Map& smudge = bench.create_map(L"Smudge2");
    ValueInput constant(bench.point(smudge, L"Trail"));
    SmudgeImplementation2 engine;
    EXPECT_NE(message_of<Zelk::Helpers::CheckFailed>([&] {
                  engine.set_settings(&constant, false, false, 1.0, std::nan(""), 0.0, 0.5);
              }).find(L"Check failed (radius_amplitude >= 0.0): Invalid wind radius amplitude = "),
              std::wstring::npos);
    EXPECT_NE(message_of<Zelk::Helpers::CheckFailed>([&] {
                  engine.set_settings(&constant, false, false, -1.0, 1.0, 0.0, 0.5);
              }).find(L"Check failed (radius >= 0.0): Invalid wind radius = -1.0"),
              std::wstring::npos);
    // Trails longer than 65536 pixels (doubled when supersampled) are refused.
    EXPECT_EQ(
        message_of<Zelk::ArgumentError>([&] { engine.set_settings(&constant, false, false, 1.0, 65536.0, 0.0, 0.5); }),
        L"<no exception>");
    for (const auto& [amplitude, supersampled] : {std::pair{65537.0, false}, {32769.0, true}, {INFINITY, false}})
        EXPECT_NE(message_of<Zelk::ArgumentError>([&] {
                      engine.set_settings(&constant, false, supersampled, 1.0, amplitude, 0.0, 0.5);
                  }).find(L"longer than the longest trail"),
                  std::wstring::npos);

    engine.reset();
    EXPECT_NE(message_of<Zelk::StateError>([&] { engine.get_input_map(); }).find(L"No input sampler setted "),
              std::wstring::npos);
    EXPECT_NE(message_of<Zelk::StateError>([&] { engine.get_radius_map(); }).find(L"No radius map for wind "),
              std::wstring::npos);
    RenderingBlock block({0, 0, 4, 4}, false, false);
    block.set_complete(true);
    EXPECT_NE(message_of<Zelk::StateError>([&] {
                  engine.fill_output_block(block);
              }).find(L"Unexpected wind request for complete output block (0;0 4;4) (wind implementation "),
              std::wstring::npos);
    RenderingBlock fresh({0, 0, 4, 4}, true, false);
    engine.set_settings(&constant, false, false, 1.0, 0.5, 0.0, 0.5);
    EXPECT_NE(message_of<Zelk::Helpers::CheckFailed>([&] {
                  engine.fill_output_block(fresh);
              }).find(L"Check failed (m_double_image_wind_function != 0): Zero pointer to the double-precision wind"),
              std::wstring::npos);
}

// ---- Rendering ----

class SmudgeRender : public ::testing::Test
{
protected:
    ComponentBench bench;
};

// Density 0.5 and trail r: the pixel e steps behind the dot has alpha min(1, (1 - e/r) * 50/r).
TEST_F(SmudgeRender, ADotLeavesALinearTrailBehindItInEveryOrientation)
{
    struct Case
    {
        uint32_t orthogonal_index;
        int32_t dx;
        int32_t dy;
    };
    // The wind blows towards (cos, sin) of the angle; trails lie behind, at lower positions.
    const Case cases[] = {{0, -1, 0}, {1, 0, -1}, {2, 1, 0}, {3, 0, 1}};
    for (const Case& c : cases)
        for (bool cached : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "index " << c.orthogonal_index << (cached ? " cached" : ""));
            ComponentBench local;
            // Far from the picture's edges, beyond which it is mirrored.
            local.set_image(PictureFormat::PNG16, 300, 300, [](int32_t x, int32_t y) -> Rgba {
                return x == 150 && y == 150 ? Rgba{1.0, 0.0, 0.0, 1.0} : Rgba{0.0, 0.0, 0.0, 0.0};
            });
            Map& image = local.create_map(L"Image3", L"image");
            Map& smudge = local.create_map(L"Smudge2", L"smudge");
            local.point(smudge, L"Source").connect(&image);
            // The image needs no anti-aliasing; the smudge of it is anti-aliased like any map.
            EXPECT_TRUE(image.needs_no_antialiasing());
            EXPECT_FALSE(smudge.needs_no_antialiasing());
            if (!cached)
            {
                Property orthogonal = smudge.get_property(L"Orthogonal", 1);
                orthogonal.set_bool(false);
                smudge.set_property(orthogonal);
                local.point(smudge, L"Angle").set_real_value(90.0 * c.orthogonal_index);
            }
            else
                local.point(smudge, L"OrthogonalAngle").set_unsigned_value(c.orthogonal_index);
            local.point(smudge, L"Density").set_real_value(0.5);
            local.point(smudge, L"Trail").set_real_value(1.0);
            local.point(smudge, L"MaxTrail").set_real_value(1.0);
            // 100 pixels per unit: a trail of 100 pixels, at most 0.5 opaque.
            local.start_pass(smudge, 300, 300, 100.0);
            const auto at = [&](int32_t x, int32_t y) {
                return rgba_of(local.sample(smudge, (x + 0.5) / 100.0, (y + 0.5) / 100.0, true));
            };
            EXPECT_NEAR(at(150, 150)[3], 1.0, 1e-6);

            for (int32_t e = 1; e <= 15; ++e)
            {
                const Rgba p = at(150 + e * c.dx, 150 + e * c.dy);
                EXPECT_NEAR(p[3], (1.0 - e / 100.0) * 0.5, 1e-6) << e;
                EXPECT_NEAR(p[0], 1.0, 1e-6) << e;
            }
            // Nothing ahead of the dot.
            EXPECT_EQ(at(150 - 3 * c.dx, 150 - 3 * c.dy)[3], 0.0);
            local.end_pass();
        }
}

TEST_F(SmudgeRender, BypassedPassesSourceThroughAndConstantSourcesStayConstant)
{
    ComponentBench local;
    Map& smudge = local.create_map(L"Smudge2");
    local.connect_constant(smudge, L"Source", {1.5, 0.25, 0.5, 1.0});
    local.point(smudge, L"MaxTrail").set_real_value(0.0);
    local.start_pass(smudge, 16, 16, 4.0);
    const SampleRecord bypassed = local.sample(smudge, 1.3, 2.1, true);
    EXPECT_EQ(rgba_of(bypassed), (Rgba{1.5, 0.25, 0.5, 1.0}));
    local.end_pass();

    // A constant opaque source smears onto itself: the same colour, in both generations, supersampled or not.
    for (const wchar_t* name : {L"Smudge2", L"Smudge"})
        for (bool supersampled : {false, true})
        {
            ComponentBench flat;
            Map& wind = flat.create_map(name);
            flat.connect_constant(wind, L"Source", {0.25, 0.5, 0.75, 1.0});
            flat.point(wind, L"Supersampling").set_bool_value(supersampled);
            for (const Rgba& p : flat.render(wind, 24, 24, 30.0))
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(p[c], (Rgba{0.25, 0.5, 0.75, 1.0})[c], 1e-6);
        }
}

TEST_F(SmudgeRender, SamplesInsideALoopAreRefused)
{
    Map& smudge = bench.create_map(L"Smudge2", L"wind");
    bench.connect_constant(smudge, L"Source", {0.25, 0.5, 0.75, 1.0});
    bench.point(smudge, L"MaxTrail").set_real_value(1.0);
    bench.start_pass(smudge, 16, 16, 100.0);
    bench.end_pass();
    // The pass's flow reports one loop whose iteration value reaches the component.
    SamplableComponent::SampleFlowValues inside;
    inside.loop_pass_through_count = 1;
    smudge.mark_changed();
    smudge.prepare(*bench.renderer);
    smudge.initialize(*bench.renderer, inside);
    std::vector<SamplableComponent*> collected;
    smudge.collect_samplable_components(collected);
    Renderer::ThreadSamplingScope scope(*bench.renderer, collected);
    for (double x : {0.05, 0.5})
    {
        SampleRecord record;
        record.x = x;
        record.y = 0.05;
        EXPECT_THROW(smudge.compute_sample(record, scope.get_context(), nullptr, 0), LoopsUnsupportedError);
    }
    scope.close();
}

// The same through a real graph: a Smudge that smears a loop's iteration value inside the loop's body.
TEST_F(SmudgeRender, RenderingInsideALoopIsRefused)
{
    Map& loop = bench.create_map(L"Loop", L"loop");
    bench.point(loop, L"Iterations").set_unsigned_value(3);
    Map& iteration = bench.create_map(L"LoopIteration", L"iteration");
    loop.add_slave(&iteration);
    Map& smudge = bench.create_map(L"Smudge2", L"wind");
    bench.point(smudge, L"Source").connect(&iteration);
    bench.point(loop, L"Accumulator").connect(&smudge);
    std::wstring refused;
    try
    {
        bench.render(loop, 16, 16, 100.0);
    }
    catch (const LoopsUnsupportedError& error)
    {
        refused = error.get_component_name();
    }
    EXPECT_EQ(refused, L"wind");
}

TEST_F(SmudgeRender, AFailedSetUpKeepsTheComponentChangedUntilItSucceeds)
{
    Map& smudge = bench.create_map(L"Smudge2", L"wind");
    bench.connect_constant(smudge, L"Source", {0.25, 0.5, 0.75, 1.0});
    bench.point(smudge, L"MaxTrail").set_real_value(1.0);
    // 100000 pixels per unit: a trail longer than the engine takes.
    EXPECT_NE(message_of<Zelk::ArgumentError>([&] {
                  bench.start_pass(smudge, 16, 16, 100000.0);
              }).find(L"longer than the longest trail"),
              std::wstring::npos);
    bench.end_pass();
    EXPECT_TRUE(smudge.is_modified());
    bench.point(smudge, L"MaxTrail").set_real_value(0.001);
    bench.start_pass(smudge, 16, 16, 100000.0);
    const SampleRecord r = bench.sample(smudge, 0.00005, 0.00005, true);
    EXPECT_NEAR(r.red, 0.25, 1e-6);
}

// A second render call of a run whose first call failed in the set-up samples the components the run collected
// (the renderer lets go of its settings lock before the failed call ends). A Smudge2 whose first set-up failed
// has an engine that is not bypassed and no result cache: it passes Source through.
TEST_F(SmudgeRender, ASampleAfterAFailedFirstSetUpPassesTheSourceThrough)
{
    Map& smudge = bench.create_map(L"Smudge2", L"wind");
    bench.connect_constant(smudge, L"Source", {0.25, 0.5, 0.75, 1.0});
    bench.point(smudge, L"MaxTrail").set_real_value(1.0);
    EXPECT_THROW(bench.start_pass(smudge, 16, 16, 100000.0), Zelk::ArgumentError);
    EXPECT_TRUE(smudge.is_bitmap_based()); // the engine is not bypassed
    std::vector<SamplableComponent*> collected;
    smudge.collect_samplable_components(collected);
    Renderer::ThreadSamplingScope scope(*bench.renderer, collected);
    SampleRecord record;
    record.x = 0.00005;
    record.y = 0.00005;
    smudge.sample_hdr_cached(record, scope.get_context(), nullptr, 0);
    EXPECT_EQ(rgba_of(record), (Rgba{0.25, 0.5, 0.75, 1.0}));
    scope.close();
}

TEST_F(SmudgeRender, FarAndNaNPointsAreMagentaWithTheirBranch)
{
    Map& smudge = bench.create_map(L"Smudge2", L"wind");
    bench.connect_constant(smudge, L"Source", {0.25, 0.5, 0.75, 1.0});
    bench.start_pass(smudge, 16, 16, 100.0);
    for (double x : {2e5, std::nan("")})
    {
        const SampleRecord r = bench.compute(smudge, x, 0.5);
        EXPECT_EQ(rgba_of(r), (Rgba{1.0, 0.0, 1.0, 1.0}));
        EXPECT_EQ(r.checksum, merge_sample_checksum(0, smudge.get_checksum_salt() ^ 1u));
    }
}

// Hostile settings render without a fault: a NaN or huge angle, densities and trails at and past their ends.
TEST_F(SmudgeRender, HostileSettingsRenderWithoutFault)
{
    const double values[] = {std::nan(""), INFINITY, -INFINITY, 1e300, -1e300, 0.0, 1.0, -1.0};
    for (const wchar_t* input : {L"Angle", L"Density", L"Trail", L"MaxTrail"})
        for (double value : values)
        {
            SCOPED_TRACE(narrow(input) + " " + std::to_string(value));
            ComponentBench local;
            Map& smudge = local.create_map(L"Smudge2");
            local.connect_constant(smudge, L"Source", {0.25, 0.5, 0.75, 1.0});
            Property orthogonal = smudge.get_property(L"Orthogonal", 1);
            orthogonal.set_bool(false);
            smudge.set_property(orthogonal);
            try
            {
                local.point(smudge, input).set_real_value(value);
            }
            catch (...)
            {
                continue; // the point refuses the value
            }
            // A NaN trail or longest trail fails the engine's check of its settings.
            const std::wstring refusal =
                message_of<Zelk::Helpers::CheckFailed>([&] { local.start_pass(smudge, 32, 32, 32.0); });
            if (std::isnan(value) && std::wstring(input).find(L"Trail") != std::wstring::npos)
            {
                EXPECT_EQ(refusal.rfind(L"Check failed (radius", 0), 0u) << narrow(refusal);
                continue;
            }
            ASSERT_EQ(refusal, L"<no exception>");
            for (double x : {0.1, 0.5, 0.93})
            {
                const SampleRecord r = local.sample(smudge, x, 1.0 - x, true);
                const bool magenta = rgba_of(r) == (Rgba{1.0, 0.0, 1.0, 1.0});
                if (!magenta)
                {
                    EXPECT_NEAR(r.green, 0.5, 1e-6);
                }
            }
            local.end_pass();
        }
}

// Draft rendering keeps the Source in an input cache of a quarter of the resolution; the cache still stands for
// the whole picture, so a smooth Source smudges (nearly) as at full resolution.
TEST_F(SmudgeRender, DraftInputCacheCoversThePictureAtItsReducedResolution)
{
    std::vector<Rgba> pictures[2];
    for (bool draft : {false, true})
    {
        ComponentBench local;
        local.antialiasing_off = draft;
        Map& smudge = local.create_map(L"Smudge2");
        local.connect_probe(smudge, L"Source");
        local.point(smudge, L"OrthogonalAngle").set_unsigned_value(1);
        local.point(smudge, L"Trail").set_real_value(1.0);
        local.point(smudge, L"MaxTrail").set_real_value(0.2);
        local.start_pass(smudge, 64, 64, 64.0);
        ASSERT_EQ(smudge.get_last_settings().antialiasing_off, draft);
        for (int32_t y = 8; y < 56; y += 9)
            for (int32_t x = 8; x < 56; x += 9)
                pictures[draft ? 1 : 0].push_back(rgba_of(local.sample(smudge, (x + 0.5) / 64, (y + 0.5) / 64, true)));
        local.end_pass();
    }
    for (std::size_t i = 0; i < pictures[0].size(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(pictures[1][i][c], pictures[0][i][c], 0.01) << i << " " << c;
}

// ---- Cell sizes ----

// The input pixels counted by walking every result cell and collecting its input cells.
uint64_t walked_score(int32_t width, int32_t height, BitmapCache::Size a, BitmapCache::Size b, int32_t m)
{
    const auto floor_div = [](double n, double d) { return static_cast<int64_t>(std::floor(n / d)); };
    const auto ceil_div = [](double n, double d) { return static_cast<int64_t>(std::ceil(n / d)); };
    std::set<std::pair<int64_t, int64_t>> cells;
    for (int64_t x0 = 0; x0 <= width + 1; x0 += b.width)
        for (int64_t y0 = 0; y0 <= height + 1; y0 += b.height)
            for (int64_t cx = floor_div(x0 - 1, a.width) - ceil_div(m, a.width);
                 cx <= ceil_div(x0 + b.width - 1, a.width) + ceil_div(m, a.width) - 1; ++cx)
                for (int64_t cy = floor_div(y0 - m + 1, a.height); cy <= floor_div(y0 + b.height + m, a.height); ++cy)
                    cells.insert({cx, cy});
    return cells.size() * static_cast<uint64_t>(a.width) * static_cast<uint64_t>(a.height);
}

TEST(SmudgeCells, ScoreCountsTheCellsEveryResultCellNeeds)
{
    struct Case
    {
        int32_t width, height;
        BitmapCache::Size a, b;
        int32_t margin;
    };
    const Case cases[] = {{128, 128, {32, 32}, {128, 128}, 1},
                          {300, 200, {40, 33}, {64, 96}, 45},
                          {1000, 37, {32, 64}, {37, 40}, 700},
                          {1, 1, {32, 32}, {32, 32}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(score_smudge_cell_sizes(c.width, c.height, c.a, c.b, c.margin),
                  walked_score(c.width, c.height, c.a, c.b, c.margin));

    // The default trail 0.7 starts from 32-pixel input cells with a margin of 1; seamless output takes the
    // output's own cell size for both.
    const SmudgeCellSizes seamless = choose_smudge_cell_sizes(512, 256, 0.7, true, false);
    EXPECT_EQ(seamless.input.width, 64);
    EXPECT_EQ(seamless.result.height, 32);
    const SmudgeCellSizes searched = choose_smudge_cell_sizes(4096, 4096, 0.7, false, true);
    EXPECT_GE(searched.input.width, 32);
    EXPECT_LE(searched.result.width, 512);
}

} // namespace
