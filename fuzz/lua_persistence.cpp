// Fuzz target: the reader of persisted Lua values. The input is read as a persisted value into a script box
// (its allocator capped) in protected mode, and a value that was read is written again; every failure must
// be a Lua error, never a crash, a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <lua.hpp>

#include "PVNLibComponents/Scripts/LuaBox.h"
#include "PVNLibComponents/Scripts/LuaPersistence.h"

namespace {

struct Input
{
    const std::uint8_t* data;
    std::size_t size;
};

int read_value(lua_State* state)
{
    auto* input = static_cast<Input*>(lua_touserdata(state, 2));
    lua_pop(state, 1);
    std::size_t cursor = 0;
    PVNLib::persistence_undump(state, input->data, input->size, cursor);
    return 1;
}

int write_value(lua_State* state)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(lua_touserdata(state, 3));
    lua_pop(state, 1);
    PVNLib::persistence_dump(state, *bytes);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PVNLib::LuaBox box;
    box.set_memory_limit(std::size_t(16) << 20);
    lua_State* state = box.get_state();
    Input input{data, size};
    lua_pushcfunction(state, read_value);
    lua_newtable(state);
    lua_pushlightuserdata(state, &input);
    if (lua_pcall(state, 2, 1, 0) != LUA_OK)
        return 0;
    std::vector<std::uint8_t> bytes;
    lua_pushcfunction(state, write_value);
    lua_newtable(state);
    lua_pushvalue(state, -3);
    lua_pushlightuserdata(state, &bytes);
    lua_pcall(state, 3, 0, 0);
    return 0;
}
