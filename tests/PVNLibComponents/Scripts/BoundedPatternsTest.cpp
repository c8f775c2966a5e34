// The step-counted pattern functions give what Lua's own give, case by case, and stop a backtracking pattern.
#include "PVNLibComponents/Scripts/BoundedPatterns.h"

#include "PlainLuaRun.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <chrono>
#include <string>

namespace
{

// Checks the bounded pattern functions in two ways. The first test runs this script with stock and
// with bounded functions and compares the joined output, covering 11 subjects against 31 patterns,
// then malformed patterns and bad replacements. The second calls bounded_find directly on a
// pattern that explodes and expects an error. The raw literal matters: the \0 in one subject
// reaches Lua as an escape, where an ordinary literal would end the script text at that point. The
// gmatch loop stops after about fifty matches, so an iterator that fails to advance cannot run
// forever.
const char* const CASES = R"lua(
local out = {}
local function add(...)
  local t = table.pack(...)
  for i = 1, t.n do out[#out + 1] = tostring(t[i]) end
  out[#out + 1] = '|'
end
local subjects = {'', 'hello world', '  trim me  ', 'key = value; other=1', 'a,b,,c', '(nested (parens)) end',
                  'THE (quick) fox', 'abcabcabc', '12.5e3 and -7', 'x\0y\0z', 'ümlaut'}
local patterns = {'', 'o', 'l+', 'l-', 'l*o', 'l?o', '^h', 'd$', '^$', '%a+', '%A+', '(%w+)%s*=%s*(%w+)', '()ll()',
                  '[%a_][%w_]*', '[^,]*', '%b()', '%f[%a]%a+', '(a)(b)(c)%3?', '(%a)%1', '^%s*(.-)%s*$', '%d+%.?%d*',
                  '[a-c]+', '[]]', '.-b', 'x%zy', '%s', '%.', '[%-]', '.', '(o)', '(h)(e)(l)(l)(o)'}
for _, s in ipairs(subjects) do
  for _, p in ipairs(patterns) do
    add(pcall(string.find, s, p))
    add(pcall(string.find, s, p, 3))
    add(pcall(string.find, s, p, -4))
    add(pcall(string.find, s, p, 1, true))
    add(pcall(string.match, s, p))
    add(pcall(string.match, s, p, 2))
    add(pcall(string.gsub, s, p, '<%0>'))
    add(pcall(string.gsub, s, p, '%%', 2))
    add(pcall(string.gsub, s, p, {hello = 'HI', o = 0}))
    add(pcall(string.gsub, s, p, function(a, b) return b and (a .. b) or (#a > 2 and a:upper()) end))
    local ok, iterator = pcall(string.gmatch, s, p)
    if ok then
      local n = 0
      add(pcall(function() for a, b in iterator do add(a, b) n = n + 1 if n > 50 then break end end end))
    end
  end
end
for _, bad in ipairs({'%', '[a', '(()', '%b', '%f', 'a)', '%1', '(a%2)', '%g(', '[%'}) do
  add(pcall(string.find, 'abc', bad))
  add(pcall(string.gsub, 'abc', bad, 'x'))
end
add(pcall(string.gsub, 'abc', '%w', '%2'))
add(pcall(string.gsub, 'abc', '%w', '%x'))
add(pcall(string.gsub, 'abc', '%w', {a = {}}))
add(pcall(string.gsub, 'abc', '%w', true))
add(string.gsub('hello world', 'o', 'O', 1))
add(string.gsub('abc', '', '-'))
return table.concat(out, ',')
)lua";

// Replaces four fields of the global string table and leaves the others as they are. The string
// library must already be open. Method calls such as s:find() look in the same table, so they get
// the replacements too.
void install_bounded_patterns(lua_State* L)
{
    lua_getglobal(L, "string");
    // The pair of nulls marks the end of the list; without it luaL_setfuncs would read past the
    // array.
    const luaL_Reg functions[] = {{"find", PVNLib::bounded_find},
                                  {"match", PVNLib::bounded_match},
                                  {"gmatch", PVNLib::bounded_gmatch},
                                  {"gsub", PVNLib::bounded_gsub},
                                  {nullptr, nullptr}};
    // Writes into the table on top of the stack, which is why string was fetched first. The 0
    // means the functions get no upvalues.
    luaL_setfuncs(L, functions, 0);
    // Removes the string table again, leaving the stack as the caller had it.
    lua_pop(L, 1);
}

std::string run(bool bounded)
{
    return ParvaneTests::run_plain_lua(CASES, bounded ? install_bounded_patterns : nullptr);
}

TEST(BoundedPatterns, GiveWhatLuasOwnFunctionsGive)
{
    const std::string stock = run(false);
    ASSERT_EQ(stock.rfind("error", 0), std::string::npos) << stock;
    // Guards against a script that compares equal because it did almost nothing. The 341 pairs
    // make ten calls each, and each writes at least "true,|,", so a full run gives well over
    // 23,000 characters.
    EXPECT_GT(stock.size(), 10000u);
    EXPECT_EQ(run(true), stock);
}

TEST(BoundedPatterns, StopABacktrackingPattern)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The function goes on the stack first, then subject and pattern in order; the 2 given to
    // lua_pcall counts those two arguments.
    lua_pushcfunction(L, PVNLib::bounded_find);
    // Lua copies the text, so the temporary string may vanish after this line.
    lua_pushstring(L, std::string(26, 'a').c_str());
    // The 24 blanks are replaced by twelve "a*", then "b" is added. The subject has no b, so every
    // split of its 26 letters over twelve stars fails in the end: about 2.7 billion splits from
    // the first position alone.
    lua_pushstring(L, (std::string(12 * 2, ' ').replace(0, 24, "a*a*a*a*a*a*a*a*a*a*a*a*") + "b").c_str());
    const auto start = std::chrono::steady_clock::now();
    // The protected call turns the raised error into a status; unprotected, it would end the
    // program.
    ASSERT_NE(lua_pcall(L, 2, 1, 0), LUA_OK);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    // After a failed call the message is on top of the stack. It is copied into a std::string
    // while the state that owns it is still open.
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("pattern too complex"), std::string::npos);
    lua_close(L);
}

} // namespace
