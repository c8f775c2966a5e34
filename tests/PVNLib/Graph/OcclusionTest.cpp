// Ambient and reflective occlusion of height fields: open and flat fields, plateaus, walls, the trace and fov
// limits, the cone table size and the determinism of the jittered tables.
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ColorBitmapCache.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/OcclusionImplementation.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace PVNLib;
using ParvaneTests::ModelFixture;

namespace
{

// Height 0 left of the wall, 1 from the wall on (sample units).
class OcclusionTestWall : public Map
{
public:
    OcclusionTestWall(ComponentManager* manager, const ComponentCreateParams& params)
        : Map(manager, params, ComponentInterfaceDescription())
    {
    }
    ~OcclusionTestWall() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        const double h = record.x >= wall ? 1.0 : 0.0;
        record.red = record.green = record.blue = h;
        record.alpha = 1.0;
        record.checksum = checksum;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"OcclusionTestWall", L"Wall", L"Test", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item) { FilterComponent::create_component_schema(item); }
    static void create_defaults_schema(Serialization::Schema&) {}

    double wall = 1e9;
    uint32_t checksum = 0;
};

const bool wall_registered = ComponentRegistrar<OcclusionTestWall>::register_class();

class OcclusionTest : public ModelFixture, public ::testing::Test
{
protected:
    OcclusionTest()
    {
        (void)wall_registered;
        wall = dynamic_cast<OcclusionTestWall*>(manager->create_component(L"OcclusionTestWall", L"wall"));
        wall->prepare(renderer);
        wall->initialize(renderer, {});
        scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, std::vector<SamplableComponent*>{wall});
        inputs.height_map = wall;
        inputs.height_scale = 0.1;
        inputs.pixel_scale = 100.0;
        inputs.image_width = 100;
        inputs.image_height = 100;
    }
    ~OcclusionTest() override
    {
        scope->close();
        scope.reset();
        renderer.release();
    }

    OcclusionImplementation& engine(const OcclusionSettings& settings)
    {
        occlusion = std::make_unique<OcclusionImplementation>(dynamic_cast<RootComponent&>(manager->get_root_map()));
        occlusion->initialize(settings, inputs, true, true);
        return *occlusion;
    }

    // The record's checksum enters as 77 and leaves as `checksum`.
    void query(const OcclusionSettings& settings, double x, double y, const double n[3], double& ambient,
               double& reflective, uint32_t checksum = 77)
    {
        SampleRecord record;
        record.x = x;
        record.y = y;
        record.checksum = 77;
        engine(settings).get_occlusion(record, scope->get_context(), n, &ambient, &reflective);
        EXPECT_EQ(record.checksum, checksum);
    }

    Renderer renderer{nullptr, nullptr, nullptr, nullptr};
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
    OcclusionTestWall* wall = nullptr;
    OcclusionImplementation::Inputs inputs;
    std::unique_ptr<OcclusionImplementation> occlusion;
};

const double UP[3] = {0.0, 0.0, 1.0};

} // namespace

TEST_F(OcclusionTest, OpenFlatFieldAndPlateauAreFullyLit)
{
    const OcclusionSettings settings(0.2, 8, false, false, 3, 1, 3, true);
    double ambient = 0.0, reflective = 0.0;
    query(settings, 0.305, 0.405, UP, ambient, reflective);
    EXPECT_NEAR(ambient, 1.0, 1e-9);
    EXPECT_NEAR(reflective, 1.0, 1e-9);

    wall->wall = -1e9; // everything at the full height scale: nothing is traced
    inputs.height_scale = 1.0;
    query(settings, 0.305, 0.405, UP, ambient, reflective);
    EXPECT_EQ(ambient, 1.0);
    EXPECT_EQ(reflective, 1.0);
}

// Direct height samples fold their checksums into the record; tracing leaves it as it came, a point that
// needs no tracing keeps what its own height sample folded in.
TEST_F(OcclusionTest, DirectHeightSamplesFoldTheirChecksumOnlyWhenNothingIsTraced)
{
    const OcclusionSettings settings(0.2, 8, false, false, 3, 1, 3, true);
    wall->checksum = 5;
    // Off the pixel centres: the point's own height is sampled directly too.
    double ambient = 0.0, reflective = 0.0;
    query(settings, 0.3033, 0.4017, UP, ambient, reflective);
    wall->wall = -1e9;
    inputs.height_scale = 1.0;
    query(settings, 0.3033, 0.4017, UP, ambient, reflective, merge_sample_checksum(77, 5));
    // Without direct samples the height is read from the level-0 heights: nothing is folded.
    query(OcclusionSettings(0.2, 8, false, false, 3, 0, 3, true), 0.3033, 0.4017, UP, ambient, reflective);
}

TEST_F(OcclusionTest, HeightCachesMustBeBuiltBeforeTheyAreKept)
{
    CacheStorage storage(16ull << 20, L"/tmp");
    inputs.cache_storage = &storage;
    occlusion = std::make_unique<OcclusionImplementation>(dynamic_cast<RootComponent&>(manager->get_root_map()));
    const OcclusionSettings settings(0.2, 8, false, false, 3, 0, 3, true);
    try
    {
        occlusion->initialize(settings, inputs, false, false);
        ADD_FAILURE() << "accepted";
    }
    catch (const Zelk::Helpers::CheckFailed& error)
    {
        EXPECT_NE(error.get_message().find(L"Invalid skipping of occlusion height cache initialization"),
                  std::wstring::npos)
            << Zelk::Strings::narrow(error.get_message());
    }
    occlusion->initialize(settings, inputs, true, false);
    occlusion->initialize(settings, inputs, false, false);
    occlusion->release_caches();
    occlusion.reset();
    inputs.cache_storage = nullptr;
    storage.release();
}

TEST_F(OcclusionTest, WallOccludesPartOfTheSky)
{
    wall->wall = 0.32;
    const OcclusionSettings settings(0.2, 8, false, false, 3, 0, 3, true);
    double ambient = 0.0, reflective = 0.0;
    query(settings, 0.305, 0.405, UP, ambient, reflective);
    EXPECT_LT(ambient, 0.95) << ambient;
    EXPECT_GT(ambient, 0.4);

    // Heights kept in the cache hierarchy (walked from mip level 3) give the result of heights sampled on every
    // read at level 0.
    CacheStorage* storage = new CacheStorage(16ull << 20, L"/tmp");
    inputs.cache_storage = storage;
    double cached = 0.0;
    {
        SampleRecord record;
        record.x = 0.305;
        record.y = 0.405;
        OcclusionImplementation& cached_engine = engine(settings);
        cached_engine.set_execution_context(&renderer.get_execution_context());
        cached_engine.get_occlusion(record, scope->get_context(), UP, &cached, nullptr);
        cached_engine.reset_execution_context();
        cached_engine.release_caches();
    }
    EXPECT_NEAR(cached, ambient, 1e-4); // the hierarchy enters cells a few epsilons apart
    // Any start level finds the same horizons.
    for (double x : {0.1, 0.25, 0.3105, 0.5})
    {
        double by_level[2] = {0.0, 0.0};
        for (uint32_t level : {0u, 7u})
        {
            SampleRecord record;
            record.x = x;
            record.y = 0.405;
            OcclusionImplementation& levelled = engine(OcclusionSettings(0.2, 8, false, false, level, 0, 3, true));
            levelled.set_execution_context(&renderer.get_execution_context());
            levelled.get_occlusion(record, scope->get_context(), UP, &by_level[level == 0 ? 0 : 1], nullptr);
            levelled.reset_execution_context();
            levelled.release_caches();
        }
        EXPECT_NEAR(by_level[0], by_level[1], 1e-4) << x;
    }
    inputs.cache_storage = nullptr;
    storage->release();
    delete storage;

    // A trace shorter than the first step sees nothing.
    const OcclusionSettings short_trace(0.001, 8, false, false, 3, 0, 3, true);
    query(short_trace, 0.305, 0.405, UP, ambient, reflective);
    EXPECT_NEAR(ambient, 1.0, 1e-9);
}

TEST_F(OcclusionTest, JitteredTablesDependOnlyOnThePixel)
{
    wall->wall = 0.32;
    const OcclusionSettings settings(0.2, 6, true, false, 3, 0, 3, true);
    double first = 0.0, second = 0.0, reflective = 0.0;
    query(settings, 0.305, 0.405, UP, first, reflective);
    query(settings, 0.305, 0.405, UP, second, reflective);
    EXPECT_EQ(first, second);
}

// The tables are built by every initialize and follow every change of the settings they depend on: one engine
// initialised again and again gives what a new engine of each settings gives.
TEST_F(OcclusionTest, TablesFollowTheSettingsOfEachInitialize)
{
    wall->wall = 0.32;
    const double tilt = 30.0 * 3.141592653589793 / 180.0;
    const double n[3] = {std::sin(tilt), 0.0, std::cos(tilt)};
    const OcclusionSettings cases[] = {
        OcclusionSettings(0.2, 8, false, false, 3, 0, 3, true), OcclusionSettings(0.2, 6, true, false, 3, 0, 3, true),
        OcclusionSettings(0.2, 6, true, true, 3, 0, 3, true), OcclusionSettings(0.2, 6, true, true, 3, 0, 5, true),
        OcclusionSettings(0.2, 8, false, false, 3, 0, 3, true)};
    inputs.has_reflection_blur = true;
    std::vector<std::pair<double, double>> fresh;
    for (const OcclusionSettings& settings : cases)
        for (double blur : {0.3, 0.6})
        {
            inputs.reflection_blur_constant = blur;
            double ambient = 0.0, reflective = 0.0;
            query(settings, 0.305, 0.405, n, ambient, reflective);
            fresh.emplace_back(ambient, reflective);
        }
    OcclusionImplementation kept(dynamic_cast<RootComponent&>(manager->get_root_map()));
    std::size_t k = 0;
    for (const OcclusionSettings& settings : cases)
        for (double blur : {0.3, 0.6})
        {
            inputs.reflection_blur_constant = blur;
            kept.initialize(settings, inputs, true, true);
            SampleRecord record;
            record.x = 0.305;
            record.y = 0.405;
            double ambient = 0.0, reflective = 0.0;
            kept.get_occlusion(record, scope->get_context(), n, &ambient, &reflective);
            EXPECT_EQ(ambient, fresh[k].first) << k;
            EXPECT_EQ(reflective, fresh[k].second) << k;
            ++k;
        }
    EXPECT_NE(fresh[0], fresh[2]);
    EXPECT_NE(fresh[2], fresh[3]);
}

// Entry j of a plain set lies at (j - 1) x pi/N plus the streak offset of N; entry j of jittered set i at
// (j + f - 1) x pi/N, f = 2u - 1 with u the i-th draw of the generator started at 0. Both are evaluated in that
// order: a sum of separate products rounds differently for many entries (N = 2, j = 3 among them).
TEST_F(OcclusionTest, RayAzimuthsFollowTheirFormulaToTheLastBit)
{
    const double pi = 3.141592653589793;
    const struct
    {
        uint32_t directions;
        bool avoid_streaks;
        double offset;
    } plain[] = {{1, true, 0.3926991}, {2, true, 0.3926991}, {7, true, 0.7292983}, {7, false, 0.0}};
    for (const auto& c : plain)
    {
        const OcclusionImplementation& o =
            engine(OcclusionSettings(0.2, c.directions, false, false, 3, 0, 3, c.avoid_streaks));
        const double b = pi / c.directions;
        for (uint32_t j = 0; j <= 2 * c.directions; ++j)
            EXPECT_EQ(o.get_direction_azimuth(0, j), (static_cast<double>(j) - 1.0) * b + c.offset)
                << c.directions << " " << j;
    }
    for (uint32_t directions : {2u, 9u})
    {
        const OcclusionImplementation& o = engine(OcclusionSettings(0.2, directions, true, false, 3, 0, 3, false));
        const double b = pi / directions;
        uint32_t state = 0;
        for (uint32_t set = 0; set < 256; ++set)
        {
            const double f = 2.0 * OcclusionImplementation::draw_random(state) - 1.0;
            for (uint32_t j = 0; j <= 2 * directions; ++j)
                ASSERT_EQ(o.get_direction_azimuth(set, j), (static_cast<double>(j) + f - 1.0) * b)
                    << directions << " " << set << " " << j;
        }
    }
}

TEST_F(OcclusionTest, ReflectionBelowTheConeGivesZero)
{
    const double tilt = 80.0 * 3.141592653589793 / 180.0;
    const double n[3] = {std::sin(tilt), 0.0, std::cos(tilt)};
    const OcclusionSettings settings(0.2, 8, false, false, 3, 0, 3, true);
    double ambient = 0.0, reflective = 1.0;
    query(settings, 0.305, 0.405, n, ambient, reflective);
    EXPECT_EQ(reflective, 0.0);
}

TEST_F(OcclusionTest, ConeTableLimitsAndFovCheck)
{
    inputs.has_reflection_blur = true;
    inputs.reflection_blur_map = wall; // connected: the widest cone
    const OcclusionSettings best(0.2, 4, true, false, 3, 0, 10, true);
    EXPECT_EQ(engine(best).get_cone_ray_count(), 3200u);

    inputs.reflection_blur_map = nullptr;
    inputs.reflection_blur_constant = 1.5;
    try
    {
        engine(best);
        ADD_FAILURE() << "accepted";
    }
    catch (const Zelk::Helpers::CheckFailed& error)
    {
        EXPECT_NE(error.get_message().find(L"Invalid reflection fov angle = "), std::wstring::npos);
    }
    EXPECT_THROW(engine(OcclusionSettings()), Zelk::ArgumentError);
}

TEST_F(OcclusionTest, OutputCacheGivesTheFactorsComputedAtPixelCentres)
{
    wall->wall = 0.32;
    const double tilt = 0.3;
    const double tilted[3] = {std::sin(tilt), 0.0, std::cos(tilt)};
    CacheStorage* storage = new CacheStorage(16ull << 20, L"/tmp");
    inputs.cache_storage = storage;
    inputs.renderer = &renderer;
    struct Case
    {
        OcclusionSettings settings;
        bool seamless;
    };
    // Plain, jittered with bounce (wrapped at the image) and seamless (wrapped at the region).
    const Case cases[] = {
        {OcclusionSettings(0.2, 8, false, false, 3, 0, 3, true), false},
        {OcclusionSettings(0.2, 6, true, true, 2, 1, 2, false), false},
        {OcclusionSettings(0.2, 5, false, false, 0, 0, 3, true), true},
    };
    for (const Case& test : cases)
    {
        inputs.seamless = test.seamless;
        inputs.region_width = test.seamless ? 50 : 100;
        inputs.region_height = test.seamless ? 50 : 100;
        // The pixels the uncached engine computes, and the normal the cache fill takes from the height map at each.
        const int32_t pixels[][2] = {{29, 40}, {31, 40}, {33, 12}, {0, 99}, {99, 0}, {60, 70}};
        for (const auto& pixel : pixels)
        {
            const double x = (pixel[0] + 0.5) / inputs.pixel_scale;
            const double y = (pixel[1] + 0.5) / inputs.pixel_scale;
            SampleRecord probe;
            probe.x = x;
            probe.y = y;
            Map::Normal sampled;
            wall->sample_normal(sampled, probe, scope->get_context(), 0, inputs.height_scale);
            const double normal[3] = {sampled[0], sampled[1], sampled[2]};
            double results[2][2] = {{-1.0, -1.0}, {-1.0, -1.0}};
            for (bool cached : {false, true})
            {
                inputs.use_output_cache = cached;
                OcclusionImplementation& engine_in_use = engine(test.settings);
                engine_in_use.set_execution_context(&renderer.get_execution_context());
                SampleRecord record;
                record.x = x;
                record.y = y;
                double* result = results[cached ? 1 : 0];
                engine_in_use.get_occlusion(record, scope->get_context(), normal, &result[0], &result[1]);
                if (cached)
                {
                    // The cache holds the factors for the pixel's own normal, whatever the caller passes.
                    double again = -1.0;
                    engine_in_use.get_occlusion(record, scope->get_context(), tilted, &again, nullptr);
                    EXPECT_EQ(again, result[0]);
                }
                engine_in_use.reset_execution_context();
                engine_in_use.release_caches();
            }
            EXPECT_EQ(results[0][0], results[1][0]) << pixel[0] << "," << pixel[1];
            EXPECT_EQ(results[0][1], results[1][1]) << pixel[0] << "," << pixel[1];
        }
        // Off a pixel centre the cache is not read: the factors follow the point's own normal.
        inputs.use_output_cache = true;
        OcclusionImplementation& engine_in_use = engine(test.settings);
        engine_in_use.set_execution_context(&renderer.get_execution_context());
        SampleRecord record;
        record.x = 0.305;
        record.y = 0.4;
        double up = 0.0, leaning = 0.0;
        engine_in_use.get_occlusion(record, scope->get_context(), UP, &up, nullptr);
        engine_in_use.get_occlusion(record, scope->get_context(), tilted, &leaning, nullptr);
        EXPECT_NE(up, leaning);
        engine_in_use.reset_execution_context();
        engine_in_use.release_caches();
    }
    inputs.seamless = false;

    // New height caches leave a built output cache in place: it is kept when no rebuild of it is asked for.
    inputs.use_output_cache = true;
    {
        const OcclusionSettings settings(0.2, 8, false, false, 3, 0, 3, true);
        OcclusionImplementation& engine_in_use = engine(settings);
        engine_in_use.set_execution_context(&renderer.get_execution_context());
        SampleRecord record;
        record.x = 0.295;
        record.y = 0.405;
        double before = -1.0;
        engine_in_use.get_occlusion(record, scope->get_context(), UP, &before, nullptr);
        engine_in_use.reset_execution_context();
        EXPECT_NO_THROW(engine_in_use.initialize(settings, inputs, true, false));
        engine_in_use.set_execution_context(&renderer.get_execution_context());
        double after = -2.0;
        engine_in_use.get_occlusion(record, scope->get_context(), UP, &after, nullptr);
        EXPECT_EQ(after, before);
        engine_in_use.reset_execution_context();
        engine_in_use.release_caches();
    }

    // A cache in use that was never built.
    inputs.use_output_cache = true;
    occlusion = std::make_unique<OcclusionImplementation>(dynamic_cast<RootComponent&>(manager->get_root_map()));
    try
    {
        occlusion->initialize(OcclusionSettings(0.2, 8, false, false, 3, 0, 3, true), inputs, true, false);
        ADD_FAILURE() << "accepted";
    }
    catch (const Zelk::Helpers::CheckFailed& error)
    {
        EXPECT_NE(error.get_message().find(L"Invalid skipping of occlusion output cache initialization"),
                  std::wstring::npos);
    }
    occlusion->release_caches();
    occlusion.reset();
    inputs.use_output_cache = false;
    inputs.cache_storage = nullptr;
    storage->release();
    delete storage;
}

TEST(OcclusionRandom, GeneratorAndHashUseUnsignedArithmetic)
{
    uint32_t state = 0;
    EXPECT_NEAR(OcclusionImplementation::draw_random(state), 2.5255605590183104e-05, 1e-15);
    EXPECT_EQ(state, 3554416254u);
    EXPECT_NEAR(OcclusionImplementation::hash_pixel(5), 0.8564706658276127, 1e-15);
    EXPECT_NEAR(OcclusionImplementation::hash_pixel(0), 1376312589.0 / 2147483647.0, 1e-15);
}
