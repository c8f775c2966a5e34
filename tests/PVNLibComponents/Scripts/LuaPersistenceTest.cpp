// The persistence library as unsafe scripts reach it: closures keep their shared prototype and upvalues, the
// library's unnamed functions travel by name, errors name the path of the value, and native special
// persistence functions reach the stream itself.
#include "ScriptFixture.h"

#include "PVNLibComponents/Scripts/LuaBox.h"
#include "PVNLibComponents/Scripts/LuaPersistence.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include <pthread.h>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// A box with every library and "eris" open.
lua_State* open_with_persistence(LuaBox& box)
{
    lua_State* L = box.get_state();
    luaL_openlibs(L);
    luaL_requiref(L, "eris", open_persistence_library, 1);
    lua_pop(L, 1);
    return L;
}

class LuaPersistenceTest : public ScriptFixture
{
protected:
    // Runs prepare() of an unsafe script and samples it once.
    SampleRecord run_unsafe(const std::string& script)
    {
        bench.unsafe_scripts_enabled = true;
        ScriptMap& map = make_map(script);
        map.set_script_settings(map_settings(false));
        try
        {
            bench.start_pass(map, 4, 4);
            return bench.compute(map, 0.5, 0.5);
        }
        catch (const LuaRuntimeError& error)
        {
            ADD_FAILURE() << narrow(error.get_message());
        }
        return SampleRecord();
    }
};

// A function whose prototype is large: a thousand closures of it cost a thousand prototypes unless they share.
std::string large_function_maker()
{
    std::string body = "local function make(n)\n  return function()\n    local x = n\n";
    for (int i = 0; i < 200; ++i)
        body += "    x = x + " + std::to_string(i) + "\n";
    return body + "    return x\n  end\nend\n";
}

TEST_F(LuaPersistenceTest, ClosuresOfOneFunctionShareTheirPrototypeAndUpvaluesWhenRead)
{
    const SampleRecord r = run_unsafe(large_function_maker() +
                                      "function prepare()\n"
                                      "  local t = {}\n"
                                      "  for i = 1, 1000 do t[i] = make(i) end\n"
                                      "  local n = 0\n"
                                      "  t.inc = function() n = n + 1 end\n"
                                      "  t.get = function() return n end\n"
                                      "  local s = eris.persist(t)\n"
                                      "  collectgarbage() collectgarbage('stop')\n"
                                      "  local before = collectgarbage('count')\n"
                                      "  local copy = eris.unpersist(s)\n"
                                      "  grown = collectgarbage('count') - before\n"
                                      "  collectgarbage('restart')\n"
                                      "  copy.inc() copy.inc()\n"
                                      "  ok = copy[7]() == t[7]() and copy[1000]() == t[1000]() and copy.get() == 2\n"
                                      "  size = #s\n"
                                      "end\n"
                                      "function get_sample(x, y) return grown, size, ok and 1 or 0 end");
    EXPECT_EQ(r.blue, 1.0);
    // One prototype of some kilobytes, not a thousand.
    EXPECT_LT(r.green, 200000.0);
    EXPECT_LT(r.red, 1024.0);
}

TEST_F(LuaPersistenceTest, FunctionsThatLibraryFunctionsHandOutTravelByName)
{
    const SampleRecord r = run_unsafe(
        "function prepare()\n"
        "  assert(eris.unpersist(eris.persist((pairs({})))) == next)\n"
        "  local lines = eris.unpersist({input = io.stdin}, eris.persist({[io.stdin] = 'input'}, io.lines()))\n"
        "  assert(type(lines) == 'function')\n"
        "  local searcher = eris.unpersist({p = package}, eris.persist({[package] = 'p'}, package.searchers[1]))\n"
        "  assert(type(searcher('no.such.module')) == 'string')\n"
        "  local wrapped = coroutine.wrap(function() return 42 end)\n"
        "  local thread = select(2, debug.getupvalue(wrapped, 1))\n"
        "  local copy = eris.unpersist({t = thread}, eris.persist({[thread] = 't'}, wrapped))\n"
        "  answer = copy()\n"
        "end\n"
        "function get_sample(x, y) return answer, 0, 0 end");
    EXPECT_EQ(r.red, 42.0);
}

// A suspended coroutine keeps sharing the locals its closures captured, whichever of the two is read first;
// finished and failed coroutines stay dead; the running thread is refused, and damaged streams of a coroutine
// fail to read with the messages of the frame and slot checks, never crash.
TEST_F(LuaPersistenceTest, SuspendedCoroutinesKeepTheirStateAndSharedLocals)
{
#if !PARVANE_LUA_INTERNALS
    GTEST_SKIP() << "built without Lua's internal headers: threads are not kept";
#endif
    const SampleRecord r = run_unsafe(
        "local yield, error = coroutine.yield, error\n"
        "local function make()\n"
        "  local co = coroutine.create(function(n)\n"
        "    local function get() return n end\n"
        "    while true do n = n + yield(get) end\n"
        "  end)\n"
        "  local _, get = coroutine.resume(co, 10)\n"
        "  coroutine.resume(co, 5)\n"
        "  return co, get\n"
        "end\n"
        "local out, back = {[yield] = 'yield', [error] = 'error'}, {yield = yield, error = error}\n"
        "local function round(value) return eris.unpersist(back, eris.persist(out, value)) end\n"
        "local function check(copy, co_key, get_key)\n"
        "  local co, get = copy[co_key], copy[get_key]\n"
        "  local ok, again = coroutine.resume(co, 1)\n"
        "  return ok and again == get and get() == 16\n"
        "end\n"
        "local function stays_dead(f)\n"
        "  local co = coroutine.create(f)\n"
        "  coroutine.resume(co)\n"
        "  local copy = round(co)\n"
        "  local ok, message = coroutine.resume(copy)\n"
        "  return coroutine.status(copy) == 'dead' and not ok and message == 'cannot resume dead coroutine'\n"
        "end\n"
        "function prepare()\n"
        "  eris.settings('path', true)\n"
        "  local co, get = make()\n"
        "  local closure_first = check(round({get, co}), 2, 1)\n"
        "  local thread_first = check(round({co, get}), 1, 2)\n"
        "  local dead = stays_dead(function() local t = nil return t.x end)\n"
        "    and stays_dead(function() error('x') end) and stays_dead(function() return 1 end)\n"
        "  local refused = not pcall(eris.persist, out, coroutine.running())\n"
        "  local s = eris.persist(out, {make()})\n"
        "  local failures, messages = 0, {}\n"
        "  for i = 1, #s do\n"
        "    for _, b in ipairs({0, 1, 255}) do\n"
        "      local ok, message = pcall(eris.unpersist, back, s:sub(1, i - 1) .. string.char(b) .. s:sub(i + 1))\n"
        "      if not ok then\n"
        "        failures = failures + 1\n"
        "        messages[message:match('[^:]*$'):gsub('^%s*', ''):gsub(' %(.*', '')] = true\n"
        "      end\n"
        "    end\n"
        "    if pcall(eris.unpersist, back, s:sub(1, i - 1)) then failures = -1e9 end\n"
        "  end\n"
        "  result = (closure_first and 1 or 0) + (thread_first and 2 or 0) + (refused and 4 or 0) + (dead and 8 or 0)\n"
        "  damaged = failures > 0 and 1 or 0\n"
        "  checks = (messages['stack index out of bounds'] and 1 or 0)\n"
        "    + (messages['saved program counter out of bounds'] and 2 or 0)\n"
        "end\n"
        "function get_sample(x, y) return result, damaged, checks end");
    EXPECT_EQ(r.red, 15.0);
    EXPECT_EQ(r.green, 1.0);
    EXPECT_EQ(r.blue, 3.0);
}

// A coroutine that yielded inside pcall or xpcall resumes through the protected call's continuation after a
// restore: results come back through pcall, and an error after the resume is caught by it, by xpcall with its
// handler.
TEST_F(LuaPersistenceTest, CoroutinesSuspendedInsideProtectedCallsResumeThroughThem)
{
#if !PARVANE_LUA_INTERNALS
    GTEST_SKIP() << "built without Lua's internal headers: threads are not kept";
#endif
    const SampleRecord r = run_unsafe(
        "local yield, pcall, xpcall, error = coroutine.yield, pcall, xpcall, error\n"
        "local out = {[yield] = 'yield', [pcall] = 'pcall', [xpcall] = 'xpcall', [error] = 'error'}\n"
        "local back = {yield = yield, pcall = pcall, xpcall = xpcall, error = error}\n"
        "local function round(value) return eris.unpersist(back, eris.persist(out, value)) end\n"
        "local function started(f) local co = coroutine.create(f) coroutine.resume(co) return round(co) end\n"
        "function prepare()\n"
        "  local plain = started(function() return pcall(function() return yield() + 1 end) end)\n"
        "  local _, ok1, v1 = coroutine.resume(plain, 41)\n"
        "  local failing = started(function() return pcall(function() yield() error('boom', 0) end) end)\n"
        "  local _, ok2, v2 = coroutine.resume(failing)\n"
        "  local handled = started(function()\n"
        "    return xpcall(function() yield() error('boom', 0) end, function(m) return 'handled ' .. m end)\n"
        "  end)\n"
        "  local _, ok3, v3 = coroutine.resume(handled)\n"
        "  -- A deep stack read while the collector runs all the time keeps its size until its frames are read.\n"
        "  collectgarbage('setpause', 0)\n"
        "  local function deep(n) local t = {n} if n == 0 then yield() return 0 end return deep(n - 1) + t[1] end\n"
        "  local ok4, v4 = coroutine.resume(started(function() return deep(300) end))\n"
        "  collectgarbage('setpause', 200)\n"
        "  result = ((ok1 and v1 == 42) and 1 or 0) + ((not ok2 and v2 == 'boom') and 2 or 0)\n"
        "    + ((not ok3 and v3 == 'handled boom') and 4 or 0) + ((ok4 and v4 == 45150) and 8 or 0)\n"
        "  local co = coroutine.create(function() return xpcall(yield, error) end)\n"
        "  coroutine.resume(co)\n"
        "  local s = eris.persist(out, co)\n"
        "  for i = 1, #s do\n"
        "    for _, b in ipairs({0, 1, 2, 255}) do pcall(eris.unpersist, back, s:sub(1, i - 1) .. string.char(b) .. s:sub(i + 1)) end\n"
        "  end\n"
        "  survived = 1\n"
        "end\n"
        "function get_sample(x, y) return result, survived, 0 end");
    EXPECT_EQ(r.red, 15.0);
    EXPECT_EQ(r.green, 1.0);
}

#if PARVANE_LUA_INTERNALS
#define THREAD_REFUSAL "cannot persist currently running thread"
#else
#define THREAD_REFUSAL "trying to persist unknown type 8"
#endif

TEST_F(LuaPersistenceTest, ErrorsNameThePathOfTheValueWhenAsked)
{
    const SampleRecord r =
        run_unsafe("local function message(...) return select(2, pcall(...)) end\n"
                   "function prepare()\n"
                   "  local thread = coroutine.running()\n"
                   "  local function holder() return thread end\n"
                   "  local value = {list = {[2] = holder}, closed = setmetatable({}, {__persist = false})}\n"
                   "  value.closed = nil\n"
                   "  plain = message(eris.persist, value)\n"
                   "  eris.settings('path', true)\n"
                   "  traced = message(eris.persist, value)\n"
                   "  forbidden = message(eris.persist, {t = {setmetatable({}, {__persist = false})}})\n"
                   "  local s = eris.persist({k = {}})\n"
                   "  broken = message(eris.unpersist, s:sub(1, #s - 4))\n"
                   "end\n"
                   "function get_sample(x, y)\n"
                   "  local function is(text, wanted) return text:sub(-#wanted) == wanted and 1 or 0 end\n"
                   "  return is(plain, '" THREAD_REFUSAL "'),\n"
                   "    is(traced, '" THREAD_REFUSAL " (root.list[2].upvalues.thread)')\n"
                   "      + is(forbidden, 'attempt to persist forbidden table (root.t[1])'),\n"
                   "    is(broken, 'could not read data (root@metatable)')\n"
                   "end");
    EXPECT_EQ(r.red, 1.0);
    EXPECT_EQ(r.green, 2.0);
    EXPECT_EQ(r.blue, 1.0);
}

TEST_F(LuaPersistenceTest, SpecialPersistenceFunctionsOfAScriptRunUnderTheWatchdog)
{
    bench.unsafe_scripts_enabled = true;
    bench.lua_instructions_limit = 1000000;
    const char* const scripts[] = {
        "T = setmetatable({}, {__persist = function() while true do end end})",
        "T = setmetatable({}, {__persist = function() return function() while true do end end end})"};
    for (const char* script : scripts)
    {
        SCOPED_TRACE(script);
        ScriptMap& map = make_map(std::string(script) + "\nfunction get_sample(x, y) return 0, 0, 0 end");
        map.set_script_settings(map_settings(false));
        const auto start = std::chrono::steady_clock::now();
        const std::wstring message = error_of(map);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
        EXPECT_NE(message.find(L"auto-terminated"), std::wstring::npos) << narrow(message);
    }
}

// A native special persistence pair: the persist function writes four raw bytes with the writer it is
// given, the restore function takes them back from the reader's input.
int restore_raw(lua_State* L)
{
    uint32_t value = 0;
    const bool read = persistence_read_raw(lua_touserdata(L, 1), &value, sizeof(value));
    lua_newtable(L);
    lua_pushinteger(L, read ? value : -1);
    lua_setfield(L, -2, "raw");
    return 1;
}

int persist_raw(lua_State* L)
{
    const auto writer = reinterpret_cast<lua_Writer>(lua_touserdata(L, 2));
    const uint32_t value = 0x2a2a;
    if (writer == nullptr || writer(L, &value, sizeof(value), lua_touserdata(L, 3)) != 0)
        return luaL_error(L, "no writer");
    lua_pushcfunction(L, restore_raw);
    return 1;
}

TEST(LuaPersistenceLibrary, SpecialPersistenceReachesTheStreamWithSpio)
{
    LuaBox box;
    lua_State* L = open_with_persistence(box);
    lua_pushcfunction(L, persist_raw);
    lua_setglobal(L, "persist_raw");
    lua_pushcfunction(L, restore_raw);
    lua_setglobal(L, "restore_raw");
    const char* const script = "eris.settings('spio', true)\n"
                               "local t = setmetatable({}, {__persist = persist_raw})\n"
                               "local s = eris.persist({[restore_raw] = 'r'}, {t, t})\n"
                               "local copy = eris.unpersist({r = restore_raw}, s)\n"
                               "assert(copy[1] == copy[2])\n"
                               "return copy[1].raw";
    ASSERT_EQ(luaL_loadstring(L, script), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tointeger(L, -1), 0x2a2a);
}

// An upvalue counts in the depth like every typed value: a closure, its upvalue, the table held and the table in it
// start at depths 0 to 3 when written; reading counts every value, the terminating nil key of the inner table too.
TEST(LuaPersistenceLibrary, UpvaluesCountInTheDepth)
{
    LuaBox box;
    lua_State* L = open_with_persistence(box);
    const char* const script = "local t = {{}}\n"
                               "local f = function() return t end\n"
                               "local seen = {}\n"
                               "for _, depth in ipairs({3, 4}) do\n"
                               "  eris.settings('maxrec', depth)\n"
                               "  seen[#seen + 1] = tostring((pcall(eris.persist, f)))\n"
                               "end\n"
                               "local stream = eris.persist(f)\n"
                               "for _, depth in ipairs({4, 5}) do\n"
                               "  eris.settings('maxrec', depth)\n"
                               "  seen[#seen + 1] = tostring((pcall(eris.unpersist, stream)))\n"
                               "end\n"
                               "return table.concat(seen, ' ')";
    ASSERT_EQ(luaL_loadstring(L, script), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "false true false true");
}

// A chain of n tables, each the first entry of the one before, and its length.
const std::string NESTING_HELPERS =
    "local function chain(n) local t = {} local c = t for i = 2, n do c[1] = {} c = c[1] end return t end\n"
    "local function length(t) local n = 0 while t do n = n + 1 t = t[1] end return n end\n"
    "local function refused(ok, message)\n"
    "  return ok and 'accepted' or (tostring(message):match('object too complex') or tostring(message))\n"
    "end\n";

// Runs a script that returns one string in the box; "failed: ..." when it raised.
std::string run_returning_text(lua_State* L, const std::string& script)
{
    if (luaL_loadstring(L, script.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        return std::string("failed: ") + lua_tostring(L, -1);
    const char* text = lua_tostring(L, -1);
    return text != nullptr ? text : "no text";
}

// A limit of 0 (or below) refuses every value the depth counts: the writer still writes nil, which it does not
// count, but the reader counts every value and refuses even that.
TEST(LuaPersistenceLibrary, ALimitOfZeroRefusesEveryCountedValue)
{
    LuaBox box;
    lua_State* L = open_with_persistence(box);
    const std::string script = NESTING_HELPERS + "local one = eris.persist(1)\n"
                                                 "local seen = {}\n"
                                                 "for _, limit in ipairs({0, -5}) do\n"
                                                 "  eris.settings('maxrec', limit)\n"
                                                 "  seen[#seen + 1] = refused(pcall(eris.persist, 1))\n"
                                                 "  seen[#seen + 1] = refused(pcall(eris.persist, nil))\n"
                                                 "  seen[#seen + 1] = refused(pcall(eris.unpersist, one))\n"
                                                 "end\n"
                                                 "eris.settings('maxrec', 1)\n"
                                                 "seen[#seen + 1] = refused(pcall(eris.persist, 1))\n"
                                                 "seen[#seen + 1] = refused(pcall(eris.persist, {1}))\n"
                                                 "return table.concat(seen, ', ')";
    EXPECT_EQ(run_returning_text(L, script), "object too complex, accepted, object too complex, object too complex, "
                                             "accepted, object too complex, accepted, object too complex");
}

// Runs the step on a thread of its own with the given stack size and waits for it.
void on_thread_with_stack(std::size_t stack_size, const std::function<void()>& step)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stack_size), 0);
    pthread_t thread;
    auto* argument = const_cast<std::function<void()>*>(&step);
    const int created = pthread_create(
        &thread, &attributes,
        [](void* it) -> void* {
            (*static_cast<std::function<void()>*>(it))();
            return nullptr;
        },
        argument);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// Stack enough for the deepest value allowed whatever a level's frame takes (a sanitizer's frames are larger).
constexpr std::size_t LARGE_STACK = std::size_t(512) << 20;

// Nesting is allowed up to "maxrec", 10000 unless set: a chain of 9,990 tables is written and read back, one of
// 10,001 is not written, and a stream of 10,000 levels written with a larger limit is not read with the default.
TEST(LuaPersistenceLibrary, ValuesNestUpToTheDefaultLimitOf10000)
{
    std::string outcome;
    on_thread_with_stack(LARGE_STACK, [&] {
        LuaBox box;
        lua_State* L = open_with_persistence(box);
        const std::string script = NESTING_HELPERS +
                                   "local seen = {tostring(eris.settings('maxrec'))}\n"
                                   "seen[#seen + 1] = length(eris.unpersist(eris.persist(chain(9990))))\n"
                                   "seen[#seen + 1] = refused(pcall(eris.persist, chain(10001)))\n"
                                   "eris.settings('maxrec', 20000)\n"
                                   "local deep = eris.persist(chain(10000))\n"
                                   "eris.settings('maxrec', nil)\n"
                                   "seen[#seen + 1] = refused(pcall(eris.unpersist, deep))\n"
                                   "return table.concat(seen, ' ')";
        outcome = run_returning_text(L, script);
    });
    EXPECT_EQ(outcome, "10000 9990 object too complex object too complex");
}

// What the thread with the small stack did with a deep value, written and read.
struct SmallStackRun
{
    std::string stream;
    std::string outcome;
};

void* run_nesting_on_this_thread(void* argument)
{
    auto* run = static_cast<SmallStackRun*>(argument);
    LuaBox box;
    lua_State* L = open_with_persistence(box);
    lua_pushlstring(L, run->stream.data(), run->stream.size());
    lua_setglobal(L, "stream");
    run->outcome =
        run_returning_text(L, NESTING_HELPERS + "return refused(pcall(eris.persist, chain(5000))) .. ', ' ..\n"
                                                "  refused(pcall(eris.unpersist, stream))");
    return nullptr;
}

// Each level of nesting takes native stack: a thread with far less than what 5,000 levels need (a host's thread
// may have little) refuses a deep value with the nesting error, writing and reading, instead of overrunning.
TEST(LuaPersistenceLibrary, DeepValuesAreRefusedOnAThreadWithASmallStack)
{
    SmallStackRun run;
    std::string written;
    on_thread_with_stack(LARGE_STACK, [&] {
        LuaBox box;
        lua_State* L = open_with_persistence(box);
        const std::string script = NESTING_HELPERS +
                                   "local t = chain(5000) assert(length(eris.unpersist(eris.persist(t))) == 5000)\n"
                                   "return eris.persist(t)";
        if (luaL_loadstring(L, script.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        {
            written = std::string("failed: ") + lua_tostring(L, -1);
            return;
        }
        std::size_t size = 0;
        const char* bytes = lua_tolstring(L, -1, &size);
        run.stream.assign(bytes, size);
        written = "written";
    });
    ASSERT_EQ(written, "written");
    constexpr std::size_t SMALL_STACK = std::size_t(256) << 10;
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, SMALL_STACK), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, run_nesting_on_this_thread, &run), 0);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_EQ(run.outcome, "object too complex, object too complex");
}

struct Bytes
{
    const char* data;
    std::size_t size;
};

// A reader of the whole string in one call.
const char* read_bytes(lua_State*, void* data, std::size_t* size)
{
    auto* bytes = static_cast<Bytes*>(data);
    *size = bytes->size;
    bytes->size = 0;
    return bytes->data;
}

// undump(permanents, stream, run restore functions): the string is kept on the caller's stack while it is read.
int undump_string(lua_State* L)
{
    Bytes bytes{nullptr, 0};
    bytes.data = lua_tolstring(L, 2, &bytes.size);
    const bool run = lua_toboolean(L, 3) != 0;
    lua_settop(L, 1);
    persistence_undump(L, read_bytes, &bytes, run);
    return 1;
}

// A stream read without running its code refuses a restore function written as Lua code.
TEST(LuaPersistenceLibrary, StreamsReadWithoutRunningCodeRefuseLuaRestoreFunctions)
{
    LuaBox box;
    lua_State* L = open_with_persistence(box);
    lua_pushcfunction(L, undump_string);
    lua_setglobal(L, "undump");
    const char* const script =
        "local t = setmetatable({}, {__persist = function() return function() return {restored = true} end end})\n"
        "local s = eris.persist({}, t)\n"
        "local ran = undump({}, s, true).restored\n"
        "local ok, message = pcall(undump, {}, s, false)\n"
        "return ran and not ok and message:find('invalid restore function', 1, true) ~= nil";
    ASSERT_EQ(luaL_loadstring(L, script), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
    EXPECT_TRUE(lua_toboolean(L, -1));
}

} // namespace

namespace
{

// The chunks of a prepared state, as its reader hands them out until the end of input; `end` is where the
// reader stopped.
std::vector<std::string> chunks_of(const LuaDataStream& stream, std::size_t* end = nullptr)
{
    std::vector<std::string> chunks;
    LuaDataStream::Cursor cursor{&stream, 0};
    std::size_t size = 0;
    while (const char* bytes = LuaDataStream::read_chunk(nullptr, &cursor, &size))
        chunks.emplace_back(bytes, size);
    EXPECT_EQ(size, 0u);
    if (end != nullptr)
        *end = cursor.position;
    return chunks;
}

} // namespace

// The prepared state is one chunk per call of the writer: the magic, a string's bytes each in one chunk, every
// other byte in a chunk of its own; its reader hands out the chunks in place and ends at a cut one.
TEST_F(LuaPersistenceTest, ThePreparedStateIsAStreamOfLengthPrefixedChunks)
{
    ScriptMap& map = make_map("word = 'hello'\nfunction get_sample(x, y) return #word, 0, 0 end");
    bench.start_pass(map, 4, 4);
    EXPECT_EQ(bench.compute(map, 0.5, 0.5).red, 5.0);
    const LuaDataStream& stream = *map.get_prepared_state();
    const std::vector<uint8_t>& data = stream.data();
    ASSERT_GT(data.size(), 12u);
    // 8-byte little-endian length, then the bytes.
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 12),
              (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0, 'E', 'R', 'I', 'S'}));
    std::size_t end = 0;
    const std::vector<std::string> chunks = chunks_of(stream, &end);
    EXPECT_EQ(end, data.size());
    ASSERT_GT(chunks.size(), 16u);
    EXPECT_EQ(chunks[0], "ERIS");
    // The floating-point size, then the test double one byte per chunk.
    EXPECT_EQ(chunks[1], std::string(1, '\x08'));
    EXPECT_EQ(chunks[2], std::string(1, '\x1b'));
    std::size_t single = 0;
    bool hello = false;
    for (const std::string& chunk : chunks)
    {
        EXPECT_FALSE(chunk.empty());
        single += chunk.size() == 1 ? 1 : 0;
        hello = hello || chunk == "hello";
    }
    EXPECT_TRUE(hello);
    EXPECT_GT(single * 10, chunks.size() * 9);

    // A cut stream ends where its last whole chunk ends; a length beyond the data is the end of input too.
    LuaDataStream cut(stream);
    Zelk::ReleaseGuard release_cut(cut);
    cut.data().pop_back();
    EXPECT_EQ(chunks_of(cut).size(), chunks.size() - 1);
    cut.data().assign({9, 0, 0, 0, 0, 0, 0, 0, 'E', 'R', 'I', 'S'});
    EXPECT_TRUE(chunks_of(cut).empty());
    cut.data().assign({4, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(chunks_of(cut).empty());
    // An empty write adds nothing.
    const std::size_t before = cut.data().size();
    EXPECT_EQ(LuaDataStream::write_chunk(nullptr, "x", 0, &cut), 0);
    EXPECT_EQ(cut.data().size(), before);
    // A chunk that would take the prepared state past 512 MiB is refused (the write then fails) instead of
    // growing the data until memory runs out; nothing of it is read or kept.
    EXPECT_NE(LuaDataStream::write_chunk(nullptr, "x", std::size_t(512) << 20, &cut), 0);
    EXPECT_EQ(cut.data().size(), before);
}

// A value the write refuses ends the preparation as a script error of the component at line 0, and is logged.
TEST_F(LuaPersistenceTest, AFailedWriteIsReportedAndEndsThePreparation)
{
    bench.unsafe_scripts_enabled = true;
    ScriptMap& map = make_map("T = setmetatable({}, {__persist = false})\n"
                              "function get_sample(x, y) return 1, 1, 1 end");
    map.set_script_settings(map_settings(false));
    ::testing::internal::CaptureStderr();
    int32_t line = -1;
    std::wstring message;
    try
    {
        bench.start_pass(map, 4, 4);
    }
    catch (const LuaRuntimeError& error)
    {
        line = error.get_line();
        message = error.get_message();
    }
    const std::string logged = ::testing::internal::GetCapturedStderr();
    bench.end_pass();
    EXPECT_EQ(line, 0);
    EXPECT_EQ(message.rfind(L"Lua Critical Exception: ", 0), 0u) << narrow(message);
    EXPECT_NE(message.find(L"attempt to persist forbidden table."), std::wstring::npos) << narrow(message);
    EXPECT_NE(logged.find("Exception reported at thread"), std::string::npos) << logged;
    EXPECT_NE(logged.find(narrow(message)), std::string::npos) << logged;
}

// Permanent names are the paths from the globals: number keys as "%g" (two keys that print alike share one
// name, the first object under it kept), a library function held in a table of the script under both paths,
// the write guard under its fixed name. Every thread finds each object again under its name.
TEST_F(LuaPersistenceTest, PermanentsAreNamedByTheirPathFromTheGlobals)
{
    ScriptMap& map = make_map("T = {[1000000] = math.sin, [1000001] = math.cos, [2.5] = math.abs}\n"
                              "keep = {sin = math.sin}\n"
                              "function get_sample(x, y) return T[1000000](0) + T[1000001](0), keep.sin(0), "
                              "T[2.5](-2) end");
    bench.start_pass(map, 4, 4);
    const Rgba sample = rgba_of(bench.compute(map, 0.5, 0.5));
    EXPECT_EQ(sample, (Rgba{1, 0, 2, 1}));
    const LuaDataStream::PermanentCache& cache = map.get_prepared_state()->permanent_cache();
    std::vector<std::string> under_t;
    for (const auto& [name, number] : cache)
        if (name.rfind("\\T\\", 0) == 0)
            under_t.push_back(name);
    EXPECT_EQ(under_t, (std::vector<std::string>{"\\T\\1e+06", "\\T\\2.5"}));
    for (const char* name :
         {"\\keep\\sin", "\\math\\sin", "\\math\\cos", "\\get_perlin_noise", "\\string\\rep", "_global_new_index"})
        EXPECT_EQ(cache.count(name), 1u) << name;
    EXPECT_EQ(cache.count("\\package"), 0u);
    // Numbers count up from 1 in the order of registration.
    std::vector<int32_t> numbers;
    for (const auto& [name, number] : cache)
        numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], static_cast<int32_t>(i + 1));
}

namespace
{

// Runs a chunk in a box with every library and "eris" open; it must return true.
void expect_chunk_true(const char* name, const std::string& chunk)
{
    SCOPED_TRACE(name);
    LuaBox box;
    lua_State* L = open_with_persistence(box);
    ASSERT_EQ(luaL_loadbufferx(L, chunk.data(), chunk.size(), "=test", "t"), LUA_OK) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
    EXPECT_TRUE(lua_toboolean(L, -1));
}

} // namespace

// The encodings of values: numbers keep their subtype, an object met twice is written once and referenced,
// headers and cut streams are refused with their messages, permanents must have the type they were written as.
TEST(LuaPersistenceLibrary, ValuesAreWrittenInTheirEncodings)
{
    const std::string fails = "local function fails(text, ...) local ok, message = pcall(...) "
                              "return not ok and message:find(text, 1, true) ~= nil end\n";
    const std::pair<const char*, std::string> cases[] = {
        {"integer",
         "local s = eris.persist(1)\n"
         "return #s == 29 and s:sub(1, 4) == 'ERIS' and s:sub(17) == '\\3\\0\\0\\0\\1\\1' .. ('\\0'):rep(7)"},
        {"float", "local s = eris.persist(1.0)\n"
                  "return s:sub(17) == '\\3\\0\\0\\0\\0' .. string.pack('<i8', 0x3ff0000000000000)"},
        {"self reference", "local t = {} t[1] = t\n"
                           "local s = eris.persist(t)\n"
                           "local c = eris.unpersist(s)\n"
                           "return c[1] == c and s:find('\\15\\0\\0\\0', 17, true) ~= nil"},
        {"shared string", "local word = ('w'):rep(100)\n"
                          "return #eris.persist({a = word, b = word}) < #eris.persist({a = word}) + 100"},
        {"header", fails + "local s = eris.persist(1)\n"
                           "return fails('incompatible floating point type', eris.unpersist, s:sub(1, 4) .. '\\4' .. "
                           "s:sub(6))\n"
                           "  and fails('could not read data', eris.unpersist, s:sub(1, -2))\n"
                           "  and fails('invalid data', eris.unpersist, 'SIRE' .. s:sub(5))"},
        {"permanent type", fails + "local s = eris.persist({[print] = 'p'}, print)\n"
                                   "return fails('bad permanent value (function expected, got table)', "
                                   "eris.unpersist, {p = {}}, s)\n"
                                   "  and fails('bad permanent value (no value)', eris.unpersist, {}, s)\n"
                                   "  and eris.unpersist({p = print}, s) == print"},
        {"light C function", fails + "return fails('attempt to persist a light C function (0x', eris.persist, {}, "
                                     "string.pack)"},
        {"forbidden objects", fails +
                                  "return fails('attempt to literally persist userdata', eris.persist, io.stdout)\n"
                                  "  and fails('attempt to persist forbidden table', eris.persist, "
                                  "setmetatable({}, {__persist = false}))\n"
                                  "  and eris.unpersist(eris.persist(setmetatable({7}, {__persist = true})))[1] == 7"},
        {"type names", fails + "local id = debug.upvalueid(function() return fails end, 1)\n"
                               "return fails('bad permanent value (function expected, got lightuserdata)', "
                               "eris.unpersist, {p = id}, eris.persist({[print] = 'p'}, print))"},
        {"permanents through metamethods",
         "local names = setmetatable({}, {__index = function(_, object) return object == print and 'p' or nil end})\n"
         "local objects = setmetatable({}, {__index = function(_, key) return key == 'p' and print or nil end})\n"
         "return eris.unpersist(objects, eris.persist(names, {print}))[1] == print"},
    };
    for (const auto& [name, chunk] : cases)
        expect_chunk_true(name, chunk);
}

// A reader takes the int and size widths the header announces (and the older header with four bytes after the
// magic); every damaged value is refused with its own message.
TEST(LuaPersistenceLibrary, StreamsAreReadInTheWidthsTheirHeaderAnnounces)
{
    const std::string prelude =
        "local function fails(text, ...) local ok, message = pcall(...) "
        "return not ok and message:find(text, 1, true) ~= nil end\n"
        "local function header(int_size, size_size, older)\n"
        "  return 'ERIS' .. (older and '\\0\\0\\0\\0' or '') .. '\\8' .. string.pack('<d', -1.23456789) .. '\\8'\n"
        "    .. string.char(int_size, size_size)\n"
        "end\n"
        "local function tag(n) return string.pack('<i4', n) end\n"
        "local function read(body) return eris.unpersist(header(4, 8) .. body) end\n";
    const std::pair<const char*, std::string> cases[] = {
        {"written header", "local s = eris.persist(nil)\n"
                           "return s == header(4, 8) .. tag(0) and s:sub(6, 13) == string.pack('<I8', "
                           "0xbff3c0ca4283de1b)"},
        {"two-byte ints and sizes",
         "return eris.unpersist(header(2, 2) .. string.pack('<i2', 4) .. string.pack('<I2', 3) .. 'abc') == 'abc'\n"
         "  and fails('trying to unpersist unknown type -1', eris.unpersist, header(2, 2) .. '\\255\\255')"},
        {"eight-byte ints and four-byte sizes",
         "local n = eris.unpersist(header(8, 4) .. string.pack('<i8', 3) .. '\\1' .. string.pack('<i8', -42))\n"
         "local s = eris.unpersist(header(8, 4) .. string.pack('<i8', 4) .. string.pack('<I4', 2) .. 'ok')\n"
         "return n == -42 and math.type(n) == 'integer' and s == 'ok'\n"
         "  and fails('int value would get truncated', eris.unpersist, header(8, 8) .. string.pack('<i8', 1 << 32))"},
        {"unsupported widths", "return fails('unsupported int type', eris.unpersist, header(3, 8) .. tag(0))\n"
                               "  and fails('unsupported size_t type', eris.unpersist, header(4, 5) .. tag(0))"},
        {"older header", "return eris.unpersist(header(4, 8, true) .. tag(1) .. '\\1') == true"},
        {"other float size and test value",
         "return fails('incompatible floating point representation', eris.unpersist, 'ERIS\\8' .. "
         "string.pack('<d', 1.5) .. '\\8\\4\\8' .. tag(0))\n"
         "  and fails('incompatible integer type', eris.unpersist, header(4, 8):sub(1, 13) .. '\\4\\4\\8' .. tag(0))"},
        {"unknown tags", "return fails('trying to unpersist unknown type 10', read, tag(10))\n"
                         "  and fails('trying to unpersist unknown type 11', read, tag(11))\n"
                         "  and fails('trying to unpersist unknown type 14', read, tag(14))\n"
                         "  and fails('trying to unpersist unknown type -3', read, tag(-3))"},
        {"references", "return fails('invalid reference #1. this usually means', read, tag(15))\n"
                       "  and fails('invalid reference #2.', read, tag(5) .. '\\0' .. tag(1) .. '\\1' .. tag(16))"},
        {"damaged tables", "return fails('bad table value, got a nil value', read, tag(5) .. '\\0' .. tag(1) .. '\\1' "
                           ".. tag(0))\n"
                           "  and fails('bad metatable, not nil or table', read, tag(5) .. '\\0' .. tag(0) .. tag(1) "
                           ".. '\\0')\n"
                           "  and fails('invalid restore function', read, tag(5) .. '\\1' .. tag(1) .. '\\1')"},
        {"restore functions",
         "local wrong = setmetatable({}, {__persist = function() return function() return 5 end end})\n"
         "local own = setmetatable({}, {})\n"
         "getmetatable(own).__persist = function(t) return function() return t end end\n"
         "local kept = setmetatable({}, {__persist = function() return function() return {9} end end})\n"
         "return fails('bad unpersist function (table expected, returned number)', eris.unpersist, "
         "eris.persist(wrong))\n"
         "  and fails('invalid reference #1.', eris.unpersist, eris.persist(own))\n"
         "  and eris.unpersist(eris.persist(kept))[1] == 9\n"
         "  and fails('__persist did not return a function', eris.persist, setmetatable({}, "
         "{__persist = function() return 1 end}))"},
        {"settings",
         "local defaults = eris.settings('s') == '__persist' and eris.settings('spi') == false\n"
         "  and eris.settings('d') == true and eris.settings('p') == false and eris.settings('m') == 10000\n"
         "eris.settings('spkey', '__keep')\n"
         "local stored = eris.settings('spkey') == '__keep'\n"
         "eris.settings('spkey', nil)\n"
         "return defaults and stored and eris.settings('spkey') == '__persist'\n"
         "  and fails('no such setting', eris.settings, 'x')\n"
         "  and fails('no such setting', eris.settings, 'spkeyzzzz')\n"
         "  and fails('boolean expected, got number', eris.settings, 'path', 1)"},
        {"arguments", "return eris.unpersist(eris.persist({}, 7, 'dropped')) == 7\n"
                      "  and fails('table expected', eris.persist, 1, 2)\n"
                      "  and eris.unpersist({}, eris.persist(8)) == 8 and fails('table expected', eris.unpersist, "
                      "1, eris.persist(8))"},
    };
    for (const auto& [name, chunk] : cases)
        expect_chunk_true(name, prelude + chunk);
}

// An upvalue the permanents table holds by its identity is written as a permanent with the type of the value it
// holds; read back, the object its key names is the value, still shared by every closure that shared the upvalue,
// and an object of another type is refused.
TEST(LuaPersistenceLibrary, UpvaluesThePermanentsTableHoldsTravelByTheirKey)
{
    expect_chunk_true("permanent upvalue",
                      "local function fails(text, ...) local ok, message = pcall(...) "
                      "return not ok and message:find(text, 1, true) ~= nil end\n"
                      "local n = 5\n"
                      "local function get() return n end\n"
                      "local function add() n = n + 1 end\n"
                      "local s = eris.persist({[debug.upvalueid(get, 1)] = 'n'}, {get, add})\n"
                      "local t = eris.unpersist({n = 40}, s)\n"
                      "t[2]()\n"
                      "return t[1]() == 41 and n == 5 and s:find('\\13\\0\\0\\0\\3', 17, true) ~= nil\n"
                      "  and fails('bad permanent value (number expected, got string)', eris.unpersist, {n = 'x'}, s)\n"
                      "  and fails('bad permanent value (no value)', eris.unpersist, {}, s)");
}

// A prototype is written field by field after tag 9: lines, parameters, instructions, constants, nested
// prototypes (each numbered by its identity), upvalue descriptors and, with the debug setting, its debug
// information; read back, it runs.
TEST(LuaPersistenceLibrary, PrototypesAreWrittenFieldByField)
{
    const std::pair<const char*, std::string> cases[] = {
        {"layout without debug information",
         "eris.settings('debug', false)\n"
         "local function f(a) return a + 1 end\n"
         "local s = eris.persist(f)\n"
         "local tag, kind, ups, ptag, first, last, params, vararg, stack, code, pos =\n"
         "  string.unpack('<i4BBi4i4i4BBBi4', s, 17)\n"
         "assert(tag == 6 and kind == 0 and ups == 0 and ptag == 9 and first == 2 and last == 2)\n"
         "assert(params == 1 and vararg == 0 and stack >= 2 and code >= 2)\n"
         "local constants, ktag, integer, k\n"
         "constants, ktag, integer, k, pos = string.unpack('<i4i4Bi8', s, pos + 4 * code)\n"
         "assert(constants == 1 and ktag == 3 and integer == 1 and k == 1)\n"
         "local nested, upvalues, flag\n"
         "nested, upvalues, flag, pos = string.unpack('<i4i4B', s, pos)\n"
         "assert(nested == 0 and upvalues == 0 and flag == 0 and pos == #s + 1)\n"
         "local g = eris.unpersist(s)\n"
         "return g(41) == 42 and debug.getinfo(g, 'S').source == '=?' and debug.getlocal(g, 1) == nil\n"
         "  and next(debug.getinfo(g, 'L').activelines) == nil"},
        {"debug information",
         "local function f(a) local b = a * 2 return b end\n"
         "local g = eris.unpersist(eris.persist(f))\n"
         "local info = debug.getinfo(g, 'S')\n"
         "return g(4) == 8 and info.source == '=test' and info.linedefined == 1 and debug.getlocal(g, 1) == 'a'\n"
         "  and debug.getinfo(g, 'L').activelines[1] == true"},
        {"nested prototypes by identity",
         "local function outer() return function(x) return x * 3 end end\n"
         "local inner = outer()\n"
         "local alone = #eris.persist(outer)\n"
         "local both = eris.persist({outer, inner})\n"
         "local copy = eris.unpersist(both)\n"
         "-- the inner prototype is written once, inside the outer one; the second closure refers to it\n"
         "return #both < alone + 60 and copy[2](5) == 15 and copy[1]()(2) == 6"},
        {"upvalue names", "local n = 5\n"
                          "local function f() return n end\n"
                          "local g = eris.unpersist(eris.persist(f))\n"
                          "return g() == 5 and debug.getupvalue(g, 1) == 'n'"},
    };
    for (const auto& [name, chunk] : cases)
        expect_chunk_true(name, chunk);
}

// A prepared state is an object of the framework: a copy holds every field and the data of its own, and
// releasing gives the data back.
TEST(LuaDataStreamObject, CopiesAreDeepAndReleaseGivesTheDataBack)
{
    OwnedLuaDataStream stream(new LuaDataStream());
    EXPECT_EQ(stream->get_type_name(), L"PVNLib::LuaDataStream");
    EXPECT_TRUE(stream->data().empty() && stream->permanent_cache().empty());
    EXPECT_FALSE(stream->get_region().has_value());
    ASSERT_EQ(LuaDataStream::write_chunk(nullptr, "abc", 3, stream.get()), 0);
    stream->permanent_cache()["\\x"] = 1;
    stream->set_perlin_seed(4);
    stream->set_perlin_seamless_mode(2);
    stream->set_region(SeamlessRegion{3.0, 5.0});
    stream->set_uniform_noise_seed(6);
    stream->set_random_state(7);
    LuaDataStream copy(*stream);
    Zelk::ReleaseGuard release_copy(copy);
    stream.reset();
    EXPECT_EQ(copy.permanent_cache().at("\\x"), 1);
    EXPECT_EQ(copy.get_perlin_seed(), 4);
    EXPECT_EQ(copy.get_perlin_seamless_mode(), 2);
    EXPECT_EQ(copy.get_region(), (SeamlessRegion{3.0, 5.0}));
    EXPECT_EQ(copy.get_uniform_noise_seed(), 6);
    EXPECT_EQ(copy.get_random_state(), 7u);
    LuaDataStream::Cursor cursor{&copy, 0};
    std::size_t size = 0;
    const char* bytes = LuaDataStream::read_chunk(nullptr, &cursor, &size);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::string(bytes, size), "abc");
    release_copy.release();
    EXPECT_EQ(copy.get_release_count(), 1u);
    EXPECT_TRUE(copy.data().empty());
}
