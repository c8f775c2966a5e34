#include "PVNLibComponents/Scripts/BoundedPatterns.h"

#include "PVNLibComponents/Scripts/ScriptBudget.h"

#include <lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstring>

namespace PVNLib
{

namespace
{

constexpr char ESCAPE = '%';
constexpr const char* SPECIALS = "^$*+?.([%-";
constexpr int MAX_CAPTURES = 32;
constexpr int MAX_DEPTH = 200;
constexpr std::ptrdiff_t CAP_UNFINISHED = -1;
constexpr std::ptrdiff_t CAP_POSITION = -2;
constexpr uint64_t STEPS_PER_CHARGE = 1 << 16;

int uchar(char c)
{
    return static_cast<unsigned char>(c);
}

struct MatchState
{
    const char* src_init;
    const char* src_end;
    const char* p_end;
    lua_State* L;
    int depth;
    int level;
    uint64_t steps;
    // The box's budget, charged as the matcher goes (none for a state of no box).
    ScriptBudget* budget;
    struct
    {
        const char* init;
        std::ptrdiff_t len;
    } capture[MAX_CAPTURES];

    void step()
    {
        if (++steps > PATTERN_STEP_LIMIT)
            luaL_error(L, "pattern too complex");
        if ((steps & (STEPS_PER_CHARGE - 1)) == 0)
            charge(STEPS_PER_CHARGE);
    }
    void charge(uint64_t work)
    {
        if (budget != nullptr)
            budget->charge(L, work);
    }

    const char* match(const char* s, const char* p);
};

void prepare_state(MatchState& ms, lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp)
{
    ms.L = L;
    ms.src_init = s;
    ms.src_end = s + ls;
    ms.p_end = p + lp;
    ms.steps = 0;
    ms.budget = ScriptBudget::find(L);
}

void reprepare_state(MatchState& ms)
{
    ms.level = 0;
    ms.depth = MAX_DEPTH;
}

int check_capture(MatchState& ms, int l)
{
    l -= '1';
    if (l < 0 || l >= ms.level || ms.capture[l].len == CAP_UNFINISHED)
        return luaL_error(ms.L, "invalid capture index %%%d", l + 1);
    return l;
}

int capture_to_close(MatchState& ms)
{
    for (int level = ms.level - 1; level >= 0; --level)
        if (ms.capture[level].len == CAP_UNFINISHED)
            return level;
    return luaL_error(ms.L, "invalid pattern capture");
}

const char* class_end(MatchState& ms, const char* p)
{
    switch (*p++)
    {
    case ESCAPE:
        if (p == ms.p_end)
            luaL_error(ms.L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        do
        {
            if (p == ms.p_end)
                luaL_error(ms.L, "malformed pattern (missing ']')");
            if (*(p++) == ESCAPE && p < ms.p_end)
                p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

bool match_class(int c, int cl)
{
    bool result;
    switch (std::tolower(cl))
    {
    case 'a':
        result = std::isalpha(c);
        break;
    case 'c':
        result = std::iscntrl(c);
        break;
    case 'd':
        result = std::isdigit(c);
        break;
    case 'g':
        result = std::isgraph(c);
        break;
    case 'l':
        result = std::islower(c);
        break;
    case 'p':
        result = std::ispunct(c);
        break;
    case 's':
        result = std::isspace(c);
        break;
    case 'u':
        result = std::isupper(c);
        break;
    case 'w':
        result = std::isalnum(c);
        break;
    case 'x':
        result = std::isxdigit(c);
        break;
    case 'z':
        result = c == 0;
        break;
    default:
        return cl == c;
    }
    return std::isupper(cl) ? !result : result;
}

bool match_bracket_class(int c, const char* p, const char* ec)
{
    bool sig = true;
    if (*(p + 1) == '^')
    {
        sig = false;
        p++;
    }
    while (++p < ec)
    {
        if (*p == ESCAPE)
        {
            p++;
            if (match_class(c, uchar(*p)))
                return sig;
        }
        else if (*(p + 1) == '-' && p + 2 < ec)
        {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p))
                return sig;
        }
        else if (uchar(*p) == c)
            return sig;
    }
    return !sig;
}

bool single_match(MatchState& ms, const char* s, const char* p, const char* ep)
{
    if (s >= ms.src_end)
        return false;
    const int c = uchar(*s);
    switch (*p)
    {
    case '.':
        return true;
    case ESCAPE:
        return match_class(c, uchar(*(p + 1)));
    case '[':
        return match_bracket_class(c, p, ep - 1);
    default:
        return uchar(*p) == c;
    }
}

const char* match_balance(MatchState& ms, const char* s, const char* p)
{
    if (p >= ms.p_end - 1)
        luaL_error(ms.L, "malformed pattern (missing arguments to '%%b')");
    if (s >= ms.src_end || *s != *p)
        return nullptr;
    const int b = *p;
    const int e = *(p + 1);
    int count = 1;
    while (++s < ms.src_end)
    {
        ms.step();
        if (*s == e)
        {
            if (--count == 0)
                return s + 1;
        }
        else if (*s == b)
            count++;
    }
    return nullptr;
}

const char* max_expand(MatchState& ms, const char* s, const char* p, const char* ep)
{
    std::ptrdiff_t i = 0;
    while (single_match(ms, s + i, p, ep))
    {
        ms.step();
        i++;
    }
    while (i >= 0)
    {
        const char* result = ms.match(s + i, ep + 1);
        if (result != nullptr)
            return result;
        i--;
    }
    return nullptr;
}

const char* min_expand(MatchState& ms, const char* s, const char* p, const char* ep)
{
    for (;;)
    {
        const char* result = ms.match(s, ep + 1);
        if (result != nullptr)
            return result;
        if (!single_match(ms, s, p, ep))
            return nullptr;
        s++;
    }
}

const char* start_capture(MatchState& ms, const char* s, const char* p, std::ptrdiff_t what)
{
    const int level = ms.level;
    if (level >= MAX_CAPTURES)
        luaL_error(ms.L, "too many captures");
    ms.capture[level].init = s;
    ms.capture[level].len = what;
    ms.level = level + 1;
    const char* result = ms.match(s, p);
    if (result == nullptr)
        ms.level--;
    return result;
}

const char* release_mouse_capture(MatchState& ms, const char* s, const char* p)
{
    const int l = capture_to_close(ms);
    ms.capture[l].len = s - ms.capture[l].init;
    const char* result = ms.match(s, p);
    if (result == nullptr)
        ms.capture[l].len = CAP_UNFINISHED;
    return result;
}

const char* match_capture(MatchState& ms, const char* s, int l)
{
    l = check_capture(ms, l);
    const auto length = static_cast<std::size_t>(ms.capture[l].len);
    ms.charge(length);
    if (static_cast<std::size_t>(ms.src_end - s) >= length && std::memcmp(ms.capture[l].init, s, length) == 0)
        return s + length;
    return nullptr;
}

const char* MatchState::match(const char* s, const char* p)
{
    if (depth-- == 0)
        luaL_error(L, "pattern too complex");
    step();
    for (;;)
    {
        if (p == p_end)
            break;
        bool again = false;
        switch (*p)
        {
        case '(':
            if (*(p + 1) == ')')
                s = start_capture(*this, s, p + 2, CAP_POSITION);
            else
                s = start_capture(*this, s, p + 1, CAP_UNFINISHED);
            break;
        case ')':
            s = release_mouse_capture(*this, s, p + 1);
            break;
        case '$':
            if (p + 1 != p_end)
                goto single;
            s = (s == src_end) ? s : nullptr;
            break;
        case ESCAPE:
            switch (*(p + 1))
            {
            case 'b':
                s = match_balance(*this, s, p + 2);
                if (s != nullptr)
                {
                    p += 4;
                    again = true;
                }
                break;
            case 'f':
            {
                p += 2;
                if (*p != '[')
                    luaL_error(L, "missing '[' after '%%f' in pattern");
                const char* ep = class_end(*this, p);
                const char previous = (s == src_init) ? '\0' : *(s - 1);
                const char current = (s < src_end) ? *s : '\0';
                if (!match_bracket_class(uchar(previous), p, ep - 1) && match_bracket_class(uchar(current), p, ep - 1))
                {
                    p = ep;
                    again = true;
                }
                else
                    s = nullptr;
                break;
            }
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                s = match_capture(*this, s, uchar(*(p + 1)));
                if (s != nullptr)
                {
                    p += 2;
                    again = true;
                }
                break;
            default:
                goto single;
            }
            break;
        default:
        single:
        {
            const char* ep = class_end(*this, p);
            if (!single_match(*this, s, p, ep))
            {
                if (*ep == '*' || *ep == '?' || *ep == '-')
                {
                    p = ep + 1;
                    again = true;
                }
                else
                    s = nullptr;
            }
            else
            {
                switch (*ep)
                {
                case '?':
                {
                    const char* result = match(s + 1, ep + 1);
                    if (result != nullptr)
                        s = result;
                    else
                    {
                        p = ep + 1;
                        again = true;
                    }
                    break;
                }
                case '+':
                    s = max_expand(*this, s + 1, p, ep);
                    break;
                case '*':
                    s = max_expand(*this, s, p, ep);
                    break;
                case '-':
                    s = min_expand(*this, s, p, ep);
                    break;
                default:
                    s++;
                    p = ep;
                    again = true;
                }
            }
            break;
        }
        }
        if (!again)
            break;
        step();
    }
    depth++;
    return s;
}

void push_one_capture(MatchState& ms, int i, const char* s, const char* e)
{
    if (i >= ms.level)
    {
        if (i == 0)
            lua_pushlstring(ms.L, s, static_cast<std::size_t>(e - s));
        else
            luaL_error(ms.L, "invalid capture index %%%d", i + 1);
        return;
    }
    const std::ptrdiff_t length = ms.capture[i].len;
    if (length == CAP_UNFINISHED)
        luaL_error(ms.L, "unfinished capture");
    if (length == CAP_POSITION)
        lua_pushinteger(ms.L, (ms.capture[i].init - ms.src_init) + 1);
    else
        lua_pushlstring(ms.L, ms.capture[i].init, static_cast<std::size_t>(length));
}

int push_captures(MatchState& ms, const char* s, const char* e)
{
    const int count = (ms.level == 0 && s != nullptr) ? 1 : ms.level;
    luaL_checkstack(ms.L, count, "too many captures");
    for (int i = 0; i < count; i++)
        push_one_capture(ms, i, s, e);
    return count;
}

bool has_specials(const char* p, std::size_t length)
{
    std::size_t upto = 0;
    do
    {
        if (std::strpbrk(p + upto, SPECIALS) != nullptr)
            return true;
        upto += std::strlen(p + upto) + 1;
    } while (upto <= length);
    return false;
}

std::size_t relative_position(lua_Integer position, std::size_t length)
{
    if (position >= 0)
        return static_cast<std::size_t>(position);
    if (0u - static_cast<std::size_t>(position) > length)
        return 0;
    return length + static_cast<std::size_t>(position) + 1;
}

// Each candidate position costs a comparison of up to the whole needle: the budget is charged for it, so
// that a long needle in a long text (quadratic work in one call) is stopped as it goes.
const char* find_plain(lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp)
{
    if (lp == 0)
        return s;
    if (lp > ls)
        return nullptr;
    ScriptBudget* budget = ScriptBudget::find(L);
    const char* found = static_cast<const char*>(std::memchr(s, *p, ls));
    while (found != nullptr && static_cast<std::size_t>(found - s) <= ls - lp)
    {
        if (budget != nullptr)
            budget->charge(L, lp);
        if (std::memcmp(found, p, lp) == 0)
            return found;
        const std::size_t used = static_cast<std::size_t>(found - s) + 1;
        found = static_cast<const char*>(std::memchr(found + 1, *p, ls - used));
    }
    return nullptr;
}

int find_aux(lua_State* L, bool find)
{
    std::size_t ls = 0;
    std::size_t lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    std::size_t init = relative_position(luaL_optinteger(L, 3, 1), ls);
    if (init < 1)
        init = 1;
    if (init > ls + 1)
    {
        lua_pushnil(L);
        return 1;
    }
    if (find && (lua_toboolean(L, 4) || !has_specials(p, lp)))
    {
        const char* found = find_plain(L, s + init - 1, ls - init + 1, p, lp);
        if (found != nullptr)
        {
            lua_pushinteger(L, (found - s) + 1);
            lua_pushinteger(L, static_cast<lua_Integer>((found - s) + static_cast<std::ptrdiff_t>(lp)));
            return 2;
        }
    }
    else
    {
        MatchState ms;
        const char* s1 = s + init - 1;
        const bool anchor = *p == '^';
        if (anchor)
        {
            p++;
            lp--;
        }
        prepare_state(ms, L, s, ls, p, lp);
        do
        {
            reprepare_state(ms);
            const char* e = ms.match(s1, p);
            if (e != nullptr)
            {
                if (find)
                {
                    lua_pushinteger(L, (s1 - s) + 1);
                    lua_pushinteger(L, e - s);
                    return push_captures(ms, nullptr, nullptr) + 2;
                }
                return push_captures(ms, s1, e);
            }
        } while (s1++ < ms.src_end && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

void add_string(MatchState& ms, luaL_Buffer& b, const char* s, const char* e)
{
    std::size_t l = 0;
    lua_State* L = ms.L;
    const char* news = lua_tolstring(L, 3, &l);
    ms.charge(l);
    for (std::size_t i = 0; i < l; i++)
    {
        if (news[i] != ESCAPE)
            luaL_addchar(&b, news[i]);
        else
        {
            i++;
            if (!std::isdigit(uchar(news[i])))
            {
                if (news[i] != ESCAPE)
                    luaL_error(L, "invalid use of '%c' in replacement string", ESCAPE);
                luaL_addchar(&b, news[i]);
            }
            else if (news[i] == '0')
                luaL_addlstring(&b, s, static_cast<std::size_t>(e - s));
            else
            {
                push_one_capture(ms, news[i] - '1', s, e);
                luaL_tolstring(L, -1, nullptr);
                lua_remove(L, -2);
                luaL_addvalue(&b);
            }
        }
    }
}

void add_value(MatchState& ms, luaL_Buffer& b, const char* s, const char* e, int tr)
{
    lua_State* L = ms.L;
    switch (tr)
    {
    case LUA_TFUNCTION:
    {
        lua_pushvalue(L, 3);
        const int n = push_captures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        push_one_capture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        add_string(ms, b, s, e);
        return;
    }
    if (!lua_toboolean(L, -1))
    {
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<std::size_t>(e - s));
    }
    else if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(&b);
}

} // namespace

int bounded_find(lua_State* L)
{
    return find_aux(L, true);
}

int bounded_match(lua_State* L)
{
    return find_aux(L, false);
}

int bounded_gmatch_step(lua_State* L)
{
    std::size_t ls = 0;
    std::size_t lp = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
    const lua_Integer position = lua_tointeger(L, lua_upvalueindex(3));
    const lua_Integer last = lua_tointeger(L, lua_upvalueindex(4));
    if (s == nullptr || p == nullptr || position < 0 || static_cast<std::size_t>(position) > ls)
        return 0;
    MatchState ms;
    prepare_state(ms, L, s, ls, p, lp);
    for (const char* src = s + position; src <= ms.src_end; src++)
    {
        reprepare_state(ms);
        const char* e = ms.match(src, p);
        if (e != nullptr && (last < 0 || e != s + last))
        {
            lua_pushinteger(L, e - s);
            lua_replace(L, lua_upvalueindex(3));
            lua_pushinteger(L, e - s);
            lua_replace(L, lua_upvalueindex(4));
            return push_captures(ms, src, e);
        }
    }
    return 0;
}

int bounded_gmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushinteger(L, -1);
    lua_pushcclosure(L, bounded_gmatch_step, 4);
    return 1;
}

int bounded_gsub(lua_State* L)
{
    std::size_t srcl = 0;
    std::size_t lp = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* lastmatch = nullptr;
    const int tr = lua_type(L, 3);
    const lua_Integer max_s = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    const bool anchor = *p == '^';
    lua_Integer n = 0;
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (anchor)
    {
        p++;
        lp--;
    }
    MatchState ms;
    prepare_state(ms, L, src, srcl, p, lp);
    while (n < max_s)
    {
        reprepare_state(ms);
        const char* e = ms.match(src, p);
        if (e != nullptr && e != lastmatch)
        {
            n++;
            add_value(ms, b, src, e, tr);
            src = lastmatch = e;
        }
        else if (src < ms.src_end)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor)
            break;
    }
    luaL_addlstring(&b, src, static_cast<std::size_t>(ms.src_end - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

} // namespace PVNLib
