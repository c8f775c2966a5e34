// The arguments of an event that carries one small value: the raiser sets it, and a handler may overwrite it
// with its answer, which the raiser reads back.
#pragma once

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Object.h"

#include <cstdint>

namespace Controls
{

class SimpleEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    static constexpr bool answers_raiser = true;
    SimpleEventArgs(const void* raiser, std::uint8_t initial) : sender(raiser), value(initial) {}
    // The object that raised the event.
    const void* sender;
    std::uint8_t value;
};

} // namespace Controls
