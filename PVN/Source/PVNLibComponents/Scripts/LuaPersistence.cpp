#include "PVNLibComponents/Scripts/LuaPersistence.h"

#include "PVNLibComponents/Scripts/ScriptErrors.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <lua.hpp>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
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
constexpr int TAG_PROTOTYPE = 9;
constexpr int TAG_UPVALUE = 12;
constexpr int TAG_PERMANENT = 13;
constexpr int TAG_REFERENCE = 14;

// The largest stream one write makes: the bytes live outside the interpreter's counted memory, and each
// closure carries its prototype (with the script text as its source name).
constexpr std::size_t MAX_STREAM_SIZE = std::size_t(256) << 20;
// Nesting allowed in one write or read. Kept well below what a worker thread's native stack holds.
constexpr int MAX_DEPTH = 1000;
const char* const SPECIAL_KEY = "__persist";

// The settings of the persistence library, stored in the registry under the addresses of their names.
const char* const SETTING_NAMES[5] = {"spkey", "spio", "debug", "path", "maxrec"};
constexpr int SETTING_SPKEY = 0;
constexpr int SETTING_DEBUG = 2;
constexpr int SETTING_MAXREC = 4;

// Pushes a setting's stored value, or nil.
int push_setting(lua_State* L, int index)
{
    lua_pushlightuserdata(L, const_cast<char*>(SETTING_NAMES[index]));
    return lua_rawget(L, LUA_REGISTRYINDEX);
}

// The nesting limit of a write or read: the stored "maxrec" within 1 and the native stack's limit.
int depth_limit(lua_State* L)
{
    push_setting(L, SETTING_MAXREC);
    const lua_Integer stored = lua_isinteger(L, -1) ? lua_tointeger(L, -1) : MAX_DEPTH;
    lua_pop(L, 1);
    return static_cast<int>(stored < 1 ? 1 : (stored > MAX_DEPTH ? MAX_DEPTH : stored));
}
const double HEADER_TEST = -1.23456789;

// ---- Writing ----

struct Writer
{
    lua_State* L;
    std::vector<uint8_t>& out;
    int permanents;
    int references;
    lua_Integer next_reference = 1;
    int depth = 0;
    int max_depth = MAX_DEPTH;
    bool debug = true;
    std::string special_key = SPECIAL_KEY;

    void bytes(const void* data, std::size_t size)
    {
        if (size > MAX_STREAM_SIZE - std::min(out.size(), MAX_STREAM_SIZE))
            luaL_error(L, "could not write data");
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
    void byte(int value)
    {
        if (out.size() >= MAX_STREAM_SIZE)
            luaL_error(L, "could not write data");
        out.push_back(static_cast<uint8_t>(value));
    }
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
    // Numbers the object on top of the stack (keyed by itself, or by the given identity); false when it
    // had a number already, which is then written as a reference.
    bool take_reference(const void* identity);
};

int dump_chunk(lua_State*, const void* data, std::size_t size, void* user)
{
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    if (size > MAX_STREAM_SIZE - std::min(out->size(), MAX_STREAM_SIZE))
        return 1;
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
    return 0;
}

bool Writer::take_reference(const void* identity)
{
    if (identity != nullptr)
        lua_pushlightuserdata(L, const_cast<void*>(identity));
    else
        lua_pushvalue(L, -1);
    lua_rawget(L, references);
    if (lua_isinteger(L, -1))
    {
        const lua_Integer number = lua_tointeger(L, -1);
        lua_pop(L, 1);
        integer(static_cast<int32_t>(TAG_REFERENCE + number));
        return false;
    }
    lua_pop(L, 1);
    if (next_reference > INT32_MAX - TAG_REFERENCE - 1)
        luaL_error(L, "object too complex");
    if (identity != nullptr)
        lua_pushlightuserdata(L, const_cast<void*>(identity));
    else
        lua_pushvalue(L, -1);
    lua_pushinteger(L, next_reference++);
    lua_rawset(L, references);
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
    if (!take_reference(nullptr))
        return;
    lua_pushvalue(L, -1);
    lua_rawget(L, permanents);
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
    if (depth >= max_depth)
        luaL_error(L, "object too complex");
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
    default:
        luaL_error(L, "trying to persist unknown type %d", type);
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
            lua_call(L, 1, 1);
            if (!lua_isfunction(L, -1))
                luaL_error(L, "%s did not return a function", special_key.c_str());
            byte(1);
            value();
            lua_pop(L, 2);
            return;
        }
        if (lua_isboolean(L, -1))
            literal = lua_toboolean(L, -1) != 0;
        else if (!lua_isnil(L, -1))
            luaL_error(L, "bad value for %s", special_key.c_str());
        lua_pop(L, 2);
    }
    if (!literal)
        luaL_error(L, type == LUA_TTABLE ? "attempt to persist forbidden table" : "attempt to literally persist userdata");
    byte(0);
    if (type == LUA_TTABLE)
    {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0)
        {
            lua_pushvalue(L, -2);
            value();
            lua_pop(L, 1);
            value();
            lua_pop(L, 1);
        }
        integer(TAG_NIL);
    }
    else
    {
        const std::size_t length = lua_rawlen(L, -1);
        size(length);
        bytes(lua_touserdata(L, -1), length);
    }
    if (lua_getmetatable(L, -1))
    {
        value();
        lua_pop(L, 1);
    }
    else
        integer(TAG_NIL);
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
            luaL_error(L, "attempt to persist a light C function (%p)", reinterpret_cast<void*>(native));
        integer(TAG_FUNCTION);
        byte(1);
        byte(upvalues);
        lua_pushcfunction(L, native);
        value();
        lua_pop(L, 1);
        for (int i = 1; i <= upvalues; ++i)
        {
            lua_getupvalue(L, function_index, i);
            value();
            lua_pop(L, 1);
        }
        return;
    }
    integer(TAG_FUNCTION);
    byte(0);
    byte(upvalues);
    // The prototype goes as the interpreter's own binary chunk, debug information included.
    std::vector<uint8_t> chunk;
    if (lua_dump(L, dump_chunk, &chunk, debug ? 0 : 1) != 0)
        luaL_error(L, "could not write data");
    integer(TAG_PROTOTYPE);
    size(chunk.size());
    bytes(chunk.data(), chunk.size());
    for (int i = 1; i <= upvalues; ++i)
    {
        lua_getupvalue(L, function_index, i);
        const void* identity = lua_upvalueid(L, function_index, i);
        lua_pushlightuserdata(L, const_cast<void*>(identity));
        lua_rawget(L, references);
        if (lua_isinteger(L, -1))
        {
            integer(static_cast<int32_t>(TAG_REFERENCE + lua_tointeger(L, -1)));
            lua_pop(L, 2);
            continue;
        }
        lua_pop(L, 1);
        lua_pushlightuserdata(L, const_cast<void*>(identity));
        lua_pushinteger(L, next_reference++);
        lua_rawset(L, references);
        integer(TAG_UPVALUE);
        value();
        lua_pop(L, 1);
    }
}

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
    const uint8_t* data;
    std::size_t length;
    std::size_t& cursor;
    int permanents;
    int references;
    int upvalue_users;
    lua_Integer next_reference = 1;
    int depth = 0;
    int max_depth = MAX_DEPTH;
    int int_size = 4;
    int size_size = 8;

    const uint8_t* take(std::size_t count)
    {
        if (count > length - cursor)
            luaL_error(L, "could not read data");
        const uint8_t* p = data + cursor;
        cursor += count;
        return p;
    }
    int byte() { return *take(1); }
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
            luaL_error(L, "int value would get truncated");
        return static_cast<int32_t>(wide);
    }
    uint64_t size() { return unsigned_value(size_size); }

    void value();
    void store_reference(lua_Integer number)
    {
        lua_pushinteger(L, number);
        lua_pushvalue(L, -2);
        lua_rawset(L, references);
    }
    lua_Integer reserve() { return next_reference++; }
    void table_or_userdata(int tag);
    void function();
    void permanent();
};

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

void Reader::value()
{
    luaL_checkstack(L, 8, "object too complex");
    if (depth >= max_depth)
        luaL_error(L, "object too complex");
    ++depth;
    const int32_t tag = integer();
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
        const uint64_t count = size();
        if (count > length - cursor)
            luaL_error(L, "could not read data");
        const uint8_t* p = take(static_cast<std::size_t>(count));
        lua_pushlstring(L, reinterpret_cast<const char*>(p), static_cast<std::size_t>(count));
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
    case TAG_PERMANENT:
        permanent();
        break;
    default:
        if (tag > TAG_REFERENCE)
        {
            lua_pushinteger(L, tag - TAG_REFERENCE);
            lua_rawget(L, references);
            if (lua_isnil(L, -1) || lua_isboolean(L, -1))
                luaL_error(L,
                           "invalid reference #%d. this usually means a special persistence callback of a table "
                           "referenced said table (directly or indirectly via an upvalue).",
                           static_cast<int>(tag - TAG_REFERENCE));
            break;
        }
        luaL_error(L, "trying to unpersist unknown type %d", static_cast<int>(tag));
    }
    --depth;
}

void Reader::table_or_userdata(int tag)
{
    const int special = byte();
    if (special != 0)
    {
        const lua_Integer number = reserve();
        value();
        if (!lua_isfunction(L, -1))
            luaL_error(L, "invalid restore function");
        lua_call(L, 0, 1);
        const int expected = tag == TAG_TABLE ? LUA_TTABLE : LUA_TUSERDATA;
        if (lua_type(L, -1) != expected)
            luaL_error(L, "bad unpersist function (%s expected, returned %s)", lua_typename(L, expected),
                       luaL_typename(L, -1));
        store_reference(number);
        return;
    }
    if (tag == TAG_TABLE)
    {
        lua_newtable(L);
        store_reference(reserve());
        for (;;)
        {
            value();
            if (lua_isnil(L, -1))
            {
                lua_pop(L, 1);
                break;
            }
            value();
            if (lua_isnil(L, -1))
                luaL_error(L, "bad table value, got a nil value");
            if (lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) != lua_tonumber(L, -2))
                luaL_error(L, "bad table value, got a nil value");
            lua_rawset(L, -3);
        }
    }
    else
    {
        const uint64_t count = size();
        if (count > length - cursor)
            luaL_error(L, "could not read data");
        void* block = lua_newuserdata(L, static_cast<std::size_t>(count));
        std::memcpy(block, take(static_cast<std::size_t>(count)), static_cast<std::size_t>(count));
        store_reference(reserve());
    }
    value();
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else if (lua_isnil(L, -1))
        lua_pop(L, 1);
    else
        luaL_error(L, "bad metatable, not nil or table");
}

void Reader::function()
{
    const int kind = byte();
    const int upvalues = byte();
    if (kind == 1)
    {
        const lua_Integer number = reserve();
        value();
        if (!lua_iscfunction(L, -1))
            luaL_error(L, "bad C closure (C function expected, got %s)", luaL_typename(L, -1));
        lua_CFunction native = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (native == nullptr)
            luaL_error(L, "bad C closure (C function expected, got null)");
        luaL_checkstack(L, upvalues + 4, "object too complex");
        for (int i = 0; i < upvalues; ++i)
            lua_pushnil(L);
        lua_pushcclosure(L, native, upvalues);
        store_reference(number);
        const int closure = lua_gettop(L);
        for (int i = 1; i <= upvalues; ++i)
        {
            value();
            lua_setupvalue(L, closure, i);
        }
        return;
    }
    if (kind != 0)
        luaL_error(L, "attempt to unpersist unknown function type");
    const lua_Integer number = reserve();
    if (integer() != TAG_PROTOTYPE)
        luaL_error(L, "invalid prototype");
    const uint64_t count = size();
    if (count > length - cursor)
        luaL_error(L, "could not read data");
    ChunkSource source{take(static_cast<std::size_t>(count)), static_cast<std::size_t>(count)};
    if (lua_load(L, read_chunk, &source, "=persisted", "b") != LUA_OK)
        lua_error(L);
    lua_Debug info;
    lua_pushvalue(L, -1);
    lua_getinfo(L, ">u", &info);
    if (info.nups != upvalues)
        luaL_error(L, "invalid prototype");
    store_reference(number);
    const int closure = lua_gettop(L);
    for (int i = 1; i <= upvalues; ++i)
    {
        const int32_t tag = integer();
        if (tag == TAG_UPVALUE)
        {
            // Remembered as the upvalue's first user, so later closures join it; the reference itself holds
            // false, which no value reference may name.
            const lua_Integer upvalue_number = reserve();
            lua_pushboolean(L, 0);
            store_reference(upvalue_number);
            lua_pop(L, 1);
            lua_createtable(L, 2, 0);
            lua_pushvalue(L, closure);
            lua_rawseti(L, -2, 1);
            lua_pushinteger(L, i);
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, upvalue_users, upvalue_number);
            value();
            lua_setupvalue(L, closure, i);
        }
        else if (tag > TAG_REFERENCE)
        {
            lua_rawgeti(L, upvalue_users, tag - TAG_REFERENCE);
            if (!lua_istable(L, -1))
                luaL_error(L, "invalid upvalue reference #%d.", static_cast<int>(tag - TAG_REFERENCE));
            lua_rawgeti(L, -1, 1);
            lua_rawgeti(L, -2, 2);
            const auto index = static_cast<int>(lua_tointeger(L, -1));
            lua_pop(L, 1);
            lua_upvaluejoin(L, closure, i, lua_gettop(L), index);
            lua_pop(L, 2);
        }
        else
            luaL_error(L, "invalid upvalue");
    }
}

void Reader::permanent()
{
    const int type = byte();
    const lua_Integer number = reserve();
    value();
    lua_rawget(L, permanents);
    if (lua_isnil(L, -1))
        luaL_error(L, "bad permanent value (no value)");
    if (lua_type(L, -1) != type)
        luaL_error(L, "bad permanent value (%s expected, got %s)", lua_typename(L, type), luaL_typename(L, -1));
    store_reference(number);
}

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

void persistence_dump(lua_State* L, std::vector<uint8_t>& bytes)
{
    if (lua_gettop(L) > 2)
        luaL_error(L, "too many arguments");
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    lua_newtable(L);
    lua_pushvalue(L, 2);
    Writer w{L, bytes, 1, 3};
    w.max_depth = depth_limit(L);
    if (push_setting(L, SETTING_DEBUG) == LUA_TBOOLEAN)
        w.debug = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (push_setting(L, SETTING_SPKEY) == LUA_TSTRING)
        w.special_key = lua_tostring(L, -1);
    lua_pop(L, 1);
    write_header(w);
    w.value();
    lua_pop(L, 2);
}

void persistence_undump(lua_State* L, const uint8_t* bytes, std::size_t size, std::size_t& cursor)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    if (cursor > size)
        luaL_error(L, "could not read data");
    lua_newtable(L);
    lua_newtable(L);
    const int top = lua_gettop(L);
    Reader r{L, bytes, size, cursor, 1, top - 1, top};
    r.max_depth = depth_limit(L);
    read_header(r);
    r.value();
    lua_remove(L, top);
    lua_remove(L, top - 1);
}

// ---- The "eris" library of unsafe boxes ----

namespace
{

int eris_persist(lua_State* L)
{
    if (lua_gettop(L) == 1)
    {
        lua_newtable(L);
        lua_insert(L, 1);
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    std::vector<uint8_t> bytes;
    persistence_dump(L, bytes);
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 1;
}

int eris_unpersist(lua_State* L)
{
    if (lua_gettop(L) == 1)
    {
        lua_newtable(L);
        lua_insert(L, 1);
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    lua_settop(L, 2);
    std::size_t cursor = 0;
    persistence_undump(L, reinterpret_cast<const uint8_t*>(text), length, cursor);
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
    // C closures made while the script ran (iterators) have no path in another box: written literally.
    bool skip_closures = false;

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
            if (lua_iscfunction(L, -1))
            {
                bool closure = false;
                if (skip_closures && lua_getupvalue(L, -1, 1) != nullptr)
                {
                    closure = true;
                    lua_pop(L, 1);
                }
                if (!closure)
                    add(prefix + key);
            }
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
                         const std::string& prefix, const std::wstring& component_name, bool skip_closures)
{
    Walk walk{L, &cache, nullptr, &counter, lua_absindex(L, permanents_index), component_name, {}};
    walk.skip_closures = skip_closures;
    walk.table(prefix);
}

void resolve_permanents(lua_State* L, const LuaDataStream::PermanentCache& cache, int permanents_index,
                        const std::string& prefix, const std::wstring& component_name)
{
    Walk walk{L, nullptr, &cache, nullptr, lua_absindex(L, permanents_index), component_name, {}};
    walk.table(prefix);
}

} // namespace PVNLib
