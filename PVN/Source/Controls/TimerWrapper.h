// A repeating timer on the user-interface thread's event loop that raises an event at every tick.
// It runs from construction until release; replacing a timer means making a new one.
#pragma once

#include "Controls/Control.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>

class QTimer;

namespace Controls
{

class TimerWrapper;

class TimerEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    explicit TimerEventArgs(TimerWrapper* sender) : sender(sender) {}
    TimerWrapper* const sender;
};

class TimerWrapper : public UIObject, public virtual Zelk::Features::NonCopyable
{
public:
    using TimerEventArgs = Controls::TimerEventArgs;

    // Starts at once: the first tick one interval after construction, then one per interval.
    // The timer ticks on the main event loop, whichever thread makes it. Zelk::CarbonCallError
    // "::InstallEventLoopTimer" without an application (no main event loop).
    TimerWrapper(const NativeHandle& owner_handle, std::uint64_t identifier, std::uint32_t interval_ms);
    ~TimerWrapper() override;

    void release() override;
    void dispose() override;

    // Raised at every tick with the timer as sender; suppressing skips ticks without stopping them.
    ControlEvent timer_event;

    std::uint64_t get_identifier() const { return m_identifier; }
    std::uint32_t get_interval() const { return m_interval; }
    // The owner's handle, kept with the timer; the timer does not use it.
    const NativeHandle& get_owner_handle() const { return m_owner_handle; }
    bool is_installed() const { return static_cast<bool>(m_timer); }

private:
    void tick();
    void remove_timer() noexcept;

    NativeHandle m_owner_handle;
    std::unique_ptr<QTimer> m_timer;
    std::uint64_t m_identifier;
    std::uint32_t m_interval;
    bool m_in_tick = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Controls
