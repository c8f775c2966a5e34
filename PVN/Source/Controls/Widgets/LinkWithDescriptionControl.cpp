/*
 * Draws a description and a link as one centred line and reports presses on the link. Each paint
 * asks the provider for the texts, measures them and leaves the link's place in m_link; the mouse
 * handlers test points against that rectangle, so hits follow what was painted last. They keep the
 * hover flag, which decides whether the next paint takes the underlined font for the link.
 */
#include "Controls/Widgets/LinkWithDescriptionControl.h"

#include "Controls/CursorWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/SystemColors.h"
#include "Controls/SystemServices.h"
#include "Controls/TextDrawing.h"

#include <cmath>

namespace Controls
{

namespace
{

// For measuring only: the two draws pass flags of their own, because their rectangles already hold
// the final place.
constexpr std::uint32_t LINE_FLAGS = TF_SINGLE_LINE | TF_CENTER | TF_NO_PREFIX | TF_END_ELLIPSIS;

} // namespace

// A missing project wins over the artboard count. Descriptions followed by a link end in a space,
// since the two strings are measured joined and nothing else separates them.
LinkWithDescriptionControl::Texts LinkWithDescriptionControl::texts_for(bool has_project, std::size_t artboards)
{
    if (!has_project)
        return {L"No open tabs. ", L"Open a new tab."};
    if (artboards != 0)
        return {L"Select an artboard to show here.", L""};
    return {L"No artboards to show. ", L"Create an artboard."};
}

LinkWithDescriptionControl::LinkWithDescriptionControl(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
    });
}

LinkWithDescriptionControl::~LinkWithDescriptionControl()
{
    prepare_destruction();
}

void LinkWithDescriptionControl::release()
{
    click_event.delete_handler();
    CustomDrawControl::release();
}

void LinkWithDescriptionControl::dispose()
{
    click_event.delete_handler();
}

// The left and top edges belong to the link, the right and bottom ones do not. The initial
// rectangle (0, 0, -1, -1) therefore contains no point.
bool LinkWithDescriptionControl::is_on_link(const Zelk::NativePoint& point) const
{
    return point.x >= m_link.left && point.x < m_link.right && point.y >= m_link.top && point.y < m_link.bottom;
}

void LinkWithDescriptionControl::set_hover(bool hover)
{
    // Set before the test for a change: on_mouse_leave clears the flag without touching the
    // cursor, so an entry beside the link must still take the hand away although the flag is
    // already false.
    set_cursor(hover ? Utils::get_system_cursor(Utils::CURSOR_INDEX_POINTING_HAND) : nullptr);
    if (hover == m_hover)
        return;
    m_hover = hover;
    invalidate();
}

void LinkWithDescriptionControl::on_mouse_move(MouseEvent& event)
{
    const bool on = is_on_link(event.point);
    if (on != m_hover)
        set_hover(on);
    CustomDrawControl::on_mouse_move(event);
}

void LinkWithDescriptionControl::on_mouse_enter(MouseEvent& event)
{
    // Uses the cursor's current screen position instead of the event's point; if it cannot be
    // read, the hover state stays as it was.
    Zelk::NativePoint position;
    if (Utils::get_cursor_position(position))
        set_hover(is_on_link(screen_to_client(position)));
    CustomDrawControl::on_mouse_enter(event);
}

void LinkWithDescriptionControl::on_mouse_leave(MouseEvent& event)
{
    if (m_hover)
    {
        m_hover = false;
        invalidate();
    }
    CustomDrawControl::on_mouse_leave(event);
}

void LinkWithDescriptionControl::on_mouse_down(MouseEvent& event)
{
    // Decided before the base class handles the press; the click is raised after it. Clearing the
    // flag makes the next move over the link count as a new hover.
    const bool pressed =
        (event.button == MOUSE_BUTTON_LEFT || event.button == MOUSE_BUTTON_OTHER) && is_on_link(event.point);
    if (pressed)
        m_hover = false;
    CustomDrawControl::on_mouse_down(event);
    if (pressed)
    {
        ControlNotificationEventArgs arguments(this);
        click_event.raise(arguments);
    }
}

void LinkWithDescriptionControl::on_bounds_changed(ResizeMoveEvent& event)
{
    // The link's place depends on the width, so m_link holds the old place until the repaint.
    invalidate();
    CustomDrawControl::on_bounds_changed(event);
}

void LinkWithDescriptionControl::on_scale_changed(double scale_x, double scale_y)
{
    invalidate();
    CustomDrawControl::on_scale_changed(scale_x, scale_y);
}

bool LinkWithDescriptionControl::on_render(Zelk::GraphicsContext& context, const Region&)
{
    const ControlRect bounds = get_bounds();
    const Zelk::Graphics::Rect client{0, 0, bounds.width(), bounds.height()};
    Utils::fill_rect_syscolor(context, client, 1);
    const Texts texts = m_provider ? m_provider() : Texts{};
    Zelk::NativeFont& font = font_or_default(*this, m_font);
    const Zelk::Graphics::Rect line =
        Utils::measure_text(&context, texts.description + texts.link, client, font, LINE_FLAGS);
    // The start is cut to a whole unit. With bounds 301 wide and a line of 200, left is 50 (from
    // 50.5) and right is 250; a link of 80 then covers 170 to 250.
    const double width = double(line.right) - double(line.left);
    const double left = std::trunc((bounds.width() - width) / 2);
    const double right = left + width;
    const Zelk::Graphics::Rect link = Utils::measure_text(&context, texts.link, client, font, LINE_FLAGS);
    m_link =
        ControlRect{right - (double(link.right) - double(link.left)), double(link.top), right, double(link.bottom)};
    Utils::draw_text(context, texts.description, {left, double(line.top), right, double(line.bottom)}, font,
                     Utils::get_system_color(Utils::COLOR_DISABLED_TEXT),
                     TF_SINGLE_LINE | TF_NO_PREFIX | TF_END_ELLIPSIS);
    if (!texts.link.empty())
    {
        Zelk::NativeFont* link_font = &font;
        if (m_hover)
        {
            // Made at the first hovered paint and reused by later ones.
            if (!m_underlined)
            {
                FontInfo info = FontInfo::from_font(&font);
                info.style |= 8;
                m_underlined.reset(info.create_font());
            }
            link_font = m_underlined.get();
        }
        Utils::draw_text(context, texts.link, {m_link.left, m_link.top, m_link.right, m_link.bottom}, *link_font,
                         Utils::get_system_color(Utils::COLOR_LINK),
                         TF_SINGLE_LINE | TF_RIGHT | TF_NO_PREFIX | TF_END_ELLIPSIS);
    }
    return true;
}

} // namespace Controls
