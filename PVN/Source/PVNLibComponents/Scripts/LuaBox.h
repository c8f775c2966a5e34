// One Lua interpreter of a script component: the state with its sandbox, the host functions and their
// context, the noise generators, the watchdog's budget (instructions and time per call), the pending error
// text and the script's random state.
// A prepare box runs the main chunk and prepare(); a sampling box (one per rendering thread) runs
// get_sample() on the state that prepare() left.
#pragma once

#include "PVNLibComponents/Scripts/LuaNoise.h"
#include "PVNLibComponents/Scripts/LuaPersistence.h"
#include "PVNLibComponents/Scripts/ScriptBudget.h"

#include "PVNLib/Graph/SamplingContext.h"

#include "Zelk_Core/Object.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

struct lua_State;

namespace PVNLib
{

class LuaBox;
class SamplableComponent;
class ScriptInputTable;
class ScriptSettings;

// What the host functions reach through the interpreter: the component, its inputs, the rendering thread's
// data and, during one get_sample() call, the sample being computed.
struct ScriptContext
{
    SamplableComponent* component = nullptr;
    const ScriptInputTable* inputs = nullptr;
    SamplingContext* thread_data = nullptr;
    SampleRecord* record = nullptr;
    const MetadataStack* states = nullptr;
    uint64_t key = ~uint64_t(0);
    LuaBox* box = nullptr;
};

class LuaBox : public virtual Zelk::Features::NonCopyable
{
public:
    // The budget of one script call when the rendering settings give none.
    static constexpr uint32_t DEFAULT_INSTRUCTIONS_LIMIT = 100000000u;
    // What one box's interpreter may allocate.
    static constexpr std::size_t DEFAULT_MEMORY_LIMIT = std::size_t(64) << 20;
    // Bytes that print() writes to the log per box.
    static constexpr std::size_t PRINT_LIMIT = 64u << 10;

    LuaBox();
    ~LuaBox();

    lua_State* get_state() const { return m_state; }

    // Runs the main chunk and prepare() in this (new) box and persists the globals they leave.
    OwnedLuaDataStream prepare_and_persist(SamplableComponent& component, const std::string& script,
                                           const ScriptSettings& settings, bool check_arguments,
                                           const ScriptInputTable& inputs);
    // Makes this (new) box ready to sample from a prepared state; the stream is only read.
    void restore(SamplableComponent& component, const ScriptSettings& settings, bool check_arguments,
                 const ScriptInputTable& inputs, SamplingContext* thread_data, const LuaDataStream& stream);

    // get_sample(x, y) of a map script and get_sample(x, y, t) of a curve script on the record.
    void sample_map(SampleRecord& record, SamplingContext& thread_data, const MetadataStack* states, uint64_t key);
    void sample_curve(SampleRecord& record, SamplingContext& thread_data, const MetadataStack* states, uint64_t key);

    // Compiles the text as one chunk named after itself and leaves it on the stack.
    void load_script(const std::string& script);
    // Calls the function below its arguments in protected mode under the watchdog; a failure throws
    // LuaRuntimeError naming the component (the name labels the call in messages, empty for the main chunk).
    void call_script_function(const char* name, int arguments, int results);

    // Opens the library set and installs the stubs and host functions.
    void open_libraries(bool safe, bool check_arguments);

    LuaNoise& get_perlin_noise() { return m_perlin; }
    LuaUniformNoise& get_uniform_noise() { return m_uniform; }
    void set_uniform_noise_seed(int32_t seed)
    {
        m_uniform_seed = seed;
        m_uniform.set_script_seed(seed);
    }
    int32_t get_uniform_noise_seed() const { return m_uniform_seed; }
    uint64_t& random_state() { return m_random_state; }
    ScriptContext* get_context() const { return m_context.get(); }
    // The budget of each call: its instructions, and the time they give (ScriptBudget).
    uint32_t get_instructions_limit() const { return m_budget.get_instructions_limit(); }
    void set_instructions_limit(uint32_t limit) { m_budget.set_instructions_limit(limit); }
    void set_memory_limit(std::size_t limit) { m_memory_limit = limit; }
    std::size_t get_memory_used() const { return m_memory_used; }

    void set_error_text(const std::string& text) { m_error_text = text; }
    // StateError "Empty error string in the Lua box." when empty.
    const std::string& get_error_text() const;

    // Host-function plumbing: the reusable error slot and the C++ exception a host function raised.
    std::string& error_slot() { return m_error_slot; }
    // Keeps the first C++ exception a host function raised on the thread, for the runner to raise again after the
    // call, and ends the call there: the script goes no further, whatever protected calls of its own enclose it.
    void set_pending_exception(lua_State* state, std::exception_ptr exception);
    // Budget of print() output left.
    std::size_t& print_budget() { return m_print_budget; }
    std::wstring get_component_name() const;

    static LuaBox& from_state(lua_State* state);

private:
    static void* allocate(void* box, void* block, std::size_t old_size, std::size_t new_size);
    void create_context(SamplableComponent& component, const ScriptInputTable& inputs, SamplingContext* thread_data);
    void check_permission(SamplableComponent& component, const ScriptSettings& settings) const;
    void setup_globals_table();
    void rethrow_pending();
    // Starts a call into the script with the whole budget; `end_call` after it returned.
    void install_watchdog();
    void end_call() { m_budget.finish(); }
    template <bool Map>
    void run_sample(SampleRecord& record, SamplingContext& thread_data, const MetadataStack* states, uint64_t key);

    lua_State* m_state = nullptr;
    std::unique_ptr<ScriptContext> m_context;
    ScriptBudget m_budget;
    LuaNoise m_perlin;
    LuaUniformNoise m_uniform;
    int32_t m_uniform_seed = 0;
    std::string m_error_text;
    uint64_t m_random_state = 1;
    std::string m_error_slot;
    std::exception_ptr m_pending;
    std::size_t m_memory_used = 0;
    std::size_t m_memory_limit = DEFAULT_MEMORY_LIMIT;
    std::size_t m_print_budget = PRINT_LIMIT;
};

// "prepare get_sample get_sample_map ... blend_color" and "SIZE VARIATION ... SEAMLESS": the keyword lists of
// the script editor and the input editor.
std::string get_script_function_names();
std::string get_script_variable_names();

// Lists the box's script globals (with_context) or the table on top of the stack to the process log.
void dump_script_state(lua_State* state, bool with_context);

// The line of a script error text "[chunk]:N: message" (0 when it has none) and its message.
int32_t parse_error_position(const std::string& text, std::string& message);

// Merges a script's AA zone into a sample checksum: the zone XOR the salt, when not 0.
inline uint32_t merge_aa_zone(uint32_t checksum, uint32_t zone, uint32_t salt)
{
    return merge_sample_checksum(checksum, zone ^ salt);
}

} // namespace PVNLib
