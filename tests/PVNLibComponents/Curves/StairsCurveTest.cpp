// Stairs curves: the staircase's levels and rises with their choices, the rise kept inside its stair, the
// three generations agreeing with nothing connected, and the map-driven step count of the current one.
#include "CurveBench.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace PVNLib;
using ParvaneTests::CurveBench;

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct Point
{
    double x;
    double expected;
    // Choices merged (each XOR the salt), in order.
    std::vector<uint32_t> choices;
};

struct Staircase
{
    std::vector<std::pair<const wchar_t*, double>> values;
    uint32_t steps;
    bool linear;
    std::vector<Point> points;
};

double eased(double r)
{
    return (std::sin((2.0 * r - 1.0) * 1.5707963267948966) + 1.0) * 0.5;
}

class StairsCurves : public CurveBench
{
protected:
    void check(const std::vector<Staircase>& cases)
    {
        for (const wchar_t* name : {L"StairsCurve", L"StairsCurve2", L"StairsCurve3"})
            for (const Staircase& c : cases)
            {
                Curve& curve = create(name);
                for (const auto& [input, v] : c.values)
                    set_value(curve, input, v);
                set_unsigned(curve, L"Steps", c.steps);
                set_bool(curve, L"Linear", c.linear);
                start();
                const uint32_t salt = curve.get_checksum_salt();
                for (const Point& p : c.points)
                {
                    SCOPED_TRACE(testing::Message() << "steps " << c.steps << " x " << p.x);
                    const SampleRecord record = compute_curve(curve, p.x);
                    if (std::isnan(p.expected))
                        EXPECT_TRUE(std::isnan(record.value)) << record.value;
                    else
                        EXPECT_NEAR(record.value, p.expected, 1e-14);
                    uint32_t checksum = 0;
                    for (uint32_t choice : p.choices)
                        checksum = merge_sample_checksum(checksum, salt ^ choice);
                    EXPECT_EQ(record.checksum, checksum);
                }
            }
    }
};

} // namespace

TEST_F(StairsCurves, DefaultStaircase)
{
    // Seven stairs, threshold in the middle of each, rises a tenth of a stair wide, eased.
    const double d = 1.0 / 7.0;
    check({{{},
            7,
            false,
            {
                {0.0, 0.0, {1}},
                {-1.0, 0.0, {1}},
                {0.3 * d, 0.0, {1}},
                {0.5 * d, 0.5 * d, {2}},
                {0.475 * d, d * eased(0.25), {2}},
                {1.2 * d, d, {3}},
                {3.7 * d, 4.0 * d, {9}},
                // x at End: u = 1 falls below the floor of the eighth level and gives the top like above End.
                {1.0, 1.0, {15}},
                {1.5, 1.0, {15}},
                {NaN, NaN, {2}},
                {INF, 1.0, {15}},
                {-INF, 0.0, {1}},
                {1e300, 1.0, {15}},
                {-1e300, 0.0, {1}},
            }}});
}

TEST_F(StairsCurves, RisesStayInsideTheirStairs)
{
    check({
        // Threshold 0: a hard step at the start of each stair.
        {{{L"Threshold", 0.0}}, 4, false, {{0.3, 0.5, {5}}, {0.25 + 1e-12, 0.5, {5}}}},
        // Threshold 0.9 with Smooth 0.5: the rise is cut to 0.8 to 1.0 of the stair.
        {{{L"Threshold", 0.9}, {L"Smooth", 0.5}},
         1,
         true,
         {{0.7, 0.0, {1}}, {0.79, 0.0, {1}}, {0.9, 0.5, {2}}, {0.95, 0.75, {2}}, {1.0, 1.0, {3}}}},
        // A single smoothed step.
        {{{L"Smooth", 1.0}}, 1, false, {{0.25, eased(0.25), {2}}, {0.5, 0.5, {2}}}},
        // Start equal to End: a hard step there, no division.
        {{{L"Start", 0.4}, {L"End", 0.4}}, 7, false, {{0.4, 0.0, {1}}, {0.41, 1.0, {15}}}},
        // Exchanged pairs: the same values after choice 1.
        {{{L"Minimum", 1.0}, {L"Maximum", 0.0}}, 2, false, {{0.1, 0.0, {1, 1}}, {0.6, 0.5, {1, 3}}}},
        {{{L"Start", 1.0}, {L"End", 0.0}}, 2, false, {{0.1, 0.0, {1, 1}}, {0.6, 0.5, {1, 3}}}},
    });
}

TEST_F(StairsCurves, InvertActsBeforeTheOutputRange)
{
    for (const wchar_t* name : {L"StairsCurve", L"StairsCurve2", L"StairsCurve3"})
    {
        Curve& curve = create(name);
        set_bool(curve, L"Invert", true);
        set_value(curve, L"Minimum", 0.2);
        set_value(curve, L"Maximum", 0.6);
        start();
        EXPECT_DOUBLE_EQ(value(curve, 0.0), 0.6);
        EXPECT_DOUBLE_EQ(value(curve, 1.0), 0.2);
    }
}

TEST_F(StairsCurves, TheCurrentGenerationReadsItsStepsFromAMap)
{
    struct Steps
    {
        double grey;
        uint32_t steps;
        uint32_t merged;
    };
    for (const Steps& s : std::vector<Steps>{{6.5, 8, 8},
                                             {-3.0, 1, 1},
                                             {0.49, 1, 1},
                                             {98.5, 100, 100},
                                             {1e300, 1, 1},
                                             {NaN, 1, 1},
                                             {INF, 1, 1},
                                             {4294967296.0 + 2.0, 3, 3}})
    {
        SCOPED_TRACE(s.grey);
        Curve& curve = create(L"StairsCurve3");
        connect_map(curve, L"Steps", s.grey);
        start();
        const uint32_t salt = curve.get_checksum_salt();
        // Above End: the top level N, choice 2N + 1, after the map's checksum and n + 1.
        const SampleRecord record = compute_curve(curve, 2.0);
        EXPECT_EQ(record.value, 1.0);
        uint32_t checksum = merge_sample_checksum(ParvaneTests::bool_map_checksum(0), s.merged);
        checksum = merge_sample_checksum(checksum, salt ^ (2u * s.steps + 1u));
        EXPECT_EQ(record.checksum, checksum);
    }
}
