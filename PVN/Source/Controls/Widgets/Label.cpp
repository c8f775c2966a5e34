#include "Controls/Widgets/Label.h"

#include "Controls/CursorWrapper.h"
#include "Controls/TextDrawing.h"
#include "Zelk_UI/GraphicsContext.h"
#include "Zelk_UI_Qt/NativeFont.h"

#include <QWidget>
#include "Zelk_UI_Qt/NSView_Wrapper.h"

namespace Controls
{

namespace
{

// System colours of the label's drawing.
constexpr std::uint32_t COLOR_EMBOSS_HIGHLIGHT = 2;
using Utils::COLOR_DISABLED_TEXT;
using Utils::COLOR_LINK;
using Utils::COLOR_TEXT;

std::uint32_t alignment_flags(std::int32_t alignment)
{
    switch (alignment)
    {
    case LABEL_ALIGN_CENTER:
        return TF_CENTER;
    case LABEL_ALIGN_RIGHT:
        return TF_RIGHT;
    default:
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Label

Label::Label(Control* parent) : CustomDrawControl(parent, 1)
{
    construct_or_release([&] {
        create_view(false, false);
        // The text sits one point lower than the frame the owner gives.
        get_handle().get_view()->set_control_offset({0.0, 1.0});
        m_transparent = true;
    });
}

Label::~Label()
{
    prepare_destruction();
}

void Label::delete_label_handlers()
{
    mouse_down_event.delete_handler();
    refresh_event.delete_handler();
}

void Label::release()
{
    delete_label_handlers();
    CustomDrawControl::release();
}

void Label::dispose()
{
    delete_label_handlers();
    CustomDrawControl::dispose();
}

void Label::refit()
{
    m_auto_size = false;
    set_auto_size(true);
}

void Label::set_bounds(const ControlRect& rect)
{
    CustomDrawControl::set_bounds(rect);
    if (m_auto_size && !m_fitting)
        refit();
    invalidate();
}

void Label::set_text(const std::wstring& text)
{
    CustomDrawControl::set_text(text);
    if (m_auto_size)
        refit();
    invalidate();
}

void Label::on_mouse_down(MouseEvent& event)
{
    CustomDrawControl::on_mouse_down(event);
    if (!event.handled)
    {
        MouseEventArgs arguments(this, event);
        mouse_down_event.raise(arguments);
    }
}

void Label::refresh()
{
    ControlNotificationEventArgs arguments(this);
    refresh_event.raise(arguments);
    CustomDrawControl::refresh();
}

void Label::on_font_changed(SetFontEvent& event)
{
    CustomDrawControl::on_font_changed(event);
    if (m_auto_size)
        refit();
}

bool Label::on_render(Zelk::GraphicsContext& context, const Region&)
{
    Zelk::NativeFont* font = get_effective_font();
    if (font == nullptr)
        return true;
    const std::wstring text = get_text();
    const ControlRect client = get_client_rect();
    const Zelk::Graphics::Rect area{0.0, 0.0, client.width(), client.height()};
    // The label never fills its background: the parent shows through.
    std::uint32_t flags = TF_NO_PREFIX | alignment_flags(m_alignment);
    if (m_vertical_centering)
        flags |= TF_SINGLE_LINE | TF_VCENTER;
    else if (m_word_wrap)
        flags |= TF_WORD_WRAP;
    else
        flags |= TF_END_ELLIPSIS;
    if (is_enabled())
    {
        Utils::draw_text(context, text, area, *font, get_text_color(), flags);
    }
    else
    {
        // Embossed: a highlight one unit down and right, the disabled text colour on top.
        const Zelk::Graphics::Rect moved{1.0, 1.0, area.right + 1.0, area.bottom + 1.0};
        Utils::draw_text(context, text, moved, *font, Utils::get_system_color(COLOR_EMBOSS_HIGHLIGHT), flags);
        Utils::draw_text(context, text, area, *font, Utils::get_system_color(COLOR_DISABLED_TEXT), flags);
    }
    return true;
}

void Label::set_auto_size(bool auto_size)
{
    if (auto_size == m_auto_size)
        return;
    m_auto_size = auto_size;
    if (!auto_size)
        return;
    const ControlRect bounds = get_bounds();
    const ControlRect fitted = compute_fitted_bounds(bounds);
    if (fitted == bounds)
        return;
    m_fitting = true;
    try
    {
        set_bounds(fitted);
    }
    catch (...)
    {
        m_fitting = false;
        throw;
    }
    m_fitting = false;
    invalidate();
}

void Label::set_word_wrap(bool word_wrap)
{
    if (word_wrap == m_word_wrap)
        return;
    m_word_wrap = word_wrap;
    invalidate();
}

void Label::set_alignment(std::int32_t alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    invalidate();
}

void Label::set_vertical_centering(bool centering)
{
    if (centering == m_vertical_centering)
        return;
    m_vertical_centering = centering;
    invalidate();
}

void Label::set_text_color(RGBColor color)
{
    m_text_color.set(color);
    invalidate();
}

void Label::set_text_color_id(std::int32_t index)
{
    m_text_color.set_id(index);
    invalidate();
}

RGBColor Label::get_text_color() const
{
    return m_text_color.get();
}

void Label::set_background_color(RGBColor color)
{
    m_background_color.set(color);
    invalidate();
}

void Label::set_background_color_id(std::int32_t index)
{
    m_background_color.set_id(index);
    invalidate();
}

ControlRect Label::compute_fitted_bounds(const ControlRect& proposed) const
{
    Zelk::NativeFont* font = get_font();
    if (font == nullptr || !m_auto_size)
        return proposed;
    std::wstring text = get_text();
    // An empty label keeps the height of one line.
    if (text.empty())
        text = L" ";
    const Utils::WindowDrawContext draw_context(get_handle());
    std::uint32_t flags = TF_NO_PREFIX | alignment_flags(m_alignment);
    Zelk::Graphics::Rect measuring{0.0, 0.0, 0.0, 0.0};
    bool wrapped = false;
    double wrapped_height = 0.0;
    if (m_word_wrap)
    {
        flags |= TF_WORD_WRAP;
        if (m_min_width != 0.0)
        {
            const Zelk::Graphics::Rect limited =
                Utils::measure_text(draw_context.get_context(), text, {0.0, 0.0, m_min_width, 0.0}, *font, flags);
            wrapped_height = (limited.bottom - limited.top).get_value();
            wrapped = true;
        }
        measuring = {0.0, 0.0, proposed.width(), 0.0};
    }
    const Zelk::Graphics::Rect measured =
        Utils::measure_text(draw_context.get_context(), text, measuring, *font, flags);
    const double width = (measured.right - measured.left).get_value();
    const double height = wrapped ? wrapped_height : (measured.bottom - measured.top).get_value();

    ControlRect fitted{proposed.left, proposed.top, proposed.right, proposed.top + height};
    const std::uint32_t anchors = get_anchors();
    const bool left_anchor = (anchors & ANCHOR_LEFT) != 0;
    const bool right_anchor = (anchors & ANCHOR_RIGHT) != 0;
    if (m_alignment == LABEL_ALIGN_LEFT && left_anchor && !right_anchor)
        fitted.right = fitted.left + width;
    else if (m_alignment == LABEL_ALIGN_RIGHT && right_anchor && !left_anchor)
        fitted.left = fitted.right - width;
    return fitted;
}

// ---------------------------------------------------------------------------------------------
// LinkLabel

LinkLabel::LinkLabel(Control* parent, std::int32_t style) : Label(parent), m_style(style)
{
    construct_or_release([&] {
        if (style == LINK_UNDERLINE_ON_HOVER)
        {
            m_normal_color.index = COLOR_LINK;
            Label::set_text_color_id(COLOR_LINK);
        }
        else if (style == LINK_HOVER_COLOR)
        {
            m_normal_color.index = COLOR_TEXT;
            Label::set_text_color_id(COLOR_TEXT);
        }
    });
}

LinkLabel::~LinkLabel()
{
    prepare_destruction();
}

void LinkLabel::release()
{
    click_event.delete_handler();
    Label::release();
}

void LinkLabel::dispose()
{
    click_event.delete_handler();
    Label::dispose();
}

void LinkLabel::on_mouse_down(MouseEvent& event)
{
    Label::on_mouse_down(event);
    if (!event.handled && event.button == MOUSE_BUTTON_LEFT && is_mouse_over())
        on_link_click();
}

void LinkLabel::on_mouse_enter(MouseEvent& event)
{
    if (m_style == LINK_HOVER_COLOR)
        apply_colors(true);
    else if (m_style == LINK_UNDERLINE_ON_HOVER)
        set_underline(true);
    set_cursor(Utils::get_system_cursor(Utils::CURSOR_INDEX_POINTING_HAND));
    Label::on_mouse_enter(event);
}

void LinkLabel::on_mouse_leave(MouseEvent& event)
{
    if (m_style == LINK_HOVER_COLOR)
        apply_colors(false);
    else if (m_style == LINK_UNDERLINE_ON_HOVER)
        set_underline(false);
    set_cursor(nullptr);
    Label::on_mouse_leave(event);
}

void LinkLabel::set_text_color(RGBColor color)
{
    m_normal_color.set(color);
    Label::set_text_color(color);
}

void LinkLabel::set_text_color_id(std::int32_t index)
{
    m_normal_color.set_id(index);
    Label::set_text_color_id(index);
}

void LinkLabel::on_link_click()
{
    ControlNotificationEventArgs arguments(this);
    click_event.raise(arguments);
}

void LinkLabel::set_hover_color(RGBColor color)
{
    m_hover_color.set(color);
    invalidate();
}

void LinkLabel::set_hover_color_id(std::int32_t index)
{
    m_hover_color.set_id(index);
    invalidate();
}

RGBColor LinkLabel::get_hover_color() const
{
    return m_hover_color.get();
}

void LinkLabel::apply_colors(bool hover)
{
    // The label's own operations: the link's normal colour stays as it is.
    const LabelColor& chosen = hover ? m_hover_color : m_normal_color;
    if (chosen.use_index)
        Label::set_text_color_id(chosen.index);
    else
        Label::set_text_color(chosen.color);
}

void LinkLabel::set_underline(bool underline)
{
    FontInfo info = FontInfo::from_font(get_effective_font());
    if (underline)
        info.style |= Zelk::NFS_UNDERLINE;
    else
        info.style &= ~static_cast<std::int32_t>(Zelk::NFS_UNDERLINE);
    set_font(info);
}

} // namespace Controls
