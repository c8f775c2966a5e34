// string.find, string.match, string.gmatch and string.gsub with Lua's pattern language, whose matcher counts
// its steps: a pattern that backtracks without end is stopped as the watchdog stops a loop, instead of
// running in a C call the watchdog cannot interrupt. In a box, the matcher and the plain search also charge
// the call's time budget as they go (ScriptBudget).
#pragma once

#include <cstdint>

struct lua_State;

namespace PVNLib
{

// Steps one call may take (each a match attempt or a character tested by a repetition).
constexpr uint64_t PATTERN_STEP_LIMIT = 20000000;

int bounded_find(lua_State* state);
int bounded_match(lua_State* state);
int bounded_gmatch(lua_State* state);
int bounded_gsub(lua_State* state);
// The iterator bounded_gmatch returns (a C closure over the subject, the pattern and two positions).
int bounded_gmatch_step(lua_State* state);

} // namespace PVNLib
