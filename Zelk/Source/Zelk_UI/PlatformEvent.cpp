/*
 * Holds one process-wide pointer to the live input state in an atomic, so installing and reading
 * take no lock. While it is null, readers get a static state that answers zeros; installed states
 * are not owned here.
 */
#include "Zelk_UI/PlatformEvent.h"

#include <atomic>

namespace Zelk
{

namespace
{

class ZeroInputState : public PlatformInputState
{
public:
    NativePoint mouse_location() const override { return {}; }
    std::uint64_t pressed_mouse_buttons() const override { return 0; }
};

ZeroInputState zero_state;
std::atomic<PlatformInputState*> current_state{nullptr};

} // namespace

PlatformInputState* set_platform_input_state(PlatformInputState* state)
{
    return current_state.exchange(state);
}

const PlatformInputState& get_platform_input_state()
{
    PlatformInputState* state = current_state.load();
    return state ? *state : zero_state;
}

} // namespace Zelk
