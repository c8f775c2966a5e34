#include "Controls/Widgets/BalloonControl.h"

#include "Controls/DrawingOperations.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/OwnedFont.h"

#include "Zelk_Core/Exception.h"

namespace Controls
{

namespace
{

constexpr std::uint32_t COLOR_BALLOON = 2001;
using Utils::COLOR_BALLOON_TEXT;

Zelk::Graphics::Rect to_rect(const ControlRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace

BalloonControl::BalloonControl(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
    });
}

BalloonControl::~BalloonControl()
{
    prepare_destruction();
    try
    {
        drop_timer();
    }
    catch (...)
    {
        // A destructor does not throw; the timer goes with the balloon either way.
    }
}

void BalloonControl::drop_timer()
{
    if (!m_timer)
        return;
    const std::unique_ptr<TimerWrapper> timer = std::move(m_timer);
    timer->release();
}

void BalloonControl::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { drop_timer(); });
    dispose();
    deferred.run([&] { CustomDrawControl::release(); });
    deferred.raise_if_any();
}

void BalloonControl::dispose()
{
    m_on_click.delete_handler();
    m_on_timeout.delete_handler();
}

void BalloonControl::set_caption(const std::wstring& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    invalidate();
}

void BalloonControl::set_message(const std::wstring& message)
{
    if (message == m_message)
        return;
    m_message = message;
    invalidate();
}

void BalloonControl::start_timer(std::uint32_t interval_ms)
{
    drop_timer();
    m_timer = std::make_unique<TimerWrapper>(get_handle(), TIMER_ID, interval_ms);
    m_timer->timer_event.set_handler(Zelk::Events::make_invoke_adapter(this, &BalloonControl::on_timer));
}

void BalloonControl::on_timer(const TimerEventArgs& arguments)
{
    if (arguments.sender == nullptr || arguments.sender->get_identifier() != TIMER_ID)
        return;
    // The wrapper repeats: the period ends at its first tick, raised or not.
    drop_timer();
    ControlNotificationEventArgs notification(this);
    m_on_timeout.raise(notification);
}

void BalloonControl::on_mouse_down(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
    {
        ControlNotificationEventArgs notification(this);
        m_on_click.raise(notification);
    }
    CustomDrawControl::on_mouse_down(event);
}

ControlRect BalloonControl::get_caption_rect(double width, double font_size)
{
    return {TEXT_LEFT, CAPTION_TOP, width, CAPTION_TOP + font_size};
}

ControlRect BalloonControl::get_message_rect(double width, double font_size)
{
    return {TEXT_LEFT, MESSAGE_TOP, width, MESSAGE_TOP + font_size};
}

bool BalloonControl::on_render(Zelk::GraphicsContext& context, const Region&)
{
    const Region region = get_clip_region();
    if (!region.is_empty())
    {
        Utils::fill_region_syscolor(context, region, COLOR_BALLOON);
        Utils::frame_region(context, region, Utils::blend_system_colors(COLOR_BALLOON, COLOR_BALLOON_TEXT, 50), 1);
    }
    const double width = get_bounds().width();
    FontInfo description = get_font_info();
    const RGBColor color = Utils::get_system_color(COLOR_BALLOON_TEXT);
    const std::uint32_t flags = TF_NO_PREFIX | TF_SINGLE_LINE;
    {
        const OwnedFont font(description.create_font());
        if (font)
            Utils::draw_text(context, m_message, to_rect(get_message_rect(width, description.size)), *font, color,
                             flags);
    }
    description.style = 1;
    const OwnedFont bold(description.create_font());
    if (bold)
        Utils::draw_text(context, m_caption, to_rect(get_caption_rect(width, description.size)), *bold, color, flags);
    return true;
}

} // namespace Controls
