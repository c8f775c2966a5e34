/*
 * Shows a marked-up text and turns mouse movement and clicks over it into link events. set_script
 * parses the text into m_items, gives them fonts and lays them out; the layout fills the item
 * rectangles and m_link_tree, which drawing and hit testing then read. Rectangles are in content
 * coordinates, so the scroll position is subtracted when drawing and added when looking up the
 * mouse. The tree holds raw pointers into m_items, so a change to that vector needs the tree
 * emptied or a new layout.
 */
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Controls/CursorWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

Zelk::Graphics::Rect user_rect(const ScriptRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

ScriptRect script_rect(const Zelk::Graphics::Rect& rect)
{
    return {rect.left.get_value(), rect.top.get_value(), rect.right.get_value(), rect.bottom.get_value()};
}

// A font made from the description with the size.
OwnedFont make_font(FontInfo info, double size)
{
    info.size = size;
    return OwnedFont(info.create_font());
}

} // namespace

ScriptBasedControl::ScriptBasedControl(Control* parent) : ScrollableControl(parent, 1)
{
    construct_or_release([&] {
        create_view(false, false);
        init_scroll_bars(true, false, false);
        set_scroll_step({0, 1});
    });
}

ScriptBasedControl::~ScriptBasedControl()
{
    prepare_destruction();
}

void ScriptBasedControl::release()
{
    message_event.delete_handler();
    destroy_items();
    ScrollableControl::release();
}

void ScriptBasedControl::dispose()
{
    message_event.delete_handler();
    ScrollableControl::dispose();
}

// The tree goes first because its nodes point at elements of m_items.
void ScriptBasedControl::destroy_items()
{
    m_link_tree.clear();
    m_items.clear();
}

void ScriptBasedControl::create_item_fonts()
{
    for (ScriptItem& item : m_items)
        item.m_font = make_font(item.m_font_info, item.m_font_info.size);
}

// The function captures this, so it must not outlive the control. An item without a font is
// measured with what font_or_default gives, the same choice on_render makes, so measured and drawn
// text agree.
ScriptMeasure ScriptBasedControl::measurer() const
{
    return [this](const std::wstring& text, const ScriptRect& rect, const ScriptItem& item, std::uint32_t flags) {
        const Utils::WindowDrawContext context(get_handle());
        OwnedFont fallback;
        Zelk::NativeFont& font = item.m_font ? *item.m_font : font_or_default(*this, fallback);
        return script_rect(Utils::measure_text(context.get_context(), text, user_rect(rect), font, flags));
    };
}

std::uint32_t ScriptBasedControl::set_script(const std::wstring& text)
{
    m_first_link.clear();
    destroy_items();
    update_scroll_bars();
    std::vector<ScriptItem> items;
    try
    {
        ScriptMarkup::parse(text, get_font_info().face, items, m_first_link);
    }
    catch (...)
    {
        // The items parsed before the failure stay.
        m_items = std::move(items);
        // They get fonts but no layout here, so their rectangles stay zero and the link tree stays
        // empty until the next layout.
        create_item_fonts();
        throw;
    }
    m_items = std::move(items);
    create_item_fonts();
    layout();
    update_scroll_bars();
    // With the scroller shown the lines have less room: a control 300 wide with a scroller of 16
    // is laid out as 284. That can add lines, so the content height is taken again afterwards.
    if (is_scroll_bar_shown(SCROLL_VERTICAL))
    {
        // The scroller narrows the text.
        layout();
        update_scroll_bars();
    }
    return static_cast<std::uint32_t>(m_items.size());
}

// Refills the rectangles and the link tree but leaves the scroll bars alone, so callers follow it
// with update_scroll_bars.
void ScriptBasedControl::layout()
{
    const ControlRect bounds = get_bounds();
    double width = bounds.width();
    if (is_scroll_bar_shown(SCROLL_VERTICAL))
        width -= get_scroll_bar_width();
    ScriptLayout::layout(m_items, m_margins, width, bounds.height(), measurer(), m_link_tree);
}

// Stores the margins without laying out or repainting; the item rectangles follow at the next
// set_script or change of bounds.
void ScriptBasedControl::set_margins(double left, double top, double right, double bottom)
{
    m_margins = {left, top, right, bottom};
}

void ScriptBasedControl::set_background_blend(std::uint32_t percent)
{
    if (static_cast<std::int64_t>(percent) == m_background_blend)
        return;
    m_background_blend = static_cast<std::int32_t>(std::min<std::uint32_t>(percent, 100));
    invalidate();
}

void ScriptBasedControl::set_background_color(std::int32_t index)
{
    if (index == m_background_color)
        return;
    m_background_color = index;
    invalidate();
}

void ScriptBasedControl::set_link_color(std::int32_t index)
{
    if (index == m_link_color)
        return;
    m_link_color = index;
    invalidate();
}

ScriptItem* ScriptBasedControl::get_hot_item()
{
    for (ScriptItem& item : m_items)
    {
        if (item.m_is_hot)
            return &item;
    }
    return nullptr;
}

// Rebuilds the font with the underline bit (8) set or cleared, taking the face from the present
// font and the size from m_size. An item without a font never becomes hot. There is no repaint
// here; the mouse handlers invalidate once after their changes.
void ScriptBasedControl::set_item_hot(ScriptItem* item, bool hot)
{
    if (item == nullptr)
        throw Zelk::StateError(L"Underlining zero item");
    if (item->m_is_hot == hot || !item->m_font)
        return;
    item->m_is_hot = hot;
    FontInfo info = FontInfo::from_font(item->m_font.get());
    info.style = hot ? (info.style | 8) : (info.style & ~8);
    item->m_font = make_font(info, item->m_size);
}

Zelk::NativeSize ScriptBasedControl::get_content_size() const
{
    return {0.0, ScriptLayout::content_height(m_items, m_margins)};
}

void ScriptBasedControl::update_scroll_bars()
{
    ScrollableControl::update_scroll_bars();
    Control::invalidate();
}

void ScriptBasedControl::on_bounds_changed(ResizeMoveEvent& event)
{
    // The layout comes before the scroll bars because the content height they need depends on the
    // lines wrapped at the new width.
    layout();
    update_scroll_bars();
    ScrollableControl::on_bounds_changed(event);
}

// Starts from the present font where there is one, so the underline of a hot link survives. The
// size comes from m_size and not from the font, so repeated scale changes do not add up.
void ScriptBasedControl::on_scale_changed(double scale_x, double scale_y)
{
    for (ScriptItem& item : m_items)
    {
        const FontInfo info = item.m_font ? FontInfo::from_font(item.m_font.get()) : item.m_font_info;
        item.m_font = make_font(info, item.m_size);
    }
    ScrollableControl::on_scale_changed(scale_x, scale_y);
}

RGBColor ScriptBasedControl::background_color() const
{
    return Utils::blend_colors(Utils::get_system_color(static_cast<std::uint32_t>(m_background_color)),
                               Utils::get_system_color(1), m_background_blend);
}

bool ScriptBasedControl::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    Utils::fill_region(context, update_region, background_color());
    if (m_items.empty())
        return true;
    const double scroll = get_scroll_position(SCROLL_VERTICAL);
    const double visible_bottom = scroll + get_bounds().height();
    const RGBColor text_color = Utils::get_system_color(Utils::COLOR_TEXT);
    const RGBColor red = Utils::blend_colors({255, 0, 0}, text_color, 50);
    const RGBColor link = Utils::get_system_color(static_cast<std::uint32_t>(m_link_color));
    // Text whose left edge equals the whole-number left margin is drawn from up to 5 units further
    // left, but not below 0: a margin of 10 gives 5, a margin of 3 gives 0.
    const double margin_left = std::floor(m_margins.left);
    const double shifted_left = std::max(0.0, std::floor(m_margins.left - 5));
    OwnedFont fallback;
    const auto draw = [&](const std::wstring& text, ScriptRect rect, const ScriptItem& item, RGBColor color) {
        rect.top -= scroll;
        rect.bottom -= scroll;
        if (rect.left == margin_left)
            rect.left = shifted_left;
        Zelk::NativeFont& font = item.m_font ? *item.m_font : font_or_default(*this, fallback);
        Utils::draw_text(context, text, user_rect(rect), font, color, SCRIPT_DRAW);
    };
    for (const ScriptItem& item : m_items)
    {
        if (item.m_rect.bottom < scroll)
            continue;
        // Ending the loop here relies on the items lying from top to bottom in their order. Breaks
        // have a zero rectangle, so they cannot end it early.
        if (item.m_rect.top > visible_bottom)
            break;
        if (item.m_text.empty())
            continue;
        // The parser sets the red flag on plain text and not on links, so a link inside a red
        // passage keeps the link colour.
        const RGBColor color = item.m_is_red ? red : item.m_is_link ? link : text_color;
        if (item.m_fragments.empty())
        {
            draw(item.m_text, item.m_rect, item, color);
            continue;
        }
        for (std::size_t i = 0; i < item.m_fragments.size() && i < item.m_fragment_rects.size(); ++i)
        {
            if (!item.m_fragments[i].empty())
                draw(item.m_fragments[i], item.m_fragment_rects[i], item, color);
        }
    }
    return true;
}

void ScriptBasedControl::on_mouse_move(MouseEvent& event)
{
    if (!m_items.empty())
    {
        const double x = event.point.x;
        // The tree holds content coordinates: with the text scrolled by 40, a mouse at y 10 looks
        // up 50.
        const double y = event.point.y + get_scroll_position(SCROLL_VERTICAL);
        ScriptItem* hot = get_hot_item();
        Zelk::Graphics::RectangleTree::Node* node = m_link_tree.find(x, y);
        ScriptItem* under = node != nullptr ? static_cast<ScriptItem*>(node->get_item()) : nullptr;
        // Going from one wrapped line of a link to the next changes nothing, because its
        // rectangles carry the same item.
        if (under != hot)
        {
            if (hot != nullptr)
                set_item_hot(hot, false);
            if (under != nullptr)
            {
                set_item_hot(under, true);
                set_cursor(Utils::get_system_cursor(Utils::CURSOR_INDEX_POINTING_HAND));
            }
            else
            {
                set_cursor(Utils::get_system_cursor(Utils::CURSOR_INDEX_ARROW));
            }
            invalidate();
        }
    }
    ScrollableControl::on_mouse_move(event);
}

void ScriptBasedControl::on_mouse_enter(MouseEvent& event)
{
    set_cursor(Utils::get_system_cursor(Utils::CURSOR_INDEX_ARROW));
    ScrollableControl::on_mouse_enter(event);
}

void ScriptBasedControl::on_mouse_leave(MouseEvent& event)
{
    if (ScriptItem* hot = get_hot_item())
    {
        set_item_hot(hot, false);
        set_cursor(nullptr);
        invalidate();
    }
    ScrollableControl::on_mouse_leave(event);
}

void ScriptBasedControl::on_mouse_down(MouseEvent& event)
{
    ScrollableControl::on_mouse_down(event);
    // The base class has run first, so a press it marked as handled does not count as a click on
    // the text.
    if (!event.handled && event.button == MOUSE_BUTTON_LEFT && is_mouse_over())
        on_link_click();
}

// A hot link wins over the click-anywhere setting. With that setting and a text without links the
// event is still raised, with an empty message.
void ScriptBasedControl::on_link_click()
{
    std::wstring message;
    if (ScriptItem* hot = get_hot_item())
        message = hot->m_link;
    else if (m_click_anywhere)
        message = m_first_link;
    else
        return;
    MessageEventArgs arguments(this, message);
    message_event.raise(arguments);
}

// Keeps the height and the top-left corner. Text 200 wide with side margins of 10 gives 220, plus
// the scroller's width when the text is taller than the control.
double ScriptBasedControl::fit_width()
{
    const ScriptExtent extent = ScriptLayout::measure_lines(m_items, measurer());
    double width = extent.width + std::floor(m_margins.left) + std::floor(m_margins.right);
    const ControlRect bounds = get_bounds();
    const bool taller = extent.height > bounds.height();
    show_scroll_bar(SCROLL_VERTICAL, taller);
    if (taller)
        width += get_scroll_bar_width();
    set_bounds({bounds.left, bounds.top, bounds.left + width, bounds.bottom});
    return width;
}

// Sets the height as well and leaves the scroll bar as it is: text of 200 by 48 with side margins
// of 10 gives 220 by 48.
Zelk::NativeSize ScriptBasedControl::fit_size()
{
    const ScriptExtent extent = ScriptLayout::measure_lines(m_items, measurer());
    const double width = extent.width + m_margins.left + m_margins.right;
    const ControlRect bounds = get_bounds();
    set_bounds({bounds.left, bounds.top, bounds.left + width, bounds.top + extent.height});
    return {width, extent.height};
}

} // namespace Controls
