#include "PVNLibComponents/Scripts/LuaPersistence.h"

#include "PVNLibComponents/Scripts/BoundedPatterns.h"
#include "PVNLibComponents/Scripts/NativeStackRoom.h"
#include "PVNLibComponents/Scripts/ScriptErrors.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <lua.hpp>

// Lua's internal headers, of the same source version as the linked library: a suspended coroutine is written
// and rebuilt from the interpreter's own stack, call frames and open upvalues.
// Without them (a build that could not fetch the source package) threads are refused as an unknown type.
#if PARVANE_LUA_INTERNALS
#include "ldo.h"
#include "lfunc.h"
#include "lgc.h"
#include "lmem.h"
#include "lobject.h"
#include "lstate.h"
#include "lstring.h"
#endif

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace PVNLib
{

namespace
{

constexpr int TAG_NIL = 0;
constexpr int TAG_BOOLEAN = 1;
constexpr int TAG_LIGHT_USERDATA = 2;
constexpr int TAG_NUMBER = 3;
constexpr int TAG_STRING = 4;
constexpr int TAG_TABLE = 5;
constexpr int TAG_FUNCTION = 6;
constexpr int TAG_USERDATA = 7;
constexpr int TAG_THREAD = 8;
constexpr int TAG_PROTOTYPE = 9;
constexpr int TAG_UPVALUE = 12;
constexpr int TAG_PERMANENT = 13;
constexpr int TAG_REFERENCE = 14;

// The largest stream one write makes: the bytes live outside the interpreter's counted memory.
constexpr std::size_t MAX_STREAM_SIZE = std::size_t(256) << 20;
// The largest prepared state: its chunk framing takes nine bytes for each byte most values are written in.
constexpr std::size_t MAX_PREPARED_SIZE = std::size_t(512) << 20;
constexpr std::size_t CHUNK_LENGTH_SIZE = 8;
// Nesting allowed in one write or read unless "maxrec" says otherwise. Each level also asks the thread's native
// stack for room, which refuses deep values on a thread with a small stack with the same error.
constexpr int MAX_DEPTH = 10000;
const char* const SPECIAL_KEY = "__persist";

// The settings of the persistence library, stored in the registry under the addresses of their names.
const char* const SETTING_NAMES[5] = {"spkey", "spio", "debug", "path", "maxrec"};
constexpr int SETTING_SPKEY = 0;
constexpr int SETTING_SPIO = 1;
constexpr int SETTING_DEBUG = 2;
constexpr int SETTING_PATH = 3;
constexpr int SETTING_MAXREC = 4;

// Pushes a setting's stored value, or nil.
int push_setting(lua_State* L, int index)
{
    lua_pushlightuserdata(L, const_cast<char*>(SETTING_NAMES[index]));
    return lua_rawget(L, LUA_REGISTRYINDEX);
}

bool flag_setting(lua_State* L, int index, bool default_value)
{
    const bool value = push_setting(L, index) == LUA_TBOOLEAN ? lua_toboolean(L, -1) != 0 : default_value;
    lua_pop(L, 1);
    return value;
}

// The nesting limit of a write or read: the stored "maxrec"; 0 or below refuses every value that counts.
int depth_limit(lua_State* L)
{
    push_setting(L, SETTING_MAXREC);
    const lua_Integer stored = lua_isinteger(L, -1) ? lua_tointeger(L, -1) : MAX_DEPTH;
    lua_pop(L, 1);
    return static_cast<int>(stored < 0 ? 0 : (stored > INT32_MAX ? INT32_MAX : stored));
}
const double HEADER_TEST = -1.23456789;

// ---- The library's unnamed functions ----

struct InternalFunction
{
    const char* name;
    lua_CFunction function;
};

const char* const FINISH_PCALL_NAME = "__eris.baselib_finishpcall";

int no_operation(lua_State*)
{
    return 0;
}

// Takes the functions from a state of their own with the libraries open: the iterators and closures that
// library functions hand out, which no path from the globals names. Nothing is read or loaded: io.lines()
// only makes an iterator over the default input.
int collect_internal_functions(lua_State* L)
{
    auto* out = static_cast<std::vector<InternalFunction>*>(lua_touserdata(L, 1));
    luaL_requiref(L, "_G", luaopen_base, 1);
    luaL_requiref(L, LUA_COLIBNAME, luaopen_coroutine, 1);
    luaL_requiref(L, LUA_IOLIBNAME, luaopen_io, 1);
    luaL_requiref(L, LUA_LOADLIBNAME, luaopen_package, 1);
    lua_settop(L, 1);
    lua_getglobal(L, "next");
    out->push_back({"__eris.baselib_luaB_next", lua_tocfunction(L, -1)});
    lua_getglobal(L, "ipairs");
    lua_newtable(L);
    lua_call(L, 1, 1);
    out->push_back({"__eris.baselib_ipairsaux", lua_tocfunction(L, -1)});
    lua_getglobal(L, LUA_COLIBNAME);
    lua_getfield(L, -1, "wrap");
    lua_pushcfunction(L, no_operation);
    lua_call(L, 1, 1);
    out->push_back({"__eris.corolib_luaB_auxwrap", lua_tocfunction(L, -1)});
    lua_getglobal(L, LUA_IOLIBNAME);
    lua_getfield(L, -1, "lines");
    lua_call(L, 0, 1);
    out->push_back({"__eris.iolib_io_readline", lua_tocfunction(L, -1)});
    // The string library of every box matches with the bounded matcher: its gmatch hands out this iterator.
    out->push_back({"__eris.strlib_gmatch_aux", bounded_gmatch_step});
    lua_getglobal(L, LUA_LOADLIBNAME);
    lua_getfield(L, -1, "searchers");
    const char* const searchers[4] = {"__eris.loadlib_searcher_preload", "__eris.loadlib_searcher_Lua",
                                      "__eris.loadlib_searcher_C", "__eris.loadlib_searcher_Croot"};
    for (int i = 0; i < 4; ++i)
    {
        lua_rawgeti(L, -1, i + 1);
        out->push_back({searchers[i], lua_tocfunction(L, -1)});
        lua_pop(L, 1);
    }
#if PARVANE_LUA_INTERNALS
    // The continuation of pcall and xpcall, which a coroutine that yields inside a protected call holds in the
    // protected call's frame: taken from a coroutine suspended that way.
    lua_State* co = lua_newthread(L);
    lua_getglobal(co, "pcall");
    lua_getglobal(L, LUA_COLIBNAME);
    lua_getfield(L, -1, "yield");
    lua_xmove(L, co, 1);
    lua_pop(L, 1);
    if (lua_resume(co, L, 1) != LUA_YIELD)
        return luaL_error(L, "no yield inside pcall");
    lua_KFunction continuation = nullptr;
    for (CallInfo* ci = co->ci; ci != &co->base_ci && continuation == nullptr; ci = ci->previous)
        if ((ci->callstatus & CIST_YPCALL) != 0)
            continuation = ci->u.c.k;
    out->push_back({FINISH_PCALL_NAME, reinterpret_cast<lua_CFunction>(reinterpret_cast<void (*)()>(continuation))});
#endif
    return 0;
}

const std::vector<InternalFunction>& internal_functions()
{
    static const std::vector<InternalFunction> functions = [] {
        std::vector<InternalFunction> found;
        lua_State* L = luaL_newstate();
        if (L == nullptr)
            throw Zelk::RuntimeError(L"Not enough memory for a Lua state.");
        lua_pushcfunction(L, collect_internal_functions);
        lua_pushlightuserdata(L, &found);
        const int status = lua_pcall(L, 1, 0, 0);
        lua_close(L);
        if (status != LUA_OK)
            throw Zelk::RuntimeError(L"Unable to list the functions of the Lua libraries.");
        found.erase(
            std::remove_if(found.begin(), found.end(), [](const InternalFunction& f) { return f.function == nullptr; }),
            found.end());
        return found;
    }();
    return functions;
}

#if PARVANE_LUA_INTERNALS
// Whether a restored C frame may resume through this continuation: only the library's own ones, which expect
// the frame that the writer found them in.
bool known_continuation(lua_CFunction function)
{
    for (const InternalFunction& internal : internal_functions())
        if (internal.function == function && std::strcmp(internal.name, FINISH_PCALL_NAME) == 0)
            return true;
    return false;
}
#endif

// Adds the unnamed functions to the permanents table at the index: object -> name for a write, name ->
// object for a read.
void add_internal_functions(lua_State* L, int permanents, bool writing)
{
    for (const InternalFunction& internal : internal_functions())
    {
        if (writing)
        {
            lua_pushcfunction(L, internal.function);
            lua_pushstring(L, internal.name);
        }
        else
        {
            lua_pushstring(L, internal.name);
            lua_pushcfunction(L, internal.function);
        }
        lua_rawset(L, permanents);
    }
}

// ---- Errors and the path of the value in hand ----

// The type names of the messages, by Lua type number; a number outside them (a damaged stream) shows as "?".
const char* type_name(int type)
{
    static const char* const names[] = {"nil",   "boolean",  "lightuserdata", "number", "string",
                                        "table", "function", "userdata",      "thread"};
    return type >= 0 && type < static_cast<int>(sizeof(names) / sizeof(names[0])) ? names[type] : "?";
}

struct Trail
{
    lua_State* L;
    bool on = false;
    std::vector<std::string> segments;

    void push(const char* format, ...)
    {
        if (!on)
            return;
        char text[256];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof(text), format, arguments);
        va_end(arguments);
        segments.emplace_back(text);
    }
    // The segment of a table entry: ".key" for a string key, "[key]" for any other (as tostring shows it).
    void push_key(int key_index)
    {
        if (!on)
            return;
        const int key = lua_absindex(L, key_index);
        std::size_t length = 0;
        if (lua_type(L, key) == LUA_TSTRING)
        {
            const char* text = lua_tolstring(L, key, &length);
            segments.push_back("." + std::string(text, length));
            return;
        }
        const char* text = luaL_tolstring(L, key, &length);
        segments.push_back("[" + std::string(text, length) + "]");
        lua_pop(L, 1);
    }
    void pop()
    {
        if (on && !segments.empty())
            segments.pop_back();
    }

    // Raises the message with the position and, when paths are on, the path of the value in hand.
    int fail(const char* format, ...)
    {
        luaL_where(L, 1);
        va_list arguments;
        va_start(arguments, format);
        lua_pushvfstring(L, format, arguments);
        va_end(arguments);
        int parts = 2;
        if (on)
        {
            std::string path = " (";
            for (const std::string& segment : segments)
                path += segment;
            path += ")";
            lua_pushlstring(L, path.data(), path.size());
            ++parts;
        }
        lua_concat(L, parts);
        return lua_error(L);
    }
};

// ---- Prototypes ----

#if !PARVANE_LUA_INTERNALS

// Prototypes travel as the interpreter's binary chunk of the function, without the chunk header and the
// closure's upvalue count, which every chunk of this build has alike.
constexpr std::size_t CHUNK_PREFIX_SIZE = 34;

const std::string& chunk_header()
{
    static const std::string header = [] {
        std::string h("\x1bLua\x53\x00\x19\x93\r\n\x1a\n", 12);
        h += static_cast<char>(sizeof(int));
        h += static_cast<char>(sizeof(std::size_t));
        h += static_cast<char>(4); // instruction
        h += static_cast<char>(sizeof(lua_Integer));
        h += static_cast<char>(sizeof(lua_Number));
        const lua_Integer test_integer = 0x5678;
        const lua_Number test_number = 370.5;
        h.append(reinterpret_cast<const char*>(&test_integer), sizeof(test_integer));
        h.append(reinterpret_cast<const char*>(&test_number), sizeof(test_number));
        return h;
    }();
    return header;
}

// The parts of a prototype's bytes that a closure of it needs from its enclosing function.
struct PrototypeShape
{
    int registers = 0; // enclosing registers its upvalues name
    int upvalues = 0;  // enclosing upvalues its upvalues name
    int own_upvalues = 0;
};

// Walks one function of a binary chunk as the interpreter's loader reads it; false when the bytes are not
// exactly one well-formed function.
class PrototypeParser
{
public:
    PrototypeParser(const uint8_t* data, std::size_t size) : m_p(data), m_end(data + size) {}

    bool parse(PrototypeShape& shape) { return function(&shape, 0) && m_p == m_end; }

private:
    bool take(std::size_t count)
    {
        if (count > static_cast<std::size_t>(m_end - m_p))
            return false;
        m_p += count;
        return true;
    }
    bool byte(int& out)
    {
        if (m_p == m_end)
            return false;
        out = *m_p++;
        return true;
    }
    bool count(int& out)
    {
        if (static_cast<std::size_t>(m_end - m_p) < sizeof(int32_t))
            return false;
        int32_t v;
        std::memcpy(&v, m_p, sizeof(v));
        m_p += sizeof(v);
        out = v;
        return v >= 0;
    }
    // A count and that many 4-byte words.
    bool words(int& n) { return count(n) && n <= (m_end - m_p) / 4 && take(static_cast<std::size_t>(n) * 4); }
    // A string: its size + 1 in a byte (0xFF: in a size_t after it), 0 for none, then its bytes.
    bool string(bool required = false)
    {
        int head = 0;
        if (!byte(head))
            return false;
        uint64_t size = static_cast<uint64_t>(head);
        if (head == 0xFF)
        {
            if (static_cast<std::size_t>(m_end - m_p) < sizeof(uint64_t))
                return false;
            std::memcpy(&size, m_p, sizeof(size));
            m_p += sizeof(size);
        }
        if (size == 0)
            return !required;
        return size <= static_cast<uint64_t>(m_end - m_p) + 1 && take(static_cast<std::size_t>(size - 1));
    }
    bool function(PrototypeShape* shape, int depth)
    {
        int n = 0;
        int instructions = 0;
        // Source name, first and last line, parameters, vararg flag, stack size; the instructions.
        if (depth > 200 || !string() || !take(8) || !take(3) || !words(instructions))
            return false;
        if (!count(n))
            return false;
        for (int i = 0; i < n; ++i)
        {
            int type = 0;
            if (!byte(type))
                return false;
            bool ok = true;
            switch (type)
            {
            case 0: // nil
                break;
            case 1: // boolean
                ok = take(1);
                break;
            case 3:  // float
            case 19: // integer
                ok = take(8);
                break;
            case 4:  // short string
            case 20: // long string
                // The loader makes "no string" a null constant, which the collector would follow.
                ok = string(true);
                break;
            default:
                ok = false;
            }
            if (!ok)
                return false;
        }
        if (!count(n) || n > 255)
            return false;
        for (int i = 0; i < n; ++i)
        {
            int in_stack = 0;
            int index = 0;
            if (!byte(in_stack) || !byte(index) || in_stack > 1)
                return false;
            if (shape != nullptr && in_stack == 1)
                shape->registers = std::max(shape->registers, index + 1);
            else if (shape != nullptr)
                shape->upvalues = std::max(shape->upvalues, index + 1);
        }
        if (shape != nullptr)
            shape->own_upvalues = n;
        const int upvalues = n;
        if (!count(n))
            return false;
        for (int i = 0; i < n; ++i)
            if (!function(nullptr, depth + 1))
                return false;
        // Line information (none, or a line per instruction, which error messages index by instruction),
        // local variables, upvalue names (the loader stores them into the upvalue array: at most one each).
        int lines = 0;
        if (!words(lines) || (lines != 0 && lines != instructions) || !count(n))
            return false;
        for (int i = 0; i < n; ++i)
            if (!string() || !take(8))
                return false;
        if (!count(n) || n > upvalues)
            return false;
        for (int i = 0; i < n; ++i)
            if (!string())
                return false;
        return true;
    }

    const uint8_t* m_p;
    const uint8_t* m_end;
};

// Instructions of the interpreter's virtual machine for the factory chunk.
uint32_t instruction(uint32_t op, uint32_t a, uint32_t b)
{
    return op | (a << 6) | (b << 23);
}
uint32_t instruction_bx(uint32_t op, uint32_t a, uint32_t bx)
{
    return op | (a << 6) | (bx << 14);
}
constexpr uint32_t OP_LOADNIL = 4;
constexpr uint32_t OP_RETURN = 38;
constexpr uint32_t OP_CLOSURE = 44;

void append_int(std::string& out, int32_t value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// A function without debug information whose code sets its first `registers` registers to nil, makes a
// closure of its only nested prototype into the next register and returns it.
void append_closure_maker(std::string& out, int registers, int upvalues_from_registers, const uint8_t* nested,
                          std::size_t nested_size)
{
    out += '\0';        // no source name
    append_int(out, 0); // first line
    append_int(out, 0); // last line
    out += '\0';        // parameters
    out += '\0';        // not vararg
    out += static_cast<char>(std::max(2, registers + 1));
    const auto r = static_cast<uint32_t>(registers);
    append_int(out, registers > 0 ? 3 : 2);
    if (registers > 0)
        append_int(out, static_cast<int32_t>(instruction(OP_LOADNIL, 0, r - 1)));
    append_int(out, static_cast<int32_t>(instruction_bx(OP_CLOSURE, r, 0)));
    append_int(out, static_cast<int32_t>(instruction(OP_RETURN, r, 2)));
    append_int(out, 0); // constants
    append_int(out, upvalues_from_registers);
    for (int i = 0; i < upvalues_from_registers; ++i)
    {
        out += '\1';
        out += static_cast<char>(i);
    }
    append_int(out, 1);
    out.append(reinterpret_cast<const char*>(nested), nested_size);
    append_int(out, 0); // line information
    append_int(out, 0); // local variables
    append_int(out, 0); // upvalue names
}

// The binary chunk of a prototype factory: each call of the loaded chunk returns a new closure maker with
// fresh upvalues, whose call returns a new closure of the prototype with fresh upvalues of its own. So every
// closure of one prototype read from a stream shares that prototype.
bool factory_chunk(const uint8_t* prototype, std::size_t size, std::string& chunk, int& upvalues)
{
    PrototypeShape shape;
    if (!PrototypeParser(prototype, size).parse(shape) || shape.registers > 250 || shape.upvalues > 250)
        return false;
    upvalues = shape.own_upvalues;
    std::string maker;
    append_closure_maker(maker, shape.registers, shape.upvalues, prototype, size);
    chunk = chunk_header();
    chunk += '\0'; // the factory has no upvalues
    append_closure_maker(chunk, shape.upvalues, 0, reinterpret_cast<const uint8_t*>(maker.data()), maker.size());
    return true;
}

struct ChunkSource
{
    const uint8_t* data;
    std::size_t size;
};

const char* read_chunk(lua_State*, void* user, std::size_t* size)
{
    auto* source = static_cast<ChunkSource*>(user);
    if (source->size == 0)
    {
        *size = 0;
        return nullptr;
    }
    *size = source->size;
    source->size = 0;
    return reinterpret_cast<const char*>(source->data);
}

int dump_chunk(lua_State*, const void* data, std::size_t size, void* user)
{
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    if (size > MAX_STREAM_SIZE - std::min(out->size(), MAX_STREAM_SIZE))
        return 1;
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
    return 0;
}

#endif

// ---- Writing ----

struct Writer
{
    lua_State* L;
    PersistenceWriter writer;
    void* writer_data;
    int permanents;
    int references;
    int prototypes;
    Trail trail;
    lua_Integer next_reference = 1;
    int depth = 0;
    int max_depth = MAX_DEPTH;
    bool debug = true;
    bool special_io = false;
    std::string special_key = SPECIAL_KEY;
    // Bytes a special persistence function hands to the writer; they follow its restore function in the
    // stream, where the reader's input stands when that function is called.
    std::vector<uint8_t> raw;
    // The room left on the thread's native stack, asked with the depth.
    NativeStackRoom stack = NativeStackRoom();

    // One call of the writer.
    void bytes(const void* data, std::size_t size)
    {
        if (writer(L, data, size, writer_data) != 0)
            trail.fail("could not write data");
    }
    void byte(int value)
    {
        const auto b = static_cast<uint8_t>(value);
        bytes(&b, 1);
    }
    // An int: four calls of the writer, a size eight, low byte first.
    void integer(int32_t value)
    {
        const uint32_t v = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            byte(static_cast<int>((v >> (8 * i)) & 0xFFu));
    }
    void size(uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<int>((value >> (8 * i)) & 0xFFu));
    }
    void number_bits(uint64_t bits) { size(bits); }

    void value();
    void typed(int type);
    void table_or_userdata(int type);
    void function();
    // An upvalue met for the first time, its value on top of the stack: tag 12 and the value, counted in the
    // depth like every typed value.
    void upvalue()
    {
        if (depth >= max_depth || !stack.has_room())
            trail.fail("object too complex");
        ++depth;
        integer(TAG_UPVALUE);
        value();
        --depth;
    }
#if PARVANE_LUA_INTERNALS
    void prototype(const Proto* p);
#else
    void prototype(int function_index);
#endif
#if PARVANE_LUA_INTERNALS
    void thread();
#endif
    // Numbers the object on top of the stack in the table at table_index, keyed by itself or by the value at
    // key_index; false when it had a number already, which is then written as a reference.
    bool take_reference(int table_index, int key_index);
};

bool Writer::take_reference(int table_index, int key_index)
{
    lua_pushvalue(L, key_index);
    lua_rawget(L, table_index);
    if (lua_isinteger(L, -1))
    {
        const lua_Integer number = lua_tointeger(L, -1);
        lua_pop(L, 1);
        integer(static_cast<int32_t>(TAG_REFERENCE + number));
        return false;
    }
    lua_pop(L, 1);
    if (next_reference > INT32_MAX - TAG_REFERENCE - 1)
        trail.fail("object too complex");
    lua_pushvalue(L, key_index);
    lua_pushinteger(L, next_reference++);
    lua_rawset(L, table_index);
    return true;
}

void Writer::value()
{
    luaL_checkstack(L, 8, "object too complex");
    const int type = lua_type(L, -1);
    switch (type)
    {
    case LUA_TNIL:
        integer(TAG_NIL);
        return;
    case LUA_TBOOLEAN:
    case LUA_TLIGHTUSERDATA:
    case LUA_TNUMBER:
        typed(type);
        return;
    default:
        break;
    }
    if (!take_reference(references, lua_gettop(L)))
        return;
    lua_pushvalue(L, -1);
    lua_gettable(L, permanents);
    if (!lua_isnil(L, -1))
    {
        integer(TAG_PERMANENT);
        byte(type);
        value();
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);
    typed(type);
}

void Writer::typed(int type)
{
    if (depth >= max_depth || !stack.has_room())
        trail.fail("object too complex");
    ++depth;
    switch (type)
    {
    case LUA_TBOOLEAN:
        integer(TAG_BOOLEAN);
        byte(lua_toboolean(L, -1) ? 1 : 0);
        break;
    case LUA_TLIGHTUSERDATA:
        integer(TAG_LIGHT_USERDATA);
        size(reinterpret_cast<uintptr_t>(lua_touserdata(L, -1)));
        break;
    case LUA_TNUMBER:
        integer(TAG_NUMBER);
        if (lua_isinteger(L, -1))
        {
            byte(1);
            number_bits(static_cast<uint64_t>(lua_tointeger(L, -1)));
        }
        else
        {
            byte(0);
            const double v = lua_tonumber(L, -1);
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof(bits));
            number_bits(bits);
        }
        break;
    case LUA_TSTRING:
    {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        integer(TAG_STRING);
        size(length);
        bytes(text, length);
        break;
    }
    case LUA_TTABLE:
    case LUA_TUSERDATA:
        table_or_userdata(type);
        break;
    case LUA_TFUNCTION:
        function();
        break;
#if PARVANE_LUA_INTERNALS
    case LUA_TTHREAD:
        thread();
        break;
#endif
    default:
        trail.fail("trying to persist unknown type %d", type);
    }
    --depth;
}

void Writer::table_or_userdata(int type)
{
    integer(type == LUA_TTABLE ? TAG_TABLE : TAG_USERDATA);
    bool literal = type == LUA_TTABLE;
    if (lua_getmetatable(L, -1))
    {
        lua_pushlstring(L, special_key.data(), special_key.size());
        lua_rawget(L, -2);
        if (lua_isfunction(L, -1))
        {
            lua_pushvalue(L, -3);
            if (special_io)
            {
                lua_pushlightuserdata(L, reinterpret_cast<void*>(&persistence_write_raw));
                lua_pushlightuserdata(L, this);
            }
            raw.clear();
            lua_call(L, special_io ? 3 : 1, 1);
            std::vector<uint8_t> written;
            written.swap(raw);
            if (!lua_isfunction(L, -1))
                trail.fail("%s did not return a function", special_key.c_str());
            byte(1);
            value();
            if (!written.empty())
                bytes(written.data(), written.size());
            lua_pop(L, 2);
            return;
        }
        if (lua_isboolean(L, -1))
            literal = lua_toboolean(L, -1) != 0;
        else if (!lua_isnil(L, -1))
            trail.fail("bad value for %s", special_key.c_str());
        lua_pop(L, 2);
    }
    if (!literal)
        trail.fail(type == LUA_TTABLE ? "attempt to persist forbidden table" : "attempt to literally persist userdata");
    byte(0);
    if (type == LUA_TTABLE)
    {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0)
        {
            trail.push_key(-2);
            lua_pushvalue(L, -2);
            value();
            lua_pop(L, 1);
            value();
            lua_pop(L, 1);
            trail.pop();
        }
        integer(TAG_NIL);
    }
    else
    {
        const std::size_t length = lua_rawlen(L, -1);
        size(length);
        bytes(lua_touserdata(L, -1), length);
    }
    trail.push("@metatable");
    if (lua_getmetatable(L, -1))
    {
        value();
        lua_pop(L, 1);
    }
    else
        integer(TAG_NIL);
    trail.pop();
}

void Writer::function()
{
    lua_Debug info;
    lua_pushvalue(L, -1);
    lua_getinfo(L, ">u", &info);
    const int upvalues = info.nups;
    const int function_index = lua_gettop(L);
    if (lua_iscfunction(L, -1))
    {
        lua_CFunction native = lua_tocfunction(L, -1);
        if (upvalues == 0)
            trail.fail("attempt to persist a light C function (%p)", reinterpret_cast<void*>(native));
        integer(TAG_FUNCTION);
        byte(1);
        byte(upvalues);
        lua_pushcfunction(L, native);
        value();
        lua_pop(L, 1);
        trail.push(".upvalues");
        for (int i = 1; i <= upvalues; ++i)
        {
            trail.push("[%d]", i);
            lua_getupvalue(L, function_index, i);
            value();
            lua_pop(L, 1);
            trail.pop();
        }
        trail.pop();
        return;
    }
#if PARVANE_LUA_INTERNALS
    // Anything but a Lua closure here has no prototype to write.
    if (!ttisLclosure(L->top - 1))
        trail.fail("attempt to persist unknown function type");
#endif
    integer(TAG_FUNCTION);
    byte(0);
    byte(upvalues);
    trail.push(".proto");
#if PARVANE_LUA_INTERNALS
    prototype(static_cast<const LClosure*>(lua_topointer(L, function_index))->p);
#else
    prototype(function_index);
#endif
    trail.pop();
    trail.push(".upvalues");
    for (int i = 1; i <= upvalues; ++i)
    {
        const char* name = lua_getupvalue(L, function_index, i);
        trail.push(".%s", name != nullptr ? name : "?");
        const void* identity = lua_upvalueid(L, function_index, i);
        lua_pushlightuserdata(L, const_cast<void*>(identity));
        if (take_reference(references, -1))
        {
            // An upvalue the permanents table holds by its identity travels as its key; the type byte is that
            // of the value the upvalue holds, which the reader's permanent stands for.
            lua_gettable(L, permanents);
            if (!lua_isnil(L, -1))
            {
                integer(TAG_PERMANENT);
                byte(lua_type(L, -2));
                value();
            }
            else
            {
                lua_pop(L, 1);
                upvalue();
                lua_pushnil(L);
            }
        }
        lua_pop(L, 2);
        trail.pop();
    }
    trail.pop();
}

#if PARVANE_LUA_INTERNALS
// Pushes a value of the interpreter's own (a constant, a name) to write it.
void push_object(lua_State* L, const TValue* object)
{
    lua_pushnil(L);
    setobj2s(L, L->top - 1, object);
}

void push_name(lua_State* L, TString* name)
{
    lua_pushnil(L);
    if (name != nullptr)
        setsvalue2s(L, L->top - 1, name);
}

// A prototype, numbered by its identity: its lines, parameters, instructions, constants, nested prototypes
// (each numbered the same way), upvalue descriptors and, with the debug setting on, its debug information.
void Writer::prototype(const Proto* p)
{
    lua_pushlightuserdata(L, const_cast<Proto*>(p));
    const bool first = take_reference(references, -1);
    lua_pop(L, 1);
    if (!first)
        return;
    if (depth >= max_depth || !stack.has_room())
        trail.fail("object too complex");
    ++depth;
    integer(TAG_PROTOTYPE);
    integer(p->linedefined);
    integer(p->lastlinedefined);
    byte(p->numparams);
    byte(p->is_vararg);
    byte(p->maxstacksize);
    integer(p->sizecode);
    for (int i = 0; i < p->sizecode; ++i)
        integer(static_cast<int32_t>(p->code[i]));
    integer(p->sizek);
    trail.push(".constants");
    for (int i = 0; i < p->sizek; ++i)
    {
        trail.push("[%d]", i);
        push_object(L, &p->k[i]);
        value();
        lua_pop(L, 1);
        trail.pop();
    }
    trail.pop();
    integer(p->sizep);
    trail.push(".protos");
    for (int i = 0; i < p->sizep; ++i)
    {
        trail.push("[%d]", i);
        prototype(p->p[i]);
        trail.pop();
    }
    trail.pop();
    integer(p->sizeupvalues);
    for (int i = 0; i < p->sizeupvalues; ++i)
    {
        byte(p->upvalues[i].instack);
        byte(p->upvalues[i].idx);
    }
    byte(debug ? 1 : 0);
    if (debug)
    {
        push_name(L, p->source);
        value();
        lua_pop(L, 1);
        integer(p->sizelineinfo);
        for (int i = 0; i < p->sizelineinfo; ++i)
            integer(p->lineinfo[i]);
        integer(p->sizelocvars);
        trail.push(".locvars");
        for (int i = 0; i < p->sizelocvars; ++i)
        {
            trail.push("[%d]", i);
            integer(p->locvars[i].startpc);
            integer(p->locvars[i].endpc);
            push_name(L, p->locvars[i].varname);
            value();
            lua_pop(L, 1);
            trail.pop();
        }
        trail.pop();
        trail.push(".upvalnames");
        for (int i = 0; i < p->sizeupvalues; ++i)
        {
            trail.push("[%d]", i);
            push_name(L, p->upvalues[i].name);
            value();
            lua_pop(L, 1);
            trail.pop();
        }
        trail.pop();
    }
    --depth;
}
#else
// The prototype of the Lua closure at the index, numbered by its code: closures made by one function
// expression are dumped alike and share the prototype again when read.
void Writer::prototype(int function_index)
{
    std::vector<uint8_t> chunk;
    lua_pushvalue(L, function_index);
    const int status = lua_dump(L, dump_chunk, &chunk, debug ? 0 : 1);
    lua_pop(L, 1);
    const std::string& header = chunk_header();
    if (status != 0 || chunk.size() <= CHUNK_PREFIX_SIZE ||
        std::memcmp(chunk.data(), header.data(), header.size()) != 0)
        trail.fail("could not write data");
    const std::size_t body_size = chunk.size() - CHUNK_PREFIX_SIZE;
    lua_pushlstring(L, reinterpret_cast<const char*>(chunk.data() + CHUNK_PREFIX_SIZE), body_size);
    if (take_reference(prototypes, -1))
    {
        integer(TAG_PROTOTYPE);
        size(body_size);
        bytes(chunk.data() + CHUNK_PREFIX_SIZE, body_size);
    }
    lua_pop(L, 1);
}
#endif

#if PARVANE_LUA_INTERNALS
// A thread: its stack slots, status, call frames and open upvalues. Only a thread that is not running can be
// written: a fresh or finished one, one suspended by yield, or one that ended in an error.
void Writer::thread()
{
    lua_State* co = lua_tothread(L, -1);
    if (co == L)
        trail.fail("cannot persist currently running thread");
    if (co->status == LUA_OK && co->ci != &co->base_ci)
        trail.fail("cannot persist a running thread");
    const int status = co->status;
    const auto slot_of = [co](const TValue* slot) { return static_cast<uint64_t>(slot - co->stack); };
    integer(TAG_THREAD);
    integer(co->stacksize);
    const uint64_t used = slot_of(co->top);
    size(used);
    trail.push(".stack");
    for (uint64_t i = 0; i < used; ++i)
    {
        trail.push("[%d]", static_cast<int>(i));
        lua_pushnil(L);
        setobj2s(L, L->top - 1, co->stack + i);
        value();
        lua_pop(L, 1);
        trail.pop();
    }
    trail.pop();
    byte(status);
    size(static_cast<uint64_t>(co->errfunc) / sizeof(TValue));
    trail.push(".callinfo");
    int index = 0;
    for (CallInfo* ci = &co->base_ci;; ci = ci->next)
    {
        trail.push("[%d]", index++);
        if (ci->callstatus > 0xFF)
            trail.fail("cannot persist a thread in a finalizer");
        if ((ci->callstatus & CIST_HOOKYIELD) != 0)
            trail.fail("cannot persist yielded hooks");
        size(slot_of(ci->func));
        size(slot_of(ci->top));
        // The base frame's result count is never set: it expects none.
        const auto results = static_cast<uint16_t>(static_cast<int16_t>(ci == &co->base_ci ? 0 : ci->nresults));
        byte(results & 0xFF);
        byte(results >> 8);
        byte(ci->callstatus);
        if (status != LUA_OK && (ci->callstatus & CIST_YPCALL) != 0)
            size(static_cast<uint64_t>(ci->extra) / sizeof(TValue));
        if (status != LUA_OK && (ci->callstatus & CIST_LUA) != 0)
        {
            size(slot_of(ci->u.l.base));
            size(static_cast<uint64_t>(ci->u.l.savedpc - clLvalue(ci->func)->p->code));
        }
        else if (status != LUA_OK)
        {
            // The base frame runs no function; its continuation field is never set.
            const bool continuation = status == LUA_YIELD && ci != &co->base_ci && ci->u.c.k != nullptr;
            byte(continuation ? 1 : 0);
            if (continuation)
            {
                integer(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ci->u.c.ctx))));
                // Travels as a light C function (a permanent); the pointer is only compared, never called as one.
                lua_pushcfunction(L, reinterpret_cast<lua_CFunction>(reinterpret_cast<void (*)()>(ci->u.c.k)));
                trail.push(".continuation");
                value();
                trail.pop();
                lua_pop(L, 1);
            }
        }
        const bool last = ci == co->ci;
        byte(last ? 1 : 0);
        trail.pop();
        if (last)
            break;
    }
    trail.pop();
    if (status == LUA_YIELD)
        size(static_cast<uint64_t>(co->ci->extra) / sizeof(TValue));
    trail.push(".openupval");
    index = 0;
    for (UpVal* upvalue = co->openupval; upvalue != nullptr; upvalue = upvalue->u.open.next)
    {
        size(slot_of(upvalue->v) + 1);
        trail.push("[%d]", index++);
        lua_pushlightuserdata(L, upvalue);
        if (take_reference(references, -1))
        {
            lua_pop(L, 1);
            lua_pushnil(L);
            setobj2s(L, L->top - 1, upvalue->v);
            this->upvalue();
        }
        lua_pop(L, 1);
        trail.pop();
    }
    trail.pop();
    size(0);
}
#endif

void write_header(Writer& w)
{
    w.bytes("ERIS", 4);
    w.byte(sizeof(lua_Number));
    uint64_t bits;
    std::memcpy(&bits, &HEADER_TEST, sizeof(bits));
    w.number_bits(bits);
    w.byte(sizeof(lua_Integer));
    w.byte(4);
    w.byte(8);
}

// ---- Reading ----

struct Reader
{
    lua_State* L;
    PersistenceReader reader;
    void* reader_data;
    int permanents;
    int references;
    int upvalue_users;
    int factories;
    Trail trail;
    lua_Integer next_reference = 1;
    int depth = 0;
    int max_depth = MAX_DEPTH;
    // The room left on the thread's native stack, asked with the depth.
    NativeStackRoom stack = NativeStackRoom();
    int int_size = 4;
    int size_size = 8;
    bool special_io = false;
    bool run_restore_functions = true;
    // The part of the reader's last chunk not read yet.
    const uint8_t* chunk = nullptr;
    std::size_t chunk_left = 0;
    // Bytes of one read that spans chunks, gathered.
    std::vector<uint8_t> gathered = {};

    bool next_chunk()
    {
        std::size_t size = 0;
        const char* bytes = reader(L, reader_data, &size);
        if (bytes == nullptr || size == 0)
            return false;
        chunk = reinterpret_cast<const uint8_t*>(bytes);
        chunk_left = size;
        return true;
    }
    // The next count bytes: in place when one chunk holds them, else gathered from the chunks that follow;
    // false at the end of input. Valid until the next read.
    bool try_take(std::size_t count, const uint8_t*& out)
    {
        if (count == 0)
        {
            out = chunk;
            return true;
        }
        if (chunk_left == 0 && !next_chunk())
            return false;
        if (count <= chunk_left)
        {
            out = chunk;
            chunk += count;
            chunk_left -= count;
            return true;
        }
        gathered.clear();
        while (count > 0)
        {
            if (chunk_left == 0 && !next_chunk())
                return false;
            const std::size_t part = std::min(count, chunk_left);
            gathered.insert(gathered.end(), chunk, chunk + part);
            chunk += part;
            chunk_left -= part;
            count -= part;
        }
        out = gathered.data();
        return true;
    }
    const uint8_t* take(std::size_t count)
    {
        const uint8_t* out = nullptr;
        if (!try_take(count, out))
            trail.fail("could not read data");
        return out;
    }
    int byte() { return *take(1); }
    // The length of a string or block: never more than a stream holds.
    std::size_t checked_count(uint64_t count)
    {
        if (count > MAX_STREAM_SIZE)
            trail.fail("could not read data");
        return static_cast<std::size_t>(count);
    }
    uint64_t unsigned_value(int width)
    {
        const uint8_t* p = take(static_cast<std::size_t>(width));
        uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<uint64_t>(p[i]) << (8 * i);
        return v;
    }
    int32_t integer()
    {
        const uint64_t v = unsigned_value(int_size);
        if (int_size == 2)
            return static_cast<int16_t>(static_cast<uint16_t>(v));
        if (int_size == 4)
            return static_cast<int32_t>(static_cast<uint32_t>(v));
        const auto wide = static_cast<int64_t>(v);
        if (wide < INT32_MIN || wide > INT32_MAX)
            trail.fail("int value would get truncated");
        return static_cast<int32_t>(wide);
    }
    uint64_t size() { return unsigned_value(size_size); }

    void value();
    void tagged(int32_t tag);
    void store_reference(lua_Integer number)
    {
        lua_pushinteger(L, number);
        lua_pushvalue(L, -2);
        lua_rawset(L, references);
    }
    lua_Integer reserve() { return next_reference++; }
    // Marks a number that no value reference may name (a prototype or an upvalue).
    void store_marker(lua_Integer number)
    {
        lua_pushboolean(L, 0);
        store_reference(number);
        lua_pop(L, 1);
    }
    void table_or_userdata(int tag);
    void function();
#if PARVANE_LUA_INTERNALS
    // Prototypes read so far, by number: anchored by the closures and prototypes that hold them.
    std::unordered_map<lua_Integer, Proto*> prototypes = {};
    int32_t count();
    void constant(bool name);
    TString* name();
    void prototype(Proto** slot, GCObject* owner);
    void prototype_debug(Proto* p);
#else
    int prototype_factory();
#endif
#if PARVANE_LUA_INTERNALS
    void thread();
    void open_upvalue(lua_State* co, StkId slot);
#endif
    void permanent();
    // Tag 13 after its tag: reads the type byte and the key, pushes the object the permanents table gives for
    // the key and answers the number reserved for it.
    lua_Integer permanent_object();
    // Records the closure's slot as the first user of the upvalue numbered so, for closures that join it.
    void remember_first_user(lua_Integer upvalue_number, int closure, int slot);
};

void Reader::value()
{
    luaL_checkstack(L, 8, "object too complex");
    if (depth >= max_depth || !stack.has_room())
        trail.fail("object too complex");
    ++depth;
    tagged(integer());
    --depth;
}

void Reader::tagged(int32_t tag)
{
    switch (tag)
    {
    case TAG_NIL:
        lua_pushnil(L);
        break;
    case TAG_BOOLEAN:
        lua_pushboolean(L, byte() != 0);
        break;
    case TAG_LIGHT_USERDATA:
        lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(size())));
        break;
    case TAG_NUMBER:
    {
        const int is_integer = byte();
        const uint64_t bits = unsigned_value(8);
        if (is_integer != 0)
            lua_pushinteger(L, static_cast<lua_Integer>(bits));
        else
        {
            double v;
            std::memcpy(&v, &bits, sizeof(v));
            lua_pushnumber(L, v);
        }
        break;
    }
    case TAG_STRING:
    {
        const std::size_t count = checked_count(size());
        const uint8_t* p = take(count);
        lua_pushlstring(L, reinterpret_cast<const char*>(p), count);
        store_reference(reserve());
        break;
    }
    case TAG_TABLE:
    case TAG_USERDATA:
        table_or_userdata(tag);
        break;
    case TAG_FUNCTION:
        function();
        break;
#if PARVANE_LUA_INTERNALS
    case TAG_THREAD:
        thread();
        break;
#endif
    case TAG_PERMANENT:
        permanent();
        break;
    default:
        if (tag > TAG_REFERENCE)
        {
            lua_pushinteger(L, tag - TAG_REFERENCE);
            lua_rawget(L, references);
            if (lua_isnil(L, -1) || lua_isboolean(L, -1))
                trail.fail("invalid reference #%d. this usually means a special persistence callback of a table "
                           "referenced said table (directly or indirectly via an upvalue).",
                           static_cast<int>(tag - TAG_REFERENCE));
            break;
        }
        trail.fail("trying to unpersist unknown type %d", static_cast<int>(tag));
    }
}

void Reader::table_or_userdata(int tag)
{
    const int special = byte();
    if (special != 0)
    {
        const lua_Integer number = reserve();
        value();
        if (!lua_isfunction(L, -1) || (!run_restore_functions && !lua_iscfunction(L, -1)))
            trail.fail("invalid restore function");
        if (special_io)
            lua_pushlightuserdata(L, this);
        lua_call(L, special_io ? 1 : 0, 1);
        const int expected = tag == TAG_TABLE ? LUA_TTABLE : LUA_TUSERDATA;
        if (lua_type(L, -1) != expected)
            trail.fail("bad unpersist function (%s expected, returned %s)", type_name(expected),
                       type_name(lua_type(L, -1)));
        store_reference(number);
        return;
    }
    if (tag == TAG_TABLE)
    {
        lua_newtable(L);
        store_reference(reserve());
        for (;;)
        {
            trail.push("@key");
            value();
            trail.pop();
            if (lua_isnil(L, -1))
            {
                lua_pop(L, 1);
                break;
            }
            trail.push_key(-1);
            value();
            if (lua_isnil(L, -1))
                trail.fail("bad table value, got a nil value");
            if (lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) != lua_tonumber(L, -2))
                trail.fail("bad table value, got a nil value");
            trail.pop();
            lua_rawset(L, -3);
        }
    }
    else
    {
        const std::size_t count = checked_count(size());
        const uint8_t* p = take(count);
        void* block = lua_newuserdata(L, count);
        if (count > 0)
            std::memcpy(block, p, count);
        store_reference(reserve());
    }
    trail.push("@metatable");
    value();
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else if (lua_isnil(L, -1))
        lua_pop(L, 1);
    else
        trail.fail("bad metatable, not nil or table");
    trail.pop();
}

#if PARVANE_LUA_INTERNALS
int32_t Reader::count()
{
    const int32_t n = integer();
    if (n < 0)
        trail.fail("invalid prototype");
    return n;
}

// A constant or a name of a prototype: nil, a boolean, a number or a string (or a reference to a string read
// before). Nothing else may stand there: no restore function runs while a prototype is half read.
void Reader::constant(bool name)
{
    luaL_checkstack(L, 8, "object too complex");
    // Counted in the depth like every value read.
    if (depth >= max_depth || !stack.has_room())
        trail.fail("object too complex");
    ++depth;
    const int32_t tag = integer();
    if (tag != TAG_NIL && tag != TAG_STRING && tag <= TAG_REFERENCE &&
        (name || (tag != TAG_BOOLEAN && tag != TAG_NUMBER)))
        trail.fail("invalid prototype");
    tagged(tag);
    if (tag > TAG_REFERENCE && lua_type(L, -1) != LUA_TSTRING)
        trail.fail("invalid prototype");
    --depth;
}

TString* Reader::name()
{
    constant(true);
    TString* text = lua_isnil(L, -1) ? nullptr : tsvalue(L->top - 1);
    lua_pop(L, 1);
    return text;
}

// Reads a prototype (tag 9 and its payload, or a reference to one read before) into the empty field slot of
// owner, a closure or the enclosing prototype. A new prototype enters the slot as soon as it is made and gets
// its number before its constants; each array is allocated, cleared and given its size before it is filled,
// so the collector may run at any point.
void Reader::prototype(Proto** slot, GCObject* owner)
{
    luaL_checkstack(L, 8, "object too complex");
    if (depth >= max_depth || !stack.has_room())
        trail.fail("object too complex");
    ++depth;
    const int32_t tag = integer();
    if (tag > TAG_REFERENCE)
    {
        const auto found = prototypes.find(tag - TAG_REFERENCE);
        if (found == prototypes.end())
            trail.fail("invalid prototype");
        *slot = found->second;
        luaC_objbarrier(L, owner, *slot);
        --depth;
        return;
    }
    if (tag != TAG_PROTOTYPE)
        trail.fail("invalid prototype");
    Proto* p = luaF_newproto(L);
    *slot = p;
    luaC_objbarrier(L, owner, p);
    const lua_Integer number = reserve();
    store_marker(number);
    prototypes[number] = p;
    p->linedefined = integer();
    p->lastlinedefined = integer();
    p->numparams = static_cast<lu_byte>(byte());
    p->is_vararg = static_cast<lu_byte>(byte());
    p->maxstacksize = static_cast<lu_byte>(byte());
    const int32_t instructions = count();
    p->code = luaM_newvector(L, instructions, Instruction);
    p->sizecode = instructions;
    for (int32_t i = 0; i < instructions; ++i)
        p->code[i] = static_cast<Instruction>(unsigned_value(4));
    const int32_t constants = count();
    p->k = luaM_newvector(L, constants, TValue);
    for (int32_t i = 0; i < constants; ++i)
        setnilvalue(&p->k[i]);
    p->sizek = constants;
    trail.push(".constants");
    for (int32_t i = 0; i < constants; ++i)
    {
        trail.push("[%d]", i);
        constant(false);
        setobj(L, &p->k[i], L->top - 1);
        luaC_barrier(L, p, L->top - 1);
        lua_pop(L, 1);
        trail.pop();
    }
    trail.pop();
    const int32_t nested = count();
    p->p = luaM_newvector(L, nested, Proto*);
    for (int32_t i = 0; i < nested; ++i)
        p->p[i] = nullptr;
    p->sizep = nested;
    trail.push(".protos");
    for (int32_t i = 0; i < nested; ++i)
    {
        trail.push("[%d]", i);
        prototype(&p->p[i], obj2gco(p));
        trail.pop();
    }
    trail.pop();
    const int32_t upvalues = count();
    p->upvalues = luaM_newvector(L, upvalues, Upvaldesc);
    for (int32_t i = 0; i < upvalues; ++i)
        p->upvalues[i] = Upvaldesc{nullptr, 0, 0};
    p->sizeupvalues = upvalues;
    for (int32_t i = 0; i < upvalues; ++i)
    {
        p->upvalues[i].instack = static_cast<lu_byte>(byte());
        p->upvalues[i].idx = static_cast<lu_byte>(byte());
    }
    if (byte() != 0)
        prototype_debug(p);
    --depth;
}

void Reader::prototype_debug(Proto* p)
{
    TString* source = name();
    p->source = source != nullptr ? source : luaS_newliteral(L, "");
    luaC_objbarrier(L, p, p->source);
    // Error positions index the line information by instruction: a line for each, or none.
    const int32_t lines = count();
    if (lines != 0 && lines != p->sizecode)
        trail.fail("invalid prototype");
    p->lineinfo = luaM_newvector(L, lines, int);
    p->sizelineinfo = lines;
    for (int32_t i = 0; i < lines; ++i)
        p->lineinfo[i] = integer();
    const int32_t locals = count();
    p->locvars = luaM_newvector(L, locals, LocVar);
    for (int32_t i = 0; i < locals; ++i)
        p->locvars[i] = LocVar{nullptr, 0, 0};
    p->sizelocvars = locals;
    trail.push(".locvars");
    for (int32_t i = 0; i < locals; ++i)
    {
        trail.push("[%d]", i);
        p->locvars[i].startpc = integer();
        p->locvars[i].endpc = integer();
        p->locvars[i].varname = name();
        if (p->locvars[i].varname != nullptr)
            luaC_objbarrier(L, p, p->locvars[i].varname);
        trail.pop();
    }
    trail.pop();
    trail.push(".upvalnames");
    for (int i = 0; i < p->sizeupvalues; ++i)
    {
        trail.push("[%d]", i);
        p->upvalues[i].name = name();
        if (p->upvalues[i].name != nullptr)
            luaC_objbarrier(L, p, p->upvalues[i].name);
        trail.pop();
    }
    trail.pop();
}
#else
// Reads a prototype (new, or a reference to one read before) and pushes its factory; returns the number of
// upvalues its closures have.
int Reader::prototype_factory()
{
    const int32_t tag = integer();
    if (tag == TAG_PROTOTYPE)
    {
        const lua_Integer number = reserve();
        store_marker(number);
        const std::size_t count = checked_count(size());
        const uint8_t* body = take(count);
        std::string chunk;
        int upvalues = 0;
        if (!factory_chunk(body, static_cast<std::size_t>(count), chunk, upvalues))
            trail.fail("invalid prototype");
        ChunkSource source{reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()};
        if (lua_load(L, read_chunk, &source, "=persisted", "b") != LUA_OK)
            lua_error(L);
        lua_pushvalue(L, -1);
        lua_rawseti(L, factories, number);
        lua_pushinteger(L, upvalues);
        lua_rawseti(L, factories, -number);
        return upvalues;
    }
    if (tag <= TAG_REFERENCE || lua_rawgeti(L, factories, tag - TAG_REFERENCE) != LUA_TFUNCTION)
        trail.fail("invalid prototype");
    lua_rawgeti(L, factories, -(tag - TAG_REFERENCE));
    const auto upvalues = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return upvalues;
}
#endif

void Reader::function()
{
    const int kind = byte();
    const int upvalues = byte();
    if (kind == 1)
    {
        const lua_Integer number = reserve();
        value();
        if (!lua_iscfunction(L, -1))
            trail.fail("bad C closure (C function expected, got %s)", type_name(lua_type(L, -1)));
        lua_CFunction native = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (native == nullptr)
            trail.fail("bad C closure (C function expected, got null)");
        luaL_checkstack(L, upvalues + 4, "object too complex");
        for (int i = 0; i < upvalues; ++i)
            lua_pushnil(L);
        lua_pushcclosure(L, native, upvalues);
        store_reference(number);
        const int closure = lua_gettop(L);
        trail.push(".upvalues");
        for (int i = 1; i <= upvalues; ++i)
        {
            trail.push("[%d]", i);
            value();
            lua_setupvalue(L, closure, i);
            trail.pop();
        }
        trail.pop();
        return;
    }
    if (kind != 0)
        trail.fail("attempt to unpersist unknown function type");
    const lua_Integer number = reserve();
#if PARVANE_LUA_INTERNALS
    // The closure is made and numbered first; its prototype is attached as soon as it exists, so the collector
    // always finds it through the closure.
    LClosure* made = luaF_newLclosure(L, upvalues);
    lua_pushnil(L);
    setclLvalue(L, L->top - 1, made);
    store_reference(number);
    trail.push(".proto");
    prototype(&made->p, obj2gco(made));
    trail.pop();
    // Upvalue access indexes the closure's slots by the prototype's descriptors: the two counts must agree.
    if (made->p->sizeupvalues != upvalues)
        trail.fail("invalid prototype");
    luaF_initupvals(L, made);
#else
    trail.push(".proto");
    const int prototype_upvalues = prototype_factory();
    trail.pop();
    if (prototype_upvalues != upvalues)
        trail.fail("invalid prototype");
    lua_call(L, 0, 1);
    lua_call(L, 0, 1);
    store_reference(number);
#endif
    const int closure = lua_gettop(L);
    trail.push(".upvalues");
    for (int i = 1; i <= upvalues; ++i)
    {
        if (trail.on)
        {
            trail.push(".%s", lua_getupvalue(L, closure, i));
            lua_pop(L, 1);
        }
        // The upvalue, new or a reference, is a value read.
        if (depth >= max_depth || !stack.has_room())
            trail.fail("object too complex");
        ++depth;
        const int32_t tag = integer();
        if (tag == TAG_UPVALUE)
        {
            // Remembered as the upvalue's first user, so later closures join it.
            const lua_Integer upvalue_number = reserve();
            store_marker(upvalue_number);
            remember_first_user(upvalue_number, closure, i);
            value();
            lua_setupvalue(L, closure, i);
        }
        else if (tag == TAG_PERMANENT)
        {
            // A permanent upvalue: the object its key names becomes the slot's value, and this closure its
            // first user, so later closures join it.
            const lua_Integer upvalue_number = permanent_object();
            store_marker(upvalue_number);
            remember_first_user(upvalue_number, closure, i);
            lua_setupvalue(L, closure, i);
        }
        else if (tag > TAG_REFERENCE)
        {
            lua_rawgeti(L, upvalue_users, tag - TAG_REFERENCE);
            if (!lua_istable(L, -1))
                trail.fail("invalid upvalue reference #%d.", static_cast<int>(tag - TAG_REFERENCE));
            lua_rawgeti(L, -1, 1);
            lua_rawgeti(L, -2, 2);
            const auto index = static_cast<int>(lua_tointeger(L, -1));
            lua_pop(L, 1);
            lua_upvaluejoin(L, closure, i, lua_gettop(L), index);
            lua_pop(L, 2);
        }
        else
            trail.fail("invalid upvalue");
        --depth;
        trail.pop();
    }
    trail.pop();
}

lua_Integer Reader::permanent_object()
{
    const int type = byte();
    const lua_Integer number = reserve();
    value();
    lua_gettable(L, permanents);
    if (lua_isnil(L, -1))
        trail.fail("bad permanent value (no value)");
    if (lua_type(L, -1) != type)
        trail.fail("bad permanent value (%s expected, got %s)", type_name(type), type_name(lua_type(L, -1)));
    return number;
}

void Reader::permanent()
{
    store_reference(permanent_object());
}

void Reader::remember_first_user(lua_Integer upvalue_number, int closure, int slot)
{
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, closure);
    lua_rawseti(L, -2, 1);
    lua_pushinteger(L, slot);
    lua_rawseti(L, -2, 2);
    lua_rawseti(L, upvalue_users, upvalue_number);
}

#if PARVANE_LUA_INTERNALS
// Makes the stack slot of the thread an open upvalue numbered by the stream. A new upvalue gets a holder
// closure as its first user, so later closures join it; one that closures read earlier hold (closed) is
// reopened in place on the slot, which keeps it shared.
void Reader::open_upvalue(lua_State* co, StkId slot)
{
    // The upvalue, new or a reference, is a value read.
    if (depth >= max_depth || !stack.has_room())
        trail.fail("object too complex");
    ++depth;
    const int32_t tag = integer();
    if (tag == TAG_UPVALUE)
    {
        const lua_Integer number = reserve();
        store_marker(number);
        if (luaL_loadstring(L, "local value return function() return value end") != LUA_OK)
            lua_error(L);
        lua_call(L, 0, 1);
        LClosure* holder = clLvalue(L->top - 1);
        UpVal* upvalue = luaF_findupval(co, slot);
        luaC_upvdeccount(L, holder->upvals[0]);
        holder->upvals[0] = upvalue;
        ++upvalue->refcount;
        upvalue->u.open.touched = 1;
        lua_createtable(L, 2, 0);
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, 1);
        lua_pushinteger(L, 1);
        lua_rawseti(L, -2, 2);
        lua_rawseti(L, upvalue_users, number);
        lua_pop(L, 1);
        // The value is the slot's own; the stream repeats it.
        value();
        lua_pop(L, 1);
        --depth;
        return;
    }
    if (tag <= TAG_REFERENCE || lua_rawgeti(L, upvalue_users, tag - TAG_REFERENCE) != LUA_TTABLE)
        trail.fail("invalid upvalue");
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    const auto index = static_cast<int>(lua_tointeger(L, -1));
    auto* upvalue = static_cast<UpVal*>(lua_upvalueid(L, -2, index));
    lua_pop(L, 3);
    if (upvalue == nullptr || upisopen(upvalue))
        trail.fail("invalid upvalue");
    upvalue->v = slot;
    upvalue->u.open.next = nullptr;
    upvalue->u.open.touched = 1;
    UpVal** tail = &co->openupval;
    while (*tail != nullptr)
        tail = &(*tail)->u.open.next;
    *tail = upvalue;
    if (co->twups == co)
    {
        co->twups = G(co)->twups;
        G(co)->twups = co;
    }
    --depth;
}

// A thread, checked so that no frame, register or upvalue lies outside its stack and every saved instruction
// inside its function's code. A suspended thread is checked further so that resuming it can only continue its
// frames: each Lua frame spans its function's registers and each C frame below the current one returns through
// the library continuation it was written with. A thread that ended in an error is never resumed again.
void Reader::thread()
{
    lua_State* co = lua_newthread(L);
    store_reference(reserve());
    const int32_t stack_size = integer();
    if (stack_size <= EXTRA_STACK || stack_size > LUAI_MAXSTACK)
        trail.fail("stack index out of bounds");
    luaD_reallocstack(co, stack_size);
    const uint64_t usable = static_cast<uint64_t>(stack_size - EXTRA_STACK);
    // The collector shrinks a thread's stack to what its frames use. Until the frames are read, the base frame
    // claims the whole stack, so values read meanwhile (which may run the collector) never see it shrink.
    co->base_ci.top = co->stack + usable;
    // Slot 0 always holds the base frame's function slot.
    const uint64_t used = size();
    if (used == 0 || used > usable)
        trail.fail("stack index out of bounds");
    trail.push(".stack");
    for (uint64_t i = 0; i < used; ++i)
    {
        trail.push("[%d]", static_cast<int>(i));
        value();
        setobj2s(co, co->stack + i, L->top - 1);
        co->top = co->stack + i + 1;
        lua_pop(L, 1);
        trail.pop();
    }
    trail.pop();
    const int status = byte();
    if (status < LUA_OK || status > LUA_ERRERR)
        trail.fail("invalid thread status");
    const bool suspended = status == LUA_YIELD;
    const bool dead = status != LUA_OK && !suspended;
    const uint64_t handler = size();
    if (handler >= used)
        trail.fail("stack index out of bounds");
    if (handler != 0 && !ttisfunction(co->stack + handler))
        trail.fail("invalid errfunc");
    co->errfunc = static_cast<ptrdiff_t>(handler * sizeof(TValue));
    // The slot of the function that a protected call or a yield runs.
    const auto extra_slot = [&]() {
        const uint64_t extra = size();
        if (extra >= used || !ttisfunction(co->stack + extra))
            trail.fail("invalid callinfo");
        return static_cast<ptrdiff_t>(extra * sizeof(TValue));
    };
    trail.push(".callinfo");
    CallInfo* ci = &co->base_ci;
    StkId base_top = nullptr;
    uint64_t previous_func = 0;
    for (int index = 0;; ++index)
    {
        trail.push("[%d]", index);
        const bool first = index == 0;
        const uint64_t func = size();
        const uint64_t top = size();
        const int low = byte();
        const int results = static_cast<int16_t>(static_cast<uint16_t>(low | (byte() << 8)));
        const int call_status = byte();
        if ((first && func != 0) || (!first && (func <= previous_func || func >= used)) || top > usable || top <= func)
            trail.fail("stack index out of bounds");
        if (results < LUA_MULTRET || (!first && status == LUA_OK) || (call_status & CIST_HOOKYIELD) != 0)
            trail.fail("invalid callinfo");
        previous_func = func;
        ci->func = co->stack + func;
        if (first)
            base_top = co->stack + top;
        else
            ci->top = co->stack + top;
        ci->nresults = static_cast<short>(results);
        ci->callstatus = static_cast<unsigned short>(call_status);
        if (status != LUA_OK && (call_status & CIST_YPCALL) != 0)
            ci->extra = extra_slot();
        if (status != LUA_OK && (call_status & CIST_LUA) != 0)
        {
            const uint64_t base = size();
            const uint64_t pc = size();
            if (!ttisLclosure(ci->func))
                trail.fail("invalid callinfo");
            const Proto* proto = clLvalue(ci->func)->p;
            if (base <= func || base > top)
                trail.fail("stack index out of bounds");
            // A frame that ended in an error keeps the stack's top as its own; any other spans its registers.
            if (!dead && base + static_cast<uint64_t>(proto->maxstacksize) != top)
                trail.fail("stack index out of bounds");
            if (pc == 0 || pc > static_cast<uint64_t>(proto->sizecode))
                trail.fail("saved program counter out of bounds");
            ci->u.l.base = co->stack + base;
            ci->u.l.savedpc = proto->code + pc;
        }
        else if (status != LUA_OK)
        {
            ci->u.c.k = nullptr;
            ci->u.c.ctx = 0;
            // The handler a protected call restores on error is not in the stream: none, as in a coroutine
            // that no xpcall encloses.
            ci->u.c.old_errfunc = 0;
            if (byte() == 1)
            {
                if (first || !suspended)
                    trail.fail("bad C continuation function");
                ci->u.c.ctx = integer();
                trail.push(".continuation");
                value();
                trail.pop();
                // pcall passes the context 0 and xpcall 2: the number of slots below the called function.
                if (!lua_iscfunction(L, -1) || lua_getupvalue(L, -1, 1) != nullptr ||
                    !known_continuation(lua_tocfunction(L, -1)) || (call_status & CIST_YPCALL) == 0 ||
                    (ci->u.c.ctx != 0 && ci->u.c.ctx != 2))
                    trail.fail("bad C continuation function");
                ci->u.c.k = reinterpret_cast<lua_KFunction>(reinterpret_cast<void (*)()>(lua_tocfunction(L, -1)));
                lua_pop(L, 1);
            }
        }
        co->ci = ci;
        const bool last = byte() == 1;
        // Resuming finishes every C frame below the current one through its continuation.
        if (!last && suspended && !first && (call_status & CIST_LUA) == 0 && ci->u.c.k == nullptr)
            trail.fail("bad C continuation function");
        trail.pop();
        if (last)
            break;
        ci = luaE_extendCI(co);
    }
    trail.pop();
    if ((co->ci == &co->base_ci ? base_top : co->ci->top) < co->top)
        trail.fail("stack index out of bounds");
    if (suspended)
        co->ci->extra = extra_slot();
    // Nested C calls: none for a thread that never ran or finished, else the one it was suspended or died in.
    co->nCcalls = static_cast<unsigned short>(status == LUA_OK && used == 1 ? 0 : 1);
    trail.push(".openupval");
    uint64_t previous_slot = used;
    for (int index = 0;; ++index)
    {
        const uint64_t slot = size();
        if (slot == 0)
            break;
        if (slot - 1 >= previous_slot)
            trail.fail("stack index out of bounds");
        previous_slot = slot - 1;
        trail.push("[%d]", index);
        open_upvalue(co, co->stack + previous_slot);
        trail.pop();
    }
    trail.pop();
    co->base_ci.top = base_top;
    co->status = static_cast<lu_byte>(status);
}
#endif

void read_header(Reader& r)
{
    if (std::memcmp(r.take(4), "ERIS", 4) != 0)
        luaL_error(r.L, "invalid data");
    int float_size = r.byte();
    if (float_size == 0)
    {
        r.take(3);
        float_size = r.byte();
    }
    if (float_size != 8)
        luaL_error(r.L, "incompatible floating point type");
    const uint64_t bits = r.unsigned_value(8);
    double test;
    std::memcpy(&test, &bits, sizeof(test));
    if (test != HEADER_TEST)
        luaL_error(r.L, "incompatible floating point representation");
    if (r.byte() != 8)
        luaL_error(r.L, "incompatible integer type");
    r.int_size = r.byte();
    if (r.int_size != 2 && r.int_size != 4 && r.int_size != 8)
        luaL_error(r.L, "unsupported int type");
    r.size_size = r.byte();
    if (r.size_size != 2 && r.size_size != 4 && r.size_size != 8)
        luaL_error(r.L, "unsupported size_t type");
}

} // namespace

LuaDataStream::~LuaDataStream()
{
    prepare_destruction();
}

void LuaDataStream::release()
{
    std::vector<uint8_t>().swap(m_data);
    Zelk::Object::release();
}

void LuaDataStream::Releaser::operator()(LuaDataStream* stream) const
{
    stream->release();
    delete stream;
}

int LuaDataStream::write_chunk(lua_State*, const void* bytes, std::size_t size, void* stream)
{
    std::vector<uint8_t>& data = static_cast<LuaDataStream*>(stream)->m_data;
    if (size == 0)
        return 0;
    if (size > MAX_PREPARED_SIZE - CHUNK_LENGTH_SIZE - std::min(data.size(), MAX_PREPARED_SIZE - CHUNK_LENGTH_SIZE))
        return 1;
    uint8_t length[CHUNK_LENGTH_SIZE];
    for (std::size_t i = 0; i < CHUNK_LENGTH_SIZE; ++i)
        length[i] = static_cast<uint8_t>((static_cast<uint64_t>(size) >> (8 * i)) & 0xFFu);
    data.insert(data.end(), length, length + CHUNK_LENGTH_SIZE);
    const auto* p = static_cast<const uint8_t*>(bytes);
    data.insert(data.end(), p, p + size);
    return 0;
}

const char* LuaDataStream::read_chunk(lua_State*, void* cursor, std::size_t* size)
{
    auto* c = static_cast<Cursor*>(cursor);
    const std::vector<uint8_t>& data = c->stream->m_data;
    *size = 0;
    if (c->position > data.size() || data.size() - c->position <= CHUNK_LENGTH_SIZE)
        return nullptr;
    uint64_t length = 0;
    for (std::size_t i = 0; i < CHUNK_LENGTH_SIZE; ++i)
        length |= static_cast<uint64_t>(data[c->position + i]) << (8 * i);
    const std::size_t start = c->position + CHUNK_LENGTH_SIZE;
    if (length > data.size() - start)
        return nullptr;
    c->position = start + static_cast<std::size_t>(length);
    *size = static_cast<std::size_t>(length);
    return reinterpret_cast<const char*>(data.data() + start);
}

int persistence_write_raw(lua_State*, const void* bytes, std::size_t count, void* writer_data)
{
    auto* writer = static_cast<Writer*>(writer_data);
    if (count > MAX_STREAM_SIZE - std::min(writer->raw.size(), MAX_STREAM_SIZE))
        return 1;
    const auto* p = static_cast<const uint8_t*>(bytes);
    writer->raw.insert(writer->raw.end(), p, p + count);
    return 0;
}

bool persistence_read_raw(void* input, void* buffer, std::size_t count)
{
    auto* reader = static_cast<Reader*>(input);
    const uint8_t* bytes = nullptr;
    if (!reader->try_take(count, bytes))
        return false;
    if (count > 0)
        std::memcpy(buffer, bytes, count);
    return true;
}

namespace
{

// Writes the value at value_index with the permanents table at permanents_index; the stack is left as it was.
void write_stream(lua_State* L, int permanents_index, int value_index, PersistenceWriter writer, void* writer_data)
{
    const int base = lua_gettop(L);
    add_internal_functions(L, permanents_index, true);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushvalue(L, value_index);
    Writer w{L,         writer, writer_data, permanents_index, base + 1, base + 2, Trail{L, false, {}}, 1, 0,
             MAX_DEPTH, true,   false,       SPECIAL_KEY,      {}};
    w.max_depth = depth_limit(L);
    w.debug = flag_setting(L, SETTING_DEBUG, true);
    w.special_io = flag_setting(L, SETTING_SPIO, false);
    w.trail.on = flag_setting(L, SETTING_PATH, false);
    if (push_setting(L, SETTING_SPKEY) == LUA_TSTRING)
        w.special_key = lua_tostring(L, -1);
    lua_pop(L, 1);
    w.trail.push("root");
    write_header(w);
    w.value();
    lua_settop(L, base);
}

// Reads one value with the permanents table at permanents_index and pushes it.
void read_stream(lua_State* L, int permanents_index, PersistenceReader reader, void* reader_data,
                 bool run_restore_functions)
{
    const int base = lua_gettop(L);
    add_internal_functions(L, permanents_index, false);
    lua_newtable(L);
    lua_newtable(L);
    lua_newtable(L);
    Reader r{L, reader, reader_data, permanents_index, base + 1, base + 2, base + 3, Trail{L, false, {}}};
    r.max_depth = depth_limit(L);
    r.special_io = flag_setting(L, SETTING_SPIO, false);
    r.run_restore_functions = run_restore_functions;
    r.trail.on = flag_setting(L, SETTING_PATH, false);
    r.trail.push("root");
    read_header(r);
    r.value();
    lua_replace(L, base + 1);
    lua_settop(L, base + 1);
}

} // namespace

void persistence_dump(lua_State* L, PersistenceWriter writer, void* writer_data)
{
    if (lua_gettop(L) > 2)
        luaL_error(L, "too many arguments");
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    write_stream(L, 1, 2, writer, writer_data);
}

void persistence_undump(lua_State* L, PersistenceReader reader, void* reader_data, bool run_restore_functions)
{
    if (lua_gettop(L) > 1)
        luaL_error(L, "too many arguments");
    luaL_checktype(L, 1, LUA_TTABLE);
    read_stream(L, 1, reader, reader_data, run_restore_functions);
}

// ---- The "eris" library of unsafe boxes ----

namespace
{

// The output of persist: a block held as a full userdata in a fixed stack slot, replaced by a larger one
// when a chunk does not fit.
struct PersistBuffer
{
    int slot;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

int write_to_buffer(lua_State* L, const void* bytes, std::size_t count, void* data)
{
    auto* buffer = static_cast<PersistBuffer*>(data);
    if (count > buffer->capacity - buffer->size)
    {
        std::size_t capacity = buffer->capacity * 2;
        if (capacity < buffer->capacity || capacity - buffer->size < count)
            capacity = buffer->capacity + count;
        // A capacity that would not grow (it wrapped) or outgrows what a stream may hold fails the write.
        if (capacity <= buffer->capacity || capacity > MAX_STREAM_SIZE)
            return 1;
        void* block = lua_newuserdata(L, capacity);
        std::memcpy(block, lua_touserdata(L, buffer->slot), buffer->size);
        lua_replace(L, buffer->slot);
        buffer->capacity = capacity;
    }
    if (count > 0)
        std::memcpy(static_cast<uint8_t*>(lua_touserdata(L, buffer->slot)) + buffer->size, bytes, count);
    buffer->size += count;
    return 0;
}

constexpr std::size_t PERSIST_BUFFER_START = 256;

int eris_persist(lua_State* L)
{
    if (lua_gettop(L) == 1)
    {
        lua_newtable(L);
        lua_insert(L, 1);
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    lua_newuserdata(L, PERSIST_BUFFER_START);
    PersistBuffer buffer{3, 0, PERSIST_BUFFER_START};
    // A C++ exception must not cross the interpreter's frames: running out of memory is a Lua error.
    bool exhausted = false;
    try
    {
        write_stream(L, 1, 2, write_to_buffer, &buffer);
    }
    catch (const std::bad_alloc&)
    {
        exhausted = true;
    }
    if (exhausted)
        return luaL_error(L, "not enough memory");
    lua_pushlstring(L, static_cast<const char*>(lua_touserdata(L, buffer.slot)), buffer.size);
    return 1;
}

// The whole string, in one call.
struct WholeString
{
    const char* bytes;
    std::size_t size;
};

const char* read_whole_string(lua_State*, void* data, std::size_t* size)
{
    auto* source = static_cast<WholeString*>(data);
    *size = source->size;
    source->size = 0;
    return source->bytes;
}

int eris_unpersist(lua_State* L)
{
    if (lua_gettop(L) == 1)
    {
        lua_newtable(L);
        lua_insert(L, 1);
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    WholeString source{nullptr, 0};
    source.bytes = luaL_checklstring(L, 2, &source.size);
    lua_settop(L, 2);
    bool exhausted = false;
    try
    {
        read_stream(L, 1, read_whole_string, &source, true);
    }
    catch (const std::bad_alloc&)
    {
        exhausted = true;
    }
    if (exhausted)
        return luaL_error(L, "not enough memory");
    return 1;
}

int eris_settings(lua_State* L)
{
    std::size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    const std::size_t compared = length < 8 ? length : 8;
    for (int index = 0; index < 5; ++index)
    {
        if (std::strncmp(name, SETTING_NAMES[index], compared) != 0)
            continue;
        if (lua_gettop(L) == 1)
        {
            if (push_setting(L, index) == LUA_TNIL)
            {
                lua_pop(L, 1);
                if (index == SETTING_SPKEY)
                    lua_pushstring(L, SPECIAL_KEY);
                else if (index == SETTING_MAXREC)
                    lua_pushinteger(L, MAX_DEPTH);
                else
                    lua_pushboolean(L, index == SETTING_DEBUG);
            }
            return 1;
        }
        const int type = lua_type(L, 2);
        if (index == SETTING_SPKEY)
            luaL_argcheck(L, type == LUA_TSTRING || type == LUA_TNIL, 2, "string expected");
        else if (index == SETTING_MAXREC)
            luaL_argcheck(L, lua_isinteger(L, 2) || type == LUA_TNIL, 2, "integer expected");
        else if (type != LUA_TBOOLEAN && type != LUA_TNIL)
            return luaL_argerror(L, 2, lua_pushfstring(L, "boolean expected, got %s", luaL_typename(L, 2)));
        lua_pushlightuserdata(L, const_cast<char*>(SETTING_NAMES[index]));
        lua_pushvalue(L, 2);
        lua_rawset(L, LUA_REGISTRYINDEX);
        return 0;
    }
    return luaL_argerror(L, 1, "no such setting");
}

} // namespace

int open_persistence_library(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"persist", eris_persist}, {"unpersist", eris_unpersist}, {"settings", eris_settings}, {nullptr, nullptr}};
    luaL_newlib(L, functions);
    return 1;
}

// ---- The walk of permanent objects ----

namespace
{

// Tables nested deeper than this in the globals end the walk; it also stops at a table it is already inside.
constexpr int MAX_WALK_DEPTH = 200;
constexpr uint64_t MAX_WALK_STEPS = 10000000;

struct Walk
{
    lua_State* L;
    LuaDataStream::PermanentCache* cache;
    const LuaDataStream::PermanentCache* resolve_cache;
    int32_t* counter;
    int permanents;
    const std::wstring& component_name;
    std::vector<const void*> path;
    uint64_t steps = 0;

    void table(const std::string& prefix);
    void add(const std::string& name);
};

void Walk::add(const std::string& name)
{
    if (cache != nullptr)
    {
        if (cache->find(name) != cache->end())
            return;
        if (!cache->emplace(name, *counter).second)
            throw Zelk::RuntimeError(
                Zelk::Strings::format(L"Failed to insert permanent object ('%hs') in the cache.", name.c_str()));
        lua_pushvalue(L, -1);
        lua_pushnumber(L, *counter);
        lua_rawset(L, permanents);
        ++*counter;
        return;
    }
    const auto found = resolve_cache->find(name);
    // An object of the new box that the prepare side did not register: for example a library function
    // that the script replaced or removed during prepare().
    if (found == resolve_cache->end())
        throw Zelk::RuntimeError(
            Zelk::Strings::format(L"Missing '%hs' value in the permanent object cache.", name.c_str()));
    lua_pushnumber(L, found->second);
    lua_pushvalue(L, -2);
    lua_rawset(L, permanents);
}

void Walk::table(const std::string& prefix)
{
    if (static_cast<int>(path.size()) >= MAX_WALK_DEPTH)
        throw LuaRuntimeError(L"Script error: tables in the script globals are nested too deeply.", component_name);
    if (!lua_checkstack(L, 8))
        throw LuaRuntimeError(L"Script error: tables in the script globals are nested too deeply.", component_name);
    path.push_back(lua_topointer(L, -1));
    lua_pushnil(L);
    while (lua_next(L, -2) != 0)
    {
        if (++steps > MAX_WALK_STEPS)
            throw LuaRuntimeError(L"Script error: the script globals hold too many objects.", component_name);
        std::string key;
        const int key_type = lua_type(L, -2);
        if (key_type == LUA_TNUMBER)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "%g", lua_tonumber(L, -2));
            key = text;
        }
        else if (key_type == LUA_TSTRING)
        {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, -2, &length);
            key.assign(text, length);
        }
        else
            throw LuaRuntimeError(Zelk::Strings::format(L"Unexpected table key type %i.", key_type), component_name);
        switch (lua_type(L, -1))
        {
        case LUA_TLIGHTUSERDATA:
        case LUA_TUSERDATA:
            add(prefix + key);
            break;
        case LUA_TTABLE:
            if (key == "_G")
                break;
            if (key == "package")
            {
                add(prefix + key);
                break;
            }
            {
                const void* table_address = lua_topointer(L, -1);
                bool inside = false;
                for (const void* p : path)
                    inside = inside || p == table_address;
                if (!inside)
                    table(prefix + key + "\\");
            }
            break;
        case LUA_TFUNCTION:
            // Every C function is exchanged by name, closures too: one that the script made (an iterator) has
            // no path in another box, and restoring it fails as a permanent without a value.
            if (lua_iscfunction(L, -1))
                add(prefix + key);
            else
            {
                lua_Debug info;
                lua_pushvalue(L, -1);
                lua_getinfo(L, ">S", &info);
                if (info.source != nullptr && info.source[0] == '@')
                    add(prefix + key);
            }
            break;
        default:
            break;
        }
        lua_pop(L, 1);
    }
    path.pop_back();
}

} // namespace

void register_permanents(lua_State* L, LuaDataStream::PermanentCache& cache, int32_t& counter, int permanents_index,
                         const std::string& prefix, const std::wstring& component_name)
{
    Walk walk{L, &cache, nullptr, &counter, lua_absindex(L, permanents_index), component_name, {}};
    walk.table(prefix);
}

void resolve_permanents(lua_State* L, const LuaDataStream::PermanentCache& cache, int permanents_index,
                        const std::string& prefix, const std::wstring& component_name)
{
    Walk walk{L, nullptr, &cache, nullptr, lua_absindex(L, permanents_index), component_name, {}};
    walk.table(prefix);
}

} // namespace PVNLib
