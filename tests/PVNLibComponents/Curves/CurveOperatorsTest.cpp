// Invert, remap and transition curves: operators over the curves connected to them, inactive (0) while a
// required input has no curve, with their sources' checksums merged in order.
#include "CurveBench.h"

#include "PVNLib/Graph/ComponentDefaults.h"

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::CurveBench;

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using CurveOperators = CurveBench;

// Reference for a GainCurve2 left at its defaults. With k close to 6, t = 0.25 gives l = 3 and
// 0.25 / 4 = 0.0625, while t = 0.75 gives l = -3 and -3.75 / -4 = 0.9375, the mirror image. The
// tests compare it with exact equality, so regrouping the arithmetic could break them by a
// rounding step.
double gain_default(double t)
{
    // The tiny offset keeps the divisor above zero even if the factor 1.0 - 0.875 were to become
    // 0.
    const double k = 1.0 / ((1.0 - 0.875) * 0.9999999999999996 + 2.220446049250313e-16) - 2.0;
    const double l = (1.0 - 2.0 * t) * k;
    return t < 0.5 ? t / (l + 1.0) : (l - t) / (l - 1.0);
}

} // namespace

TEST_F(CurveOperators, WithoutTheirRequiredCurvesOperatorsGiveZero)
{
    Curve& invert = create(L"InvertCurve");
    Curve& invert2 = create(L"InvertCurve2");
    Curve& remap = create(L"RemapAmplitudeCurve");
    Curve& remap_half = create(L"RemapAmplitudeCurve");
    Curve& transition = create(L"TransitionCurve");
    Curve& linear = create(L"LinearCurve2");
    // These two are only half connected: the remap lacks its Remap curve and the transition lacks
    // SourceA. One source is not enough to make either active.
    point(remap_half, L"Source").connect(&linear);
    point(transition, L"SourceB").connect(&linear);
    start();
    for (Curve* curve : {&invert, &invert2, &remap, &remap_half, &transition})
    {
        EXPECT_TRUE(curve->is_incomplete());
        // NaN is among the arguments because an inactive curve must answer 0 without letting its
        // argument through.
        for (double x : {-1.0, 0.0, 0.3, 1.0, NaN})
        {
            const SampleRecord record = sample_curve(*curve, x);
            EXPECT_EQ(record.value, 0.0);
            EXPECT_EQ(record.checksum, 0u);
            EXPECT_EQ(compute_curve(*curve, x).value, 0.0);
        }
    }
}

TEST_F(CurveOperators, InvertTurnsItsSourceUpsideDown)
{
    for (const wchar_t* name : {L"InvertCurve", L"InvertCurve2"})
    {
        // Both operators share this source, one inverting it and one passing it on, so their
        // results can be compared at the same argument.
        Curve& linear = create(L"LinearCurve2");
        Curve& inverted = create(name);
        point(inverted, L"Source").connect(&linear);
        Curve& passed = create(name);
        point(passed, L"Source").connect(&linear);
        set_bool(passed, L"Invert", false);
        start();
        // Nothing has set this input, so inverting is the default for both generations.
        EXPECT_TRUE(point(inverted, L"Invert").get_bool_value());
        for (double x : {0.0, 0.25, 0.75, 1.0, 2.0})
        {
            // The source limits its argument to 0..1 before the inversion, so 2.0 gives 1 - 1 = 0
            // and not -1.
            EXPECT_EQ(value(inverted, x), 1.0 - std::min(std::max(x, 0.0), 1.0));
            // Passed through: the source's value and its checksum, merged as a cached read.
            const SampleRecord through = compute_curve(passed, x);
            const SampleRecord direct = sample_curve(linear, x);
            EXPECT_EQ(through.value, direct.value);
            EXPECT_EQ(through.checksum, direct.checksum);
        }
    }
}

TEST_F(CurveOperators, InvertOfTheCurrentGenerationFollowsAMap)
{
    Curve& linear = create(L"LinearCurve2");
    Curve& inverted = create(L"InvertCurve2");
    point(inverted, L"Source").connect(&linear);
    // The two levels straddle the switching point: 0.5 still counts as off and 0.51 as on. The
    // map's x is the sample position, not the curve argument, and the third argument of
    // compute_curve moves it to 1.0.
    connect_map(inverted, L"Invert", [](double x, double) { return x < 1.0 ? 0.5 : 0.51; });
    start();
    EXPECT_EQ(value(inverted, 0.25), 0.25);
    const SampleRecord on = compute_curve(inverted, 0.25, 1.0);
    EXPECT_EQ(on.value, 0.75);
    // The order is the map's contribution, then the word 1, then the source's checksum. The source
    // is read at position 1.0 as well, so that both sides describe the same sample.
    EXPECT_EQ(on.checksum, merge_sample_checksum(merge_sample_checksum(ParvaneTests::bool_map_checksum(0), 1),
                                                 sample_curve(linear, 0.25, 1.0).checksum));
}

TEST_F(CurveOperators, RemapChainsTwoCurves)
{
    Curve& gain = create(L"GainCurve2");
    Curve& identity = create(L"LinearCurve2");
    // With the identity in one slot the result is the gain curve alone, which checks each slot
    // separately before the real chain.
    Curve& source_only = create(L"RemapAmplitudeCurve");
    point(source_only, L"Source").connect(&gain);
    point(source_only, L"Remap").connect(&identity);
    Curve& remap_only = create(L"RemapAmplitudeCurve");
    point(remap_only, L"Source").connect(&identity);
    point(remap_only, L"Remap").connect(&gain);
    Curve& stretched = create(L"LinearCurve2");
    // Halves its argument, which makes the order of the chain visible. At 0.5 the source gives
    // 0.25 and the gain turns that into 0.0625; the other way round, halving the gain's 0.5 would
    // give 0.25.
    set_value(stretched, L"Maximum", 0.5);
    Curve& chain = create(L"RemapAmplitudeCurve");
    point(chain, L"Source").connect(&stretched);
    point(chain, L"Remap").connect(&gain);
    start();
    for (double x : {0.1, 0.25, 0.5, 0.9})
    {
        EXPECT_EQ(value(source_only, x), gain_default(x));
        EXPECT_EQ(value(remap_only, x), gain_default(x));
        EXPECT_EQ(value(chain, x), gain_default(x * 0.5));
    }
    // The Source's contributions, then the checksum of the fresh record the Remap curve was sampled in.
    const SampleRecord below = compute_curve(chain, -1.0);
    const uint32_t source_part = sample_curve(stretched, -1.0).checksum;
    // The gain is read at 0.0, not at -1.0, because the Source limits -1.0 to its lower end and
    // the Remap curve only sees that result.
    const uint32_t remap_part = sample_curve(gain, 0.0).checksum;
    EXPECT_EQ(below.checksum, merge_sample_checksum(source_part, remap_part));
}

TEST_F(CurveOperators, TransitionBlendsByItsWeight)
{
    // With A at 0 and B at 1 the blend A + (B - A) * w reduces to w, so the output shows the
    // weight curve itself.
    Curve& zero = constant_curve(0.0);
    Curve& one = constant_curve(1.0);
    Curve& gamma = create(L"GammaCurve2");
    Curve& identity = create(L"LinearCurve2");
    Curve& weighs = create(L"TransitionCurve");
    point(weighs, L"SourceA").connect(&zero);
    point(weighs, L"SourceB").connect(&one);
    point(weighs, L"Transition").connect(&gamma);
    Curve& linear_weight = create(L"TransitionCurve");
    // The expected line is 0.2 + (0.6 - 0.2) * x. It is compared with a tolerance because these
    // constants have no exact binary form.
    point(linear_weight, L"SourceA").connect(&constant_curve(0.2));
    point(linear_weight, L"SourceB").connect(&constant_curve(0.6));
    point(linear_weight, L"Transition").connect(&identity);
    Curve& same = create(L"TransitionCurve");
    // Both sources are the same curve, so the blend has to return it whatever the weight;
    // Transition is left at its preset here.
    point(same, L"SourceA").connect(&gamma);
    point(same, L"SourceB").connect(&gamma);
    // Unconnected, the weight is the selected preset: "Smooth1" (here a default gain curve) unless another is
    // chosen, such as the built-in "Linear" (the identity limited to 0..1) before it.
    Curve& preset = create(L"TransitionCurve");
    point(preset, L"SourceA").connect(&zero);
    point(preset, L"SourceB").connect(&one);
    Curve& linear = create(L"TransitionCurve");
    point(linear, L"SourceA").connect(&zero);
    point(linear, L"SourceB").connect(&one);
    // Selects a preset by its index; no curve is connected to the input.
    point(linear, L"Transition").set_unsigned_value(0);
    start();
    EXPECT_EQ(point(preset, L"Transition").get_unsigned_value(), 1u);
    EXPECT_EQ(point(preset, L"Transition").get_string(0), L"Linear");
    EXPECT_EQ(point(preset, L"Transition").get_string(1), L"Smooth1");
    EXPECT_EQ(point(preset, L"Transition").get_string(2), L"Steep");
    for (double x : {0.1, 0.4, 0.5, 0.8})
    {
        EXPECT_EQ(value(weighs, x), value(gamma, x));
        EXPECT_NEAR(value(linear_weight, x), 0.2 + 0.4 * x, 1e-15);
        EXPECT_EQ(value(same, x), value(gamma, x));
        EXPECT_EQ(value(preset, x), gain_default(x));
        EXPECT_EQ(value(linear, x), x);
    }
    // Beyond 1 the "Linear" weight stays at 1, so the result stops at B instead of running on to
    // 1.5.
    EXPECT_EQ(value(linear, 1.5), 1.0);
}

// The defaults are stored before any curve is created, so the new curves start from them with no
// input set by hand.
TEST_F(CurveOperators, StoredComponentDefaultsReplaceTheClassDefaults)
{
    using namespace PVNLib::Serialization;
    // The item carries the class name, and below it one item named after the input holds the
    // value. Inputs that are not listed, such as Minimum, are left to the class.
    DataItem linear(L"LinearCurve2");
    linear.add_unique_item(L"Maximum").add_parameter(TYPE_REAL, L"value").set_real(0.5);
    ComponentDefaults::get_instance().set_defaults(L"LinearCurve2", linear);
    DataItem transition(L"TransitionCurve");
    transition.add_unique_item(L"Transition").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(2);
    ComponentDefaults::get_instance().set_defaults(L"TransitionCurve", transition);

    Curve& halved = create(L"LinearCurve2");
    Curve& steep = create(L"TransitionCurve");
    Curve& gamma = create(L"GammaCurve2");
    // constant_curve sets both Minimum and Maximum after creation, so A really is 0 although new
    // linear curves now start with a Maximum of 0.5.
    point(steep, L"SourceA").connect(&constant_curve(0.0));
    point(steep, L"SourceB").connect(&constant_curve(0.5));
    start();
    EXPECT_EQ(value(halved, 1.0), 0.5);
    // The stored Maximum scales the whole line: 0.5 * 0.5 = 0.25.
    EXPECT_EQ(value(halved, 0.5), 0.25);
    // "Steep" is the bench's default gamma curve; B is 0.5 under the stored Maximum.
    EXPECT_EQ(point(steep, L"Transition").get_unsigned_value(), 2u);
    // With A at 0 the blend is just B times the weight, 0.5 * gamma(0.3).
    EXPECT_NEAR(value(steep, 0.3), 0.5 * value(gamma, 0.3), 1e-15);
}
