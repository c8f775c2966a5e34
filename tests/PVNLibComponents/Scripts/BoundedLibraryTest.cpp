// The bounded string and table functions give what Lua's own give, results and errors alike.
#include "PVNLibComponents/Scripts/BoundedLibrary.h"

#include "PlainLuaRun.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

namespace
{

const char* const CASES = R"lua(
local out = {}
local function add(...)
  local t = table.pack(...)
  for i = 1, t.n do
    local v = t[i]
    if type(v) == 'table' then v = '{' .. table.concat(v, ' ') .. '}' end
    out[#out + 1] = tostring(v)
  end
  out[#out + 1] = '|'
end
-- rep
for _, c in ipairs({{'ab', 3}, {'ab', 3, ','}, {'', 3, ','}, {'', 0}, {'x', -1}, {'x', 1, '-'}, {'é', 2}}) do
  add(pcall(string.rep, table.unpack(c)))
end
add(pcall(string.rep))
add(pcall(string.rep, 'x', 'y'))
-- concat
local words = {'a', 'b', 3, 'd', 5.5}
add(pcall(table.concat, words))
add(pcall(table.concat, words, ', '))
add(pcall(table.concat, words, '-', 2, 4))
add(pcall(table.concat, words, '-', 4, 2))
add(pcall(table.concat, words, '-', 3, 3))
add(pcall(table.concat, {1, {}, 3}))
add(pcall(table.concat, {1, 2}, '', 1, 5))
add(pcall(table.concat, 'nope'))
-- move
local function seq() return {1, 2, 3, 4, 5, 6} end
add(pcall(table.move, seq(), 1, 3, 4))
add(pcall(table.move, seq(), 2, 5, 1))
add(pcall(table.move, seq(), 1, 4, 3))
add(pcall(table.move, seq(), 3, 2, 1))
add(pcall(table.move, seq(), 1, 3, 1, {9, 9, 9, 9}))
add(pcall(table.move, seq(), 1, 3, math.maxinteger))
add(pcall(table.move, seq(), 'a', 3, 1))
add(pcall(table.move, 1, 1, 3, 1))
-- sort
local function sorted(t, f) local ok, e = pcall(table.sort, t, f) return ok and t or e end
local long = {} for i = 1, 500 do long[i] = (i * 7919) % 1009 end
add(sorted({5, 3, 8, 1, 9, 2}))
add(sorted({5, 3, 8, 1, 9, 2}, function(a, b) return a > b end))
add(sorted({'pear', 'apple', 'fig'}))
add(sorted(long))
add(sorted({1, 'a', 2}))
add(sorted({3, 1, 2}, 'no function'))
add(sorted({}))
add(sorted({1}))
add(pcall(table.sort, {5, 3, 8, 1, 9, 2, 7, 4, 6, 0, 11, 12}, function(a, b) return true end))
local byname = {} for i = 1, 300 do byname[i] = {name = string.format('%03d', (i * 37) % 300)} end
table.sort(byname, function(a, b) return a.name < b.name end)
local names = {} for i = 1, #byname do names[i] = byname[i].name end
add(table.concat(names, ''))
-- insert and remove
local t = {1, 2, 3}
add(pcall(table.insert, t, 1, 0), t)
add(pcall(table.insert, t, 9), t)
add(pcall(table.insert, t, 9, 9), t)
add(pcall(table.insert, t, 1, 2, 3))
add(pcall(table.remove, t, 1), t)
add(pcall(table.remove, t), t)
add(pcall(table.remove, t, 7))
add(pcall(table.remove, {}), pcall(table.remove, {}, 0))
-- the others, errors named as the script called them
add(pcall(string.upper, 'abc'), pcall(string.lower, 'ABC'), pcall(string.reverse, 'abc'))
add(pcall(string.sub, 'hello', 2, -2), pcall(string.byte, 'AB', 1, -1), pcall(string.char, 72, 105))
add(pcall(string.format, '%5.2f|%s|%q', 3.14159, 'x', 'a\nb'))
add(pcall(string.upper))
add(pcall(function() return ('x'):rep('y') end))
add(pcall(function() return string.format('%d', 'x') end))
add(pcall(function() return table.unpack({1, 2, 3}, 2) end))
add(pcall(function() return table.insert(nil, 1) end))
return table.concat(out, ',')
)lua";

// Both runs go through this one function and share CASES, so the installer is the only thing that
// differs between them.
std::string run(bool bounded)
{
    return ParvaneTests::run_plain_lua(CASES, bounded ? PVNLib::install_bounded_library : nullptr);
}

// Stock Lua is the reference, so no expected values are written down here and a case needs only
// its call in the script.
TEST(BoundedLibrary, GivesWhatLuasOwnFunctionsGive)
{
    const std::string stock = run(false);
    // Searching backwards from position 0 matches only at the very start, so error messages caught
    // by pcall inside the output do no harm; good output starts "true,ababab,|". Without this
    // stop, two runs that failed alike would compare equal.
    ASSERT_EQ(stock.rfind("error", 0), std::string::npos) << stock;
    // A failed bounded run cannot slip through, since its text would start with "error" and the
    // stock text is known not to.
    EXPECT_EQ(run(true), stock);
}

} // namespace
