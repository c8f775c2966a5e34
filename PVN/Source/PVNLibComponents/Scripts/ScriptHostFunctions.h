// The global functions a script calls: input getters, sampling of connected maps and curves, AA zones,
// Perlin and white noise and the blend modes, each behind a trampoline that turns a refusal into a script
// error and keeps C++ exceptions out of the interpreter.
#pragma once

#include <cstdint>
#include <span>

struct lua_State;

namespace PVNLib
{

// The 33 host functions in their order.
std::span<const char* const> get_host_function_names();
// Installs them as globals: their checking forms, or the forms without argument tests.
void register_host_functions(lua_State* state, bool check_arguments);
// Installs the refusing stubs of dofile, load, pcall, setmetatable ... (safe boxes).
void register_unsafe_stubs(lua_State* state);
// The script phase recorded in the state: 1 prepare, 2 sampling.
int32_t script_phase(lua_State* state);

} // namespace PVNLib
