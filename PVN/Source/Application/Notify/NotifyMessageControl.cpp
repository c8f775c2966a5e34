#include "Application/Notify/NotifyMessageControl.h"

#include "Application/Notify/NotifyEvents.h"
#include "Application/Notify/NotifyLayout.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/Region.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/ActiveImage.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace
{

constexpr double TEXT_START_WIDTH = 150;

} // namespace

NotifyMessageControl::NotifyMessageControl(Zelk::OS::Environment* environment, Controls::Control* parent,
                                           const std::wstring& message_id, const Zelk::NativePoint& position,
                                           const std::wstring& text, std::int32_t timeout)
    : Controls::CustomPanel(parent), m_environment(environment), m_message_id(message_id), m_position(position),
      m_base_position(position), m_timeout(timeout), m_height(NotifyLayout::MESSAGE_HEIGHT)
{
    construct_or_release([&] {
        m_click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &NotifyMessageControl::on_click));
        set_radius(NotifyLayout::CORNER_RADIUS);
        m_text = new Controls::ScriptBasedControl(this);
        m_text->set_click_anywhere(true);
        m_text->set_bounds({NotifyLayout::TEXT_LEFT, NotifyLayout::TEXT_TOP, NotifyLayout::TEXT_LEFT + TEXT_START_WIDTH,
                            NotifyLayout::MESSAGE_HEIGHT - 6});
        m_text->set_script(text);
        const double width = m_text->fit_width();
        m_text->message_event.set_handler(Zelk::Events::make_invoke_adapter(this, &NotifyMessageControl::on_link));
        m_text->set_background_blend(0);
        m_text->set_visible(true);

        const double message_width = width + NotifyLayout::TEXT_MARGINS;
        set_bounds({position.x, position.y, position.x + message_width, position.y + NotifyLayout::MESSAGE_HEIGHT});
        clip(message_width, NotifyLayout::MESSAGE_HEIGHT);
        m_cross = new Controls::ActiveImage(this, false);
        m_cross->set_bounds(
            {message_width - 21, 1, message_width - 21 + NotifyLayout::CROSS_SIZE, 1 + NotifyLayout::CROSS_SIZE});
        m_cross->set_clip_region(Controls::Region(0, 0, NotifyLayout::CROSS_SIZE, NotifyLayout::CROSS_SIZE,
                                                  NotifyLayout::CORNER_RADIUS, NotifyLayout::CORNER_RADIUS));
        m_cross->set_anchors(4 | 2);
        m_cross->set_stretched(false);
        load_close_images();
        m_cross->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &NotifyMessageControl::on_close_clicked));
        m_cross->set_visible(true);
        set_visible(false);
    });
}

NotifyMessageControl::~NotifyMessageControl()
{
    prepare_destruction();
}

void NotifyMessageControl::release_timer(std::unique_ptr<Controls::TimerWrapper>& timer)
{
    if (!timer)
        return;
    std::unique_ptr<Controls::TimerWrapper> released = std::move(timer);
    released->release();
}

void NotifyMessageControl::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { release_timer(m_animation_timer); });
    deferred.run([&] { release_timer(m_timeout_timer); });
    deferred.run([&] { Controls::CustomPanel::release(); });
    deferred.raise_if_any();
}

void NotifyMessageControl::clip(double width, double height)
{
    set_clip_region(Controls::Region(0, 0, width, height, NotifyLayout::CORNER_RADIUS, NotifyLayout::CORNER_RADIUS));
}

double NotifyMessageControl::get_scale() const
{
    const Controls::Form* form = get_form();
    return form != nullptr && form->get_scale_factor() >= 2 ? 2 : 1;
}

void NotifyMessageControl::load_close_images()
{
    ServicesHost& application = ServicesHost::get();
    const double scale = get_scale();
    const Controls::BitmapWrapper& first = application.get_cross_bitmap(scale);
    const Controls::BitmapWrapper& second = application.get_cross_bitmap_second(scale);
    if (!first.is_initialized() || !second.is_initialized())
        return;
    m_cross->set_state_image(first.get_bitmap(), 0);
    m_cross->set_state_image(first.get_bitmap(), 1);
    m_cross->set_state_image(second.get_bitmap(), 3);
}

void NotifyMessageControl::show()
{
    set_visible(true);
    if (m_timeout == -1)
        return;
    release_timer(m_timeout_timer);
    m_timeout_timer =
        std::make_unique<Controls::TimerWrapper>(get_handle(), TIMEOUT_TIMER, static_cast<std::uint32_t>(m_timeout));
    m_timeout_timer->timer_event.set_handler(Zelk::Events::make_invoke_adapter(this, &NotifyMessageControl::on_timer));
}

void NotifyMessageControl::close()
{
    release_timer(m_timeout_timer);
    if (m_moving || m_closing)
    {
        m_close_pending = true;
        return;
    }
    m_closing = true;
    release_timer(m_animation_timer);
    m_animation_step = 0;
    m_animation_timer =
        std::make_unique<Controls::TimerWrapper>(get_handle(), ANIMATION_TIMER, NotifyLayout::ANIMATION_TICK_MS);
    m_animation_timer->timer_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &NotifyMessageControl::on_timer));
    NotifyMessageCloseEvent event(this);
    m_environment->send_event(event);
}

void NotifyMessageControl::on_timer(const Controls::TimerEventArgs& arguments)
{
    if (arguments.sender->get_identifier() == TIMEOUT_TIMER)
        on_timeout();
    else if (arguments.sender->get_identifier() == ANIMATION_TIMER)
        animate();
}

void NotifyMessageControl::on_timeout()
{
    if (!m_closing)
        close();
}

void NotifyMessageControl::animate()
{
    if (m_animation_step >= NotifyLayout::ANIMATION_STEPS)
    {
        release_timer(m_animation_timer);
        set_visible(false);
        m_environment->post_event(NotifyMessageClosedEvent(this));
        m_closing = false;
        return;
    }
    m_closing = true;
    ++m_animation_step;
    const double rise = NotifyLayout::get_rise(m_animation_step);
    const double height = NotifyLayout::get_height(m_animation_step);
    if (height > 0)
    {
        const Controls::ControlRect bounds = get_bounds();
        set_bounds({bounds.left, bounds.top, bounds.right, bounds.top + height});
        clip(bounds.width(), height);
        m_height = height;
    }
    m_environment->post_event(NotifyMessageAnimateEvent(this, rise));
}

void NotifyMessageControl::on_click(const Controls::ControlNotificationEventArgs&)
{
    if (is_busy() || !m_closable)
        return;
    close();
    const std::wstring link = m_text->get_first_link();
    if (!link.empty())
        m_environment->post_event(NotifyMessageActionEvent(this, link));
}

void NotifyMessageControl::on_link(const Controls::MessageEventArgs& arguments)
{
    if (is_busy() || !m_closable)
        return;
    close();
    if (!arguments.message.empty())
        m_environment->post_event(NotifyMessageActionEvent(this, arguments.message));
}

void NotifyMessageControl::on_close_clicked(const Controls::ControlNotificationEventArgs&)
{
    if (!is_busy())
        close();
}

void NotifyMessageControl::set_text(const std::wstring& text)
{
    m_text->set_script(text);
}

void NotifyMessageControl::set_color(std::int32_t index)
{
    m_color_index = index;
    m_colors_dirty = true;
    invalidate();
}

void NotifyMessageControl::set_closable(bool closable)
{
    m_closable = closable;
    m_cross->set_visible(closable);
}

bool NotifyMessageControl::is_close_visible() const
{
    return m_cross->is_visible();
}

Controls::ControlRect NotifyMessageControl::get_text_area() const
{
    const Controls::ControlRect bounds = m_text->get_bounds();
    return {0, 0, bounds.width(), bounds.height()};
}

void NotifyMessageControl::set_position(const Zelk::NativePoint& position)
{
    m_position = position;
    const Controls::ControlRect bounds = get_bounds();
    set_bounds({position.x, position.y, position.x + bounds.width(), position.y + bounds.height()});
}

void NotifyMessageControl::offset_from_base(double offset)
{
    set_position({m_base_position.x, m_base_position.y - offset});
}

bool NotifyMessageControl::end_move()
{
    m_moving = false;
    m_base_position = m_position;
    return m_close_pending && !m_closing;
}

void NotifyMessageControl::refresh()
{
    m_colors_dirty = true;
    Controls::CustomPanel::refresh();
}

bool NotifyMessageControl::on_render(Zelk::GraphicsContext& context, const Controls::Region& update_region)
{
    if (m_colors_dirty)
    {
        const Controls::RGBColor background =
            Controls::Utils::get_system_color(static_cast<std::uint32_t>(m_color_index));
        set_background_color(background);
        set_frame_color(Controls::Utils::blend_colors(background, Controls::Utils::get_system_color(1000), 60));
        m_text->set_background_color(m_color_index);
        // The cross is drawn on the message's background: made again when that colour changed.
        ServicesHost& application = ServicesHost::get();
        const Controls::BitmapWrapper& cross = application.get_cross_bitmap(get_scale());
        if (cross.is_initialized())
        {
            const std::uint8_t* pixel = cross.get_bitmap().get_row_data(0);
            if (pixel[0] != background.red || pixel[1] != background.green || pixel[2] != background.blue)
            {
                application.reload_cross_bitmaps();
                load_close_images();
            }
        }
        m_colors_dirty = false;
    }
    return Controls::CustomPanel::on_render(context, update_region);
}

void NotifyMessageControl::on_scale_changed(double old_factor, double new_factor)
{
    Controls::CustomPanel::on_scale_changed(old_factor, new_factor);
    load_close_images();
    // The message is laid out again for the new factor: its text fitted anew, its place and size, its rounded
    // clip and the cross at its right.
    const double width = m_text->fit_width() + NotifyLayout::TEXT_MARGINS * new_factor;
    const double height = NotifyLayout::MESSAGE_HEIGHT * new_factor;
    const double left = m_position.x * new_factor;
    const double top = m_position.y * new_factor;
    set_bounds({left, top, left + width, top + height});
    const double radius = NotifyLayout::CORNER_RADIUS * new_factor;
    set_clip_region(Controls::Region(0, 0, width, height, radius, radius));
    m_cross->set_bounds({width - 21, 1, width - 21 + NotifyLayout::CROSS_SIZE, 1 + NotifyLayout::CROSS_SIZE});
    m_cross->set_clip_region(
        Controls::Region(0, 0, NotifyLayout::CROSS_SIZE, NotifyLayout::CROSS_SIZE, radius, radius));
}

} // namespace PVN
