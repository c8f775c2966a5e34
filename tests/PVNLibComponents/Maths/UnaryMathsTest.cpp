// Maths of one colour: registration, the defaults of every class in each angular unit, the domain of the
// arc sine and cosine, rounding to a granularity (its quotient codes and the clamped read of the obsolete
// generation), Abs's unsalted words, map-driven units, hostile operands and a round trip.
#include "PVNLibComponents/Maths/MathsCases.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Only the hostile operand test walks this list; Registration spells the same twenty names out in
// its own table, so a new class has to go into both.
const wchar_t* const CLASSES[] = {L"Negate",  L"Abs",      L"Ceil",      L"Floor",      L"Round",
                                  L"Ceil2",   L"Floor2",   L"Round2",    L"Sine",       L"Cosine",
                                  L"Tangent", L"ArcSine",  L"ArcCosine", L"ArcTangent", L"Sine2",
                                  L"Cosine2", L"Tangent2", L"ArcSine2",  L"ArcCosine2", L"ArcTangent2"};

// Checks each class's entry in the registry first, then a map created from it, whose interface
// must list the inputs in the order of the row.
TEST(UnaryMaths, Registration)
{
    struct Row
    {
        const wchar_t* class_name;
        const wchar_t* display_name;
        const wchar_t* inputs; // the names of the inputs, in order
    };
    const Row rows[] = {
        {L"Negate", L"Negate", L"Source"},
        {L"Abs", L"Abs", L"Source"},
        {L"Ceil", L"Ceil 2.003", L"Source Granularity"},
        {L"Floor", L"Floor 2.003", L"Source Granularity"},
        {L"Round", L"Round 2.003", L"Source Granularity"},
        {L"Ceil2", L"Ceil", L"Source Granularity"},
        {L"Floor2", L"Floor", L"Source Granularity"},
        {L"Round2", L"Round", L"Source Granularity"},
        {L"Sine", L"Sine 6.003", L"Source Units"},
        {L"Cosine", L"Cosine 6.003", L"Source Units"},
        {L"Tangent", L"Tangent 6.003", L"Source Units"},
        {L"ArcSine", L"ArcSine 6.003", L"Source Error Units"},
        {L"ArcCosine", L"ArcCosine 6.003", L"Source Error Units"},
        {L"ArcTangent", L"ArcTangent 6.003", L"Source Units"},
        {L"Sine2", L"Sine", L"Source Units"},
        {L"Cosine2", L"Cosine", L"Source Units"},
        {L"Tangent2", L"Tangent", L"Source Units"},
        {L"ArcSine2", L"ArcSine", L"Source Error Units"},
        {L"ArcCosine2", L"ArcCosine", L"Source Error Units"},
        {L"ArcTangent2", L"ArcTangent", L"Source Units"},
    };
    GradientBench bench;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name));
        const ClassInfo& info = bench.dispatcher.get_class_info(row.class_name);
        // The dot of the version number marks the obsolete generation: "Ceil 2.003" has one,
        // "Ceil" has none. Category, placement and the Units flags below are all expected from
        // this, so a current class must keep dots out of its display name.
        const bool obsolete = std::wstring(row.display_name).find(L'.') != std::wstring::npos;
        EXPECT_EQ(info.get_display_name(), row.display_name);
        EXPECT_EQ(info.get_category(), obsolete ? L"Obsolete" : L"RGB Math");
        EXPECT_EQ(info.get_placement(), obsolete ? PLACEMENT_OTHERS : PLACEMENT_MAPS);
        EXPECT_TRUE(info.is_public());
        EXPECT_EQ(info.get_class_type(), CLASS_TYPE_MAP);
        Map& map = bench.create_map(row.class_name);
        EXPECT_TRUE(map.clamps_output());
        std::wstring names;
        for (ConnectionPoint* input : map.get_interface())
        {
            // Joined with single spaces, the names test both the set and the order of the inputs:
            // ArcSine must give "Source Error Units", with Error in the middle.
            names += (names.empty() ? L"" : L" ") + input->get_name();
            if (input->get_name() == L"Units")
            {
                // The flags are compared whole, not masked, so an extra flag fails too. Only the
                // current generation takes a map for its units, which UnitsMap relies on.
                EXPECT_EQ(input->get_flags(), obsolete ? 0u : uint32_t(CONNECTION_POINT_SAMPLABLE));
            }
        }
        EXPECT_EQ(names, row.inputs);
    }
}

TEST(UnaryMaths, ResultsAndCodes)
{
    // For the rounding classes a code is the rounded quotient as a 32-bit word, and the result is
    // that quotient times the granularity. Ceil's default red gives 8 * 0.5 = 4 with code 8. In
    // the Round2 row, 1.25 / 0.5 = 2.5 goes to 2 and gives 1, while -2.5 goes to -2, whose word is
    // 2^32 - 2 = 4294967294. In the Ceil2 row, 3.7 / -0.5 = -7.4 goes up to -7 and gives 3.5.
    const MathsCase cases[] = {
        // Defaults (rotations).
        {L"Negate", {}, {0.1, 0.2, 0.3, 1}, {}},
        {L"Ceil", {}, {4, 2.5, 1.5, 1}, {8, 5, 3}},
        {L"Ceil2", {}, {4, 2.5, 1.5, 1}, {8, 5, 3}},
        {L"Floor", {}, {3.5, 2, 1, 1}, {7, 4, 2}},
        {L"Floor2", {}, {3.5, 2, 1, 1}, {7, 4, 2}},
        {L"Round", {}, {3.5, 2.5, 1, 1}, {7, 5, 2}},
        {L"Round2", {}, {3.5, 2.5, 1, 1}, {7, 5, 2}},
        {L"Sine", {}, {1, 0.70710678118654757, -1, 1}, {}},
        {L"Sine2", {}, {1, 0.70710678118654757, -1, 1}, {}},
        {L"Cosine2", {}, {-1, 1, -1, 1}, {}},
        {L"Tangent2", {}, {1, 0, -1, 1}, {}},
        {L"ArcSine2", {}, {0.25, 0, -0.25, 1}, {}},
        {L"ArcCosine", {}, {0, 0.25, 0.5, 1}, {}},
        {L"ArcTangent2", {}, {0.125, 0, -0.125, 1}, {}},
        // Negative zero, negative alpha, NaN.
        {L"Negate", {{L"Source", {0, 0.25, NaN, -2}}}, {-0.0, -0.25, NaN, -2}, {}},
        // Round halves to even; a negative granularity turns Ceil into rounding down (quotient -7 wraps);
        // a zero, negative zero or tiny granularity leaves the channel and merges nothing.
        {L"Round2", {{L"Source", {1.25, 1.75, -1.25, 1}}}, {1, 2, -1, 1}, {2, 4, 4294967294u}},
        {L"Ceil2",
         {{L"Source", {3.7, 3.7, 3.7, 1}}, {L"Granularity", {-0.5, 0, 1e-20, 1}}},
         {3.5, 3.7, 3.7, 1},
         {4294967289u}},
        {L"Floor2",
         {{L"Source", {2, 2, 2, 1}}, {L"Granularity", {-0.0, 0.5, 2.220446049250313e-16, 1}}},
         {2, 2, 2, 1},
         {4}},
        // Quotients that are infinite, NaN or beyond 2^63 give the code 0 (still salted).
        {L"Floor2", {{L"Source", {INF, NaN, 1e300, 1}}}, {INF, NaN, 1e300, 1}, {0, 0, 0}},
        // The arc sine and cosine outside [-1, 1]: the whole error colour and code 1; NaN passes.
        {L"ArcSine2", {{L"Source", {1.0000001, 0, 0, 1}}}, {1, 0, 1, 1}, {1}},
        {L"ArcSine", {{L"Source", {0, -1.5, 0, 1}}, {L"Error", {0.2, 0.3, 0.4, 0.5}}}, {0.2, 0.3, 0.4, 0.5}, {1}},
        {L"ArcCosine2", {{L"Source", {NaN, 1, -1, 1}}}, {NaN, 0, 0.5, 1}, {}},
    };
    for (const MathsCase& c : cases)
    {
        // The index comes from the address of c, so the loop has to bind by reference; a copy
        // would not lie inside the array.
        SCOPED_TRACE(narrow(c.class_name) + " case " + std::to_string(&c - cases));
        // Units stays at its default here, so angles are in rotations. Codes in the table are
        // written without the salt, which run_case applies to each.
        run_case(c);
    }
}

// Does not go through run_case, because that would XOR the salt into the words, and Abs is
// expected to merge them as they are.
TEST(UnaryMaths, AbsMergesUnsaltedWords)
{
    struct Case
    {
        Rgba source;
        Rgba expected;
        // The words are 1 for a negative red, 2 for green and 3 for blue. Negative zero, NaN and a
        // negative alpha add none, so the second case merges just the 1 of its red, and its alpha
        // of -1 comes out unchanged.
        std::initializer_list<uint32_t> words;
    };
    const Case cases[] = {
        {{-0.3, -0.5, -0.7, 1}, {0.3, 0.5, 0.7, 1}, {1, 2, 3}},
        {{-2, 0.5, -0.0, -1}, {2, 0.5, 0, -1}, {1}},
        {{NaN, -INF, 3, 1}, {NaN, INF, 3, 1}, {2}},
    };
    for (const Case& c : cases)
    {
        GradientBench bench;
        Map& map = bench.create_map(L"Abs");
        bench.point(map, L"Source").set_color_value({c.source[0], c.source[1], c.source[2], c.source[3]});
        bench.start_pass(map, 8, 8);
        const SampleRecord r = bench.compute(map, 0.5, 0.5);
        expect_rgba(r, c.expected);
        // The tolerance check above takes -0.0 for 0, so the sign bit is tested apart; the second
        // case, with a blue of -0.0, depends on it.
        EXPECT_FALSE(std::signbit(r.blue));
        EXPECT_EQ(r.checksum, merged(c.words));
    }
}

// A colour the user stored as the component default of "Source" replaces the class's default at construction.
TEST(UnaryMaths, StoredSourceDefaultReplacesTheClassDefault)
{
    using namespace PVNLib::Serialization;
    struct Case
    {
        const wchar_t* class_name;
        // Both rows start from the stored colour (0.25, -0.5, 2, -0.5). Neither class touches
        // alpha, so it stays -0.5 in both.
        Rgba expected;
    };
    const Case cases[] = {{L"Negate", {-0.25, 0.5, -2, -0.5}}, {L"Abs", {0.25, 0.5, 2, -0.5}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.class_name));
        GradientBench bench;
        // The stored form is an item named after the class, holding one item per input, which
        // holds a real parameter for each channel.
        DataItem stored(c.class_name);
        DataItem& source = stored.add_unique_item(L"Source");
        const std::pair<const wchar_t*, double> channels[] = {
            {L"red", 0.25}, {L"green", -0.5}, {L"blue", 2}, {L"alpha", -0.5}};
        for (const auto& [name, value] : channels)
            source.add_parameter(TYPE_REAL, name).set_real(value);
        // The defaults live in a singleton that outlasts the bench. They must be set before
        // create_map, as they are taken at construction, and removed afterwards, or later tests
        // creating this class would start from them. Computing after the removal also shows that
        // the map keeps its own value.
        ComponentDefaults::get_instance().set_defaults(c.class_name, stored);
        Map& map = bench.create_map(c.class_name);
        ComponentDefaults::get_instance().remove_defaults(c.class_name);
        bench.start_pass(map, 8, 8);
        expect_rgba(bench.compute(map, 0.5, 0.5), c.expected);
    }
}

TEST(UnaryMaths, AngularUnits)
{
    // The empty suffix names the obsolete generation and "2" the current one; both must give the
    // same angles. The last argument of run_case is the index in the Units list: 1 for radians, 2
    // for degrees.
    for (const wchar_t* suffix : {L"", L"2"})
    {
        const std::wstring s = suffix;
        SCOPED_TRACE(narrow(s));
        // The name is a temporary string that lives until the end of this statement. That covers
        // the call, but a MathsCase kept in a variable would be left with a dangling pointer.
        run_case({(L"ArcSine" + s).c_str(), {}, {90, 0, -90, 1}, {}}, 2);
        run_case({(L"ArcCosine" + s).c_str(), {}, {0, 90, 180, 1}, {}}, 2);
        run_case({(L"ArcTangent" + s).c_str(), {}, {45, 0, -45, 1}, {}}, 2);
        run_case({(L"ArcSine" + s).c_str(), {}, {1.5707963267948966, 0, -1.5707963267948966, 1}, {}}, 1);
        // The default reds and blues are half a turn, giving -1 in rotations; read as radians the
        // same 0.5 gives cos(0.5) = 0.8776, so the unit applies to the source here, not to the
        // result.
        run_case({(L"Cosine" + s).c_str(), {}, {0.8775825618903728, 1, 0.8775825618903728, 1}, {}}, 1);
        run_case({(L"Tangent" + s).c_str(), {{L"Source", {45, 0, -45, 1}}}, {1, 0, -1, 1}, {}}, 2);
    }
}

TEST(UnaryMaths, UnitsMap)
{
    struct Case
    {
        double grey;
        double alpha;
        double expected;
        // The word is the rounded index plus one, merged without the salt. 0.5 rounds up to index
        // 1, word 2. 9 gives word 10 although the unit stops at degrees. A grey of 2 with alpha 0
        // weighs nothing, so it selects rotations with word 1.
        uint32_t word;
    };
    // ArcCosine2 of -1: half a turn in the chosen unit.
    const Case cases[] = {
        {0.4, 1, 0.5, 1},
        {0.5, 1, 3.141592653589793, 2},
        {0.6, 1, 3.141592653589793, 2},
        {1.5, 1, 180, 3},
        {9, 1, 180, 10},
        {2, 0, 0.5, 1},
        {-1, 1, 0.5, 1},
        {NaN, 1, 0.5, 1},
        {INF, 1, 0.5, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.grey);
        GradientBench bench;
        Map& map = bench.create_map(L"ArcCosine2");
        // A full colour is connected instead of a plain grey because one row needs an alpha of 0.
        bench.connect_constant(map, L"Units", {c.grey, c.grey, c.grey, c.alpha});
        bench.point(map, L"Source").set_color_value({-1, -1, -1, 1});
        bench.start_pass(map, 8, 8);
        const SampleRecord r = bench.compute(map, 0.5, 0.5);
        EXPECT_NEAR(r.red, c.expected, 1e-12);
        EXPECT_EQ(r.checksum, merged({c.word}));
    }
    // Outside the domain the units map is not read: only the error code is merged.
    GradientBench bench;
    Map& map = bench.create_map(L"ArcSine2");
    bench.connect_grey(map, L"Units", 1.0);
    bench.point(map, L"Source").set_color_value({2, 0, 0, 1});
    bench.start_pass(map, 8, 8);
    const SampleRecord r = bench.compute(map, 0.5, 0.5);
    expect_rgba(r, {1, 0, 1, 1});
    // Had the map of 1.0 been read, its word 2 would have been merged as well. The error code is
    // salted, unlike the units words above.
    EXPECT_EQ(r.checksum, merged({1}, map.get_checksum_salt()));
}

TEST(UnaryMaths, ObsoleteRoundingReadsGranularityClamped)
{
    // A granularity map of 2 (-1): the obsolete Ceil reads 1 (0, leaving Source), the current one 2 (-1).
    struct Case
    {
        const wchar_t* class_name;
        double grey;
        double expected;
    };
    // With a grey of 2, 3.7 becomes 4 either way: 4 * 1 when clamped, 2 * 2 when not. At -1 the
    // generations part: the clamped 0 leaves 3.7, while ceil(-3.7) = -3 times -1 gives 3. 2/3 lies
    // inside 0..1, so clamping changes nothing: 5.55 goes up to 6, and 6 * 2/3 = 4.
    const Case cases[] = {{L"Ceil", 2, 4},   {L"Ceil2", 2, 4},        {L"Ceil", -1, 3.7},
                          {L"Ceil2", -1, 3}, {L"Ceil", 2.0 / 3.0, 4}, {L"Ceil2", 2.0 / 3.0, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.class_name) + " " + std::to_string(c.grey));
        GradientBench bench;
        Map& map = bench.create_map(c.class_name);
        // The granularity has to come from a connected map, since the clamping under test belongs
        // to reading one; a constant set on the input would not exercise it.
        bench.connect_constant(map, L"Granularity", {c.grey, c.grey, c.grey, 1});
        bench.point(map, L"Source").set_color_value({3.7, 3.7, 3.7, 1});
        bench.start_pass(map, 8, 8);
        EXPECT_NEAR(bench.compute(map, 0.5, 0.5).red, c.expected, 1e-12);
    }
}

TEST(UnaryMaths, HostileOperandsAndPlainReads)
{
    // Where a class has Granularity or Error, these are colour inputs and get hostile values too,
    // so an error colour of NaN or 1e300 must also read within 0..1.
    for (const wchar_t* name : CLASSES)
        expect_hostile_operands_handled(name);
    // Through the plain read Sine's -1 reads 0 and ArcCosine's 180 degrees reads 1.
    GradientBench bench;
    Map& sine = bench.create_map(L"Sine2");
    bench.start_pass(sine, 8, 8);
    expect_rgba(bench.sample(sine, 0.5, 0.5, false), {1, 0.70710678118654757, 0, 1});
}

TEST(UnaryMaths, RoundTrip)
{
    for (const wchar_t* name : {L"Abs", L"Ceil", L"Round2", L"Sine", L"ArcCosine2"})
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        // Values are moved off their defaults before the trip; otherwise one that got lost would
        // come back as the default and go unnoticed.
        set_non_default_values(bench.create_map(name));
        expect_round_trip(bench, name);
    }
}

} // namespace
