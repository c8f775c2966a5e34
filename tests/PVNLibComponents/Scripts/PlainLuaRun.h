// Runs a chunk in a fresh interpreter with Lua's standard libraries, changed first by a setup step (or not):
// the text the chunk returns, or "error: " and the error text.
#pragma once

#include <lua.hpp>

#include <string>

namespace ParvaneTests
{

inline std::string run_plain_lua(const char* chunk, void (*setup)(lua_State*))
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (setup != nullptr)
        setup(L);
    std::string result;
    if (luaL_loadstring(L, chunk) == LUA_OK && lua_pcall(L, 0, 1, 0) == LUA_OK)
        result = lua_tostring(L, -1);
    else
        result = std::string("error: ") + lua_tostring(L, -1);
    lua_close(L);
    return result;
}

} // namespace ParvaneTests
