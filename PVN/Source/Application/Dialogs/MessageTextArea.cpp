#include "Application/Dialogs/MessageTextArea.h"

#include "Controls/Lists/ScrollBox.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"

namespace PVN
{

namespace
{

// Room for the scroll bar beside a scrolling text.
constexpr double SCROLL_BAR_ROOM = 16;

} // namespace

MessageTextArea::MessageTextArea(Controls::Control* parent, const Controls::ControlRect& bounds)
    : m_parent(parent), m_bounds(bounds)
{
    m_label = new Controls::Label(parent);
    m_label->set_word_wrap(true);
    m_label->set_bounds(bounds);
    m_label->set_visible(true);
}

double MessageTextArea::measure(const Controls::Control& control, const std::wstring& text, double width)
{
    Zelk::NativeFont* font = control.get_font();
    if (font == nullptr)
        return 0;
    const Controls::Utils::WindowDrawContext context(control.get_handle());
    const Zelk::Graphics::Rect measured =
        Controls::Utils::measure_text(context.get_context(), text.empty() ? std::wstring(L" ") : text,
                                      {0.0, 0.0, width, 0.0}, *font, Controls::TF_WORD_WRAP | Controls::TF_NO_PREFIX);
    return (measured.bottom - measured.top).get_value();
}

void MessageTextArea::set_text(const std::wstring& text)
{
    m_text = text;
    if (measure(*m_label, text, m_bounds.width()) <= m_bounds.height() || m_scroll_box != nullptr)
    {
        m_label->set_text(text);
        if (m_scroll_box != nullptr)
        {
            m_label->set_auto_size(true);
            m_label->set_bounds({0, 0, m_bounds.width() - SCROLL_BAR_ROOM, m_bounds.height()});
        }
        return;
    }
    // Too tall for the area: the label moves into a scroll box of the area's size.
    m_label->set_visible(false);
    m_scroll_box = new Controls::ScrollBox(m_parent, true, false);
    m_scroll_box->set_bounds(m_bounds);
    m_scroll_box->set_visible(true);
    auto* panel = new Controls::Panel(m_scroll_box, Controls::PANEL_FIT_CHILDREN);
    panel->set_transparent(true);
    m_scroll_box->set_panel(panel);
    m_label = new Controls::Label(panel);
    m_label->set_word_wrap(true);
    m_label->set_text(text);
    m_label->set_auto_size(true);
    m_label->set_bounds({0, 0, m_bounds.width() - SCROLL_BAR_ROOM, m_bounds.height()});
    m_label->set_visible(true);
    panel->set_visible(true);
}

bool MessageTextArea::is_scrolling() const
{
    return m_scroll_box != nullptr;
}

} // namespace PVN
