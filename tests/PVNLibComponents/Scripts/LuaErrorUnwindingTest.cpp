// The interpreter's unwinding: a Lua error is caught by the protected call that encloses it, after the C++ frames
// in between have been left with their destructors run; any other exception passes through the interpreter's
// frames, Lua's own pcall included, and reaches the code that called into the interpreter as it was thrown.
#include <lua.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

struct ForeignFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Counts the C++ frames left.
struct Frame
{
    explicit Frame(int& left) : m_left(left) {}
    ~Frame() { ++m_left; }
    int& m_left;
};

int left_frames = 0;

int raise_lua_error(lua_State* L)
{
    const Frame frame(left_frames);
    return luaL_error(L, "refused");
}

int throw_foreign(lua_State*)
{
    const Frame frame(left_frames);
    throw ForeignFailure("from the host");
}

struct State
{
    State() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~State() { lua_close(L); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    lua_State* L;
};

} // namespace

TEST(LuaErrorUnwindingTest, ALuaErrorEndsItsProtectedCallAndLeavesTheFramesBetween)
{
    State state;
    left_frames = 0;
    lua_pushcfunction(state.L, raise_lua_error);
    ASSERT_EQ(lua_pcall(state.L, 0, 0, 0), LUA_ERRRUN);
    EXPECT_EQ(std::string(lua_tostring(state.L, -1)), "refused");
    EXPECT_EQ(left_frames, 1);
    lua_pop(state.L, 1);

    // Lua's own pcall catches it as well, and the state goes on.
    lua_register(state.L, "raise_lua_error", raise_lua_error);
    ASSERT_EQ(luaL_dostring(state.L, "local ok, message = pcall(raise_lua_error) return ok, message"), LUA_OK);
    EXPECT_FALSE(lua_toboolean(state.L, -2));
    EXPECT_EQ(std::string(lua_tostring(state.L, -1)), "refused");
    EXPECT_EQ(left_frames, 2);
}

TEST(LuaErrorUnwindingTest, AnyOtherExceptionPassesThroughTheProtectedCalls)
{
#if !PARVANE_LUA_OWN_UNWINDING
    GTEST_SKIP() << "built with Debian's interpreter, whose protected calls catch every exception";
#else
    const struct
    {
        const char* name;
        const char* script;
    } rows[] = {
        {"lua_pcall of the function", nullptr},
        {"pcall inside the script", "return pcall(throw_foreign)"},
        {"a coroutine inside the script", "return coroutine.resume(coroutine.create(throw_foreign))"},
    };
    for (const auto& row : rows)
    {
        // The interpreter is left inside its calls: each case has a state of its own.
        State state;
        left_frames = 0;
        bool reached = false;
        try
        {
            if (row.script == nullptr)
            {
                lua_pushcfunction(state.L, throw_foreign);
                lua_pcall(state.L, 0, 0, 0);
            }
            else
            {
                lua_register(state.L, "throw_foreign", throw_foreign);
                lua_pushcfunction(state.L, [](lua_State* L) {
                    luaL_dostring(L, lua_tostring(L, 1));
                    return 0;
                });
                lua_pushstring(state.L, row.script);
                lua_pcall(state.L, 1, 0, 0);
            }
        }
        catch (const ForeignFailure& failure)
        {
            reached = true;
            EXPECT_EQ(std::string(failure.what()), "from the host") << row.name;
        }
        EXPECT_TRUE(reached) << row.name;
        EXPECT_EQ(left_frames, 1) << row.name;
    }
#endif
}
