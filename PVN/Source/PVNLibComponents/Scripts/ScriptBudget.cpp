/*
 * Limits how long a script call may run, by interpreter instructions and by wall-clock time. The
 * registry of the Lua state points to the budget; start() resets the counters for a call and sets
 * a count hook, which deducts instructions, reads the clock and raises the timeout as a Lua error.
 * Host code that runs long within a call can also have the clock read through check() or
 * stop_if_expired().
 */
#include "PVNLibComponents/Scripts/ScriptBudget.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>

namespace PVNLib
{

namespace
{
// Only the address matters: it is a registry key that no other code can collide with.
char BUDGET_KEY;
} // namespace

void ScriptBudget::set_instructions_limit(uint32_t limit)
{
    m_instructions_limit = limit;
    m_time_limit = TIME_PER_INSTRUCTION * limit;
}

void ScriptBudget::attach(lua_State* L)
{
    lua_pushlightuserdata(L, this);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &BUDGET_KEY);
}

// Coroutines share the registry, so a hook running in one finds the same budget. Null when none
// was attached.
ScriptBudget* ScriptBudget::find(lua_State* L)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &BUDGET_KEY);
    auto* budget = static_cast<ScriptBudget*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return budget;
}

// A limit of 0 removes the hook, and the call runs unlimited.
void ScriptBudget::start(lua_State* L)
{
    m_instructions_left = m_instructions_limit;
    m_hook_count = std::min(m_instructions_limit, CHECK_INSTRUCTIONS);
    m_work = 0;
    m_armed = false;
    m_calling = true;
    m_stopping = false;
    lua_sethook(L, m_hook_count != 0 ? instruction_limit_hook : nullptr, m_hook_count != 0 ? LUA_MASKCOUNT : 0,
                static_cast<int>(m_hook_count));
}

void ScriptBudget::instruction_limit_hook(lua_State* L, lua_Debug*)
{
    ScriptBudget* budget = find(L);
    if (budget == nullptr)
        return;
    if (budget->m_stopping && budget->m_calling)
    {
        lua_pushstring(L, "The script was ended by a failure outside it");
        lua_error(L);
    }
    budget->m_instructions_left -= std::min(budget->m_instructions_left, budget->m_hook_count);
    if (budget->m_instructions_left == 0 || budget->expired())
        raise_timeout(L);
    // The last interval is shortened to end exactly at the limit: with 10 left and a count of 4,
    // hooks come after 4, 8 and 10 instructions.
    if (budget->m_instructions_left < budget->m_hook_count)
    {
        budget->m_hook_count = budget->m_instructions_left;
        lua_sethook(L, instruction_limit_hook, LUA_MASKCOUNT, static_cast<int>(budget->m_hook_count));
    }
}

bool ScriptBudget::expired()
{
    m_work = 0;
    if (m_time_limit.count() == 0)
        return false;
    const auto now = std::chrono::steady_clock::now();
    // The first reading only sets the deadline, so time before it is not charged.
    if (!m_armed)
    {
        m_deadline = now + m_time_limit;
        m_armed = true;
        return false;
    }
    return now >= m_deadline;
}

void ScriptBudget::check(lua_State* L)
{
    if (m_calling && expired())
        raise_timeout(L);
    m_work = 0;
}

void ScriptBudget::stop_if_expired(lua_State* L)
{
    if (!expired() || m_hook_count == 0)
        return;
    // The hook comes at the next instruction and finds the time over.
    m_hook_count = 1;
    lua_sethook(L, instruction_limit_hook, LUA_MASKCOUNT, 1);
}

void ScriptBudget::stop_call(lua_State* L, lua_State* main_state)
{
    m_stopping = true;
    lua_sethook(L, instruction_limit_hook, LUA_MASKCOUNT, 1);
    // Hooks belong to one Lua thread, so the main state needs its own to stop once a coroutine has
    // ended.
    if (main_state != L)
        lua_sethook(main_state, instruction_limit_hook, LUA_MASKCOUNT, 1);
}

void ScriptBudget::raise_timeout(lua_State* L)
{
    static const char TEXT[] = "The script did not respond in a timely manner and has been auto-terminated";
    lua_Debug info;
    for (int level = 0; lua_getstack(L, level, &info) != 0; ++level)
    {
        lua_getinfo(L, "Sl", &info);
        // C functions report line -1 and are passed over, so the innermost Lua function is named.
        if (info.currentline > 0)
        {
            char text[LUA_IDSIZE + sizeof(TEXT) + 32];
            std::snprintf(text, sizeof(text), "[%s]:%d: %s", info.short_src, info.currentline, TEXT);
            // Raised as an error at level 1 of that function: the position of its caller goes in front, as
            // the interpreter's own errors have it (none when a host call started the function).
            luaL_where(L, level + 1);
            lua_pushstring(L, text);
            lua_concat(L, 2);
            lua_error(L);
        }
    }
    lua_pushstring(L, TEXT);
    lua_error(L);
    // lua_error does not return.
    std::abort();
}

} // namespace PVNLib
