// Reverse curves: the source passed through or read at 1 - x.
#include "CurveBench.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using ParvaneTests::ComponentBench;
using ParvaneTests::fresh_record_word;
using ParvaneTests::read_checksum;
using ParvaneTests::same_record_word;

// Leaves Reverse unset, so each class shows its own default. The positions at 1.5 check that
// neither direction clamps to 0..1: reversed it is read at -0.5, passed through at 1.5.
TEST(ReverseCurveTest, DefaultsOfTheGenerations)
{
    struct ReverseCase
    {
        const wchar_t* name;
        double x;
        // Both the expected value and the position the source must see, as the source is the
        // identity.
        double y;
        uint32_t source_word;
    };
    // The first generation reverses by default through a fresh record; the current one passes through.
    const ReverseCase cases[] = {
        {L"ReverseCurve", 0.25, 0.75, fresh_record_word(31)},
        {L"ReverseCurve", 1.5, -0.5, fresh_record_word(31)},
        {L"ReverseCurve2", 0.25, 0.25, same_record_word(31)},
        {L"ReverseCurve2", 1.5, 1.5, same_record_word(31)},
    };
    for (const ReverseCase& c : cases)
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(c.name);
        ParvaneTests::BenchCurve& source = bench.connect_linear_curve(curve, L"Source", 1.0, 0.0, 31);
        bench.start_pass(curve, 1, 1);
        const SampleRecord record = bench.sample_curve(curve, c.x);
        // Exact comparison works because 1 - 0.25 and 1 - 1.5 have no rounding error in binary.
        EXPECT_EQ(record.value, c.y);
        EXPECT_EQ(source.last_argument, c.y);
        // A constant Reverse leaves no choice of its own; the source's word is the sole entry.
        EXPECT_EQ(record.checksum, read_checksum({c.source_word}));
    }
}

TEST(ReverseCurveTest, ReverseDrivenByAMap)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"ReverseCurve2");
    bench.connect_grey(curve, L"Reverse", 0.6, 4);
    bench.connect_linear_curve(curve, L"Source", 2.0, 0.0, 31);
    bench.start_pass(curve, 1, 1);
    const SampleRecord record = bench.sample_curve(curve, 0.25);
    // Grey 0.6 counts as true, so the source is read at 0.75 and its slope of 2 makes 1.5.
    EXPECT_EQ(record.value, 1.5);
    // The map's word and 1 for true precede the source, which is read through a fresh record
    // because the curve reverses.
    EXPECT_EQ(record.checksum, read_checksum({fresh_record_word(4), 1u, fresh_record_word(31)}));
}

TEST(ReverseCurveTest, WithoutSourceYieldsZero)
{
    for (const wchar_t* name : {L"ReverseCurve", L"ReverseCurve2"})
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(name);
        bench.start_pass(curve, 1, 1);
        // The result is a plain 0 for the reversing default as well, not 1 - 0.3.
        EXPECT_EQ(bench.curve_value(curve, 0.3), 0.0);
    }
}
