#include "Controls/Widgets/DotLabel.h"

namespace Controls
{

DotLabel::DotLabel(Control* parent) : Label(parent)
{
    construct_or_release([&] {
        m_timer = std::make_unique<TimerWrapper>(get_handle(), TIMER_ID, TIMER_INTERVAL_MS);
        m_timer->timer_event.set_handler(Zelk::Events::make_invoke_adapter(this, &DotLabel::on_timer));
    });
}

DotLabel::~DotLabel()
{
    prepare_destruction();
    try
    {
        drop_timer();
    }
    catch (...)
    {
        // A destructor does not throw; the timer goes with the label either way.
    }
}

void DotLabel::drop_timer()
{
    if (!m_timer)
        return;
    const std::unique_ptr<TimerWrapper> timer = std::move(m_timer);
    timer->release();
}

void DotLabel::release()
{
    drop_timer();
    Label::release();
}

void DotLabel::set_text(const std::wstring& text)
{
    m_base_text = text;
    Label::set_text(text);
}

void DotLabel::on_timer(const TimerEventArgs& arguments)
{
    if (arguments.sender == nullptr || arguments.sender->get_identifier() != TIMER_ID)
        return;
    m_dots = m_dots < m_max_dots ? m_dots + 1 : 0;
    Label::set_text(m_base_text + std::wstring(m_dots, L'.'));
    invalidate();
}

} // namespace Controls
