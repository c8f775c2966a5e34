// The global functions a script calls: input getters, sampling of connected maps and curves, AA zones,
// Perlin and white noise and the blend modes, each behind a trampoline that turns a refusal into a script
// error and keeps C++ exceptions out of the interpreter.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct lua_State;

namespace PVNLib
{

// A host function: the state and an error slot (empty on entry); returns its result count, or leaves an error
// text that the trampoline raises as a script error.
using HostFunction = int (*)(lua_State* state, std::string& error);

// The 33 host functions in their order.
std::span<const char* const> get_host_function_names();
// Installs the function as the global of the name: a closure of the trampoline whose one upvalue is the
// function's address.
void register_host_function(lua_State* state, const char* name, HostFunction function);
// Installs them as globals: their checking forms, or the forms without argument tests.
void register_host_functions(lua_State* state, bool check_arguments);
// Installs the refusing stubs of dofile, load, pcall, setmetatable ... (safe boxes).
void register_unsafe_stubs(lua_State* state);
// The script phase recorded in the state: 1 prepare, 2 sampling.
int32_t script_phase(lua_State* state);

} // namespace PVNLib
