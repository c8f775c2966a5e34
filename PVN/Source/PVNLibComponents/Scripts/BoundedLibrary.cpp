#include "PVNLibComponents/Scripts/BoundedLibrary.h"

#include "PVNLibComponents/Scripts/BoundedPatterns.h"
#include "PVNLibComponents/Scripts/LuaBox.h"
#include "PVNLibComponents/Scripts/ScriptBudget.h"

#include <lua.hpp>

#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace PVNLib
{

namespace
{

// Elements handled between two charges of the budget by the element loops.
constexpr lua_Integer CHARGE_STEP = 1 << 12;
// The most elements one table.move may move (2^24 + 1, from 1 to 2^24 + 1).
constexpr lua_Integer MAX_MOVE_SPAN = lua_Integer(1) << 24;

// The budget of the state, looked up once per call.
struct Charge
{
    lua_State* L;
    ScriptBudget* budget;

    explicit Charge(lua_State* state) : L(state), budget(ScriptBudget::find(state)) {}
    void operator()(uint64_t work) const
    {
        if (budget != nullptr)
            budget->charge(L, work);
    }
};

// A pass over the arguments: the bytes of the strings and the elements of the tables.
uint64_t argument_work(lua_State* L)
{
    uint64_t work = 1;
    for (int i = 1, count = lua_gettop(L); i <= count; ++i)
    {
        const int type = lua_type(L, i);
        if (type == LUA_TSTRING || type == LUA_TTABLE)
            work += lua_rawlen(L, i);
    }
    return work;
}

// Runs the library's own function (the closure's upvalue, a C function without upvalues of its own) in this
// call's frame, so that its argument errors name the function as the script called it.
int run_original(lua_State* L)
{
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

int charged(lua_State* L)
{
    charge_arguments(L);
    return run_original(L);
}

// The elements from a position to the end of a table, which table.insert and table.remove shift.
uint64_t shifted_elements(lua_State* L, int position_argument)
{
    if (lua_type(L, 1) != LUA_TTABLE)
        return 0;
    int is_number = 0;
    const lua_Integer position = lua_tointegerx(L, position_argument, &is_number);
    const auto size = static_cast<lua_Integer>(lua_rawlen(L, 1));
    return is_number != 0 && position >= 1 && position <= size ? static_cast<uint64_t>(size - position + 1) : 0;
}

int charged_insert(lua_State* L)
{
    Charge{L}(1 + (lua_gettop(L) == 3 ? shifted_elements(L, 2) : 0));
    return run_original(L);
}

int charged_remove(lua_State* L)
{
    Charge{L}(1 + (lua_gettop(L) >= 2 ? shifted_elements(L, 2) : 0));
    return run_original(L);
}

// What the table functions need of their table argument: a table, or a value whose metatable gives the
// operations (reading, writing, the length).
constexpr int TABLE_READ = 1;
constexpr int TABLE_WRITE = 2;
constexpr int TABLE_LENGTH = 4;

bool has_metafield(lua_State* L, const char* key, int n)
{
    lua_pushstring(L, key);
    return lua_rawget(L, -n) != LUA_TNIL;
}

void check_table(lua_State* L, int argument, int what)
{
    if (lua_type(L, argument) == LUA_TTABLE)
        return;
    int n = 1;
    if (lua_getmetatable(L, argument) != 0 && ((what & TABLE_READ) == 0 || has_metafield(L, "__index", ++n)) &&
        ((what & TABLE_WRITE) == 0 || has_metafield(L, "__newindex", ++n)) &&
        ((what & TABLE_LENGTH) == 0 || has_metafield(L, "__len", ++n)))
        lua_pop(L, n);
    else
        luaL_checktype(L, argument, LUA_TTABLE);
}

lua_Integer table_length(lua_State* L, int argument, int what)
{
    check_table(L, argument, what | TABLE_LENGTH);
    return luaL_len(L, argument);
}

void add_concat_field(lua_State* L, luaL_Buffer& buffer, lua_Integer index, const Charge& charge)
{
    lua_geti(L, 1, index);
    if (lua_isstring(L, -1) == 0)
        luaL_error(L, "invalid value (%s) at index %I in table for 'concat'", luaL_typename(L, -1),
                   static_cast<LUAI_UACINT>(index));
    charge(1 + lua_rawlen(L, -1));
    luaL_addvalue(&buffer);
}

// ---- table.sort: Lua's quicksort, charged per element it looks at ----

using SortIndex = unsigned int;

// a[i] = top, a[j] = value below it; both popped.
void set_pair(lua_State* L, SortIndex i, SortIndex j)
{
    lua_seti(L, 1, i);
    lua_seti(L, 1, j);
}

bool sort_less(lua_State* L, int a, int b)
{
    if (lua_isnil(L, 2))
        return lua_compare(L, a, b, LUA_OPLT) != 0;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);
    lua_pushvalue(L, b - 2);
    lua_call(L, 2, 1);
    const bool result = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

// With the pivot P on the stack and at a[up - 1]: a[lo .. i - 1] <= P == a[i] <= a[i + 1 .. up]. Each
// element looked at is charged.
SortIndex partition(lua_State* L, SortIndex lo, SortIndex up, const Charge& charge)
{
    SortIndex i = lo;
    SortIndex j = up - 1;
    for (;;)
    {
        while (lua_geti(L, 1, ++i), sort_less(L, -1, -2))
        {
            if (i == up - 1)
                luaL_error(L, "invalid order function for sorting");
            lua_pop(L, 1);
            charge(1);
        }
        while (lua_geti(L, 1, --j), sort_less(L, -3, -1))
        {
            if (j < i)
                luaL_error(L, "invalid order function for sorting");
            lua_pop(L, 1);
            charge(1);
        }
        charge(2);
        if (j < i)
        {
            lua_pop(L, 1);
            set_pair(L, up - 1, i);
            return i;
        }
        set_pair(L, i, j);
    }
}

// A pivot in the middle half of the interval, chosen by a fixed mix of its bounds, so that sorting is the
// same on every run.
SortIndex choose_pivot(SortIndex lo, SortIndex up, unsigned int mix)
{
    const SortIndex quarter = (up - lo) / 4;
    return mix % (quarter * 2) + (lo + quarter);
}

void sort_range(lua_State* L, SortIndex lo, SortIndex up, unsigned int mix, const Charge& charge)
{
    while (lo < up)
    {
        charge(1);
        lua_geti(L, 1, lo);
        lua_geti(L, 1, up);
        if (sort_less(L, -1, -2))
            set_pair(L, lo, up);
        else
            lua_pop(L, 2);
        if (up - lo == 1)
            break;
        SortIndex p = up - lo < 100u || mix == 0 ? (lo + up) / 2 : choose_pivot(lo, up, mix);
        lua_geti(L, 1, p);
        lua_geti(L, 1, lo);
        if (sort_less(L, -2, -1))
            set_pair(L, p, lo);
        else
        {
            lua_pop(L, 1);
            lua_geti(L, 1, up);
            if (sort_less(L, -1, -2))
                set_pair(L, p, up);
            else
                lua_pop(L, 2);
        }
        if (up - lo == 2)
            break;
        lua_geti(L, 1, p);
        lua_pushvalue(L, -1);
        lua_geti(L, 1, up - 1);
        set_pair(L, p, up - 1);
        p = partition(L, lo, up, charge);
        SortIndex smaller = 0;
        if (p - lo < up - p)
        {
            sort_range(L, lo, p - 1, mix, charge);
            smaller = p - lo;
            lo = p + 1;
        }
        else
        {
            sort_range(L, p + 1, up, mix, charge);
            smaller = up - p;
            up = p - 1;
        }
        // A badly balanced split: another choice of pivots.
        if ((up - lo) / 128 > smaller)
            mix = mix * 1103515245u + 12345u + lo + up;
    }
}

} // namespace

void charge_arguments(lua_State* L)
{
    Charge{L}(argument_work(L));
}

int bounded_rep(lua_State* L)
{
    std::size_t length = 0;
    std::size_t separator_length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    lua_Integer count = luaL_checkinteger(L, 2);
    const char* separator = luaL_optlstring(L, 3, "", &separator_length);
    // An empty piece repeated any number of times is empty at once.
    if (count <= 0 || length + separator_length == 0)
    {
        lua_pushliteral(L, "");
        return 1;
    }
    const double total = static_cast<double>(length + separator_length) * static_cast<double>(count);
    if (total > static_cast<double>(LuaBox::DEFAULT_MEMORY_LIMIT))
        return luaL_error(L, "resulting string too large");
    const std::size_t result_length =
        static_cast<std::size_t>(count) * length + static_cast<std::size_t>(count - 1) * separator_length;
    const Charge charge(L);
    luaL_Buffer buffer;
    char* out = luaL_buffinitsize(L, &buffer, result_length);
    while (count-- > 1)
    {
        std::memcpy(out, text, length);
        out += length;
        if (separator_length > 0)
        {
            std::memcpy(out, separator, separator_length);
            out += separator_length;
        }
        charge(length + separator_length);
    }
    std::memcpy(out, text, length);
    luaL_pushresultsize(&buffer, result_length);
    return 1;
}

int bounded_concat(lua_State* L)
{
    lua_Integer last = table_length(L, 1, TABLE_READ);
    std::size_t separator_length = 0;
    const char* separator = luaL_optlstring(L, 2, "", &separator_length);
    lua_Integer index = luaL_optinteger(L, 3, 1);
    last = luaL_optinteger(L, 4, last);
    const Charge charge(L);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (; index < last; ++index)
    {
        add_concat_field(L, buffer, index, charge);
        luaL_addlstring(&buffer, separator, separator_length);
    }
    if (index == last)
        add_concat_field(L, buffer, index, charge);
    luaL_pushresult(&buffer);
    return 1;
}

int bounded_move(lua_State* L)
{
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    const lua_Integer target = luaL_checkinteger(L, 4);
    if (last >= first && (first <= 0 ? last > first + MAX_MOVE_SPAN : last - first > MAX_MOVE_SPAN))
        return luaL_error(L, "too many elements to move");
    const int destination = !lua_isnoneornil(L, 5) ? 5 : 1;
    check_table(L, 1, TABLE_READ);
    check_table(L, destination, TABLE_WRITE);
    if (last >= first)
    {
        luaL_argcheck(L, first > 0 || last < LUA_MAXINTEGER + first, 3, "too many elements to move");
        const lua_Integer count = last - first + 1;
        luaL_argcheck(L, target <= LUA_MAXINTEGER - count + 1, 4, "destination wrap around");
        const Charge charge(L);
        const bool forward =
            target > last || target <= first || (destination != 1 && lua_compare(L, 1, destination, LUA_OPEQ) == 0);
        for (lua_Integer moved = 0; moved < count; ++moved)
        {
            const lua_Integer i = forward ? moved : count - 1 - moved;
            lua_geti(L, 1, first + i);
            lua_seti(L, destination, target + i);
            if ((moved + 1) % CHARGE_STEP == 0)
                charge(CHARGE_STEP);
        }
    }
    lua_pushvalue(L, destination);
    return 1;
}

int bounded_sort(lua_State* L)
{
    const lua_Integer count = table_length(L, 1, TABLE_READ | TABLE_WRITE);
    if (count > 1)
    {
        luaL_argcheck(L, count < INT_MAX, 1, "array too big");
        if (!lua_isnoneornil(L, 2))
            luaL_checktype(L, 2, LUA_TFUNCTION);
        lua_settop(L, 2);
        sort_range(L, 1, static_cast<SortIndex>(count), 0, Charge{L});
    }
    return 0;
}

void install_bounded_library(lua_State* L)
{
    // Every function of the two libraries is charged a pass over its arguments ...
    for (const char* library : {LUA_STRLIBNAME, LUA_TABLIBNAME})
    {
        lua_getglobal(L, library);
        lua_pushnil(L);
        while (lua_next(L, -2) != 0)
        {
            bool plain = false;
            if (lua_tocfunction(L, -1) != nullptr)
            {
                plain = lua_getupvalue(L, -1, 1) == nullptr;
                if (!plain)
                    lua_pop(L, 1);
            }
            if (plain)
            {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_pushcclosure(L, charged, 1);
                lua_rawset(L, -4);
            }
            else
                lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    // ... except those whose work depends on more than their arguments' size: insertion and removal shift the
    // rest of the table, and the others do their work in steps, charged as they go.
    lua_getglobal(L, LUA_TABLIBNAME);
    using Replacement = std::pair<const char*, lua_CFunction>;
    for (const auto& [name, function] : {Replacement{"insert", charged_insert}, Replacement{"remove", charged_remove}})
    {
        lua_getfield(L, -1, name);
        if (lua_getupvalue(L, -1, 1) != nullptr)
        {
            lua_pushcclosure(L, function, 1);
            lua_setfield(L, -3, name);
        }
        lua_pop(L, 1);
    }
    static const luaL_Reg tables[] = {
        {"concat", bounded_concat}, {"move", bounded_move}, {"sort", bounded_sort}, {nullptr, nullptr}};
    luaL_setfuncs(L, tables, 0);
    lua_pop(L, 1);
    lua_getglobal(L, LUA_STRLIBNAME);
    static const luaL_Reg strings[] = {{"find", bounded_find}, {"match", bounded_match}, {"gmatch", bounded_gmatch},
                                       {"gsub", bounded_gsub}, {"rep", bounded_rep},     {nullptr, nullptr}};
    luaL_setfuncs(L, strings, 0);
    lua_pop(L, 1);
}

} // namespace PVNLib
