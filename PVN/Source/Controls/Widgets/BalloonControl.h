// A message balloon: a bold caption line over a message line, painted over the control's own region (its
// clip region, which the owner shapes; an empty one paints no background or frame), for a limited time.
// It reports a left-button press and the end of its display time; hiding or replacing it is the owner's
// part. UI thread only.
#pragma once

#include "Controls/CustomControl.h"
#include "Controls/TimerWrapper.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{

class BalloonControl : public CustomDrawControl
{
public:
    static constexpr std::uint64_t TIMER_ID = 6142;
    // Left edge of both lines and their tops.
    static constexpr double TEXT_LEFT = 19;
    static constexpr double CAPTION_TOP = 34;
    static constexpr double MESSAGE_TOP = 49;

    explicit BalloonControl(Control* parent);
    ~BalloonControl() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // A change repaints; the same text again does nothing.
    void set_caption(const std::wstring& caption);
    void set_message(const std::wstring& message);
    const std::wstring& get_caption() const { return m_caption; }
    const std::wstring& get_message() const { return m_message; }

    // Starts the display period (milliseconds) again; its end raises m_on_timeout once.
    void start_timer(std::uint32_t interval_ms);
    bool is_timing() const { return static_cast<bool>(m_timer); }
    void on_timer(const TimerEventArgs& arguments);

    // The line rectangles for a control of the width and a font of the size: one line high each, from
    // the text's left edge to the control's right edge, so that a longer text is cut there.
    static ControlRect get_caption_rect(double width, double font_size);
    static ControlRect get_message_rect(double width, double font_size);

    ControlEvent m_on_click;
    ControlEvent m_on_timeout;

private:
    void drop_timer();

    std::wstring m_caption;
    std::wstring m_message;
    std::unique_ptr<TimerWrapper> m_timer;
};

} // namespace Controls
