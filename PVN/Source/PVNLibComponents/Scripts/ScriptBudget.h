// The budget of one call into a script (its main chunk, prepare(), one get_sample(), the persistence of its
// state): a count of interpreter instructions and a time, whatever the script calls. The interpreter's count
// hook spends the instructions and looks at the clock; the bounded library functions, and the allocator for
// the memory it hands out, charge their work, and the clock is read once enough work was charged. A call
// over either budget ends in the script error of a script that did not respond.
#pragma once

#include <chrono>
#include <cstdint>

struct lua_State;
struct lua_Debug;

namespace PVNLib
{

class ScriptBudget
{
public:
    // The slowest pace a script's instructions are expected to keep: the time budget of a call is its
    // instruction budget at this pace (the default limit of 100,000,000 instructions gives 10 seconds).
    static constexpr std::chrono::nanoseconds TIME_PER_INSTRUCTION{100};
    // Instructions between two looks at the clock, and work units (bytes or elements handled) between two
    // clock reads of the library functions.
    static constexpr uint32_t CHECK_INSTRUCTIONS = 1000;
    static constexpr uint64_t CHECK_WORK = uint64_t(1) << 20;

    // The budget of each call: the instructions and the time they give.
    void set_instructions_limit(uint32_t limit);
    uint32_t get_instructions_limit() const { return m_instructions_limit; }
    std::chrono::nanoseconds get_time_limit() const { return m_time_limit; }

    // Makes the budget reachable from the state's library functions (`find`).
    void attach(lua_State* state);
    // The budget attached to the state; null for a state of no box.
    static ScriptBudget* find(lua_State* state);

    // Starts a call with the whole budget: installs the count hook (which also restarts its count).
    void start(lua_State* state);
    // Charges the work of a library function; over the time budget raises the script error (a Lua error).
    void charge(lua_State* state, uint64_t work)
    {
        m_work += work;
        if (m_work >= CHECK_WORK)
            check(state);
    }
    // Charges memory handed out; over the time budget, the next instruction ends the call (the allocator
    // itself must not raise).
    void charge_allocation(lua_State* state, uint64_t bytes)
    {
        m_work += bytes;
        if (m_work >= CHECK_WORK && m_calling)
            stop_if_expired(state);
    }
    // The call has ended: work charged from now on (closing the state, collecting) is not counted.
    void finish() { m_calling = false; }
    // Ends the running call on a failure that is not the script's: from now on the count hook raises a script
    // error before every instruction of the thread that failed and of the main thread (and at its next count in
    // any other), so that none of the script's own protected calls lets the script go on past the failure.
    void stop_call(lua_State* state, lua_State* main_state);

    // The Lua error of a call ended by its budget, at the innermost script line:
    // "[chunk]:N: The script did not respond in a timely manner and has been auto-terminated".
    [[noreturn]] static void raise_timeout(lua_State* state);

private:
    static void instruction_limit_hook(lua_State* state, lua_Debug* info);
    void check(lua_State* state);
    // Reads the clock: true when the call is over its time (the first reading of a call sets the deadline).
    bool expired();
    void stop_if_expired(lua_State* state);

    uint32_t m_instructions_limit = 0;
    std::chrono::nanoseconds m_time_limit{0};
    uint32_t m_instructions_left = 0;
    uint32_t m_hook_count = 0;
    uint64_t m_work = 0;
    std::chrono::steady_clock::time_point m_deadline{};
    bool m_armed = false;
    bool m_calling = false;
    bool m_stopping = false;
};

} // namespace PVNLib
