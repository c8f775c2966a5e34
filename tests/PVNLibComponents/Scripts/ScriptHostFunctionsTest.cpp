// The host functions a script calls and the inputs it sees: names, captured values, sampling of connected
// maps and curves, AA zones, noise and blending, with the refusals of each.
#include "ScriptFixture.h"

#include "PVNLibComponents/Scripts/LuaBox.h"
#include "PVNLibComponents/Scripts/ScriptHostFunctions.h"

#include "PVNLib/Graph/ComponentInterfaceDescription.h"

#include "support/ExceptionMessage.h"

#include <lua.hpp>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

using ScriptHostFunctionsTest = ScriptFixture;

// Order matters: inputs are numbered from 1 as listed, so SOURCE reads as 1, 'MY INPUT' as 3 and
// LEVEL as 4, and tests below fetch inputs by these numbers. Inserting an entry shifts them. The
// blanks around " Source " are deliberate, since its global must still be SOURCE. Noise carries
// the map flag and Level doesn't, which decides whether get_sample_grayscale accepts them.
const std::vector<ScriptInputSpec> INPUTS = {
    {L" Source ", CONNECTION_POINT_COLOR}, {L"Noise", CONNECTION_POINT_GRAYSCALE, ScriptInput::FLAG_GRAYSCALE_MAP},
    {L"My input", CONNECTION_POINT_BOOL},  {L"Level", CONNECTION_POINT_GRAYSCALE},
    {L"Shape", CONNECTION_POINT_CURVE},    {L"Turn", CONNECTION_POINT_ANGLE},
};

TEST_F(ScriptHostFunctionsTest, InputsAreGlobalsNumberedInOrder)
{
    // A name with a space is no Lua identifier, so the script reaches that input through _G. An
    // input's global holds its number: red is 1, green 2 and blue 3 + 4 = 7. The script returns no
    // alpha, which then becomes 1.
    ScriptMap& map = make_map("function get_sample(x, y) return SOURCE, NOISE, _G['MY INPUT'] + LEVEL end", INPUTS);
    bench.start_pass(map, 4, 4);
    EXPECT_EQ(rgba_of(bench.compute(map, 0.5, 0.5)), (Rgba{1, 2, 7, 1}));
    EXPECT_EQ(map.get_inputs().get_input(1).get_global_name(), "SOURCE");

    // Names are compared as script names, after trimming and upper-casing, so "Source" and "source
    // " collide. The message quotes the second input's name as it was given, with its trailing
    // blank.
    ScriptMap& clash = make_map("", {{L"Source", CONNECTION_POINT_COLOR}, {L"source ", CONNECTION_POINT_COLOR}});
    EXPECT_EQ(error_of(clash),
              L"Script error: the input 'source ' has the script name 'SOURCE', which is already in use.");
    // SIZE is one of the system variables, so a single input can clash without any second input.
    ScriptMap& size = make_map("", {{L"Size", CONNECTION_POINT_BOOL}});
    EXPECT_NE(error_of(size).find(L"already in use"), std::wstring::npos);
}

TEST_F(ScriptHostFunctionsTest, UnconnectedGreyscaleInputsGiveTheirValue)
{
    // With nothing connected, a greyscale map input answers with the number set on its connection
    // point, whatever x and y are. Only Big has the HDR flag, and its 3.5 must arrive without
    // being cut to 1.
    ScriptMap& map =
        make_map("function get_sample(x, y) return get_sample_grayscale(x, y, BIG), "
                 "get_sample_grayscale(x, y, SMALL), 0 end",
                 {{L"Big", CONNECTION_POINT_GRAYSCALE, ScriptInput::FLAG_GRAYSCALE_MAP | ScriptInput::FLAG_HDR},
                  {L"Small", CONNECTION_POINT_GRAYSCALE, ScriptInput::FLAG_GRAYSCALE_MAP}});
    bench.point(map, L"Big").set_big_value(3.5);
    bench.point(map, L"Small").set_real_value(0.75);
    bench.start_pass(map, 4, 4);
    EXPECT_EQ(rgba_of(bench.compute(map, 0.5, 0.5)), (Rgba{3.5, 0.75, 0, 1}));
}

TEST_F(ScriptHostFunctionsTest, PrepareReadsTheInputsValues)
{
    // The values travel through the script's globals: prepare() stores them in c, s and a, and
    // get_sample returns them. `c or 0` keeps red a number when c is nil or false.
    ScriptMap& map = make_map("function prepare()\n"
                              "  c = get_checkbox_input(_G['MY INPUT'])\n"
                              "  s = get_slider_input(LEVEL)\n"
                              "  a = get_angle_input(TURN)\n"
                              "end\n"
                              "function get_sample(x, y) return c or 0, s, a end",
                              INPUTS);
    bench.point(map, L"My input").set_bool_value(false);
    bench.point(map, L"Level").set_real_value(0.25);
    bench.point(map, L"Turn").set_real_value(90.0);
    bench.start_pass(map, 4, 4);
    EXPECT_EQ(rgba_of(bench.compute(map, 0.5, 0.5)), (Rgba{0, 0.25, 90, 1}));
    // The new value is followed by another start_pass, because the script reads the checkbox in
    // prepare() and not while sampling.
    bench.point(map, L"My input").set_bool_value(true);
    bench.start_pass(map, 4, 4);
    EXPECT_EQ(bench.compute(map, 0.5, 0.5).red, 1.0);
}

TEST_F(ScriptHostFunctionsTest, SamplingFunctionsReadTheConnectedSources)
{
    ScriptMap& map = make_map("function get_sample(x, y)\n"
                              "  local r, g, b, a = get_sample_map(x, y, SOURCE)\n"
                              "  return r + g, get_sample_grayscale(x, y, NOISE), get_sample_curve(x, y, 0.5, SHAPE)\n"
                              "end",
                              INPUTS);
    // Each sampling function gets its own kind of source, chosen so that the three results differ
    // from one another.
    bench.connect_probe(map, L" Source ");
    bench.connect_constant(map, L"Noise", {0.3, 0.6, 0.9, 0.5});
    bench.connect_linear_curve(map, L"Shape", 0.5, 0.25);
    bench.start_pass(map, 4, 4);
    // At (0.25, 0.5) the probe's red and green add up to 0.75. The constant's greyscale is the
    // mean of its colours times alpha, 0.6 * 0.5 = 0.3. The curve is read at 0.5 and gives 0.5 *
    // 0.5 + 0.25 = 0.5.
    const Rgba result = rgba_of(bench.compute(map, 0.25, 0.5));
    EXPECT_DOUBLE_EQ(result[0], 0.75);
    EXPECT_DOUBLE_EQ(result[1], (0.3 + 0.6 + 0.9) * 0.5 / 3);
    EXPECT_DOUBLE_EQ(result[2], 0.5);
}

TEST_F(ScriptHostFunctionsTest, RefusalsBecomeScriptErrors)
{
    // The body is a statement placed at the start of get_sample. The message leaves out the
    // "Script error: " prefix and the final full stop, which the loop adds to each case.
    struct Case
    {
        std::string body;
        std::wstring message;
    };
    // A text listed here with its own full stop is expected to end in two, since the loop adds
    // another. The groups cover values (0/0 is NaN), argument counts, types and the calling place.
    // blend_screen takes exactly 9 arguments, while blend_normal also takes a tenth, so its 2 is
    // refused for its type and not for the count.
    const Case cases[] = {
        {"get_sample_map(0/0, 0.5, SOURCE)",
         L"Invalid floating-point value passed to get_sample_map in the argument #1."},
        {"get_sample_curve(0.5, 0.5, SHAPE)",
         L"Invalid argument count in get_sample_curve() - 4 expected, but 3 provided."},
        {"get_sample_map(0.5, 0.5, 'abc')",
         L"get_sample_map() function failed to find an input with the specified name"},
        {"get_sample_map(0.5, 0.5, _G['MY INPUT'])", L"Failed to get color sample for Checkbox input"},
        {"get_checkbox_input(SOURCE)", L"get_checkbox_input() function can only be used within prepare()"},
        {"blend_screen(0, 0, 0, 1, 1, 1, 1, 1, 1, true)",
         L"Invalid argument count in blend_screen() - 9 expected, but 10 provided"},
        {"blend_normal(0, 0, 0, 1, 1, 1, 1, 1, 1, 2)",
         L"Unexpected type for argument 10 in blend_normal() - bool expected"},
        {"blend_normal(0, 0, 0, 1, 1, 1, 1, 1, 'x')",
         L"Unexpected type for argument 9 in blend_normal() - number expected"},
        {"get_perlin_noise(1, 2, 3, 4, 5)",
         L"Invalid argument count in get_perlin_noise() - 1-4 expected, but 5 provided."},
        {"get_noise()", L"Invalid argument count in get_noise() - 1-3 expected, but 0 provided."},
        {"set_perlin_noise_seamless_region(0, 1)",
         L"Argument 1 in set_perlin_noise_seamless_region() must be greater than 0."},
        {"set_perlin_noise_seamless_region(1, -2)",
         L"Argument 2 in set_perlin_noise_seamless_region() must be greater than 0."},
        // An endless region would give flat noise (0.5) at every negative coordinate.
        {"set_perlin_noise_seamless_region(1, 1/0)",
         L"Argument 2 in set_perlin_noise_seamless_region() must be greater than 0."},
        {"set_perlin_noise_seamless(1)",
         L"Unexpected type for argument 1 in set_perlin_noise_seamless() - bool expected."},
        {"combine_aa_zones(1)", L"Invalid argument count in combine_aa_zones() - 2 expected, but 1 provided."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        // The trailing return gives a valid colour, so an error can come only from the body.
        // Source is connected so that calls on SOURCE aren't refused for want of a map.
        ScriptMap& map = make_map("function get_sample(x, y) " + c.body + " return 0, 0, 0 end", INPUTS);
        bench.connect_probe(map, L" Source ");
        EXPECT_EQ(error_of(map), L"Script error: " + c.message + L".");
    }
    // In prepare():
    ScriptMap& map = make_map("function prepare() get_slider_input(_G['MY INPUT']) end", INPUTS);
    EXPECT_EQ(error_of(map), L"Script error: Failed to get Slider value for Checkbox input.");
    ScriptMap& random = make_map("function prepare() math.random(5, 4) end", INPUTS);
    EXPECT_EQ(error_of(random), L"Script error (line 1): bad argument #2 to 'random' (interval is empty).");
    // An input that refuses outside the script's checks ends the sample with the engine's own error.
    ScriptMap& slider =
        make_map("function get_sample(x, y) return get_sample_grayscale(x, y, LEVEL), 0, 0 end", INPUTS);
    // Here the pass is driven by hand, because the class of the exception matters and not only its
    // text. LEVEL is a greyscale input without the map flag, so asking it for a map throws
    // Zelk::StateError. The pass is still open after the throw and has to be ended.
    bench.start_pass(slider, 4, 4);
    EXPECT_THROW(bench.compute(slider, 0.5, 0.5), Zelk::StateError);
    bench.end_pass();
    // The box stays usable.
    ScriptMap& after = make_map("function get_sample(x, y) return 1, 2, 3 end", INPUTS);
    bench.start_pass(after, 4, 4);
    EXPECT_EQ(bench.compute(after, 0.5, 0.5).blue, 3.0);
}

TEST_F(ScriptHostFunctionsTest, InputTableRefusalsNameTheRequest)
{
    // The input table is asked directly from C++, so no interpreter is involved and the messages
    // come without the "Script error" prefix.
    ScriptMap& map = make_map("function get_sample(x, y) return 0, 0, 0 end", INPUTS);
    bench.connect_constant(map, L"Noise", {0.3, 0.6, 0.9, 0.5});
    bench.start_pass(map, 4, 4);
    const ScriptInputTable& inputs = map.get_inputs();
    const ScriptInput& noise = inputs.get_input(2);
    EXPECT_EQ(
        ParvaneTest::message_of<LuaInputSamplingException>([&] { noise.get_grayscale_value(SCRIPT_SAMPLE_GRAYSCALE); }),
        L"Cannot get Grayscale sample for mapped input 'Noise'.");
    // A mapped greyscale input still answers a slider value: the captured number, 0.
    EXPECT_EQ(noise.get_slider_value(), 0.0);
    // Input 4 is Level, which has no map to hand out. This is the refusal a script meets when it
    // passes LEVEL to get_sample_grayscale.
    EXPECT_EQ(
        ParvaneTest::message_of<Zelk::StateError>([&] { inputs.get_input(4).get_source_map(SCRIPT_SAMPLE_GRAYSCALE); }),
        L"Cannot get map value for non-samplable input 'Level'.");
    EXPECT_EQ(ParvaneTest::message_of<LuaInputSamplingException>([&] { inputs.get_input(1).get_slider_value(); }),
              L"Failed to get Slider value for Color input");
    // Numbers run from 1 to 6 here, so 7 is the first one past the end.
    EXPECT_EQ(ParvaneTest::message_of<Zelk::RuntimeError>([&] { inputs.get_input(7); }),
              L"Failed to find component input with index 7.");
    bench.end_pass();
}

// An exception of the engine's own that a host function meets inside the interpreter's protected call leaves the
// call as itself, with its class and message, not as a script error; the same interpreter samples on afterwards.
TEST_F(ScriptHostFunctionsTest, AnEngineExceptionLeavesTheProtectedCallAsItselfAndTheBoxGoesOn)
{
    // The x coordinate picks the path: 0.25 runs into the engine's exception and 0.75 returns a
    // plain colour, both in one script and one pass.
    ScriptMap& map = make_map("function get_sample(x, y) "
                              "  if x < 0.5 then return get_sample_grayscale(x, y, LEVEL), 0, 0 end "
                              "  return 1, 2, 3 "
                              "end",
                              INPUTS);
    bench.start_pass(map, 4, 4);
    // The second round repeats the failure after a good sample, which would expose an interpreter
    // stack or state left damaged by the first exception.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_EQ(ParvaneTest::message_of<Zelk::StateError>([&] { bench.compute(map, 0.25, 0.5); }),
                  L"Cannot get map value for non-samplable input 'Level'.");
        const auto sample = bench.compute(map, 0.75, 0.5);
        EXPECT_EQ(sample.red, 1.0);
        EXPECT_EQ(sample.blue, 3.0);
    }
    bench.end_pass();
    // The protected calls of an unsafe script do not catch it either: the script goes no further, so that a later
    // failure cannot take its place.
    bench.unsafe_scripts_enabled = true;
    // The two inputs differ by name so that the message tells which call failed. Were the first
    // exception swallowed, the script would go on to its return and the error would name 'Other'.
    const std::vector<ScriptInputSpec> two_sliders = {{L"Level", CONNECTION_POINT_GRAYSCALE},
                                                      {L"Other", CONNECTION_POINT_GRAYSCALE}};
    // Each entry is another way for Lua code to trap an error: pcall, pcall with a handler, pcall
    // around a separately loaded chunk, and a coroutine, whose resume reports errors as results.
    const char* const caught[] = {
        "pcall(get_sample_grayscale, x, y, LEVEL)",
        "xpcall(get_sample_grayscale, function(m) return m end, x, y, LEVEL)",
        "local f = load('return get_sample_grayscale(...)'); pcall(f, x, y, LEVEL)",
        "coroutine.resume(coroutine.create(get_sample_grayscale), x, y, LEVEL)",
    };
    for (const char* call : caught)
    {
        SCOPED_TRACE(call);
        ScriptMap& again = make_map(std::string("function get_sample(x, y) ") + call +
                                        " return get_sample_grayscale(x, y, OTHER), 0, 0 end",
                                    two_sliders);
        // Both locks have to be open: the bench flag set above and this setting of the map. In a
        // safe script pcall itself would be refused, and the test would see that error.
        again.set_script_settings(map_settings(false));
        bench.start_pass(again, 4, 4);
        EXPECT_EQ(ParvaneTest::message_of<Zelk::StateError>([&] { bench.compute(again, 0.25, 0.5); }),
                  L"Cannot get map value for non-samplable input 'Level'.");
        bench.end_pass();
    }
}

TEST_F(ScriptHostFunctionsTest, BlendsNoiseAndZones)
{
    // The map is made with an empty script first because its salt has to be known before the
    // script text can contain it. Combining a zone with the component's own salt gives the zone
    // back, so green is 12345; this relies on set_script keeping the salt.
    ScriptMap& map = make_map("");
    const uint32_t salt = map.get_checksum_salt();
    // The last argument of blend_normal is the opacity: 1 gives the second colour's red, 0.6, and
    // 0 the first one's, 0.2, so red is 0.8. Noise is checked by range only, and Perlin noise is
    // allowed to overshoot 0 and 1 slightly.
    map.set_script("function prepare() set_noise_seed(5) set_perlin_noise_seed(3) end\n"
                   "function get_sample(x, y)\n"
                   "  local r, g, b, a = blend_normal(0.2, 0.3, 0.4, 1, 0.6, 0.7, 0.8, 1, 1)\n"
                   "  local r0 = blend_normal(0.2, 0.3, 0.4, 1, 0.6, 0.7, 0.8, 1, 0)\n"
                   "  local n = get_noise(x, y)\n"
                   "  local p = get_perlin_noise(x, y)\n"
                   "  return r + r0, combine_aa_zones(12345, " +
                   std::to_string(salt) +
                   "), (n >= 0 and n <= 1 and p > -0.1 and p < 1.1) and 1 or 0\n"
                   "end");
    bench.start_pass(map, 4, 4);
    const Rgba result = rgba_of(bench.compute(map, 0.3, 0.7));
    EXPECT_DOUBLE_EQ(result[0], 0.6 + 0.2);
    EXPECT_EQ(result[1], 12345.0);
    EXPECT_EQ(result[2], 1.0);
}

TEST_F(ScriptHostFunctionsTest, AaZonesAreRoundedAndMixedWithTheSalt)
{
    // The second field is the zone after rounding and before any salt is mixed in.
    struct Case
    {
        const char* zone;
        uint32_t mixed;
    };
    // Halves go to the even neighbour, so 2.5 becomes 2 while 3.5 becomes 4. Zone 0 means no zone:
    // it isn't mixed, and the checksum stays 0.
    for (const Case& c : {Case{"2.5", 2}, Case{"3.5", 4}, Case{"0", 0}})
    {
        // The zone is the fifth value returned, after alpha, so alpha has to be written out here.
        ScriptMap& map = make_map(std::string("function get_sample(x, y) return 0, 0, 0, 1, ") + c.zone + " end");
        bench.start_pass(map, 4, 4);
        const uint32_t salt = map.get_checksum_salt();
        // The script's zone is mixed into the component's sample, which is mixed into the caller's.
        EXPECT_EQ(bench.compute(map, 0.5, 0.5).checksum,
                  c.mixed == 0 ? 0u : merge_aa_zone(0, merge_aa_zone(0, c.mixed, salt), salt))
            << c.zone;
    }
}

// Each global is a closure of one trampoline whose upvalue is the host function's address; a box opened
// without argument checking holds the second forms, which read missing arguments as 0.
TEST(ScriptHostForms, CheckingAndUncheckedFormsShareOneTrampoline)
{
    // Index 0 holds the outcome of the box that checks arguments, index 1 that of the box that
    // doesn't.
    std::string results[2];
    for (bool check : {true, false})
    {
        LuaBox box;
        box.open_libraries(true, check);
        lua_State* L = box.get_state();
        const char* trampolines[2] = {};
        const char* names[2] = {"get_noise", "blend_screen"};
        for (int i = 0; i < 2; ++i)
        {
            // lua_getglobal and lua_getupvalue push one value each, so the pop of 2 leaves the
            // stack as it was for the next name.
            lua_getglobal(L, names[i]);
            ASSERT_TRUE(lua_iscfunction(L, -1));
            trampolines[i] = reinterpret_cast<const char*>(lua_tocfunction(L, -1));
            ASSERT_NE(lua_getupvalue(L, -1, 1), nullptr);
            EXPECT_EQ(lua_type(L, -1), LUA_TLIGHTUSERDATA);
            lua_pop(L, 2);
        }
        // The C function is the same for both names, so only the upvalue can tell get_noise from
        // blend_screen.
        EXPECT_EQ(trampolines[0], trampolines[1]);
        std::string& result = results[check ? 0 : 1];
        // Success leaves the returned type name on the stack, and a failed load or call leaves the
        // error text. Either way there is one string to copy before the pop.
        if (luaL_loadstring(L, "local n = get_noise() return type(n)") == LUA_OK && lua_pcall(L, 0, 1, 0) == LUA_OK)
            result = lua_tostring(L, -1);
        else
            result = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    EXPECT_EQ(results[0], "Invalid argument count in get_noise() - 1-3 expected, but 0 provided.");
    EXPECT_EQ(results[1], "number");
}

TEST(ScriptNames, KeywordListsAndErrorPositions)
{
    const std::string functions = get_script_function_names();
    EXPECT_EQ(functions.rfind("prepare get_sample get_sample_map ", 0), 0u);
    EXPECT_TRUE(functions.ends_with(" blend_luminosity blend_color"));
    // The names are separated by single blanks, so 34 blanks mean 35 names. Adding or removing a
    // script function changes this number.
    EXPECT_EQ(std::count(functions.begin(), functions.end(), ' '), 34);
    EXPECT_EQ(get_script_variable_names(),
              "SIZE VARIATION OUTPUT_WIDTH OUTPUT_HEIGHT SEAMLESS_REGION_WIDTH SEAMLESS_REGION_HEIGHT SEAMLESS");
    struct Case
    {
        std::string text;
        int32_t line;
        std::string message;
    };
    // A position is a bracketed source, a colon, digits and another colon. Blanks around the
    // message are dropped, and a ']' inside the source doesn't end it, as "a[1]" shows. If a part
    // is lacking, as in "[x]:7" without its second colon, the line is 0 and the text comes back
    // unchanged.
    const Case cases[] = {
        {"[string \"a[1]\"]:12: boom ", 12, "boom"},
        {"[[string \"x\"]]:3: The script", 3, "The script"},
        {"plain text", 0, "plain text"},
        {"[x]y:1: no", 0, "[x]y:1: no"},
        {"[x]:abc: no", 0, "[x]:abc: no"},
        {"[x]:7", 0, "[x]:7"},
        {"[x", 0, "[x"},
        {"", 0, ""},
    };
    for (const Case& c : cases)
    {
        std::string message;
        EXPECT_EQ(parse_error_position(c.text, message), c.line) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
}

} // namespace
