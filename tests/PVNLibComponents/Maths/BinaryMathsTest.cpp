// Maths of two colours: registration, the defaults of every class, domain failures and the error colour,
// the branch codes, the angular units (constant and map-driven), hostile operands and a round trip.
#include "PVNLibComponents/Maths/MathsCases.h"

#include "PVNLib/Graph/ClassInfo.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

TEST(BinaryMaths, Registration)
{
    struct Row
    {
        const wchar_t* class_name;
        const wchar_t* display_name;
        const wchar_t* category;
        const wchar_t* first;
    };
    const Row rows[] = {
        {L"Add", L"Add", L"RGB Math", L"SourceA"},
        {L"Subtract", L"Subtract", L"RGB Math", L"SourceA"},
        {L"Multiply", L"Multiply", L"RGB Math", L"SourceA"},
        {L"Min", L"Min", L"RGB Math", L"SourceA"},
        {L"Max", L"Max", L"RGB Math", L"SourceA"},
        {L"Divide", L"Divide", L"RGB Math", L"Dividend"},
        {L"Modulo", L"Modulo 6.008", L"Obsolete", L"Dividend"},
        {L"Modulo2", L"Modulo", L"RGB Math", L"Dividend"},
        {L"Power", L"Power 5.008", L"Obsolete", L"Base"},
        {L"Power2", L"Power", L"RGB Math", L"Base"},
        {L"Root", L"Root 5.008", L"Obsolete", L"Source"},
        {L"Root2", L"Root", L"RGB Math", L"Source"},
        {L"Log", L"Log", L"RGB Math", L"Source"},
        {L"BinaryArcTangent", L"ArcTangent 2 6.003", L"Obsolete", L"PointY"},
        {L"BinaryArcTangent2", L"ArcTangent 2", L"RGB Math", L"PointY"},
    };
    GradientBench bench;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name));
        const ClassInfo& info = bench.dispatcher.get_class_info(row.class_name);
        EXPECT_EQ(info.get_display_name(), row.display_name);
        EXPECT_EQ(info.get_category(), row.category);
        const bool obsolete = std::wstring(row.category) == L"Obsolete";
        EXPECT_EQ(info.get_placement(), obsolete ? PLACEMENT_OTHERS : PLACEMENT_MAPS);
        EXPECT_TRUE(info.is_public());
        EXPECT_EQ(info.get_class_type(), CLASS_TYPE_MAP);
        Map& map = bench.create_map(row.class_name);
        EXPECT_TRUE(map.clamps_output());
        EXPECT_EQ(bench.point(map, row.first).get_flags() & CONNECTION_POINT_HDR, CONNECTION_POINT_HDR);
    }
}

TEST(BinaryMaths, ResultsAndCodes)
{
    const MathsCase cases[] = {
        // Defaults.
        {L"Add", {}, {1, 1, 1, 1}, {}},
        {L"Subtract", {}, {0.9, 0.7, 0.5, 1}, {}},
        {L"Multiply", {}, {0.2, 0.6, 1, 1}, {}},
        {L"Min", {}, {0.1, 0.5, 0.1, 1}, {2, 4, 5, 8}},
        {L"Max", {}, {0.9, 0.5, 0.9, 1}, {1, 4, 6, 8}},
        {L"Divide", {}, {1, 0.5, 0.25, 1}, {}},
        {L"Modulo", {}, {0, 2, 1, 1}, {1, 0, 0}},
        {L"Modulo2", {}, {0, 2, 1, 1}, {1048576, 0, 0}},
        {L"Power", {}, {9, 4, 1, 1}, {}},
        {L"Power2", {}, {9, 4, 1, 1}, {}},
        {L"Root", {}, {1, 2, 3, 1}, {}},
        {L"Root2", {}, {1, 2, 3, 1}, {}},
        {L"Log", {}, {0, 1, 2, 1}, {}},
        {L"BinaryArcTangent", {}, {-0.125, -0.125, -0.125, 1}, {}},
        {L"BinaryArcTangent2", {}, {-0.125, -0.125, -0.125, 1}, {}},
        // Alpha of Add is SourceA's; Min and Max combine alpha; NaN keeps A with the even code.
        {L"Add", {{L"SourceB", {0.8, 0.7, 0, 0.2}}}, {0.9, 1.2, 0.9, 1}, {}},
        {L"Min", {{L"SourceA", {NaN, 0.5, 2, 0.3}}, {L"SourceB", {1, NaN, 2, 0.6}}}, {NaN, 0.5, 2, 0.3}, {2, 4, 6, 8}},
        {L"Max", {{L"SourceA", {NaN, 0.5, 2, 0.3}}, {L"SourceB", {1, NaN, 3, 0.6}}}, {NaN, 0.5, 3, 0.6}, {2, 4, 5, 7}},
        {L"Subtract", {{L"SourceA", {0.25, 0, 0, 1}}, {L"SourceB", {0.75, 0, 0, 1}}}, {-0.5, 0, 0, 1}, {}},
        // Division by zero (negative zero too): the whole error colour, code 1.
        {L"Divide", {{L"Divisor", {0.5, 0, 2, 1}}}, {1, 0, 1, 1}, {1}},
        {L"Divide", {{L"Divisor", {0.5, -0.0, 2, 1}}, {L"Error", {0, 1, 0, 0.5}}}, {0, 1, 0, 0.5}, {1}},
        {L"Divide", {{L"Divisor", {1e-320, 1, 1, 1}}}, {INF, 2, 1, 1}, {}},
        {L"Modulo2", {{L"Divisor", {0, 1, 1, 1}}}, {1, 0, 1, 1}, {1}},
        // Floored modulo takes the divisor's sign.
        {L"Modulo2", {{L"Dividend", {-0.5, 0.5, 7, 1}}, {L"Divisor", {1, -2, 2, 1}}}, {0.5, -1.5, 1, 1}, {0, 0, 3}},
        // Quotient codes: the obsolete generation mixes them unshifted, the current one shifts R by 20 and G by 10
        // bits as unsigned words (a negative or NaN quotient gives a code with its top bits set).
        {L"Modulo", {{L"Dividend", {-3, 5, 9, 1}}, {L"Divisor", {1, 1, 1, 1}}}, {0, 0, 0, 1}, {4294967293u, 5, 9}},
        {L"Modulo2",
         {{L"Dividend", {-3, 5, 9, 1}}, {L"Divisor", {1, 1, 1, 1}}},
         {0, 0, 0, 1},
         {4294967293u << 20, 5u << 10, 9}},
        {L"Modulo2",
         {{L"Dividend", {NaN, INF, 1e300, 1}}, {L"Divisor", {1, 1, 1, 1}}},
         {NaN, NaN, 0, 1},
         {0x80000000u << 20, 0x80000000u << 10, 0x80000000u}},
        // Powers: the obsolete generation passes 0^-1 as +inf and 0^0 as 1; the current fails that channel only.
        {L"Power", {{L"Base", {0, 0, 2, 0.5}}, {L"Exponent", {-1, 0, 3, 1}}}, {INF, 1, 8, 0.5}, {}},
        {L"Power2", {{L"Base", {0, 0, 2, 0.5}}, {L"Exponent", {-1, 0, 3, 1}}}, {1, 0, 8, 0.5}, {1}},
        {L"Power", {{L"Base", {-2, 1, 1, 0.5}}, {L"Exponent", {0.5, 1, 1, 1}}}, {1, 0, 1, 1}, {1}},
        {L"Power2", {{L"Base", {-2, 1, 1, 0.5}}, {L"Exponent", {0.5, 1, 1, 1}}}, {1, 1, 1, 0.5}, {1}},
        // Roots: a negative source with an odd degree, degree 0, a negative degree of 0, degree 0.5 squares.
        {L"Root2",
         {{L"Source", {-8, 4, 0, 1}}, {L"Degree", {3, 0, -2, 1}}, {L"Error", {7, 8, 9, 1}}},
         {7, 8, 9, 1},
         {1}},
        {L"Root", {{L"Source", {3, 4, 0, 1}}, {L"Degree", {0.5, 2, 2, 1}}}, {9, 2, 0, 1}, {}},
        // Logarithms: base 1, base 0 or source 0 anywhere gives the whole error colour; NaN passes.
        {L"Log", {{L"Base", {10, 1, 10, 1}}}, {1, 0, 1, 1}, {1}},
        {L"Log", {{L"Source", {0, 10, 100, 1}}}, {1, 0, 1, 1}, {1}},
        {L"Log", {{L"Base", {0.5, 10, 10, 1}}, {L"Source", {4, NaN, 100, 1}}}, {-2, NaN, 2, 1}, {}},
        // Arc tangent of half a turn, of the origin.
        {L"BinaryArcTangent2", {{L"PointY", {0, 0, 1, 1}}, {L"PointX", {-1, 0, 0, 1}}}, {0.5, 0, 0.25, 1}, {}},
    };
    for (const MathsCase& c : cases)
    {
        SCOPED_TRACE(narrow(c.class_name) + " case " + std::to_string(&c - cases));
        run_case(c);
    }
}

TEST(BinaryMaths, AngularUnits)
{
    for (const wchar_t* name : {L"BinaryArcTangent", L"BinaryArcTangent2"})
    {
        SCOPED_TRACE(narrow(name));
        run_case({name, {}, {-0.7853981633974483, -0.7853981633974483, -0.7853981633974483, 1}, {}}, 1);
        run_case({name, {}, {-45, -45, -45, 1}, {}}, 2);
        run_case({name, {{L"PointY", {0, 0, 0, 1}}, {L"PointX", {-1, -1, -1, 1}}}, {180, 180, 180, 1}, {}}, 2);
    }
    // The list refuses an index past its three choices, so the units check never sees one.
    GradientBench bench;
    EXPECT_ANY_THROW(bench.point(bench.create_map(L"BinaryArcTangent2"), L"Units").set_unsigned_value(3));
}

TEST(BinaryMaths, UnitsMap)
{
    struct UnitsCase
    {
        double grey;
        double expected;
        uint32_t word;
    };
    // Grey 0.4 selects rotations, 0.6 radians, 1.5 and beyond degrees (the index word still grows); negative,
    // NaN, infinite and huge greys select rotations, their index word being 1.
    const UnitsCase cases[] = {
        {0.4, -0.125, 1}, {0.6, -0.7853981633974483, 2},
        {1.5, -45, 3},    {7.2, -45, 8},
        {-3, -0.125, 1},  {NaN, -0.125, 1},
        {INF, -0.125, 1}, {1e300, -0.125, 1},
    };
    for (const UnitsCase& c : cases)
    {
        SCOPED_TRACE(c.grey);
        GradientBench bench;
        Map& map = bench.create_map(L"BinaryArcTangent2");
        bench.connect_grey(map, L"Units", c.grey);
        bench.start_pass(map, 8, 8);
        const SampleRecord r = bench.compute(map, 0.5, 0.5);
        EXPECT_NEAR(r.red, c.expected, 1e-9);
        EXPECT_EQ(r.checksum, merged({c.word}));
    }
}

TEST(BinaryMaths, SaltedCodes)
{
    // Min mixes each channel's code XOR the salt: a salt equal to a code leaves that channel's word out.
    GradientBench bench;
    Map& map = bench.create_map(L"Min");
    const uint32_t salt = map.get_checksum_salt();
    bench.start_pass(map, 8, 8);
    const SampleRecord r = bench.compute(map, 0.5, 0.5);
    EXPECT_EQ(r.checksum, merged({2 ^ salt, 4 ^ salt, 5 ^ salt, 8 ^ salt}));
}

TEST(BinaryMaths, HostileOperandsAndPlainReads)
{
    for (const wchar_t* name :
         {L"Add", L"Subtract", L"Multiply", L"Min", L"Max", L"Divide", L"Modulo", L"Modulo2", L"Power", L"Power2",
          L"Root", L"Root2", L"Log", L"BinaryArcTangent", L"BinaryArcTangent2"})
        expect_hostile_operands_handled(name);
    // The plain read is the clamped copy: 0.8 + 0.7 reads 1.5 unclamped and 1 plain.
    GradientBench bench;
    Map& add = bench.create_map(L"Add");
    bench.point(add, L"SourceA").set_color_value({0.8, 0.2, 0, 1});
    bench.point(add, L"SourceB").set_color_value({0.7, -0.5, 0, 1});
    bench.start_pass(add, 8, 8);
    expect_rgba(bench.sample(add, 0.5, 0.5, true), {1.5, -0.3, 0, 1});
    expect_rgba(bench.sample(add, 0.5, 0.5, false), {1, 0, 0, 1});
}

TEST(BinaryMaths, RoundTrip)
{
    for (const wchar_t* name : {L"Add", L"Min", L"Divide", L"Modulo", L"Power2", L"Root", L"Log", L"BinaryArcTangent2"})
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        set_non_default_values(bench.create_map(name));
        expect_round_trip(bench, name);
    }
}

} // namespace
