// Circular arc curves: the arc inside the window, the flats outside it, swaps and the invert input.
#include "CurveBench.h"

#include "PVNLib/Graph/ConnectionPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::ComponentBench;
using ParvaneTests::fresh_record_word;
using ParvaneTests::read_checksum;

namespace
{

constexpr uint32_t NONE = 0;

struct ArcCase
{
    double sector;
    double start;
    double end;
    double minimum;
    double maximum;
    double x;
    double y;
    // Salt choices merged in order; NONE for none.
    uint32_t first;
    uint32_t second;
};

} // namespace

TEST(ArcCurveTest, ArcsInsideTheWindow)
{
    const ArcCase cases[] = {
        {0.9, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 1, NONE},
        {0.9, 0.0, 1.0, 0.0, 1.0, 0.25, 0.564811, NONE, NONE},
        {0.9, 0.0, 1.0, 0.0, 1.0, 0.5, 0.798524, NONE, NONE},
        {0.9, 0.0, 1.0, 0.0, 1.0, 1.0, 1.0, NONE, NONE},
        {0.9, 0.0, 1.0, 0.0, 1.0, 1.2, 1.0, 2, NONE},
        {0.1, 0.0, 1.0, 0.0, 1.0, 0.25, 0.067833, NONE, NONE},
        {0.1, 0.0, 1.0, 0.0, 1.0, 0.5, 0.201476, NONE, NONE},
        {0.5, 0.0, 1.0, 0.0, 1.0, 0.3, 0.3, NONE, NONE},
        // Quarter circles at the ends of Sector.
        {0.0, 0.0, 1.0, 0.0, 1.0, 0.6, 1.0 - std::sqrt(1.0 - 0.36), NONE, NONE},
        {1.0, 0.0, 1.0, 0.0, 1.0, 0.6, std::sqrt(1.0 - 0.16), NONE, NONE},
        // Swapped window and range each merge 1 once.
        {0.5, 0.8, 0.2, 0.0, 1.0, 0.5, 0.5, 1, NONE},
        {0.5, 0.0, 1.0, 1.0, 0.0, 0.25, 0.25, 1, NONE},
        {0.5, 0.2, 0.8, 0.2, 0.6, 0.8, 0.6, NONE, NONE},
        {0.5, 0.2, 0.8, 0.2, 0.6, 0.2, 0.2, 1, NONE},
    };
    for (const wchar_t* name : {L"CircularArcCurve", L"CircularArcCurve2"})
    {
        for (const ArcCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "sector " << c.sector << " x " << c.x);
            ComponentBench bench;
            Curve& curve = bench.create_curve(name);
            bench.point(curve, L"Sector").set_real_value(c.sector);
            bench.point(curve, L"Start").set_real_value(c.start);
            bench.point(curve, L"End").set_real_value(c.end);
            bench.point(curve, L"Minimum").set_real_value(c.minimum);
            bench.point(curve, L"Maximum").set_real_value(c.maximum);
            bench.start_pass(curve, 1, 1);
            const SampleRecord record = bench.sample_curve(curve, c.x);
            EXPECT_NEAR(record.value, c.y, 5e-7);
            const uint32_t salt = curve.get_checksum_salt();
            uint32_t own = 0;
            for (uint32_t choice : {c.first, c.second})
                if (choice != NONE)
                    own = merge_sample_checksum(own, salt ^ choice);
            EXPECT_EQ(record.checksum, merge_sample_checksum(0, own));
        }
    }
}

TEST(ArcCurveTest, SectorDefaultGivenAfterItsUserInterfaceRangeReadsBackUnchanged)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"CircularArcCurve2");
    EXPECT_DOUBLE_EQ(curve.get_interface().get_connection_point(L"Sector")->get_real_value(), 0.9);
}

TEST(ArcCurveTest, MapDrivenSectorAndInvert)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"CircularArcCurve2");
    bench.connect_grey(curve, L"Invert", 0.7, 12);
    bench.connect_grey(curve, L"Sector", 0.1, 5);
    bench.start_pass(curve, 1, 1);
    const SampleRecord record = bench.sample_curve(curve, 0.5);
    EXPECT_NEAR(record.value, 1.0 - 0.201476, 5e-7);
    EXPECT_EQ(record.checksum, read_checksum({fresh_record_word(12), 1u, ParvaneTests::same_record_word(5)}));
    // The old generation's Invert is a setting.
    ComponentBench old_bench;
    Curve& old_curve = old_bench.create_curve(L"CircularArcCurve");
    old_bench.point(old_curve, L"Invert").set_bool_value(true);
    old_bench.start_pass(old_curve, 1, 1);
    EXPECT_NEAR(old_bench.curve_value(old_curve, 0.5), 1.0 - 0.798524, 5e-7);
    EXPECT_EQ(old_bench.sample_curve(old_curve, 0.5).checksum, 0u);
}

TEST(ArcCurveTest, ConstantSectorPrecomputedGivesTheSameBitsAsAMapDrivenOne)
{
    // Sectors that a grey map and the slider both deliver exactly.
    for (double sector : {0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0})
    {
        ComponentBench constant_bench;
        Curve& constant = constant_bench.create_curve(L"CircularArcCurve2");
        constant_bench.point(constant, L"Sector").set_real_value(sector);
        constant_bench.start_pass(constant, 1, 1);
        ComponentBench map_bench;
        Curve& mapped = map_bench.create_curve(L"CircularArcCurve2");
        map_bench.connect_grey(mapped, L"Sector", sector);
        map_bench.start_pass(mapped, 1, 1);
        for (double x : {0.01, 0.2, 0.45, 0.5, 0.77, 0.999})
            EXPECT_EQ(constant_bench.curve_value(constant, x), map_bench.curve_value(mapped, x)) << sector << " " << x;
    }
}

TEST(ArcCurveTest, HostileValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"CircularArcCurve2");
    bench.start_pass(curve, 1, 1);
    EXPECT_EQ(bench.curve_value(curve, inf), 1.0);
    EXPECT_EQ(bench.curve_value(curve, -inf), 0.0);
    EXPECT_EQ(bench.curve_value(curve, 1e300), 1.0);
    // A NaN argument takes the window: the arc gives NaN, clamped to the concave end.
    EXPECT_EQ(bench.curve_value(curve, nan), 1.0);

    // A NaN sector bends as the concave arc of an undefined size: 1 inside the window.
    ComponentBench nan_bench;
    Curve& nan_curve = nan_bench.create_curve(L"CircularArcCurve2");
    nan_bench.connect_grey(nan_curve, L"Sector", nan);
    nan_bench.start_pass(nan_curve, 1, 1);
    EXPECT_EQ(nan_bench.curve_value(nan_curve, 0.5), 1.0);
    // An unclamped window of 1e300 width.
    ComponentBench wide_bench;
    Curve& wide = wide_bench.create_curve(L"CircularArcCurve2");
    wide_bench.connect_grey(wide, L"Start", -1e300);
    wide_bench.connect_grey(wide, L"End", 1e300);
    wide_bench.point(wide, L"Sector").set_real_value(0.5);
    wide_bench.start_pass(wide, 1, 1);
    EXPECT_NEAR(wide_bench.curve_value(wide, 0.0), 0.5, 1e-12);
}
