// Bias, gain, gamma and linear curves: the window-and-range mapping with each class's shape, the defaults as
// the components read them, the choices merged into the checksum and the map-driven Invert of the current
// generations.
#include "CurveBench.h"

#include "PVNLib/Graph/ConnectionPoint.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace PVNLib;
using ParvaneTests::BenchMap;
using ParvaneTests::CurveBench;

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// 2^-52, the amount that keeps a shape setting of 0 off the end of its interval.
constexpr double EPS = 2.220446049250313e-16;
// Equals 1 - 2 * EPS. With v * SCALE + EPS the range 0..1 maps to EPS..1 - EPS while 0.5 stays
// 0.5, so the reciprocals below never divide by zero and the neutral setting stays neutral.
constexpr double SCALE = 0.9999999999999996;

struct Setting
{
    const wchar_t* input;
    double value;
};

// One read of a curve with some real inputs set. In the choices, a leading 1 stands for an
// exchanged Start and End or Minimum and Maximum; after that, 1 means x at or below Start and 2
// means x above End. A read inside the window, End included, adds nothing.
struct Case
{
    const wchar_t* class_name;
    // Inputs not listed keep the default of the class, so an empty list tests the defaults
    // themselves.
    std::vector<Setting> settings;
    double x;
    double expected;
    // Choices merged (each XOR the salt), in order.
    std::vector<uint32_t> choices;
};

// Folds the choices in list order, starting from 0. An empty list gives 0, which is the checksum
// expected inside the window.
uint32_t choices_checksum(uint32_t salt, const std::vector<uint32_t>& choices)
{
    uint32_t checksum = 0;
    for (uint32_t choice : choices)
        checksum = merge_sample_checksum(checksum, salt ^ choice);
    return checksum;
}

// Reference for the bias shape on t in 0..1. The ends stay fixed and t = 0.5 comes out as b: for b
// = 0.9 the divisor is (1.111 - 2) * 0.5 + 1 = 0.5556, and 0.5 / 0.5556 = 0.9.
double bias(double t, double b)
{
    return t / ((1.0 / (b * SCALE + EPS) - 2.0) * (1.0 - t) + 1.0);
}

// Reference for the gain shape: two mirrored bends that meet at 0.5. For g = 0.875 and t = 0.75, k
// is 6 and l is -3, so the upper branch gives -3.75 / -4 = 0.9375. At t = 0.5 l is 0 and the
// result is 0.5 whatever g.
double gain(double t, double g)
{
    const double k = 1.0 / ((1.0 - g) * SCALE + EPS) - 2.0;
    const double l = (1.0 - 2.0 * t) * k;
    return t < 0.5 ? t / (l + 1.0) : (l - t) / (l - 1.0);
}

class WindowCurves : public CurveBench
{
protected:
    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            // Narrows the wide class name character by character so the message can print it; the
            // names are plain ASCII.
            SCOPED_TRACE(testing::Message()
                         << std::string(c.class_name, c.class_name + wcslen(c.class_name)) << " x=" << c.x);
            Curve& curve = create(c.class_name);
            for (const Setting& s : c.settings)
                set_value(curve, s.input, s.value);
            // Comes after the settings, so the pass starts with the values of this case.
            start();
            const SampleRecord record = compute_curve(curve, c.x);
            // NaN needs its own test, since a comparison with NaN is false and EXPECT_NEAR would
            // fail even for the right result.
            if (std::isnan(c.expected))
                EXPECT_TRUE(std::isnan(record.value)) << record.value;
            else
                EXPECT_NEAR(record.value, c.expected, 1e-15);
            EXPECT_EQ(record.checksum, choices_checksum(curve.get_checksum_salt(), c.choices));
        }
    }
};

} // namespace

TEST_F(WindowCurves, BiasBendsTheRampAndReadsItsDefaultAsNineTenths)
{
    std::vector<Case> cases;
    for (const wchar_t* name : {L"BiasCurve", L"BiasCurve2"})
    {
        // Defaults: Start 1 and End 0 are exchanged (choice 1) before every test of x.
        cases.push_back({name, {}, 0.0, 0.0, {1, 1}});
        // x equal to End still counts as inside the window, so the exchange is the sole choice.
        cases.push_back({name, {}, 1.0, 1.0, {1}});
        cases.push_back({name, {}, 0.5, bias(0.5, 0.9), {1}});
        cases.push_back({name, {}, 2.0, 1.0, {1, 2}});
        // Bias 0.5 is the identity, 0 hugs 0 until the end, 1 jumps to 1 at once.
        cases.push_back({name, {{L"Bias", 0.5}}, 0.25, 0.25, {1}});
        cases.push_back({name, {{L"Bias", 0.0}}, 0.5, bias(0.5, 0.0), {1}});
        cases.push_back({name, {{L"Bias", 0.0}}, 1.0, 1.0, {1}});
        cases.push_back({name, {{L"Bias", 1.0}}, 0.5, bias(0.5, 1.0), {1}});
        // An inverted output range gives the same curve, after choice 1.
        cases.push_back({name, {{L"Bias", 0.5}, {L"Minimum", 0.8}, {L"Maximum", 0.2}}, 0.25, 0.35, {1, 1}});
        // Start equal to End: a step without division.
        cases.push_back({name, {{L"Start", 0.4}, {L"End", 0.4}}, 0.4, 0.0, {1}});
        // With no width between Start and End, x is either at or below the edge (0, choice 1) or
        // above it (1, choice 2).
        cases.push_back({name, {{L"Start", 0.4}, {L"End", 0.4}}, 0.41, 1.0, {2}});
        // Hostile arguments.
        cases.push_back({name, {}, NaN, NaN, {1}});
        cases.push_back({name, {}, INF, 1.0, {1, 2}});
        cases.push_back({name, {}, -INF, 0.0, {1, 1}});
        cases.push_back({name, {}, 1e300, 1.0, {1, 2}});
        cases.push_back({name, {}, -1e300, 0.0, {1, 1}});
    }
    // The expectations for Bias 0 and 1 come from the helper, so its extremes are checked
    // separately: almost 1 and almost 0 at the middle.
    EXPECT_GT(bias(0.5, 1.0), 1.0 - 1e-15);
    EXPECT_LT(bias(0.5, 0.0), 1e-15);
    check(cases);
}

TEST_F(WindowCurves, GainMakesAnSAboutTheMiddle)
{
    std::vector<Case> cases;
    for (const wchar_t* name : {L"GainCurve", L"GainCurve2"})
    {
        // Default Gain read as 0.875: a = 0.125, k = 6, l = 3 at x = 0.25.
        cases.push_back({name, {}, 0.25, 0.0625, {}});
        cases.push_back({name, {}, 0.5, 0.5, {}});
        cases.push_back({name, {}, 0.75, 0.9375, {}});
        cases.push_back({name, {}, 0.0, 0.0, {1}});
        cases.push_back({name, {}, 1.0, 1.0, {}});
        // Gain 0.5 makes k zero and leaves the ramp straight.
        cases.push_back({name, {{L"Gain", 0.5}}, 0.3, 0.3, {}});
        cases.push_back({name, {{L"Gain", 1.0}}, 0.5, 0.5, {}});
        cases.push_back({name, {{L"Gain", 1.0}}, 0.4, gain(0.4, 1.0), {}});
        cases.push_back({name, {{L"Gain", 0.0}}, 0.1, gain(0.1, 0.0), {}});
        cases.push_back({name, {{L"Start", 0.8}, {L"End", 0.2}}, 0.5, 0.5, {1}});
        cases.push_back({name, {{L"Minimum", 1.0}, {L"Maximum", 0.0}}, 0.0, 0.0, {1, 1}});
        cases.push_back({name, {}, NaN, NaN, {}});
        cases.push_back({name, {}, INF, 1.0, {2}});
        cases.push_back({name, {}, -1e300, 0.0, {1}});
    }
    // Gain 1 is nearly a step at the middle, Gain 0 nearly flat at 0.5. For the latter k is about
    // -1, so 0.1 / (1 - 0.8) = 0.5.
    EXPECT_LT(gain(0.4, 1.0), 1e-14);
    EXPECT_NEAR(gain(0.1, 0.0), 0.5, 1e-14);
    check(cases);
}

TEST_F(WindowCurves, GammaRaisesTheRampToAPower)
{
    std::vector<Case> cases;
    for (const wchar_t* name : {L"GammaCurve", L"GammaCurve2"})
    {
        // The default's exponent is 0.1^0.3, about 0.501, which lifts 0.5 to about 0.707.
        cases.push_back({name, {}, 0.5, std::pow(0.5, std::pow(0.1, 0.3)), {}});
        cases.push_back({name, {}, 1.0, 1.0, {}});
        cases.push_back({name, {}, 0.0, 0.0, {1}});
        // Gamma 0.5 means exponent 1, the identity. The two cases after it take the ends: exponent
        // 10 at Gamma 0 and 0.1 at Gamma 1.
        cases.push_back({name, {{L"Gamma", 0.5}}, 0.3, 0.3, {}});
        cases.push_back({name, {{L"Gamma", 0.0}}, 0.5, std::pow(0.5, 10.0), {}});
        cases.push_back({name, {{L"Gamma", 1.0}}, 0.5, std::pow(0.5, std::pow(0.1, 1.0)), {}});
        cases.push_back({name, {{L"Minimum", 1.0}, {L"Maximum", 0.0}, {L"Gamma", 0.5}}, 0.25, 0.25, {1}});
        cases.push_back({name, {}, NaN, NaN, {}});
        cases.push_back({name, {}, -INF, 0.0, {1}});
        cases.push_back({name, {}, 1e300, 1.0, {2}});
    }
    check(cases);
}

TEST_F(WindowCurves, LinearIsAClampedRamp)
{
    std::vector<Case> cases;
    for (const wchar_t* name : {L"LinearCurve", L"LinearCurve2"})
    {
        cases.push_back({name, {}, 0.3, 0.3, {}});
        // x at Start belongs to the lower flat and records choice 1, although the ramp would give
        // 0 there too.
        cases.push_back({name, {}, 0.0, 0.0, {1}});
        cases.push_back({name, {}, 1.0, 1.0, {}});
        cases.push_back({name, {}, 1.5, 1.0, {2}});
        cases.push_back({name, {}, -0.5, 0.0, {1}});
        cases.push_back({name, {{L"Start", 0.5}, {L"End", 0.5}}, 0.5, 0.0, {1}});
        cases.push_back({name, {{L"Start", 0.5}, {L"End", 0.5}}, 0.50001, 1.0, {2}});
        cases.push_back({name, {{L"Start", 0.8}, {L"End", 0.2}}, 0.5, 0.5, {1}});
        // The range is applied to the clamped ramp: 0.2 + 0.5 * 0.4 = 0.4.
        cases.push_back({name, {{L"Minimum", 0.2}, {L"Maximum", 0.6}}, 0.5, 0.4, {}});
        cases.push_back({name, {}, NaN, NaN, {}});
        cases.push_back({name, {}, INF, 1.0, {2}});
        cases.push_back({name, {}, -1e300, 0.0, {1}});
    }
    check(cases);
}

TEST_F(WindowCurves, InvertActsBeforeTheRange)
{
    for (const wchar_t* name : {L"BiasCurve", L"BiasCurve2", L"GainCurve", L"GainCurve2", L"GammaCurve", L"GammaCurve2",
                                L"LinearCurve", L"LinearCurve2"})
    {
        Curve& curve = create(name);
        set_bool(curve, L"Invert", true);
        set_value(curve, L"Minimum", 0.2);
        set_value(curve, L"Maximum", 0.6);
        start();
        // The flats are inverted as well: below the window 0 becomes 1 and maps to Maximum, above
        // it 1 becomes 0 and maps to Minimum.
        EXPECT_DOUBLE_EQ(value(curve, -1.0), 0.6);
        EXPECT_DOUBLE_EQ(value(curve, 2.0), 0.2);
    }
    Curve& linear = create(L"LinearCurve");
    set_bool(linear, L"Invert", true);
    start();
    EXPECT_DOUBLE_EQ(value(linear, 0.25), 0.75);
}

TEST_F(WindowCurves, CurrentGenerationsLetAMapDriveInvert)
{
    for (const wchar_t* name : {L"BiasCurve2", L"GainCurve2", L"GammaCurve2", L"LinearCurve2"})
    {
        Curve& curve = create(name);
        // Grey 0.5 at x < 1 (not inverted: 0.5 is not above 0.5), 0.75 from x = 1 on.
        connect_map(curve, L"Invert", [](double x, double) { return x < 1.0 ? 0.5 : 0.75; });
        start();
        const uint32_t salt = curve.get_checksum_salt();
        // The curve is read at 5.0, above End, both times. The last argument is the map's x, which
        // alone decides between the two outcomes.
        const SampleRecord plain = compute_curve(curve, 5.0, 0.0);
        const SampleRecord inverted = compute_curve(curve, 5.0, 2.0);
        EXPECT_EQ(plain.value, 1.0);
        EXPECT_EQ(inverted.value, 0.0);
        // The map's checksum and the outcome come before the choices.
        const uint32_t lead = name == std::wstring(L"BiasCurve2") ? salt ^ 1u : 0u;
        // An Invert of false merges 2 and true merges 1, directly after the map's checksum.
        uint32_t off = merge_sample_checksum(ParvaneTests::bool_map_checksum(0), 2);
        uint32_t on = merge_sample_checksum(ParvaneTests::bool_map_checksum(0), 1);
        off = merge_sample_checksum(merge_sample_checksum(off, lead), salt ^ 2u);
        on = merge_sample_checksum(merge_sample_checksum(on, lead), salt ^ 2u);
        EXPECT_EQ(plain.checksum, off);
        EXPECT_EQ(inverted.checksum, on);
    }
}

TEST_F(WindowCurves, ShapeMapsAreSampledOnlyInsideTheWindowWithTheirKeys)
{
    Curve& gamma = create(L"GammaCurve2");
    BenchMap& map = connect_map(gamma, L"Gamma", 0.0);
    start();
    EXPECT_EQ(value(gamma, -1.0), 0.0);
    // Below Start the result is fixed, so the Gamma map must not be evaluated and its checksum
    // must not appear.
    EXPECT_EQ(map.samples, 0);
    const SampleRecord record = compute_curve(gamma, 0.5);
    EXPECT_EQ(record.value, std::pow(0.5, 10.0));
    // Inside the window neither a choice nor an outcome is added; the map's own checksum is the
    // whole record.
    EXPECT_EQ(record.checksum, ParvaneTests::value_map_checksum(0));
    EXPECT_EQ(map.samples, 1);
    // Gamma keeps the built perks (the key is mixed with the point); bias, gain and linear pass it on.
    EXPECT_TRUE(point(gamma, L"Gamma").has_perks(4));
    // Needs no pass: the perks of a connection point can be read right after the curve is created.
    Curve& bias_curve = create(L"BiasCurve2");
    EXPECT_FALSE(point(bias_curve, L"Bias").has_perks(4));
    EXPECT_TRUE(point(bias_curve, L"Invert").has_perks(4));
}

TEST_F(WindowCurves, ConstantShapesGiveTheBitsOfTheSameValueFromAMap)
{
    for (const wchar_t* name : {L"BiasCurve2", L"GainCurve2", L"GammaCurve2"})
    {
        // Drops the six characters of "Curve2", leaving the name of the shape input: BiasCurve2
        // has Bias.
        const std::wstring input = std::wstring(name).substr(0, std::wstring(name).size() - 6);
        Curve& constant = create(name);
        set_value(constant, input, 0.25);
        Curve& mapped = create(name);
        connect_map(mapped, input, 0.25);
        start();
        // Exact equality is intended. A constant and a map of the same value must go through the
        // same arithmetic, with no rounding difference between them.
        for (double x : {0.1, 0.3, 0.5, 0.7, 0.9})
            EXPECT_EQ(value(constant, x), value(mapped, x)) << x;
    }
}
