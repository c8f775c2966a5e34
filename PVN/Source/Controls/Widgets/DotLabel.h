// A label whose text is followed by zero to three dots that advance every 400 milliseconds: the
// busy indicator of progress dialogs.
#pragma once

#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/Label.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{

class DotLabel : public Label
{
public:
    // The identifier and interval of the dot timer.
    static constexpr std::uint64_t TIMER_ID = 111;
    static constexpr std::uint32_t TIMER_INTERVAL_MS = 400;

    explicit DotLabel(Control* parent);
    ~DotLabel() override;

    void release() override;
    void dispose() override {}
    // Shows the text without dots until the next tick; the dot count carries on.
    void set_text(const std::wstring& text) override;

    // Advances the dots on a tick of the dot timer; ticks of other timers change nothing.
    void on_timer(const TimerEventArgs& arguments);

    TimerWrapper* get_timer() const { return m_timer.get(); }
    std::uint32_t get_dots() const { return m_dots; }
    const std::wstring& get_base_text() const { return m_base_text; }

private:
    // Releases and deletes the timer when one is held.
    void drop_timer();

    std::unique_ptr<TimerWrapper> m_timer;
    std::uint32_t m_max_dots = 3;
    std::uint32_t m_dots = 0;
    std::wstring m_base_text;
};

} // namespace Controls
