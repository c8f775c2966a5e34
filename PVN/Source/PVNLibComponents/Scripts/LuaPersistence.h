// Persistence of Lua values: one value with everything reachable from it written into bytes and read back
// into another interpreter state of the same build, keeping object identity, metatables and closures with
// their shared upvalues. Objects that cannot be written (C functions, host objects) travel as keys of a
// permanents table. The bytes never leave the process: a stream is read only by the program that wrote it.
#pragma once

#include "PVNLibComponents/Scripts/LuaNoise.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct lua_State;

namespace PVNLib
{

// The prepared state of a script component: the persisted script globals, the permanent names and the noise
// and random state that prepare() left. Immutable once written; every rendering thread reads it with its own
// cursor.
class LuaDataStream
{
public:
    using PermanentCache = std::map<std::string, int32_t>;

    LuaDataStream() = default;
    LuaDataStream(const LuaDataStream& other) = default;
    LuaDataStream& operator=(const LuaDataStream& other) = delete;

    std::vector<uint8_t>& data() { return m_data; }
    const std::vector<uint8_t>& data() const { return m_data; }
    PermanentCache& permanent_cache() { return m_cache; }
    const PermanentCache& permanent_cache() const { return m_cache; }

    int32_t get_perlin_seed() const { return m_perlin_seed; }
    void set_perlin_seed(int32_t seed) { m_perlin_seed = seed; }
    int32_t get_perlin_seamless_mode() const { return m_perlin_seamless_mode; }
    void set_perlin_seamless_mode(int32_t mode) { m_perlin_seamless_mode = mode; }
    const std::optional<SeamlessRegion>& get_region() const { return m_region; }
    void set_region(const std::optional<SeamlessRegion>& region) { m_region = region; }
    int32_t get_uniform_noise_seed() const { return m_uniform_seed; }
    void set_uniform_noise_seed(int32_t seed) { m_uniform_seed = seed; }
    uint64_t get_random_state() const { return m_random_state; }
    void set_random_state(uint64_t state) { m_random_state = state; }

private:
    std::vector<uint8_t> m_data;
    PermanentCache m_cache;
    int32_t m_perlin_seed = 0;
    int32_t m_perlin_seamless_mode = 0;
    std::optional<SeamlessRegion> m_region;
    int32_t m_uniform_seed = 0;
    uint64_t m_random_state = 0;
};

// Writes the value on top of the stack, with the permanents table just below it, to the bytes. Errors are
// raised as Lua errors in the state; call it in protected mode.
void persistence_dump(lua_State* state, std::vector<uint8_t>& bytes);
// Reads one value from the bytes starting at the cursor (which advances) with the permanents table on top of
// the stack, and pushes it. Errors are raised as Lua errors in the state; call it in protected mode.
// A stream carries code (prototypes as the interpreter's bytecode, which it does not verify) and may carry
// restore functions that reading calls: only streams this process wrote are read as they stand. With
// run_restore_functions false, a restore function that is Lua code fails to read ("invalid restore function")
// instead of running.
void persistence_undump(lua_State* state, const uint8_t* bytes, std::size_t size, std::size_t& cursor,
                        bool run_restore_functions = true);

// Opens the library table "eris" (persist, unpersist, settings) in the state.
int open_persistence_library(lua_State* state);

// Raw stream access for native special persistence functions. With the setting "spio" on, a persist function
// receives after the object two light userdata, a writer (this function, as a lua_Writer) and its data, and
// may hand it bytes; they are written right after the restore function it returns. That restore function
// receives the reader's input as light userdata and takes the same bytes back with persistence_read_raw
// (false, taking nothing, when fewer remain).
int persistence_write_raw(lua_State* state, const void* bytes, std::size_t count, void* writer_data);
bool persistence_read_raw(void* input, void* buffer, std::size_t count);

// The walk of the table on top of the stack that names every permanent object by its path: on the prepare
// side names get numbers in the cache and the permanents table (at permanents_index) maps object to number;
// on the restore side the permanents table maps number to object. Errors are LuaRuntimeError and
// Zelk::RuntimeError naming the component. With skip_closures (the script's own globals) C closures are left
// to be written literally.
void register_permanents(lua_State* state, LuaDataStream::PermanentCache& cache, int32_t& counter, int permanents_index,
                         const std::string& prefix, const std::wstring& component_name, bool skip_closures = false);
void resolve_permanents(lua_State* state, const LuaDataStream::PermanentCache& cache, int permanents_index,
                        const std::string& prefix, const std::wstring& component_name);

} // namespace PVNLib
