// Script maps and curves sampled through the bench: the default templates, results and their checks, the
// script errors and the prepared state every thread restores.
#include "ScriptFixture.h"

#include "Zelk_Core/Math.h"

#include <cmath>
#include <thread>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

using ScriptMapTest = ScriptFixture;

TEST_F(ScriptMapTest, EmptyScriptsRunTheDefaultTemplates)
{
    // An empty script means the default template, whose red is x, green y and blue their mean.
    ScriptMap& map = make_map("");
    const auto pixels = bench.render(map, 8, 8, 8.0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            // Pixels are stored row by row and sampled at their centres. Pixel (1, 3) is element
            // 25, at x = 1.5 / 8 = 0.1875 and y = 3.5 / 8 = 0.4375, so its blue is 0.3125.
            const Rgba& p = pixels[static_cast<std::size_t>(y * 8 + x)];
            const double sx = (x + 0.5) / 8.0;
            const double sy = (y + 0.5) / 8.0;
            EXPECT_NEAR(p[0], sx, 1e-12);
            EXPECT_NEAR(p[1], sy, 1e-12);
            EXPECT_NEAR(p[2], (sx + sy) / 2, 1e-12);
            EXPECT_EQ(p[3], 1.0);
        }
    // The property holds the template's text and not the empty string that was set.
    EXPECT_EQ(map.get_property(L"Script", 1).get_bytes(), ScriptMap::get_default_template());

    ScriptCurve& curve = make_curve("");
    bench.start_pass(curve, 4, 4);
    // The default curve is one sine period lifted into 0 to 1: 0.5 at t = 0, about 0.854 at 0.125
    // and 0 at 0.75.
    for (double t : {0.0, 0.125, 0.3, 0.75})
        EXPECT_NEAR(bench.curve_value(curve, t), 0.5 + 0.5 * std::sin(t * 2 * Zelk::Math::PI), 1e-15);
}

TEST_F(ScriptMapTest, ResultsAreCheckedAndClampedAsTheSettingsSay)
{
    // Red and alpha lie above 1, green lies below 0 and blue is in range, so one script covers
    // both limits and the untouched case.
    ScriptMap& map = make_map("function get_sample(x, y) return 2.5, -0.3, 0.5, 1.7 end");
    map.set_script_settings(map_settings(true, false));
    bench.start_pass(map, 4, 4);
    EXPECT_EQ(rgba_of(bench.compute(map, 0.5, 0.5)), (Rgba{1, 0, 0.5, 1}));
    // Without HDR the script's result is already limited when it is computed, so nothing is left
    // to clamp when the output is read.
    EXPECT_FALSE(map.clamps_output());
    // From the first pass with HDR set, the output is HDR: normal readers get it limited, HDR readers as it is.
    map.set_script_settings(map_settings(true, true));
    bench.start_pass(map, 4, 4);
    EXPECT_TRUE(map.clamps_output());
    EXPECT_EQ(rgba_of(bench.sample(map, 0.5, 0.5, false)), (Rgba{1, 0, 0.5, 1}));
    // Alpha is limited to 1 even for an HDR reader, while red and green keep their values outside
    // 0 to 1.
    EXPECT_EQ(rgba_of(bench.sample(map, 0.5, 0.5, true)), (Rgba{2.5, -0.3, 0.5, 1}));

    // Alpha and zone may both be left out: alpha becomes 1 and the checksum stays 0.
    ScriptMap& three = make_map("function get_sample(x, y) return 0.1, 0.2, 0.3 end");
    bench.start_pass(three, 4, 4);
    const SampleRecord r = bench.compute(three, 0.5, 0.5);
    EXPECT_EQ(rgba_of(r), (Rgba{0.1, 0.2, 0.3, 1}));
    EXPECT_EQ(r.checksum, 0u);

    ScriptCurve& curve = make_curve("function get_sample(x, y, t) return t * 2 end");
    bench.start_pass(curve, 4, 4);
    EXPECT_EQ(bench.curve_value(curve, 0.25), 0.5);
    // 0.75 * 2 = 1.5 is cut to 1, so a curve's value is limited too.
    EXPECT_EQ(bench.curve_value(curve, 0.75), 1.0);
}

TEST_F(ScriptMapTest, ScriptErrorsNameWhatWentWrong)
{
    // The name pcall exists in safe scripts as well, but calling it is refused with this advice,
    // where a missing global would give "attempt to call a nil value".
    const std::wstring pcall_text = L"Script error: pcall() is only available in unsafe scripts. Enable unsafe "
                                    L"scripts both in Script Settings of the component and in Tools > Options > "
                                    L"Scripts.";
    struct Case
    {
        std::string script;
        std::wstring message;
    };
    // The failures come from different stages: compiling, running the script's top level,
    // prepare(), get_sample itself and the check of its results. Only errors with a position in
    // the script get "(line n)". In "Unexpected table key type 1" the number is Lua's type code
    // for a boolean. A string such as '0.5' isn't converted to a number, and alpha, though
    // optional, must be a number when given.
    const Case cases[] = {
        {"function get_sample(x, y) pcall(print) return 1, 1, 1 end", pcall_text},
        {"T = {[true] = 1}\nfunction get_sample(x, y) return 1, 1, 1 end", L"Unexpected table key type 1."},
        {"function prepare() get_sample_map(0.5, 0.5, 1) end",
         L"Script error: get_sample_map() function can only be used within get_sample()."},
        {"function get_sample(x, y) return '0.5', 0, 0 end",
         L"Unexpected string value returned from the get_sample() function instead of red channel."},
        {"function get_sample(x, y) return 0/0, 0, 0 end",
         L"Invalid floating-point value returned from the get_sample() function instead of red channel."},
        {"function get_sample(x, y) return 1, 1, 1, {} end",
         L"Unexpected table value returned from the get_sample() function instead of alpha channel."},
        {"function get_sample(x, y) return 1, 1 end",
         L"Unexpected nil value returned from the get_sample() function instead of blue channel."},
        {"SIZE = 2", L"Script error: SIZE is a system variable and cannot be overridden. Please choose "
                     L"another name for a custom variable."},
        {"math = 2", L"Script error: math is a system variable and cannot be overridden. Please choose "
                     L"another name for a custom variable."},
        {"function get_sample(x, y)\n\n  local a = nil\n  return a.b\nend",
         L"Script error (line 4): attempt to index a nil value (local 'a')."},
        {"function get_sample(x, y return 1 end", L"Script syntax error."},
        {"function get_sample(x, y) return math.random() end",
         L"Script error (line 1): math.random() and math.randomseed() functions can only be used within prepare()."},
        {"function get_sample(x, y) error({}) end",
         L"Unexpected table error value returned from the get_sample function instead of the error string."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        // Each case gets a new map, so an error can't carry over from the script before it.
        EXPECT_EQ(error_of(make_map(c.script)), c.message);
    }
}

TEST_F(ScriptMapTest, UnsafeScriptsRunOnlyWhenBothLocksAreOpen)
{
    // The os library is present only in an unsafe box, so the script works in one and fails in the
    // other.
    const std::string script = "function get_sample(x, y) return os.time() > 0 and 1 or 0, 0, 0 end";
    ScriptMap& map = make_map(script);
    map.set_script_settings(map_settings(false));
    // The component asks for an unsafe script while the application's setting still forbids it, so
    // the script isn't run at all.
    EXPECT_EQ(error_of(map), L"Execution of unsafe scripts is disabled in Tools > Options > Scripts.");
    bench.unsafe_scripts_enabled = true;
    // The same map is tried again with only the application's setting changed, so an earlier
    // refusal must not stick.
    EXPECT_EQ(error_of(map), L"");
    map.set_script_settings(map_settings(true));
    // With the application's lock open but the map set to safe, the script does run, in a box that
    // has no os.
    EXPECT_EQ(error_of(map), L"Script error (line 1): attempt to index a nil value (global 'os').");
    EXPECT_TRUE(bench.manager->has_unsafe_scripts() == false);
    map.set_script_settings(map_settings(false));
    // The answer follows the component's settings at once: no pass has been started since they
    // changed.
    EXPECT_TRUE(bench.manager->has_unsafe_scripts());
}

TEST_F(ScriptMapTest, SystemVariablesFollowTheSettingsAndAVariationChangePreparesAgain)
{
    // VARIATION and SEAMLESS are nil until the settings turn them on, and the script maps nil to
    // -1 and 1 to make that visible.
    ScriptMap& map = make_map("function get_sample(x, y)\n"
                              "  return VARIATION or -1, SEAMLESS == nil and 1 or 0, OUTPUT_WIDTH\n"
                              "end");
    bench.variation = 3;
    bench.start_pass(map, 8, 4);
    // The variation is already 3 here, yet the script gets -1, because the map isn't randomizable
    // yet.
    EXPECT_EQ(rgba_of(bench.compute(map, 0.5, 0.5)), (Rgba{-1, 1, 8, 1}));
    ScriptSettings settings(ScriptSettings::KIND_MAP);
    settings.set_randomizable(true);
    settings.set_seamless(true);
    map.set_script_settings(settings);
    bench.start_pass(map, 8, 4);
    EXPECT_EQ(rgba_of(bench.compute(map, 0.5, 0.5)), (Rgba{3, 0, 8, 1}));
    // Neither script nor settings change this time, so the changed variation alone has to make the
    // next pass prepare again.
    bench.variation = 5;
    bench.start_pass(map, 8, 4);
    EXPECT_EQ(bench.compute(map, 0.5, 0.5).red, 5.0);
}

TEST_F(ScriptMapTest, UnsafeBoxesPersistValuesWithTheirLibrary)
{
    bench.unsafe_scripts_enabled = true;
    // inc and get share the local n, and t.self makes the table contain itself; a persisted copy
    // must keep both relations. copy.inc() raises only the copy's n to 11 and the original stays
    // at 10, so the result is 11 + 100 + 10 = 121. With maxrec at 3 the four nested tables are too
    // deep, so pcall returns false and green is 0. Setting nil brings back the default, which the
    // assert checks.
    ScriptMap& map = make_map("function prepare()\n"
                              "  local n = 10\n"
                              "  local t = {inc = function() n = n + 1 return n end, get = function() return n end}\n"
                              "  t.self = t\n"
                              "  local copy = eris.unpersist(eris.persist(t))\n"
                              "  copy.inc()\n"
                              "  result = copy.get() + (copy.self == copy and 100 or 0) + t.get()\n"
                              "  eris.settings('maxrec', 3)\n"
                              "  deep = pcall(eris.persist, {{{{}}}})\n"
                              "  eris.settings('maxrec', nil)\n"
                              "  assert(eris.settings('m') == 10000 and eris.settings('s') == '__persist')\n"
                              "end\n"
                              "function get_sample(x, y) return result, deep and 1 or 0, 0 end");
    map.set_script_settings(map_settings(false));
    bench.start_pass(map, 4, 4);
    const SampleRecord r = bench.compute(map, 0.5, 0.5);
    EXPECT_EQ(r.red, 11.0 + 100.0 + 10.0);
    EXPECT_EQ(r.green, 0.0);
}

TEST_F(ScriptMapTest, TheWatchdogEndsAnEndlessSample)
{
    // A low limit lets the endless loop be stopped quickly. The limit counts instructions, so the
    // outcome doesn't depend on the machine's speed.
    bench.lua_instructions_limit = 1000000;
    ScriptMap& map = make_map("function get_sample(x, y)\n  while true do end\nend");
    const std::wstring message = error_of(map);
    EXPECT_NE(message.find(L"Script error (line 2): "), std::wstring::npos) << narrow(message);
    EXPECT_NE(message.find(L"The script did not respond in a timely manner and has been auto-terminated"),
              std::wstring::npos);

    // In a function that get_sample calls, the error is raised at level 1: the line of the call comes first,
    // then the looping line.
    ScriptMap& nested =
        make_map("local function spin()\n  while true do end\nend\nfunction get_sample(x, y)\n  spin()\nend");
    EXPECT_EQ(error_of(nested), L"Script error (line 5): [[string \"local function spin()...\"]]:2: The script did not "
                                L"respond in a timely manner and has been auto-terminated.");
}

// A script is compiled as a chunk named by its text, so its functions' source is shown as the interpreter shows such
// a chunk: its first line, cut with "..." when the script has more lines or the line is long. The script raises an
// error text that already holds a position, so the message keeps that position.
TEST_F(ScriptMapTest, ErrorPositionsNameTheScriptByItsFirstLine)
{
    bench.unsafe_scripts_enabled = true;
    // error adds a position to a string each time it is called. error('boom') gives the first one
    // and error(e) puts another before it, so one is left in the message after the front one has
    // been turned into "(line n)".
    const std::string raise =
        "function get_sample(x, y) local ok, e = pcall(function() error('boom') end) error(e) end";
    struct Case
    {
        std::string script;
        std::string source;
    };
    // With its default buffer of 60 bytes, Lua has 45 left for the text once the [string "..."]
    // frame and the closing zero are taken off. The first script is a single line longer than
    // that. The second is cut at its line break although its first line is short.
    const Case cases[] = {
        {raise, raise.substr(0, 45) + "..."},
        {"-- short\n" + raise, "-- short..."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        const std::wstring line = c.script.rfind("--", 0) == 0 ? L"2" : L"1";
        ScriptMap& map = make_map(c.script);
        map.set_script_settings(map_settings(false));
        EXPECT_EQ(error_of(map), L"Script error (line " + line + L"): [string \"" + Zelk::Strings::from_utf8(c.source) +
                                     L"\"]:" + line + L": boom.");
    }
}

TEST_F(ScriptMapTest, EveryThreadRestoresThePreparedState)
{
    // Each range of t tests another kind of prepared value: a large table, a random number, a
    // local shared by two closures, a library function kept in a table, and the iterator of
    // ipairs, which no global names. prepare() calls bump() twice, so counter starts at 2 in each
    // thread.
    ScriptCurve& curve = make_curve("local counter = 0\n"
                                    "local function bump() counter = counter + 1 return counter end\n"
                                    "function peek() return counter end\n"
                                    "function prepare()\n"
                                    "  big = {}\n  for i = 1, 1000000 do big[i] = i * 0.5 end\n"
                                    "  first = math.random(); bump(); bump()\n"
                                    "  keep = {sin = math.sin}\n"
                                    "  iterate = ipairs({})\n"
                                    "end\n"
                                    "function get_sample(x, y, t)\n"
                                    "  if t < 0.5 then return big[1000000] / 1e6 end\n"
                                    "  if t < 0.7 then return first end\n"
                                    "  if t < 0.8 then bump() return peek() / 10 end\n"
                                    "  if t > 0.95 then return select(2, iterate({5}, 0)) / 10 end\n"
                                    "  return keep.sin(t) end\n");
    bench.start_pass(curve, 4, 4);
    // The order matters, since samples of one thread share its state: 0.75 raises counter to 3 and
    // 0.76 to 4, giving 0.3 and 0.4. At 0.25 the value is 500000 / 1e6, and at 0.97 the iterator
    // returns 1 and 5, of which the second gives 0.5.
    const std::vector<double> ts = {0.25, 0.6, 0.75, 0.76, 0.9, 0.97};
    const std::vector<double> expected = {0.5, 38.0 / 32767, 0.3, 0.4, std::sin(0.9), 0.5};
    // The second run must start from the prepared state again. If it went on from the first run's
    // counter, it would give 0.5 and 0.6 where 0.3 and 0.4 are expected.
    const auto own = bench.sample_curve_on_own_thread(curve, ts);
    const auto other = bench.sample_curve_on_own_thread(curve, ts);
    for (std::size_t i = 0; i < ts.size(); ++i)
    {
        EXPECT_NEAR(own[i].value, expected[i], 1e-15) << i;
        // The two threads have to agree to the last bit, so this comparison has no tolerance.
        EXPECT_EQ(own[i].value, other[i].value) << i;
    }
}

// A coroutine suspended in prepare() of an unsafe script is restored in every thread at its yield, with the local a closure
// captured from its stack still shared between the two.
TEST_F(ScriptMapTest, EveryThreadResumesASuspendedCoroutineFromThePreparedState)
{
#if !PARVANE_LUA_INTERNALS
    GTEST_SKIP() << "built without Lua's internal headers: threads are not kept";
#endif
    // The first resume sets n to 10 and the second adds 5, so the coroutine is suspended with n at
    // 15. The script returns peek() * 100 + get(), where peek was captured in prepare() and get
    // comes out of the restored coroutine. If the two no longer shared n, the first sample would
    // be 0.1516 and not 0.1616. The coroutine in fresh has never run, which is a separate state to
    // restore.
    ScriptCurve& curve =
        make_curve("function prepare()\n"
                   "  counter = coroutine.create(function(n)\n"
                   "    local function get() return n end\n"
                   "    while true do n = n + coroutine.yield(get) end\n"
                   "  end)\n"
                   "  local _, get = coroutine.resume(counter, 10)\n"
                   "  coroutine.resume(counter, 5)\n"
                   "  peek = get\n"
                   "  fresh = coroutine.create(function(a, b) return a * b end)\n"
                   "end\n"
                   "function get_sample(x, y, t)\n"
                   "  if t < 0.5 then\n"
                   "    local ok, get = coroutine.resume(counter, t < 0.25 and 1 or 2)\n"
                   "    return ok and (peek() * 100 + get()) / 10000 or -1\n"
                   "  end\n"
                   "  if t < 0.75 then return coroutine.status(counter) == 'suspended' and 1 or 0 end\n"
                   "  local ok, product = coroutine.resume(fresh, 6, 7)\n"
                   "  return ok and product / 100 or -1\n"
                   "end\n");
    // The coroutine library belongs to unsafe scripts.
    bench.unsafe_scripts_enabled = true;
    ScriptSettings settings(ScriptSettings::KIND_CURVE);
    settings.set_safe_script(false);
    curve.set_script_settings(settings);
    bench.start_pass(curve, 4, 4);
    // 0.1 has to come before 0.3, because each resumes the same coroutine: n goes from 15 to 16
    // and then to 18, giving 0.1616 and 0.1818. The sample at 0.9 starts fresh with 6 and 7, and
    // 42 / 100 is 0.42.
    const std::vector<double> ts = {0.1, 0.3, 0.6, 0.9};
    const std::vector<double> expected = {0.1616, 0.1818, 1.0, 0.42};
    const auto own = bench.sample_curve_on_own_thread(curve, ts);
    const auto other = bench.sample_curve_on_own_thread(curve, ts);
    for (std::size_t i = 0; i < ts.size(); ++i)
    {
        EXPECT_NEAR(own[i].value, expected[i], 1e-12) << i;
        EXPECT_EQ(own[i].value, other[i].value) << i;
    }
}

TEST_F(ScriptMapTest, ConcurrentThreadsSampleTheirOwnBoxes)
{
    // seed is drawn once in prepare(), so a thread that drew its own would differ in each sample,
    // and the Perlin seed has to reach each thread as well. The table built per sample makes the
    // interpreters allocate memory while they run side by side.
    ScriptMap& map = make_map("function prepare() seed = math.random() set_perlin_noise_seed(7) end\n"
                              "function get_sample(x, y)\n"
                              "  local v = get_perlin_noise(x, y, 0, 10) + get_noise(x, y) + seed\n"
                              "  local t = {} for i = 1, 10 do t[i] = v * i end\n"
                              "  return t[10], x, y\n"
                              "end");
    bench.start_pass(map, 64, 64);
    std::vector<double> expected;
    // The reference values are computed on this thread before the others start. The 256 points
    // form a 16 by 16 grid; i = 17, for example, is x = 1/16, y = 1/16.
    for (int i = 0; i < 256; ++i)
        expected.push_back(bench.compute(map, (i % 16) / 16.0, (i / 16) / 16.0).red);
    // The outer vector gets its full size before a thread starts, and each thread appends only to
    // its own element, so no lock is needed.
    std::vector<std::vector<double>> results(4);
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run. The rest
    // is captured by reference and must outlive them.
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            std::vector<SamplableComponent*> components;
            map.collect_samplable_components(components);
            // Each thread opens its own sampling scope and passes that scope's context to
            // compute_sample, so no context is shared between threads.
            Renderer::ThreadSamplingScope scope(*bench.renderer, components);
            for (int i = 0; i < 256; ++i)
            {
                SampleRecord record;
                record.x = (i % 16) / 16.0;
                record.y = (i / 16) / 16.0;
                map.compute_sample(record, scope.get_context(), nullptr, 0);
                results[t].push_back(record.red);
            }
            scope.close();
        });
    // All threads must have ended before the results are read, and before the locals they refer to
    // go away.
    for (std::thread& thread : threads)
        thread.join();
    // The comparison is exact: the same script in the same prepared state must give identical
    // numbers in each thread.
    for (const std::vector<double>& result : results)
        EXPECT_EQ(result, expected);
}

} // namespace
