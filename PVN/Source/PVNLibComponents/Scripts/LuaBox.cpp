/*
 * Runs a script in its own Lua state, with its memory, run time and log output all limited. The
 * work has two stages: prepare_and_persist() runs the main chunk and prepare(), then writes the
 * resulting globals plus the noise and random state to a stream; restore() rebuilds that state in
 * a fresh box, where sample_map() and sample_curve() call get_sample(). Both stages open the
 * libraries first and then lay a guard table over the globals. Script code runs inside lua_pcall,
 * between install_watchdog() and end_call(), and a C++ exception parked in m_pending is rethrown
 * once the interpreter's frames are gone.
 */
#include "PVNLibComponents/Scripts/LuaBox.h"

#include "PVNLibComponents/Scripts/BoundedLibrary.h"
#include "PVNLibComponents/Scripts/LuaPersistence.h"
#include "PVNLibComponents/Scripts/ScriptErrors.h"
#include "PVNLibComponents/Scripts/ScriptHostFunctions.h"
#include "PVNLibComponents/Scripts/ScriptInputs.h"

#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Graph/ScriptSettings.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

// The address of this byte, not its value, is the registry key of the phase number, so it cannot
// meet a string key or CONTEXT_KEY.
char PHASE_KEY;
// In bytes. The cut keeps the start of the text, where parse_error_position() looks for the line
// number.
constexpr std::size_t MAX_ERROR_TEXT = 4096;
// Registry key, again by address, of the ScriptContext pointer stored by open_libraries().
char CONTEXT_KEY;

// An input may not take one of these names even when the variable is not set: "SIZE" is refused
// for a script that is not sizable. The write guard goes by value instead, so such a script may
// define SIZE itself.
const char* const SYSTEM_VARIABLES[] = {
    "SIZE",    "VARIATION", "OUTPUT_WIDTH", "OUTPUT_HEIGHT", "SEAMLESS_REGION_WIDTH", "SEAMLESS_REGION_HEIGHT",
    "SEAMLESS"};

// Reached when a Lua error is raised outside a lua_pcall, for instance by an API call made
// directly from C++. Lua aborts the process if a panic function returns, so this one leaves by
// throwing.
int panic(lua_State* L)
{
    std::string message;
    if (lua_gettop(L) == 0)
        message = "Lua Critical Exception: error message is missing.";
    else if (lua_type(L, -1) == LUA_TSTRING)
    {
        // The text is copied before the pop, because Lua may collect a string once it is off the
        // stack.
        message = format("Lua Critical Exception: %s.", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    else
        message = format("Lua Critical Exception: unexpected error message of type %d.", lua_type(L, -1));
    throw LuaRuntimeError(Zelk::Strings::widen(message), LuaBox::from_state(L).get_component_name());
}

// __newindex of the script globals: new names only, never a system variable.
int global_new_index(lua_State* L)
{
    // Lua calls __newindex only for a key absent from the script's own table, so a second
    // assignment to a script variable does not come here. The lookup follows __index to the
    // library globals: "math = 1" finds a table and is refused, while "x = 1" finds nil and goes
    // on.
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_gettable(L, 1);
    if (!lua_isnil(L, -1))
    {
        lua_pushvalue(L, 2);
        std::size_t length = 0;
        const char* key = luaL_tolstring(L, -1, &length);
        luaL_Buffer buffer;
        luaL_buffinit(L, &buffer);
        luaL_addlstring(&buffer, key, length);
        luaL_addstring(&buffer, " is a system variable and cannot be overridden. Please choose another name for a "
                                "custom variable");
        luaL_pushresult(&buffer);
        lua_error(L);
    }
    lua_pop(L, 1);
    // The write is raw because an ordinary one would find the key still absent and call this
    // function again.
    lua_rawset(L, 1);
    return 0;
}

// Called inside the interpreter's frames, which a C++ exception must not cross: a failure to log is dropped.
void write_log(LuaBox& box, const char* text, std::size_t length)
{
    // A reference into the box, so what is spent here is gone for later prints too.
    std::size_t& budget = box.print_budget();
    if (budget == 0)
        return;
    try
    {
        if (length >= budget)
        {
            // With 5 bytes left, print("hello") logs "hello" and the notice, and its newline is
            // then dropped. The budget is zeroed before logging, so the notice is not repeated
            // even if the logging throws.
            const std::size_t room = budget;
            budget = 0;
            Zelk::Kernel::log_message(Zelk::Strings::widen(std::string(text, room)) +
                                      L"\n(further script output is not logged)\n");
            return;
        }
        budget -= length;
        Zelk::Kernel::log_message(Zelk::Strings::widen(std::string(text, length)));
    }
    catch (const std::exception&)
    {
    }
    catch (const Zelk::Exception&)
    {
    }
}

int script_print(lua_State* L)
{
    // Arguments go through the global tostring, which is safe_tostring in a safe box, and are
    // logged with nothing between them: print("a", 1) gives "a1" and a newline. Each piece is
    // charged to the print budget separately.
    LuaBox& box = LuaBox::from_state(L);
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i)
    {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (text == nullptr)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        write_log(box, text, length);
        lua_pop(L, 1);
    }
    write_log(box, "\n", 1);
    return 0;
}

// tostring of safe boxes: tables, functions, threads and userdata without __tostring give their type name,
// never an address.
int safe_tostring(lua_State* L)
{
    luaL_checkany(L, 1);
    const int type = lua_type(L, 1);
    // The lookup runs only for the listed types and pushes nothing when the field is absent. A
    // plain table therefore gives "table".
    if ((type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TTHREAD || type == LUA_TUSERDATA ||
         type == LUA_TLIGHTUSERDATA) &&
        luaL_getmetafield(L, 1, "__tostring") == LUA_TNIL)
    {
        lua_pushstring(L, lua_typename(L, type));
        return 1;
    }
    // This calls __tostring if there is one and leaves the string on top, above anything the
    // lookup pushed, so returning one value is enough.
    luaL_tolstring(L, 1, nullptr);
    return 1;
}

// string.format of safe boxes: "%s" of an object without __tostring gives its type name.
int safe_format(lua_State* L)
{
    charge_arguments(L);
    const int count = lua_gettop(L);
    // The format string in slot 1 is left alone. A plain table in slot 2 becomes the string
    // "table" in that same slot.
    for (int i = 2; i <= count; ++i)
    {
        const int type = lua_type(L, i);
        if ((type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TTHREAD || type == LUA_TUSERDATA ||
             type == LUA_TLIGHTUSERDATA) &&
            luaL_getmetafield(L, i, "__tostring") == LUA_TNIL)
        {
            lua_pushstring(L, lua_typename(L, type));
            lua_replace(L, i);
        }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, count, 1);
    return 1;
}

// collectgarbage of safe boxes: only "count" and "step".
int safe_collectgarbage(lua_State* L)
{
    // A bare collectgarbage() means "collect" and is therefore refused.
    const char* option = luaL_optstring(L, 1, "collect");
    if (std::strcmp(option, "count") != 0 && std::strcmp(option, "step") != 0)
        return luaL_error(L, "collectgarbage(\"%s\") is only available in unsafe scripts", option);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    // The call consumed the function and its arguments, so the stack now holds exactly its
    // results.
    return lua_gettop(L);
}

// Replaces table[name] by a closure of the wrapper over the original function.
void wrap_field(lua_State* L, const char* table, const char* name, lua_CFunction wrapper)
{
    lua_getglobal(L, table);
    lua_getfield(L, -1, name);
    // Pops the old function into upvalue 1 of the closure, where the wrapper finds it with
    // lua_upvalueindex(1).
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// The same for a global. It must run before setup_globals_table(), whose guard refuses to replace
// a name that already has a value.
void wrap_global(lua_State* L, const char* name, lua_CFunction wrapper)
{
    lua_getglobal(L, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setglobal(L, name);
}

// A linear congruential generator over the box's 64-bit state, which wraps on overflow. Equal
// states give equal sequences, and prepare_and_persist() starts from 0, so a script that does not
// seed gets repeatable numbers.
int script_random(lua_State* L)
{
    uint64_t& state = LuaBox::from_state(L).random_state();
    state = state * 214013u + 2531011u;
    // Takes bits 16 to 30 and folds 32767 to 0, so r runs from 0 to 32766/32767 and never reaches
    // 1. From state 0 the next state is 2531011, which shifted by 16 gives 38, so r is about
    // 0.00116.
    const double r = static_cast<double>(((state >> 16) & 0x7fffu) % 32767u) / 32767.0;
    switch (lua_gettop(L))
    {
    case 0:
        lua_pushnumber(L, r);
        return 1;
    case 1:
    {
        const lua_Number m = luaL_checknumber(L, 1);
        luaL_argcheck(L, 1.0 <= m, 1, "interval is empty");
        // As r is below 1, random(10) gives 1 to 10. The result is pushed as a float, and r has
        // only 32767 values, so a larger m leaves some integers that cannot come up.
        lua_pushnumber(L, std::floor(r * m) + 1.0);
        return 1;
    }
    case 2:
    {
        const lua_Number m = luaL_checknumber(L, 1);
        const lua_Number n = luaL_checknumber(L, 2);
        luaL_argcheck(L, m <= n, 2, "interval is empty");
        // Both ends can come up for whole bounds: random(1, 6) with r near 0.55 gives floor(3.3) +
        // 1 = 4.
        lua_pushnumber(L, std::floor(r * (n - m + 1.0)) + m);
        return 1;
    }
    default:
        return luaL_error(L, "math.random() wrong number of arguments");
    }
}

// x truncated toward zero, modulo 2^64; non-finite values give 0.
uint64_t to_uint64_modulo(double x)
{
    // Casting NaN or infinity to an integer is undefined in C++.
    if (!std::isfinite(x))
        return 0;
    // fmod keeps the sign of x, so a negative remainder is lifted by 2^64: -2048 becomes 2^64 -
    // 2048.
    double t = std::fmod(std::trunc(x), 18446744073709551616.0);
    if (t < 0.0)
        t += 18446744073709551616.0;
    // Just below 2^64 doubles are 2048 apart, so -1 plus 2^64 rounds to 2^64 itself, which no
    // uint64_t can hold. Such small negatives give 0.
    if (t >= 18446744073709551616.0)
        return 0;
    // The upper half is cast in two parts: 2^63 is subtracted exactly and put back as the top bit,
    // so the double being cast stays below 2^63.
    if (t >= 9223372036854775808.0)
        return static_cast<uint64_t>(t - 9223372036854775808.0) + (uint64_t(1) << 63);
    return static_cast<uint64_t>(t);
}

int script_randomseed(lua_State* L)
{
    if (lua_gettop(L) != 1 || !lua_isnumber(L, 1))
        return luaL_error(L, "math.randomseed() should receive one number argument.");
    LuaBox::from_state(L).random_state() = to_uint64_modulo(lua_tonumber(L, 1));
    return 0;
}

// restore() installs this for both math.random and math.randomseed, so get_sample() fails with a
// clear message instead of drawing numbers.
int sampling_random(lua_State* L)
{
    return luaL_error(L, "math.random() and math.randomseed() functions can only be used within prepare()");
}

// Runs persistence_dump / persistence_undump in protected mode.
struct DumpCall
{
    // Not owned: the caller's smart pointer keeps the stream for the length of the protected call.
    LuaDataStream* stream;
};

// Receives the permanents table, the globals and the DumpCall pointer. Popping the pointer leaves
// the two tables in slots 1 and 2 for persistence_dump().
int protected_dump(lua_State* L)
{
    auto* call = static_cast<DumpCall*>(lua_touserdata(L, 3));
    lua_pop(L, 1);
    bool exhausted = false;
    try
    {
        persistence_dump(L, LuaDataStream::write_chunk, call->stream);
    }
    catch (const std::bad_alloc&)
    {
        // Only a flag is set here, because luaL_error jumps out of the function. It must not do so
        // from inside the handler, while the C++ exception is still alive.
        exhausted = true;
    }
    if (exhausted)
        return luaL_error(L, "not enough memory");
    return 0;
}

struct UndumpCall
{
    LuaDataStream::Cursor cursor;
};

// Receives the permanents table and the UndumpCall pointer, and returns the value that was read.
// Memory failure takes the same detour through a flag as in protected_dump().
int protected_undump(lua_State* L)
{
    auto* call = static_cast<UndumpCall*>(lua_touserdata(L, 2));
    lua_pop(L, 1);
    bool exhausted = false;
    try
    {
        persistence_undump(L, LuaDataStream::read_chunk, &call->cursor);
    }
    catch (const std::bad_alloc&)
    {
        exhausted = true;
    }
    if (exhausted)
        return luaL_error(L, "not enough memory");
    return 1;
}

// Leaves the error value on the stack. The result is a copy, so it stays valid after the caller
// clears the stack.
std::string describe_lua_error(lua_State* L)
{
    if (lua_gettop(L) > 0 && lua_type(L, -1) == LUA_TSTRING)
    {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        return std::string(text, std::min(length, MAX_ERROR_TEXT));
    }
    return "unexpected error message";
}

} // namespace

// ---- The box ----

LuaBox::LuaBox()
{
    // Lua already allocates through allocate() during this call, so the members that function uses
    // must be initialized before the constructor body.
    m_state = lua_newstate(&LuaBox::allocate, this);
    if (m_state == nullptr)
        throw Zelk::RuntimeError(L"Not enough memory for a Lua state.");
    *static_cast<LuaBox**>(lua_getextraspace(m_state)) = this;
    lua_atpanic(m_state, panic);
}

LuaBox::~LuaBox()
{
    // Runs before the members are destroyed, which it needs: blocks are released through
    // allocate(), and that still updates m_memory_used.
    lua_close(m_state);
}

LuaBox& LuaBox::from_state(lua_State* state)
{
    // Lua copies the main thread's extra space into each new thread, so this also works with the
    // state of a coroutine.
    return **static_cast<LuaBox**>(lua_getextraspace(state));
}

// Follows the contract of a Lua allocator: a new size of 0 frees, and a null result reports
// failure with the old block untouched. Lua can then collect garbage and try again before it
// raises a memory error.
void* LuaBox::allocate(void* user, void* block, std::size_t old_size, std::size_t new_size)
{
    auto* box = static_cast<LuaBox*>(user);
    // For a new block Lua passes the kind of object in old_size, not a size, so it must not enter
    // the count.
    const std::size_t old = block != nullptr ? old_size : 0;
    if (new_size == 0)
    {
        std::free(block);
        box->m_memory_used -= old;
        return nullptr;
    }
    // Only growth is checked. With a limit of 100 and 90 in use, growing a block from 10 to 25
    // needs 15 where 10 are left, and is refused. The min keeps the room at 0, not a huge unsigned
    // number, when use is already above the limit.
    if (new_size > old && new_size - old > box->m_memory_limit - std::min(box->m_memory_limit, box->m_memory_used))
        return nullptr;
    void* result = std::realloc(block, new_size);
    // A failed realloc keeps the old block, so the count stays as it was.
    if (result == nullptr)
        return nullptr;
    box->m_memory_used = box->m_memory_used - old + new_size;
    // Instructions that build long strings or tables spend their time filling the memory they take.
    if (new_size > old)
        box->m_budget.charge_allocation(box->m_state, new_size - old);
    return result;
}

std::wstring LuaBox::get_component_name() const
{
    // Empty until create_context() has run, so panic() and the error paths can ask for the name at
    // any time.
    return m_context != nullptr && m_context->component != nullptr ? m_context->component->get_name() : std::wstring();
}

const std::string& LuaBox::get_error_text() const
{
    if (m_error_text.empty())
        throw Zelk::StateError(L"Empty error string in the Lua box.");
    return m_error_text;
}

// The context holds plain pointers, so the component and the inputs must outlive its use. Call
// this before open_libraries(), which puts the context's address in the registry; a context
// created later would leave that address dangling.
void LuaBox::create_context(SamplableComponent& component, const ScriptInputTable& inputs, SamplingContext* thread_data)
{
    m_context = std::make_unique<ScriptContext>();
    m_context->component = &component;
    m_context->inputs = &inputs;
    m_context->thread_data = thread_data;
    m_context->box = this;
}

// A safe script passes whatever the component's settings say. Both stages call this, so having a
// prepared stream does not replace the permission.
void LuaBox::check_permission(SamplableComponent& component, const ScriptSettings& settings) const
{
    if (!component.get_last_settings().unsafe_scripts_enabled && !settings.is_safe_script())
        throw LuaPermissionError(component.get_name());
}

// Must run while the globals are still the plain table: once the guard is in place, it would
// refuse the names the libraries set.
void LuaBox::open_libraries(bool safe, bool check_arguments)
{
    lua_State* L = m_state;
    lua_atpanic(L, panic);
    luaL_requiref(L, "_G", luaopen_base, 1);
    lua_pop(L, 1);
    struct Library
    {
        const char* name;
        lua_CFunction open;
    };
    static const Library safe_set[] = {{LUA_TABLIBNAME, luaopen_table},
                                       {LUA_STRLIBNAME, luaopen_string},
                                       {"bit32", luaopen_bit32},
                                       {LUA_MATHLIBNAME, luaopen_math}};
    static const Library unsafe_set[] = {
        {LUA_LOADLIBNAME, luaopen_package}, {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
        {LUA_IOLIBNAME, luaopen_io},        {LUA_OSLIBNAME, luaopen_os},        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},    {LUA_UTF8LIBNAME, luaopen_utf8},    {LUA_DBLIBNAME, luaopen_debug},
        {"bit32", luaopen_bit32},           {"eris", open_persistence_library}};
    if (safe)
    {
        for (const Library& library : safe_set)
        {
            // Sets the global and also leaves the module on the stack, hence the pop.
            luaL_requiref(L, library.name, library.open, 1);
            lua_pop(L, 1);
        }
        register_unsafe_stubs(L);
        // These replace functions that the base and string libraries have just defined, so they
        // come after the loop.
        wrap_global(L, "collectgarbage", safe_collectgarbage);
        lua_pushcfunction(L, safe_tostring);
        lua_setglobal(L, "tostring");
        wrap_field(L, "string", "format", safe_format);
        // Bytecode is no business of a safe script.
        lua_getglobal(L, "string");
        lua_pushnil(L);
        lua_setfield(L, -2, "dump");
        lua_pop(L, 1);
    }
    else
    {
        for (const Library& library : unsafe_set)
        {
            luaL_requiref(L, library.name, library.open, 1);
            lua_pop(L, 1);
        }
    }
    // C loops that the instruction count cannot interrupt are bounded in every box: the string and table
    // functions charge the call's time budget for their work.
    install_bounded_library(L);
    register_host_functions(L, check_arguments);
    // The registry holds only the address; m_context keeps the ownership.
    lua_pushlightuserdata(L, m_context.get());
    lua_rawsetp(L, LUA_REGISTRYINDEX, &CONTEXT_KEY);
    m_budget.attach(L);
}

// Puts an empty table in front of the library globals: reads of absent names fall through __index,
// and writes of absent names go to global_new_index(). Input names and system variables must be
// set before this. Set later, they would land in the script's own table, where the script could
// overwrite them.
void LuaBox::setup_globals_table()
{
    lua_State* L = m_state;
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, global_new_index);
    lua_setfield(L, -2, "__newindex");
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    // _G names the script globals, so that writes through it meet the guard too.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "_G");
    lua_pop(L, 1);
    // A chunk takes its globals from this registry slot when it is loaded, so load_script() must
    // come after this.
    lua_rawseti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
}

namespace
{
// The phase is 1 in a preparing box and 2 in a restored one; script_phase() reads it back.
void set_phase(lua_State* L, double phase)
{
    lua_pushnumber(L, phase);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &PHASE_KEY);
}

void set_system_number(lua_State* L, const char* name, double value)
{
    lua_pushnumber(L, value);
    lua_setglobal(L, name);
}

// math.random and math.randomseed of the box's kind, and the script print.
void install_random_and_print(lua_State* L, lua_CFunction random, lua_CFunction randomseed)
{
    // Needs the math table, so it follows open_libraries(), and must precede the guard, which
    // would refuse a second definition of "print".
    lua_getglobal(L, "math");
    lua_pushcfunction(L, random);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, randomseed);
    lua_setfield(L, -2, "randomseed");
    lua_pop(L, 1);
    lua_pushcfunction(L, script_print);
    lua_setglobal(L, "print");
}

// The write guard of the globals has no path from them; the persistence library names the functions that
// library functions hand out (iterators and the like).
const char* const GUARD_PERMANENT = "_global_new_index";

uint32_t effective_limit(const SamplableComponent& component)
{
    // A recorded limit of 0 selects the default; it does not mean unlimited.
    const uint32_t limit = component.get_last_settings().lua_instructions_limit;
    return limit == 0 ? LuaBox::DEFAULT_INSTRUCTIONS_LIMIT : limit;
}
} // namespace

int32_t script_phase(lua_State* L)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &PHASE_KEY);
    // Before set_phase() has run, the slot is nil and lua_tonumber turns it into 0, so 0 means
    // that no phase is set.
    const int32_t phase = Zelk::Math::to_int32_saturated(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return phase;
}

// Needs a fresh box. The order is fixed: context, libraries, inputs and system variables, guard,
// script, then the write. The stream is returned only if all of it succeeds.
OwnedLuaDataStream LuaBox::prepare_and_persist(SamplableComponent& component, const std::string& script,
                                               const ScriptSettings& settings, bool check_arguments,
                                               const ScriptInputTable& inputs)
{
    check_permission(component, settings);
    const RenderingSettings& recorded = component.get_last_settings();
    // A script that is not randomizable gets variation 1 whatever was recorded. restore() derives
    // the same value, so the noise matches in both stages.
    const int32_t variation = settings.is_randomizable() ? recorded.variation : 1;
    m_perlin.init(variation, settings.is_seamless() && recorded.seamless, component.get_seamless_region_x(),
                  component.get_seamless_region_y(), 0, 0, std::nullopt);
    m_uniform.init(variation, 0);
    OwnedLuaDataStream stream(new LuaDataStream());
    create_context(component, inputs, nullptr);
    lua_State* L = m_state;
    open_libraries(settings.is_safe_script(), check_arguments);
    m_random_state = 0;
    install_random_and_print(L, script_random, script_randomseed);
    set_phase(L, 1.0);

    // Input names first; a name that is taken (a library, a host function, another input or a system
    // variable) is refused rather than shadowed.
    for (int32_t i = 1; i <= inputs.get_count(); ++i)
    {
        const ScriptInput& input = inputs.get_input(i);
        const std::string& name = input.get_global_name();
        // Finds libraries, host functions and inputs registered earlier in this loop. The system
        // variables are not set yet at this point, so they are compared by name.
        bool taken = lua_getglobal(L, name.c_str()) != LUA_TNIL;
        lua_pop(L, 1);
        for (const char* variable : SYSTEM_VARIABLES)
            taken = taken || name == variable;
        if (taken || name.empty())
            throw LuaRuntimeError(
                format(L"Script error: the input '%ls' has the script name '%hs', which is already in use.",
                       input.get_name().c_str(), name.c_str()),
                component.get_name());
        // The script sees an input as a number, its index counted from 1.
        set_system_number(L, name.c_str(), i);
    }
    // A size of 1024 at a sampling rate of 2 gives SIZE 512. SIZE, VARIATION and SEAMLESS stay nil
    // for the script when its settings do not declare the matching ability.
    if (settings.is_sizable())
        set_system_number(L, "SIZE", recorded.size / recorded.sampling_rate);
    if (settings.is_randomizable())
        set_system_number(L, "VARIATION", recorded.variation);
    set_system_number(L, "OUTPUT_WIDTH", recorded.output_width);
    set_system_number(L, "OUTPUT_HEIGHT", recorded.output_height);
    set_system_number(L, "SEAMLESS_REGION_WIDTH", component.get_seamless_region_x());
    set_system_number(L, "SEAMLESS_REGION_HEIGHT", component.get_seamless_region_y());
    if (settings.is_seamless())
    {
        lua_pushboolean(L, recorded.seamless);
        lua_setglobal(L, "SEAMLESS");
    }
    setup_globals_table();

    // The main chunk and prepare() run under the same budget as each sample call.
    set_instructions_limit(effective_limit(component));
    load_script(script);
    call_script_function("", 0, 0);
    // If the script defines no prepare(), this pushes nil, and the call below fails as an ordinary
    // script error.
    lua_getglobal(L, "prepare");
    call_script_function("prepare", 0, 0);

    // From here slot 1 is the permanents table and slot 2 the script globals; the calls below rely
    // on these positions.
    lua_settop(L, 0);
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    int32_t counter = 1;
    const std::wstring name = component.get_name();
    register_permanents(L, stream->permanent_cache(), counter, 1, "\\", name);
    // The library globals sit behind the guard's __index, so they are registered in a second pass,
    // with the counter running on so that numbers do not repeat.
    lua_getmetatable(L, 2);
    lua_getfield(L, -1, "__index");
    register_permanents(L, stream->permanent_cache(), counter, 1, "\\", name);
    lua_pop(L, 2);
    if (stream->permanent_cache().find(GUARD_PERMANENT) == stream->permanent_cache().end())
    {
        stream->permanent_cache().emplace(GUARD_PERMANENT, counter);
        // The table maps the function to its number; restore() builds the reverse, from number to
        // function. A C function without upvalues compares by address, so this push equals the one
        // in the metatable.
        lua_pushcfunction(L, global_new_index);
        lua_pushnumber(L, counter);
        lua_rawset(L, 1);
        ++counter;
    }

    // Special persistence functions of the script run during the write: under the watchdog too.
    DumpCall call{stream.get()};
    lua_pushcfunction(L, protected_dump);
    // Moves the function below the two tables, which become its first arguments.
    lua_insert(L, 1);
    lua_pushlightuserdata(L, &call);
    install_watchdog();
    const int status = lua_pcall(L, 3, 0, 0);
    end_call();
    lua_sethook(L, nullptr, 0, 0);
    // Checked before the status, because a parked C++ exception is the real cause of the stop.
    if (m_pending)
    {
        lua_settop(L, 0);
        rethrow_pending();
    }
    if (status != LUA_OK)
    {
        // The failed write is logged as the critical error it is, and ends the preparation as a script error
        // of the component.
        const std::string message = describe_lua_error(L);
        lua_settop(L, 0);
        const LuaRuntimeError critical(Zelk::Strings::widen(format("Lua Critical Exception: %s.", message.c_str())),
                                       name);
        Zelk::Kernel::report_exception(critical);
        throw LuaRuntimeError(critical.get_message(), name, 0);
    }
    stream->data().shrink_to_fit();
    // Read only now, because the main chunk, prepare() and the write itself can all change these
    // values.
    stream->set_perlin_seed(m_perlin.get_script_seed());
    stream->set_perlin_seamless_mode(m_perlin.get_seamless_state());
    stream->set_region(m_perlin.get_own_region());
    stream->set_uniform_noise_seed(m_uniform_seed);
    stream->set_random_state(m_random_state);
    return stream;
}

// Needs a fresh box, set up like the preparing one. Input names and system variables are not set
// again: the script sees what the restored globals hold.
void LuaBox::restore(SamplableComponent& component, const ScriptSettings& settings, bool check_arguments,
                     const ScriptInputTable& inputs, SamplingContext* thread_data, const LuaDataStream& stream)
{
    check_permission(component, settings);
    create_context(component, inputs, thread_data);
    set_instructions_limit(effective_limit(component));
    lua_State* L = m_state;
    open_libraries(settings.is_safe_script(), check_arguments);
    install_random_and_print(L, sampling_random, sampling_random);
    set_phase(L, 2.0);
    setup_globals_table();

    const std::wstring name = component.get_name();
    lua_settop(L, 0);
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    // Must use the same roots and prefix as the registration in prepare_and_persist(), or the
    // numbers in the stream would not find their objects.
    resolve_permanents(L, stream.permanent_cache(), 1, "\\", name);
    lua_getmetatable(L, 2);
    lua_getfield(L, -1, "__index");
    resolve_permanents(L, stream.permanent_cache(), 1, "\\", name);
    lua_settop(L, 1);
    const auto guard = stream.permanent_cache().find(GUARD_PERMANENT);
    if (guard == stream.permanent_cache().end())
        throw Zelk::RuntimeError(format(L"Missing '%hs' value in the permanent object cache.", GUARD_PERMANENT));
    lua_pushnumber(L, guard->second);
    lua_pushcfunction(L, global_new_index);
    lua_rawset(L, 1);

    // The collector is off only for the read. Lua errors in it end at the lua_pcall below, so the
    // restart is reached on failure too.
    if (lua_gc(L, LUA_GCSTOP, 0) != 0)
        throw Zelk::RuntimeError(L"Unable to stop garbage collector.");
    // The read position starts at 0 and lives here, not in the stream, which stays constant.
    UndumpCall call{{&stream, 0}};
    lua_pushcfunction(L, protected_undump);
    lua_insert(L, 1);
    lua_pushlightuserdata(L, &call);
    install_watchdog();
    const int status = lua_pcall(L, 2, 1, 0);
    end_call();
    if (lua_gc(L, LUA_GCRESTART, 0) != 0)
        throw Zelk::RuntimeError(L"Unable to restart garbage collector.");
    if (m_pending)
    {
        lua_settop(L, 0);
        rethrow_pending();
    }
    if (status != LUA_OK)
    {
        const std::string message = describe_lua_error(L);
        lua_settop(L, 0);
        throw LuaRuntimeError(Zelk::Strings::widen(format("Lua Critical Exception: %s.", message.c_str())), name);
    }
    // The stream must yield a table, since the value becomes the globals in the next step.
    if (!lua_istable(L, -1))
        throw LuaRuntimeError(L"Lua Critical Exception: invalid prepared state.", name);
    // The restored table takes the place of the empty one made by setup_globals_table().
    lua_rawseti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_settop(L, 0);

    const RenderingSettings& recorded = component.get_last_settings();
    const int32_t variation = settings.is_randomizable() ? recorded.variation : 1;
    // The seeds come from the stream this time, so noise continues as prepare() left it.
    m_perlin.init(variation, settings.is_seamless() && recorded.seamless, component.get_seamless_region_x(),
                  component.get_seamless_region_y(), stream.get_perlin_seed(), stream.get_perlin_seamless_mode(),
                  stream.get_region());
    m_uniform.init(variation, stream.get_uniform_noise_seed());
    m_uniform_seed = stream.get_uniform_noise_seed();
    m_random_state = stream.get_random_state();
}

// ---- Execution ----

void LuaBox::load_script(const std::string& script)
{
    // The chunk is named by its text: the interpreter shows it as "[string \"first line...\"]".
    const int status = luaL_loadbufferx(m_state, script.data(), script.size(), script.c_str(), "t");
    // On success the compiled chunk stays on the stack, where call_script_function() expects it.
    // The mode "t" accepts source text only, so a precompiled chunk ends up in the error below.
    if (status == LUA_OK)
        return;
    // Lua's own message is dropped; the exception carries only a fixed text.
    lua_pop(m_state, 1);
    throw LuaRuntimeError(status == LUA_ERRSYNTAX ? L"Script syntax error." : L"Script load error.",
                          get_component_name());
}

// Called right before each lua_pcall here, so every entry into script code starts its own budget;
// end_call() closes it.
void LuaBox::install_watchdog()
{
    m_budget.start(m_state);
}

// For C++ exceptions that must not cross the interpreter's frames. The first one is kept, as later
// ones may only follow from it, and the running call is told to stop.
void LuaBox::set_pending_exception(lua_State* state, std::exception_ptr exception)
{
    if (!m_pending)
        m_pending = std::move(exception);
    m_budget.stop_call(state, m_state);
}

void LuaBox::rethrow_pending()
{
    // Cleared before the throw, so the next call on this box does not meet the old exception.
    // m_pending must be set: rethrowing a null pointer is undefined.
    std::exception_ptr pending = std::move(m_pending);
    m_pending = nullptr;
    std::rethrow_exception(pending);
}

// Expects the function and its arguments on top of the stack. On success the results are left
// there, padded with nil or cut to the requested number; on failure the error value is popped and
// an exception thrown.
void LuaBox::call_script_function(const char* name, int arguments, int results)
{
    lua_State* L = m_state;
    install_watchdog();
    const int status = lua_pcall(L, arguments, results, 0);
    end_call();
    // Checked whatever the status, because a script can catch the stop with its own pcall and
    // still end normally.
    if (m_pending)
    {
        // Only a failed call leaves an error value. Results of a normal end are left for the
        // caller, such as SampleScope, to clear.
        if (status != LUA_OK)
            lua_pop(L, 1);
        rethrow_pending();
    }
    if (status == LUA_OK)
        return;
    const std::string label = name[0] != '\0' ? std::string(name) + " function" : std::string("script initialization");
    if (lua_gettop(L) == 0)
        throw Zelk::RuntimeError(format(L"Corrupted lua stack after the %hs", label.c_str()));
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        // A script's error text can be as long as its memory allows; messages keep its start.
        std::size_t length = 0;
        const char* raw = lua_tolstring(L, -1, &length);
        const std::string text(raw, std::min(length, MAX_ERROR_TEXT));
        lua_pop(L, 1);
        std::string message;
        // If a line is found, message is the text without its position; otherwise it is not used
        // and the whole text is shown.
        const int32_t line = parse_error_position(text, message);
        if (line != 0)
            throw LuaRuntimeError(format(L"Script error (line %d): %hs.", line, message.c_str()), get_component_name(),
                                  line);
        throw LuaRuntimeError(format(L"Script error: %hs.", text.c_str()), get_component_name());
    }
    // Reached by error({}) and also by error(42): the check above looks at the actual type, so a
    // number does not pass as text.
    const int type = lua_type(L, -1);
    lua_pop(L, 1);
    throw LuaRuntimeError(format(L"Unexpected %ls error value returned from the %hs instead of the error string.",
                                 get_lua_type_display_name(type), label.c_str()),
                          get_component_name());
}

namespace
{
// Restores the context's sample fields and the stack when a runner ends, normally or not.
struct SampleScope
{
    lua_State* L;
    ScriptContext& context;
    SampleRecord* record;
    SamplingContext* thread_data;
    const MetadataStack* states;
    uint64_t key;
    int top;

    // The old values are kept and put back, not just cleared, so a sample run inside another on
    // the same box hands the outer one its own record again. Create it before pushing anything,
    // since the destructor cuts the stack to the height seen here.
    SampleScope(lua_State* state, ScriptContext& c, SampleRecord& r, SamplingContext& t, const MetadataStack* s,
                uint64_t k)
        : L(state), context(c), record(c.record), thread_data(c.thread_data), states(c.states), key(c.key),
          top(lua_gettop(state))
    {
        c.record = &r;
        c.thread_data = &t;
        c.states = s;
        c.key = k;
    }
    ~SampleScope()
    {
        context.record = record;
        context.thread_data = thread_data;
        context.states = states;
        context.key = key;
        lua_settop(L, top);
    }
};
} // namespace

// Maps call get_sample(x, y) and take red, green, blue, alpha and zone; curves call get_sample(x,
// y, t) and take value and zone. Results are read from the top of the stack, so the last one
// returned comes first.
template <bool IsMap>
void LuaBox::run_sample(SampleRecord& record, SamplingContext& thread_data, const MetadataStack* states, uint64_t key)
{
    lua_State* L = m_state;
    SampleScope scope(L, *m_context, record, thread_data, states, key);
    lua_getglobal(L, "get_sample");
    lua_pushnumber(L, record.x);
    lua_pushnumber(L, record.y);
    if constexpr (!IsMap)
        lua_pushnumber(L, record.t);
    call_script_function("get_sample", IsMap ? 2 : 3, IsMap ? 5 : 2);
    const uint32_t salt = m_context->component->get_checksum_salt();
    if constexpr (IsMap)
    {
        static constexpr int kinds[5] = {RESULT_AA_ZONE, RESULT_ALPHA, RESULT_BLUE, RESULT_GREEN, RESULT_RED};
        // Ordered like kinds: zone, alpha, blue, green, red. "return 0.2, 0.4, 0.6" leaves zone
        // and alpha nil, so they keep 0 and 1, while a nil colour (i from 2 on) is an error.
        double values[5] = {0.0, 1.0, 0.0, 0.0, 0.0};
        for (int i = 0; i < 5; ++i)
        {
            const int index = -1 - i;
            const int type = lua_type(L, index);
            if (type == LUA_TNIL)
            {
                if (i >= 2)
                    throw LuaInvalidReturnValueError(get_component_name(), LUA_TNIL, kinds[i]);
                continue;
            }
            // Tests the actual type, so a numeric string such as "0.5" is refused, not converted.
            if (type != LUA_TNUMBER)
                throw LuaInvalidReturnValueError(get_component_name(), type, kinds[i]);
            const double v = lua_tonumber(L, index);
            if (!std::isfinite(v))
                throw LuaInvalidFloatValueError(get_component_name(), kinds[i]);
            values[i] = v;
        }
        const double alpha = values[1];
        // Nothing is written to the record until all five values have passed, so a rejected sample
        // leaves it unchanged. Colours are stored as returned; only alpha is limited to 0 to 1.
        record.red = values[4];
        record.green = values[3];
        record.blue = values[2];
        record.alpha = alpha > 1.0 ? 1.0 : (alpha > 0.0 ? alpha : 0.0);
        // Rounded first, so 0.4 counts as no zone. A negative zone wraps: -1 becomes 4294967295.
        const auto zone = static_cast<uint32_t>(Zelk::Math::round_to_int(values[0]));
        if (zone != 0)
            record.checksum = merge_aa_zone(record.checksum, zone, salt);
    }
    else
    {
        // The zone is mixed as soon as it is read, before the curve value is looked at.
        const int zone_type = lua_type(L, -1);
        if (zone_type != LUA_TNIL)
        {
            if (zone_type != LUA_TNUMBER)
                throw LuaInvalidReturnValueError(get_component_name(), zone_type, RESULT_AA_ZONE);
            const double zone = lua_tonumber(L, -1);
            if (!std::isfinite(zone))
                throw LuaInvalidFloatValueError(get_component_name(), RESULT_AA_ZONE);
            // Only nil skips this step; a returned 0 is merged as well, unlike in the map branch.
            record.checksum =
                merge_aa_zone(record.checksum, static_cast<uint32_t>(Zelk::Math::round_to_int(zone)), salt);
        }
        // The value has no default: nil is refused here like any other type that is not a number.
        const int type = lua_type(L, -2);
        if (type != LUA_TNUMBER)
            throw LuaInvalidReturnValueError(get_component_name(), type, RESULT_CURVE_VALUE);
        const double v = lua_tonumber(L, -2);
        if (!std::isfinite(v))
            throw LuaInvalidFloatValueError(get_component_name(), RESULT_CURVE_VALUE);
        // Limited to 0 to 1: 1.7 is stored as 1 and -0.2 as 0.
        record.value = v > 1.0 ? 1.0 : (v > 0.0 ? v : 0.0);
    }
}

void LuaBox::sample_map(SampleRecord& record, SamplingContext& thread_data, const MetadataStack* states, uint64_t key)
{
    run_sample<true>(record, thread_data, states, key);
}

void LuaBox::sample_curve(SampleRecord& record, SamplingContext& thread_data, const MetadataStack* states, uint64_t key)
{
    run_sample<false>(record, thread_data, states, key);
}

// ---- Names and error texts ----

std::string get_script_function_names()
{
    // Separated by spaces. The first two are the functions a script defines; the rest are those it
    // can call.
    std::string names = "prepare get_sample";
    for (const char* name : get_host_function_names())
    {
        names += ' ';
        names += name;
    }
    return names;
}

std::string get_script_variable_names()
{
    // Lists every reserved name, including those that a given script's settings leave unset.
    std::string names;
    for (const char* name : SYSTEM_VARIABLES)
    {
        if (!names.empty())
            names += ' ';
        names += name;
    }
    return names;
}

// Logs either the script globals or the table on top of the stack, which stays in place. Iteration
// is raw, so library functions reached only through __index do not appear.
void dump_script_state(lua_State* L, bool with_context)
{
    if (with_context)
    {
        Zelk::Kernel::log_message(L"Dumping context state:\n");
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    }
    else
    {
        Zelk::Kernel::log_message(L"Dumping current table state:\n");
        // A copy, so the final pop removes one value in both cases and the stack ends as it began.
        lua_pushvalue(L, -1);
    }
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0)
        {
            // Only string keys are converted: lua_tostring would change a number key in place and
            // confuse the next lua_next.
            const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
            std::string line = format("Key type: '%s'. Key value: '%s'. Value type: '%s'.", luaL_typename(L, -2), key,
                                      luaL_typename(L, -1));
            if (lua_type(L, -1) == LUA_TNUMBER)
                line += format(" Value: %g.", lua_tonumber(L, -1));
            Zelk::Kernel::log_message(Zelk::Strings::widen(line + "\n"));
            // Removes the value and keeps the key, from which lua_next continues.
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    Zelk::Kernel::log_message(L"\n");
}

int32_t parse_error_position(const std::string& text, std::string& message)
{
    message = text;
    if (text.empty() || text[0] != '[')
        return 0;
    // The chunk name quotes script source, which may hold brackets of its own. Depth is counted so
    // that in "t[1]" the inner bracket does not end the name.
    int depth = 0;
    std::size_t close = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '[')
        {
            if (depth == 0 && i != 0)
                return 0;
            ++depth;
        }
        else if (text[i] == ']')
        {
            if (depth == 0)
                return 0;
            if (--depth == 0)
            {
                close = i;
                break;
            }
        }
    }
    // Brackets that do not balance, as when the quoted source holds a lone "[", leave no end of
    // the name, so no line is reported.
    if (close == std::string::npos)
        return 0;
    const std::size_t first = close + 1;
    if (first >= text.size() || text[first] != ':')
        return 0;
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string::npos)
        return 0;
    const std::string number = text.substr(first + 1, second - first - 1);
    char* end = nullptr;
    const long line = std::strtol(number.c_str(), &end, 10);
    // No digits between the two colons.
    if (end == number.c_str())
        return 0;
    // A long is wider than int32_t on some platforms, so the range is checked before the cast.
    if (line < INT32_MIN || line > INT32_MAX)
        return 0;
    message = Zelk::Strings::trim(text.substr(second + 1));
    return static_cast<int32_t>(line);
}

} // namespace PVNLib
