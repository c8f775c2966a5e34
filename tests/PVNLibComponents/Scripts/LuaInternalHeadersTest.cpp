// Lua's internal headers come from the source package and the interpreter from that package's sources or from
// the installed library: they must describe the same build. The versions must agree, and the object sizes the library asks its allocator
// for, and the fields it keeps for a suspended coroutine, must be those the headers lay out.
#include <lua.hpp>

#include <gtest/gtest.h>

#if !PARVANE_LUA_INTERNALS
TEST(LuaInternalHeadersTest, HeadersComeFromTheSourcePackageOfTheLinkedLibrary)
{
    GTEST_SKIP() << "built without Lua's internal headers";
}
#else

#include "lfunc.h"
#include "lobject.h"
#include "lstate.h"
#include "lstring.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace
{

// New objects reach the allocator with no block and their basic type (no variant bits) as the old size.
struct AllocationLog
{
    std::map<std::size_t, std::set<std::size_t>> sizes_by_type;
};

void* logging_allocator(void* user, void* block, std::size_t old_size, std::size_t new_size)
{
    if (new_size == 0)
    {
        std::free(block);
        return nullptr;
    }
    if (block == nullptr)
        static_cast<AllocationLog*>(user)->sizes_by_type[old_size].insert(new_size);
    return std::realloc(block, new_size);
}

// The library's own layout of a thread and of the main state: extra space, then the thread, then (for the main
// state) the global state.
struct ThreadBlock
{
    lu_byte extra[LUA_EXTRASPACE];
    lua_State thread;
};
struct MainBlock
{
    ThreadBlock block;
    global_State global;
};

TEST(LuaInternalHeadersTest, HeadersComeFromTheSourcePackageOfTheLinkedLibrary)
{
    EXPECT_STREQ(PARVANE_LUA_SOURCE_VERSION, PARVANE_LUA_LIBRARY_VERSION);
    EXPECT_EQ(*lua_version(nullptr), LUA_VERSION_NUM);
    EXPECT_STREQ(LUA_RELEASE, "Lua 5.3.6");
}

TEST(LuaInternalHeadersTest, ObjectSizesMatchTheLinkedLibrary)
{
    AllocationLog log;
    lua_State* L = lua_newstate(logging_allocator, &log);
    ASSERT_NE(L, nullptr);
    lua_newthread(L);
    lua_newtable(L);
    const char* chunk = "local n = 0 return function() n = n + 1 return n end";
    ASSERT_EQ(luaL_loadstring(L, chunk), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
    lua_newuserdata(L, 16);
    const char* long_text = "a string long enough not to be short: more than forty characters";
    lua_pushstring(L, long_text);
    lua_close(L);

    const auto& types = log.sizes_by_type;
    ASSERT_TRUE(types.count(LUA_TTHREAD));
    EXPECT_EQ(types.at(LUA_TTHREAD), (std::set<std::size_t>{sizeof(MainBlock), sizeof(ThreadBlock)}));
    ASSERT_TRUE(types.count(LUA_TTABLE));
    EXPECT_EQ(types.at(LUA_TTABLE), std::set<std::size_t>{sizeof(Table)});
    ASSERT_TRUE(types.count(LUA_TPROTO));
    EXPECT_EQ(types.at(LUA_TPROTO), std::set<std::size_t>{sizeof(Proto)});
    ASSERT_TRUE(types.count(LUA_TFUNCTION));
    EXPECT_TRUE(types.at(LUA_TFUNCTION).count(sizeLclosure(1)));
    ASSERT_TRUE(types.count(LUA_TUSERDATA));
    EXPECT_EQ(types.at(LUA_TUSERDATA), std::set<std::size_t>{sizeludata(16)});
    ASSERT_TRUE(types.count(LUA_TSTRING));
    EXPECT_TRUE(types.at(LUA_TSTRING).count(sizelstring(std::strlen(long_text))));
}

// A coroutine suspended inside a Lua function: its stack, call frames and open upvalue seen through the headers
// agree with what the public interface says about it.
TEST(LuaInternalHeadersTest, SuspendedCoroutineFieldsMatchTheLinkedLibrary)
{
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    lua_State* co = lua_newthread(L);
    const char* body = "local a, b = ... local function f() return a end coroutine.yield(a + b, f) return 0";
    ASSERT_EQ(luaL_loadstring(co, body), LUA_OK);
    lua_pushinteger(co, 20);
    lua_pushinteger(co, 22);
    ASSERT_EQ(lua_resume(co, L, 2), LUA_YIELD);

    EXPECT_EQ(co->status, LUA_YIELD);
    EXPECT_EQ(G(co), G(L));
    EXPECT_EQ(G(L)->mainthread, L);
    EXPECT_EQ(co->l_G->mainthread, L);
    EXPECT_EQ(co->nny, 1); // yieldable only while running
    EXPECT_EQ(co->nCcalls, 0);
    // Two yielded values above the frame of the yielding C function.
    EXPECT_EQ(lua_gettop(co), 2);
    EXPECT_EQ(co->top - (co->ci->func + 1), 2);
    EXPECT_EQ(lua_tointeger(co, 1), 42);
    EXPECT_TRUE(ttisinteger(co->top - 2));
    EXPECT_EQ(ivalue(co->top - 2), 42);
    // The current frame is coroutine.yield (a C frame) called from the body's Lua frame on the base frame.
    CallInfo* current = co->ci;
    EXPECT_FALSE(current->callstatus & CIST_LUA);
    ASSERT_NE(current->previous, nullptr);
    CallInfo* lua_frame = current->previous;
    EXPECT_TRUE(lua_frame->callstatus & CIST_LUA);
    EXPECT_EQ(lua_frame->previous, &co->base_ci);
    EXPECT_EQ(lua_frame->func, co->stack + 1);
    ASSERT_TRUE(ttisLclosure(lua_frame->func));
    const Proto* proto = clLvalue(lua_frame->func)->p;
    EXPECT_GT(lua_frame->u.l.savedpc, proto->code);
    EXPECT_LE(lua_frame->u.l.savedpc, proto->code + proto->sizecode);
    // The chunk takes varargs: its base lies above the two arguments it was called with.
    EXPECT_EQ(lua_frame->u.l.base, lua_frame->func + 1 + 2);
    EXPECT_EQ(co->stack_last - co->stack, co->stacksize - EXTRA_STACK);
    // The local a, captured by f, is an open upvalue on the Lua frame's base.
    ASSERT_NE(co->openupval, nullptr);
    EXPECT_EQ(co->openupval->v, lua_frame->u.l.base);
    EXPECT_TRUE(upisopen(co->openupval));
    EXPECT_EQ(lua_upvalueid(co, 2, 1), static_cast<void*>(co->openupval));
    lua_close(L);
}

} // namespace

#endif
