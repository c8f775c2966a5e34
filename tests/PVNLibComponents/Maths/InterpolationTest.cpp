// Interpolation and the derivative: registration, Lerp's blend and its alpha in both generations, the
// factor's weighting, Double Lerp's cell, the derivative of a ramp along the angle, its step tied to the
// output size, hostile values and round trips.
#include "PVNLibComponents/Maths/MathsCases.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Exception.h"

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

TEST(Interpolation, Registration)
{
    struct Row
    {
        const wchar_t* class_name;
        const wchar_t* display_name;
        const wchar_t* category;
        bool clamps;
    };
    const Row rows[] = {
        {L"Lerp", L"Lerp 6.006", L"Obsolete", true},
        {L"Lerp2", L"Lerp", L"RGB Math", true},
        {L"DoubleLerp", L"Double Lerp", L"Debug", false},
        {L"Derivative", L"Derivative", L"RGB Math", true},
    };
    GradientBench bench;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name));
        const ClassInfo& info = bench.dispatcher.get_class_info(row.class_name);
        EXPECT_EQ(info.get_display_name(), row.display_name);
        EXPECT_EQ(info.get_category(), row.category);
        EXPECT_TRUE(info.is_public());
        EXPECT_EQ(info.get_class_type(), CLASS_TYPE_MAP);
        EXPECT_EQ(bench.create_map(row.class_name).clamps_output(), row.clamps);
    }
    const Perks perks = bench.create_map(L"DoubleLerp").get_own_perks();
    EXPECT_EQ(perks[PERK_DISCRETE], 1);
    EXPECT_EQ(perks[PERK_SIZABLE], 1);
    EXPECT_EQ(bench.create_map(L"Derivative").get_own_perks()[PERK_DISCRETE], 0);
}

TEST(Interpolation, Lerp)
{
    struct Case
    {
        const wchar_t* class_name;
        double factor;
        bool factor_map; // the factor as a map of that grey with alpha 0.5
        Rgba a;
        Rgba b;
        Rgba expected;
    };
    const Rgba A = {0, 1, 1, 0.3};
    const Rgba B = {1, 0, 0, 0.7};
    const Case cases[] = {
        {L"Lerp2", 0.5, false, A, B, {0.5, 0.5, 0.5, 0.5}},
        {L"Lerp", 0.5, false, A, B, {0.5, 0.5, 0.5, 0.5}},
        {L"Lerp2", 0, false, {3, -2, 0.25, 0.5}, B, {3, -2, 0.25, 0.5}},
        {L"Lerp2", 1, false, A, {4, -1, 2, 0.7}, {4, -1, 2, 0.7}},
        // Alpha beyond 0..1 or NaN: bounded by the current generation only.
        {L"Lerp2", 0.5, false, {0, 0, 0, 2}, {0, 0, 0, 4}, {0, 0, 0, 1}},
        {L"Lerp", 0.5, false, {0, 0, 0, 2}, {0, 0, 0, 4}, {0, 0, 0, 3}},
        {L"Lerp2", 0.5, false, {0, 0, 0, NaN}, {0, 0, 0, 4}, {0, 0, 0, 0}},
        {L"Lerp", 0.5, false, {0, 0, 0, NaN}, {0, 0, 0, 4}, {0, 0, 0, NaN}},
        // A connected factor is weighted by its alpha (and read clamped).
        {L"Lerp2", 1, true, {0, 0, 0, 1}, {1, 1, 1, 1}, {0.5, 0.5, 0.5, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.class_name) + " case " + std::to_string(&c - cases));
        GradientBench bench;
        Map& map = bench.create_map(c.class_name);
        bench.point(map, L"SourceA").set_color_value({c.a[0], c.a[1], c.a[2], c.a[3]});
        bench.point(map, L"SourceB").set_color_value({c.b[0], c.b[1], c.b[2], c.b[3]});
        if (c.factor_map)
            bench.connect_constant(map, L"Factor", {c.factor, c.factor, c.factor, 0.5});
        else
            bench.point(map, L"Factor").set_real_value(c.factor);
        bench.start_pass(map, 8, 8);
        const SampleRecord r = bench.compute(map, 0.5, 0.5);
        expect_rgba(r, c.expected);
        EXPECT_EQ(r.checksum, 0u);
    }
}

TEST(Interpolation, DoubleLerp)
{
    struct Case
    {
        double amplitude;
        double x;
        double y;
        double expected;
    };
    const Case cases[] = {
        {1, 0, 0, 0},     {1, 1, 0.5, 0.5}, {1, 0.5, 0.5, 0.5},     {1, 3, 7, 0},
        {1, 0.5, 0, 0.5}, {1, -2, 0, 1},    {1, 0.25, 0.99, 0.745}, {0.5, 0.5, 0.5, 0.25},
        {0, 0.5, 0.5, 0}, {1, NaN, 0.5, 0}, {1, 1e300, -1e300, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        GradientBench bench;
        Map& map = bench.create_map(L"DoubleLerp");
        bench.point(map, L"Amplitude").set_real_value(c.amplitude);
        bench.start_pass(map, 8, 8);
        expect_rgba(bench.compute(map, c.x, c.y), {c.expected, c.expected, c.expected, 1}, 1e-12);
    }
}

TEST(Derivative, RampAlongTheAngle)
{
    // The probe's red is x: the derivative is cos(2 pi angle); alpha is the probes' mean.
    struct Case
    {
        double angle;
        double red;
        double green;
    };
    const Case cases[] = {{0, 1, 0},
                          {0.5, -1, 0},
                          {0.25, 0, 1},
                          {0.625, -0.7071067811865476, -0.7071067811865476},
                          {1.125, 0.7071067811865476, 0.7071067811865476}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        GradientBench bench;
        Map& map = bench.create_map(L"Derivative");
        bench.connect_probe(map, L"Source");
        bench.point(map, L"Angle").set_big_value(c.angle);
        bench.start_pass(map, 100, 80, 10.0);
        const SampleRecord r = bench.compute(map, 3.5, 2.5);
        EXPECT_NEAR(r.red, c.red, 1e-6);
        EXPECT_NEAR(r.green, c.green, 1e-6);
        EXPECT_NEAR(r.blue, 0.0, 1e-12);
        EXPECT_NEAR(r.alpha, 1.0, 1e-12);
    }
}

TEST(Derivative, StepFollowsTheOutputSize)
{
    // A step of 1 between the probes gives 1 / (2h), h = 0.0005 / min(W, H): 800000 for 1000 by 800.
    GradientBench bench;
    Map& map = bench.create_map(L"Derivative");
    bench.connect_constant(map, L"Angle", {0, 0, 0, 1});
    bench.connect_probe(map, L"Source");
    bench.start_pass(map, 1000, 800);
    // The probe clamps nothing for exact samples; along x at x = 0.25 the ramp is smooth: 1.
    EXPECT_NEAR(bench.compute(map, 0.25, 0.25).red, 1.0, 1e-6);
    // The difference is halved and then divided by the step, to the last bit (a precomputed 0.5 / h rounds
    // twice: 1.0000000003174134 here instead of 1.0000000003174137).
    const double h = 0.0005 / 800.0;
    const double x = 2.5;
    EXPECT_EQ(bench.compute(map, x, 0.25).red, ((x + h) - (x - h)) * 0.5 / h);
    // A constant source gives 0 and the source's alpha.
    GradientBench flat;
    Map& constant = flat.create_map(L"Derivative");
    flat.connect_constant(constant, L"Source", {0.3, 0.6, 0.9, 0.4});
    flat.start_pass(constant, 1000, 800);
    expect_rgba(flat.compute(constant, 0.5, 0.5), {0, 0, 0, 0.4});
}

TEST(Derivative, HostileAngles)
{
    for (double angle : {NaN, INF, -INF, 1e300, -1e300, 0.0})
    {
        GradientBench bench;
        Map& map = bench.create_map(L"Derivative");
        bench.connect_probe(map, L"Source");
        bench.connect_grey(map, L"Angle", angle);
        bench.start_pass(map, 16, 16);
        bench.compute(map, 0.5, 0.5);
        for (double v : rgba_of(bench.sample(map, 0.5, 0.5, false)))
            EXPECT_TRUE(v >= 0.0 && v <= 1.0);
    }
    for (const wchar_t* name : {L"Lerp", L"Lerp2"})
        expect_hostile_operands_handled(name);
}

TEST(Interpolation, RoundTrip)
{
    for (const wchar_t* name : {L"Lerp", L"Lerp2", L"DoubleLerp", L"Derivative"})
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        Map& map = bench.create_map(name);
        set_non_default_values(map);
        if (std::wstring(name) == L"Derivative")
            bench.connect_probe(map, L"Source");
        expect_round_trip(bench, name);
    }
}

} // namespace
