// The string and table functions of a box, bounded: each charges the call's time budget (ScriptBudget) for
// its work, so that a script whose few instructions each start a long C loop (long repetitions, searches,
// moves, sorts, insertions at the front of long tables) ends at its budget instead of hanging the render.
// Functions whose work can be large in one call do it in steps and charge between them (rep, concat, move,
// sort and the pattern functions of BoundedPatterns); the others, whose one call costs at most a pass over
// their arguments, are charged that pass before they run.
#pragma once

struct lua_State;

namespace PVNLib
{

// Replaces the functions of the state's string and table libraries (opened before) by their bounded forms.
void install_bounded_library(lua_State* state);

// Charges the budget a pass over the arguments of the running function.
void charge_arguments(lua_State* state);

int bounded_rep(lua_State* state);
int bounded_concat(lua_State* state);
int bounded_move(lua_State* state);
int bounded_sort(lua_State* state);

} // namespace PVNLib
