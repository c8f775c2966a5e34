// The native stack left to the calling thread. Recursive work on outside input (the nesting of a persisted
// value) asks it before each level, so that it stops with its own error before the thread's stack runs out,
// whatever stack the thread was given: 8 MiB for the main thread, 32 MiB for the framework's threads, and
// possibly much less for a host's thread that calls the plug-in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PVNLib
{

class NativeStackRoom
{
public:
    // Bytes kept free below the last level: what one more level and the interpreter calls it makes (metamethods,
    // a special persistence function, the error raised) may use.
    static constexpr std::size_t DEFAULT_RESERVE = std::size_t(128) << 10;
    // The stack assumed when the thread's stack cannot be found: counted down from the frame that measured.
    static constexpr std::size_t ASSUMED_STACK = std::size_t(1) << 20;

    // Measures the calling thread's stack; the object answers for this thread only.
    explicit NativeStackRoom(std::size_t reserve = DEFAULT_RESERVE);

    // Whether the caller's frame lies more than the reserve above the end of the stack.
    bool has_room() const;

private:
    // The lowest frame address at which there is still room (the stack grows down).
    std::uintptr_t m_limit = 0;
};

} // namespace PVNLib
