// Persistence of Lua values: one value with everything reachable from it written into bytes and read back
// into another interpreter state of the same build, keeping object identity, metatables and closures with
// their shared upvalues. Objects that cannot be written (C functions, host objects) travel as keys of a
// permanents table. The bytes never leave the process: a stream is read only by the program that wrote it.
#pragma once

#include "PVNLibComponents/Scripts/LuaNoise.h"

#include "Zelk_Core/Object.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct lua_State;

namespace PVNLib
{

// The prepared state of a script component: the persisted script globals, the permanent names and the noise
// and random state that prepare() left. Immutable once written; every rendering thread reads it through a
// cursor of its own.
//
// The data is a sequence of chunks, one per call of the persistence writer: an 8-byte little-endian length
// n (at least 1), then the n bytes.
class LuaDataStream : public Zelk::Object, public Zelk::Features::NonAssignable
{
public:
    using PermanentCache = std::map<std::string, int32_t>;

    // Releases the stream, then deletes it: the deleter of an owning pointer.
    struct Releaser
    {
        void operator()(LuaDataStream* stream) const;
    };

    // A reading position in the data of a stream, which must outlive it.
    struct Cursor
    {
        const LuaDataStream* stream = nullptr;
        std::size_t position = 0;
    };

    // An empty stream: no data, an empty cache, all numbers 0, no region.
    LuaDataStream() = default;
    // A deep copy of every field, the data included; a reader of the copy starts at its beginning.
    LuaDataStream(const LuaDataStream& other) = default;
    ~LuaDataStream() override;

    // Releases the data, then the object.
    void release() override;
    void dispose() override {}

    // The chunk writer (a lua_Writer, data: the stream): n > 0 appends the length and the bytes, n = 0
    // appends nothing. Refuses (nonzero) only a chunk that would take the data beyond its limit.
    static int write_chunk(lua_State* state, const void* bytes, std::size_t size, void* stream);
    // The chunk reader (a lua_Reader, data: a Cursor): the next chunk's bytes in place in the stream's
    // storage, the cursor moved past them; size 0 (end of input) when no whole chunk follows.
    static const char* read_chunk(lua_State* state, void* cursor, std::size_t* size);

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

// A stream owned by its holder, released when it is dropped.
using OwnedLuaDataStream = std::unique_ptr<LuaDataStream, LuaDataStream::Releaser>;

// A writer receives (state, bytes, count, data) and returns 0 on success; a reader receives (state, data,
// out size) and returns the next bytes and their count, a null pointer or a count of 0 at the end of input.
using PersistenceWriter = int (*)(lua_State*, const void*, std::size_t, void*);
using PersistenceReader = const char* (*)(lua_State*, void*, std::size_t*);

// Writes the value on top of the stack, with the permanents table just below it (and nothing else on the
// stack), through the writer. Errors are raised as Lua errors in the state.
void persistence_dump(lua_State* state, PersistenceWriter writer, void* writer_data);
// Reads one value through the reader with the permanents table alone on the stack, and pushes it. Errors are
// raised as Lua errors in the state.
// A stream carries code (prototypes with the interpreter's instructions, which it does not verify) and may
// carry restore functions that reading calls: only streams this process wrote are read as they stand. With
// run_restore_functions false, a restore function that is Lua code fails to read ("invalid restore function")
// instead of running.
void persistence_undump(lua_State* state, PersistenceReader reader, void* reader_data,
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
// Zelk::RuntimeError naming the component.
void register_permanents(lua_State* state, LuaDataStream::PermanentCache& cache, int32_t& counter, int permanents_index,
                         const std::string& prefix, const std::wstring& component_name);
void resolve_permanents(lua_State* state, const LuaDataStream::PermanentCache& cache, int permanents_index,
                        const std::string& prefix, const std::wstring& component_name);

} // namespace PVNLib
