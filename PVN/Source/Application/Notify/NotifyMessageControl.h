// One message of a notification strip: a small rounded panel with a text in the control library's mark-up and
// a close cross. It becomes visible when shown and leaves with a short collapse (a click on it, its timeout,
// or its owner's close), reporting the collapse's start, steps and end to its strip, which moves the others.
#pragma once

#include "Controls/CustomControl.h"
#include "Controls/TimerWrapper.h"

#include "Zelk_Core/Environment.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{
class ActiveImage;
class MessageEventArgs;
class ScriptBasedControl;
} // namespace Controls

namespace PVN
{

class NotifyMessageControl : public Controls::CustomPanel
{
public:
    static constexpr std::uint64_t TIMEOUT_TIMER = 325;
    static constexpr std::uint64_t ANIMATION_TIMER = 324;

    // Built hidden at the position, on the strip's environment; a timeout of -1 keeps it until it is closed.
    NotifyMessageControl(Zelk::OS::Environment* environment, Controls::Control* parent, const std::wstring& message_id,
                         const Zelk::NativePoint& position, const std::wstring& text, std::int32_t timeout);
    ~NotifyMessageControl() override;
    void release() override;
    void dispose() override {}
    bool on_render(Zelk::GraphicsContext& context, const Controls::Region& update_region) override;
    void refresh() override;
    void on_scale_changed(double old_factor, double new_factor) override;

    void show();
    // Starts the collapse; while the message is moving or closing the close waits.
    void close();
    void set_text(const std::wstring& text);
    // The system colour of the background (1 for a plain progress line, 2001 for the normal look).
    void set_color(std::int32_t index);
    void set_closable(bool closable);
    bool is_close_visible() const;
    Controls::ControlRect get_text_area() const;
    const std::wstring& get_message_id() const { return m_message_id; }
    const Zelk::NativePoint& get_position() const { return m_position; }
    void set_position(const Zelk::NativePoint& position);
    // Moves to the base position raised by the offset.
    void offset_from_base(double offset);
    void begin_move() { m_moving = true; }
    // Takes the place as the new base; true when a close waits and the message is not closing.
    bool end_move();
    bool is_busy() const { return m_closing || m_moving; }
    bool is_closing() const { return m_closing; }
    bool is_close_pending() const { return m_close_pending; }
    int get_animation_step() const { return m_animation_step; }

    // What the timers do: the timeout closes the message, each animation tick takes one step of the collapse.
    void on_timeout();
    void animate();

private:
    void on_timer(const Controls::TimerEventArgs& arguments);
    void on_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_link(const Controls::MessageEventArgs& arguments);
    void on_close_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void load_close_images();
    void clip(double width, double height);
    void release_timer(std::unique_ptr<Controls::TimerWrapper>& timer);
    double get_scale() const;

    Controls::ScriptBasedControl* m_text = nullptr;
    Controls::ActiveImage* m_cross = nullptr;
    Zelk::OS::Environment* m_environment;
    std::wstring m_message_id;
    Zelk::NativePoint m_position;
    Zelk::NativePoint m_base_position;
    std::unique_ptr<Controls::TimerWrapper> m_animation_timer;
    std::unique_ptr<Controls::TimerWrapper> m_timeout_timer;
    std::int32_t m_color_index = 2001;
    std::int32_t m_timeout;
    int m_animation_step = 0;
    bool m_close_pending = false;
    bool m_closing = false;
    bool m_moving = false;
    double m_height;
    bool m_closable = true;
    bool m_colors_dirty = true;
};

} // namespace PVN
