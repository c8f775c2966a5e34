// Scripts are outside input: a filter from the library runs them. Each hostile script below ends in a script
// error (or, where marked, in a harmless result) within seconds and within the box's memory, and the next
// render of a sound script is right.
#include "ScriptFixture.h"

#include <chrono>
#include <ctime>
#include <iterator>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

using HostileScriptTest = ScriptFixture;

struct Hostile
{
    const char* name;
    std::string script;
    // A part of the error message; nullptr when the script must run.
    const wchar_t* error;
};

const std::string SAMPLE = "\nfunction get_sample(x, y) return 0, 0, 0 end";

TEST_F(HostileScriptTest, HostileScriptsEndInScriptErrors)
{
    const Hostile cases[] = {
        {"endless main chunk", "while true do end", L"auto-terminated"},
        {"endless prepare", "function prepare() while true do end end" + SAMPLE, L"auto-terminated"},
        {"endless sample", "function get_sample(x, y) while true do end end", L"auto-terminated"},
        {"endless comparator",
         "function prepare() local t = {3, 2, 1} table.sort(t, function(a, b) while true do "
         "end end) end" +
             SAMPLE,
         L"auto-terminated"},
        {"backtracking pattern",
         "function prepare() string.find(string.rep('a', 24), string.rep('a*', 12) .. 'b') end" + SAMPLE,
         L"pattern too complex"},
        {"backtracking gmatch",
         "function prepare() for m in string.rep('a', 26):gmatch(string.rep('a-', 12) .. 'b') "
         "do end end" +
             SAMPLE,
         L"pattern too complex"},
        {"huge rep", "s = string.rep('x', 2^34)", L"resulting string too large"},
        {"rep of empty pieces", "s = string.rep('', 2^40) .. string.rep('', 2^40, '')" + SAMPLE, nullptr},
        {"growing table", "t = {} for i = 1, 1e9 do t[i] = i end", L"not enough memory"},
        {"huge concat", "local t = {} for i = 1, 200 do t[i] = string.rep('x', 1000000) end s = table.concat(t)",
         L"not enough memory"},
        {"huge move", "table.move({}, 1, 1e12, 1)", L"too many elements to move"},
        {"deep recursion", "local function f(n) return 1 + f(n + 1) end f(1)", L"stack overflow"},
        {"a million nested tables", "T = {} local c = T for i = 1, 1000000 do c.n = {} c = c.n end",
         L"not enough memory"},
        {"self-referencing table", "T = {} T.self = T T[1] = {T}" + SAMPLE, nullptr},
        {"deeply nested tables", "T = {} local c = T for i = 1, 100000 do c.n = {} c = c.n end" + SAMPLE,
         L"nested too deeply"},
        {"nested tables below a closure",
         "local c = {} local top = c for i = 1, 100000 do c.n = {} c = c.n end "
         "function get_sample(x, y) return top and 0 or 1, 0, 0 end",
         L"object too complex"},
        {"closures of a long script",
         "-- " + std::string(1 << 20, 'x') +
             "\nT = {} for i = 1, 2000 do T[i] = "
             "function() return i end end" +
             SAMPLE,
         nullptr},
        {"a million closures", "T = {} for i = 1, 1000000 do T[i] = function() return i end end" + SAMPLE,
         L"not enough memory"},
        {"endless printing", "function prepare() for i = 1, 100000 do print(string.rep('y', 1000)) end end" + SAMPLE,
         nullptr},
        {"huge error text", "error(string.rep('x', 20000000))", L"xxxx"},
        {"collector stopped", "collectgarbage('stop')", L"only available in unsafe scripts"},
        {"system variable through _G", "_G.SIZE = 1", L"system variable"},
        {"library through _G", "_G.math = nil", L"system variable"},
        {"load", "load('return 1')", L"load() is only available in unsafe scripts"},
        {"setmetatable", "setmetatable({}, {})", L"setmetatable() is only available in unsafe scripts"},
        {"files", "io.open('/etc/passwd')", L"attempt to index a nil value"},
        {"processes", "os.execute('true')", L"attempt to index a nil value"},
        {"modules", "require('os')", L"attempt to call a nil value"},
        {"bytecode", "string.dump(print)", L"attempt to call a nil value"},
        {"replaced library function", "function prepare() string.rep = function() return '' end end" + SAMPLE,
         L"Missing '\\string\\rep' value in the permanent object cache."},
        {"removed library table", "function prepare() table.sort = nil math.pi = nil end" + SAMPLE,
         L"Missing '\\table\\sort' value in the permanent object cache."},
        // An iterator made in prepare() is a C closure with no path in a sampling box: it is exchanged by name,
        // and a thread's restore finds nothing under that name.
        {"iterator kept from prepare", "function prepare() words = string.gmatch('one three', '%a+') end" + SAMPLE,
         L"Lua Critical Exception: bad permanent value (no value)."},
        // Tables shared twice at each of 40 levels: no cycle, but 2^41 visits; the walk stops after ten million.
        {"tables shared at every level", "T = {} local c = {} for i = 1, 40 do c = {c, c} end T.c = c" + SAMPLE,
         L"Script error: the script globals hold too many objects."},
    };
    for (const Hostile& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const std::wstring message = error_of(make_map(c.script));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A generous ceiling: a hostile script must end, not hang; its speed is not measured here.
        EXPECT_LT(seconds, 30.0);
        if (c.error == nullptr)
            EXPECT_EQ(message, L"");
        else
            EXPECT_NE(message.find(c.error), std::wstring::npos) << narrow(message);

        ScriptMap& sound = make_map("");
        bench.start_pass(sound, 4, 4);
        EXPECT_EQ(rgba_of(bench.compute(sound, 0.25, 0.75)), (Rgba{0.25, 0.75, 0.5, 1}));
        bench.end_pass();
    }
}

// CPU time of this thread, in seconds.
double thread_seconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Few instructions, each starting a long C loop: the instruction count alone never ends them. Each call into
// the script has a time budget too (here 0.5 s, from a limit of 5,000,000 instructions), which the library
// functions charge as they go: every one ends in the watchdog's error within its budget and a second.
TEST_F(HostileScriptTest, LongLibraryCallsEndAtTheTimeBudget)
{
    bench.lua_instructions_limit = 5000000;
    const double budget = 0.5;
    const std::string forever = "while true do ";
    const Hostile cases[] = {
        {"repeated 16 MiB rep", "function prepare() " + forever + "local s = string.rep('x', 2^24) end end" + SAMPLE,
         L"auto-terminated"},
        {"10 MB needle in 20 MB text",
         "function prepare() local text = string.rep('a', 2e7) local needle = string.rep('a', 1e7 - 1) .. 'b' "
         "string.find(text, needle, 1, true) end" +
             SAMPLE,
         L"auto-terminated"},
        {"two million insertions at the front",
         "function prepare() local t = {} for i = 1, 2e6 do table.insert(t, 1, i) end end" + SAMPLE,
         L"auto-terminated"},
        {"moves of 2^24 elements",
         "function prepare() local t = {1} " + forever + "table.move(t, 1, 2^24, 2) end end" + SAMPLE,
         L"auto-terminated"},
        {"in get_sample", "function get_sample(x, y) " + forever + "local s = string.rep('y', 2^22):upper() end end",
         L"auto-terminated"},
        {"removals at the front",
         "function prepare() local t = {} for i = 1, 2e6 do t[i] = i end " + forever +
             "table.remove(t, 1) table.insert(t, 1, 0) end end" + SAMPLE,
         L"auto-terminated"},
        {"sorting long tables",
         "function prepare() local t = {} for i = 1, 1500000 do t[i] = (i * 7919) % 1500000 end " + forever +
             "table.sort(t) table.sort(t, nil) end end" + SAMPLE,
         L"auto-terminated"},
        {"long concatenations",
         "function prepare() local t = {} for i = 1, 1e4 do t[i] = string.rep('z', 1000) end " + forever +
             "local s = table.concat(t, ',') end end" + SAMPLE,
         L"auto-terminated"},
        {"growing strings",
         "function prepare() local s = string.rep('w', 2^24) " + forever + "local t = s .. 'v' end end" + SAMPLE,
         L"auto-terminated"},
        {"backtracking within the step limit",
         "function prepare() local s = string.rep('a', 4000) " + forever + "s:find('a-b') end end" + SAMPLE,
         L"auto-terminated"},
        {"formatting",
         "function prepare() local s = string.rep('f', 2^23) " + forever +
             "local t = string.format('%s%s', s, s) end end" + SAMPLE,
         L"auto-terminated"},
        {"long but within its budget",
         "function prepare() local s = string.rep('ab', 2^20) n = 0 for i = 1, 8 do n = n + #s:upper() end "
         "local t = {} for i = 1, 20000 do t[i] = (i * 7919) % 20000 end table.sort(t) "
         "n = n + #table.concat(t, ',') + select(2, s:gsub('ab', 'c', 1000)) end "
         "function get_sample(x, y) return n, 0, 0 end",
         nullptr},
    };
    for (const Hostile& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = thread_seconds();
        const std::wstring message = error_of(make_map(c.script));
        const double cpu = thread_seconds() - cpu_start;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The ceiling only keeps a regression from hanging the run; the budget holds for the CPU time.
        EXPECT_LT(seconds, 60.0);
        EXPECT_LT(cpu, budget + 1.0);
        if (c.error == nullptr)
            EXPECT_EQ(message, L"") << narrow(message);
        else
        {
            EXPECT_NE(message.find(c.error), std::wstring::npos) << narrow(message);
            EXPECT_EQ(message.rfind(L"Script error (line 1): ", 0), 0u) << narrow(message);
        }
    }
    ScriptMap& legit = make_map(cases[std::size(cases) - 1].script);
    bench.start_pass(legit, 4, 4);
    // 8 upper-cased copies, the digits and commas of 0 .. 19999, and 1000 replacements.
    EXPECT_EQ(bench.compute(legit, 0.5, 0.5).red, 8.0 * (1 << 21) + 88890 + 19999 + 1000);
    bench.end_pass();
}

// A script chooses the length of its error text: the message keeps its start, so a megabyte of text never
// reaches the error dialog or the log.
TEST_F(HostileScriptTest, LongErrorTextsKeepTheirStart)
{
    const std::wstring message = error_of(make_map("error(string.rep('x', 1000000))"));
    EXPECT_EQ(message.find(L"Script error (line 1): xxxx"), 0u) << narrow(message.substr(0, 80));
    EXPECT_LT(message.size(), 5000u);
}

TEST_F(HostileScriptTest, SafeBoxesHandOutNoAddresses)
{
    ScriptMap& map = make_map("function prepare()\n"
                              "  a = tostring({}) .. tostring(print) .. string.format('%s', {})\n"
                              "  _G.b = 7\n"
                              "end\n"
                              "function get_sample(x, y)\n"
                              "  return #a, b, collectgarbage('count') > 0 and 1 or 0\n"
                              "end");
    bench.start_pass(map, 4, 4);
    EXPECT_EQ(rgba_of(bench.compute(map, 0.5, 0.5)), (Rgba{5 + 8 + 5, 7, 1, 1}));
}

} // namespace
