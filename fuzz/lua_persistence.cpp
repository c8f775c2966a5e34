// Fuzz target: the reader of persisted Lua values. The input is read as a persisted value into a script box
// (its allocator capped) in protected mode, and a value that was read is written again; every failure must
// be a Lua error, never a crash, a hang or an unbounded allocation. Restore functions that are Lua code are
// not run: the process runs only the code of streams it wrote itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <lua.hpp>

#include "PVNLibComponents/Scripts/LuaBox.h"
#include "PVNLibComponents/Scripts/LuaPersistence.h"

namespace
{

struct Input
{
    const std::uint8_t* data;
    std::size_t size;
};

// The whole input, in one chunk.
const char* read_input(lua_State*, void* data, std::size_t* size)
{
    auto* input = static_cast<Input*>(data);
    *size = input->size;
    input->size = 0;
    return reinterpret_cast<const char*>(input->data);
}

int write_bytes(lua_State*, const void* bytes, std::size_t size, void* data)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(data);
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    out->insert(out->end(), p, p + size);
    return 0;
}

int read_value(lua_State* state)
{
    auto* input = static_cast<Input*>(lua_touserdata(state, 2));
    lua_pop(state, 1);
    // The process reads only streams it wrote, whose code it runs; bytes from elsewhere are read without
    // running the restore functions they carry (the interpreter does not verify bytecode).
    PVNLib::persistence_undump(state, read_input, input, false);
    return 1;
}

int write_value(lua_State* state)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(lua_touserdata(state, 3));
    lua_pop(state, 1);
    PVNLib::persistence_dump(state, write_bytes, bytes);
    return 0;
}

// Library functions that a suspended coroutine holds in its stack (the yield it stopped in, the protected call
// around it), offered under their names so that inputs reach the reading of call frames.
struct NamedFunction
{
    const char* name;
    lua_CFunction function;
};

const std::vector<NamedFunction>& named_functions()
{
    static const std::vector<NamedFunction> functions = [] {
        std::vector<NamedFunction> found;
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        lua_getglobal(state, "coroutine");
        lua_getfield(state, -1, "yield");
        found.push_back({"yield", lua_tocfunction(state, -1)});
        lua_getglobal(state, "pcall");
        found.push_back({"pcall", lua_tocfunction(state, -1)});
        lua_getglobal(state, "xpcall");
        found.push_back({"xpcall", lua_tocfunction(state, -1)});
        lua_close(state);
        return found;
    }();
    return functions;
}

// The permanents table: name -> function for a read, function -> name for a write.
void push_permanents(lua_State* state, bool reading)
{
    lua_newtable(state);
    for (const NamedFunction& named : named_functions())
    {
        if (reading)
        {
            lua_pushstring(state, named.name);
            lua_pushcfunction(state, named.function);
        }
        else
        {
            lua_pushcfunction(state, named.function);
            lua_pushstring(state, named.name);
        }
        lua_rawset(state, -3);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PVNLib::LuaBox box;
    box.set_memory_limit(std::size_t(16) << 20);
    lua_State* state = box.get_state();
    Input input{data, size};
    lua_pushcfunction(state, read_value);
    push_permanents(state, true);
    lua_pushlightuserdata(state, &input);
    if (lua_pcall(state, 2, 1, 0) != LUA_OK)
        return 0;
    std::vector<std::uint8_t> bytes;
    lua_pushcfunction(state, write_value);
    push_permanents(state, false);
    lua_pushvalue(state, -3);
    lua_pushlightuserdata(state, &bytes);
    lua_pcall(state, 3, 0, 0);
    return 0;
}
