/*
 * Shows a caption and a row of page numbers, split into screens when they do not fit, with "<" and
 * ">" cells leading to the neighbouring screens. Layout measures the labels and fills the page
 * cells and the screen list; hit testing and rendering then read those same cells for the current
 * screen. Setters only mark the layout dirty, and it is redone at the next render or page
 * selection, except that a new page count lays out at once. Drawing goes to a back buffer, whose
 * context also serves to measure text.
 */
#include "Controls/Widgets/PaginatorControl.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/OwnedFont.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <cmath>

namespace Controls
{

namespace
{

constexpr std::uint32_t LABEL_FLAGS = TF_NO_PREFIX | TF_SINGLE_LINE;
// Shares the prefix and single-line flags with the measuring set, so that a label is drawn the way
// it was measured; only the centring is added.
constexpr std::uint32_t DRAW_FLAGS = TF_NO_PREFIX | TF_SINGLE_LINE | TF_VCENTER | TF_CENTER;

// Pages are counted from 0 inside and from 1 on screen: page 0 is labelled "1".
std::wstring page_label(std::int32_t page)
{
    return Zelk::Strings::format(L"%d", page + 1);
}

// The right and bottom edges are excluded. Neighbouring cells share an edge, so a point on it
// belongs to the right-hand cell alone.
bool contains(const PaginatorControl::Cell& cell, const Zelk::NativePoint& point)
{
    return point.x >= cell.left && point.y >= cell.top && point.x < cell.right && point.y < cell.bottom;
}

} // namespace

PaginatorControl::PaginatorControl(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] { create_view(false, false); });
}

PaginatorControl::~PaginatorControl()
{
    prepare_destruction();
}

void PaginatorControl::release()
{
    page_changed_event.delete_handler();
    // With the screens gone, hit_test answers HIT_NONE and on_mouse_move stops early, so a late
    // mouse message finds no cell to index.
    m_pages.clear();
    m_screens.clear();
    Zelk::DeferredException deferred;
    if (m_back_buffer)
    {
        deferred.run([&] { m_back_buffer->release(); });
        m_back_buffer.reset();
    }
    deferred.run([&] { CustomDrawControl::release(); });
    deferred.raise_if_any();
}

void PaginatorControl::dispose()
{
    page_changed_event.delete_handler();
    CustomDrawControl::dispose();
}

void PaginatorControl::repaint()
{
    // Inside an update nothing is invalidated; the final end_update does it once for all changes.
    if (m_update_count <= 0)
        invalidate();
}

void PaginatorControl::end_update()
{
    if (m_update_count == 0)
        throw Zelk::StateError(Zelk::Strings::format(L"Update count underflow in paginator control %ls.",
                                                     Zelk::describe_object(this).c_str()));
    // Updates nest: with a count of 2 the first call only lowers it to 1, and the second one
    // paints.
    if (--m_update_count == 0)
        invalidate();
}

void PaginatorControl::set_caption(const std::wstring& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    // The caption's width is the starting point of every cell, so a new caption moves the whole
    // row and can change how pages are split into screens.
    m_layout_dirty = true;
    repaint();
}

void PaginatorControl::set_caption_gap(double gap)
{
    if (gap == m_caption_gap)
        return;
    m_caption_gap = gap;
    m_layout_dirty = true;
    repaint();
}

// Measures with the back buffer's context once there is one, and with none before that. This is
// why on_render marks the layout dirty after creating the buffer: earlier widths may come from the
// other way of measuring. The paddings are included for page and arrow cells but not for the
// caption, which has its own gap.
double PaginatorControl::label_width(const std::wstring& label, bool with_paddings) const
{
    OwnedFont fallback;
    const ControlRect client = get_client_rect();
    const Zelk::Graphics::Rect measured = Utils::measure_text(
        m_back_buffer && m_back_buffer->is_initialized() ? &m_back_buffer->get_context() : nullptr, label,
        {client.left, client.top, client.right, client.bottom}, font_or_default(*this, fallback), LABEL_FLAGS);
    return measured.get_width().get_value() + (with_paddings ? m_left_padding + m_right_padding : 0);
}

// Fills screens from left to right. Say the client is 200 wide, the caption ends at 50, and arrows
// are 20 and pages 30 wide. The limit is then 180: the first screen holds pages 0 to 3, ending at
// 170, because a fifth would reach 200. The second starts at 70, after "<", and holds pages 4 to
// 6, ending at 160.
void PaginatorControl::layout()
{
    const ControlRect client = get_client_rect();
    const double height = client.height();
    const auto count = static_cast<std::int32_t>(m_pages.size());
    m_screens.clear();
    m_caption_cell = {0, 0, label_width(m_caption, false) + m_caption_gap, height};
    const double x0 = m_caption_cell.right;
    m_previous_cell = {x0, 0, x0 + label_width(L"<", true), height};
    m_next_cell = {x0, 0, x0 + label_width(L">", true), height};
    // Room for ">" is kept free on every screen, even the last, since it is not yet known which
    // screen will be the last.
    const double limit = client.width() - (m_next_cell.right - m_next_cell.left);
    double x = x0;
    std::size_t i = 0;
    for (std::int32_t j = 0; j < count;)
    {
        if (i == m_screens.size())
        {
            Screen screen;
            screen.has_previous = j > 0;
            x = j > 0 ? x0 + (m_previous_cell.right - m_previous_cell.left) : x0;
            screen.first_page = j;
            m_screens.push_back(screen);
        }
        // Fetched anew in each pass, as adding a screen can move the vector's elements.
        Screen& screen = m_screens[i];
        const double w = label_width(page_label(j), true);
        const bool fits = x + w < limit;
        // A page that does not fit even on an empty screen gets a screen of its own.
        if (fits || screen.first_page == j)
        {
            m_pages[std::size_t(j)] = {x, 0, x + w, height};
            if (j == count - 1)
                screen.last_page = j;
            x += w;
            ++j;
            if (!fits && j < count)
            {
                screen.last_page = j - 1;
                screen.has_next = true;
                ++i;
            }
        }
        else
        {
            // The page index is not advanced here: the next pass opens a new screen and tries the
            // same page again. As an empty screen takes its first page whatever its width, the
            // loop always ends.
            screen.last_page = j - 1;
            screen.has_next = true;
            ++i;
        }
    }
    // The last screen needs no ">", so its pages may fit in the space reserved for that arrow on
    // the screen before. In the example with 8 pages, page 7 alone is 30 wide and 160 + 30 is
    // below a width of 200, so it moves to 160..190 and its screen is dropped. Every screen holds
    // a page, so the second and later ones have a page before their first.
    if (m_screens.size() >= 2)
    {
        const Screen& last = m_screens.back();
        const std::size_t f = std::size_t(last.first_page);
        const std::size_t l = std::size_t(last.last_page);
        const double start = m_pages[f - 1].right;
        if (start + (m_pages[l].right - m_pages[f].left) < get_bounds().width())
        {
            double left = start;
            for (std::size_t k = f; k <= l; ++k)
            {
                const double width = m_pages[k].right - m_pages[k].left;
                m_pages[k].left = left;
                m_pages[k].right = left + width;
                left += width;
            }
            m_screens.pop_back();
            m_screens.back().has_next = false;
            m_screens.back().last_page = count - 1;
        }
    }
    m_layout_dirty = false;
    // A shown screen stays the one that holds the current page; no screen shown (a new page count, or the page
    // past the last) stays so until a page is selected.
    if (m_current_screen >= 0 && m_current_page >= 0 && m_current_page < count)
        m_current_screen = find_screen(m_current_page);
    else if (m_current_screen >= static_cast<std::int32_t>(m_screens.size()))
        m_current_screen = static_cast<std::int32_t>(m_screens.size()) - 1;
    // With no pages the screen index has just dropped to -1, which keeps place_next_cell from
    // indexing an empty list.
    if (m_current_screen >= 0)
        place_next_cell();
}

void PaginatorControl::ensure_layout()
{
    if (m_layout_dirty)
        layout();
}

void PaginatorControl::set_page_count(std::int32_t count)
{
    if (count < 0)
        count = 0;
    if (static_cast<std::size_t>(count) != m_pages.size())
    {
        // Forgetting the screen makes the selection below count as a change, so page_changed_event
        // is raised even if page 0 was current already.
        m_current_screen = -1;
        m_pages.assign(std::size_t(count), Cell{});
        m_layout_dirty = true;
        // Must come before the selection, because find_screen searches the screens that layout
        // builds.
        ensure_layout();
    }
    if (count > 0)
        set_current_page(0);
    else
        repaint();
}

// An index equal to the page count is accepted and gives -1, meaning that no screen is shown.
// Screens are in page order, so the first one ending at or after the index holds it: with last
// pages 3, 6 and 8, index 5 gives screen 1.
std::int32_t PaginatorControl::find_screen(std::int32_t index) const
{
    if (index < 0 || index > get_page_count())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid page index %u for paginator control %ls.",
                                                        static_cast<unsigned>(index),
                                                        Zelk::describe_object(this).c_str()));
    for (std::size_t s = 0; s < m_screens.size(); ++s)
        if (m_screens[s].last_page >= index)
            return static_cast<std::int32_t>(s);
    return -1;
}

void PaginatorControl::set_current_page(std::int32_t index)
{
    const std::int32_t screen = find_screen(index);
    if (screen != m_current_screen || index != m_current_page)
    {
        // Both fields are stored before the event, so a handler sees the new page. The member is
        // read again afterwards instead of the local, so a page selected by a handler is the one
        // that gets placed.
        m_current_screen = screen;
        m_current_page = index;
        ControlNotificationEventArgs arguments(this);
        page_changed_event.raise(arguments);
    }
    if (m_current_screen != -1)
    {
        // A new layout shows the screen that holds the current page and places the next cell itself.
        if (m_layout_dirty)
            layout();
        else
            place_next_cell();
    }
    repaint();
}

// Puts ">" directly after the last page of the current screen, keeping its width: a page ending at
// 170 and a width of 20 give 170..190. Needs a valid current screen and finished page cells.
// Layout leaves the cell at the start of the row, so it has to be placed again whenever the screen
// changes.
void PaginatorControl::place_next_cell()
{
    const Cell& last = m_pages[std::size_t(m_screens[std::size_t(m_current_screen)].last_page)];
    const double width = m_next_cell.right - m_next_cell.left;
    m_next_cell.left = last.right;
    m_next_cell.right = last.right + width;
}

// Returns a page index or one of the HIT_ codes, which must stay negative because on_mouse_down
// takes anything from 0 up as a page. The arrows count only where the screen has them, although
// their cells exist on every screen.
std::int32_t PaginatorControl::hit_test(const Zelk::NativePoint& point) const
{
    if (m_screens.empty() || m_current_screen < 0 || m_current_screen >= static_cast<std::int32_t>(m_screens.size()))
        return HIT_NONE;
    const Screen& screen = m_screens[std::size_t(m_current_screen)];
    for (std::int32_t page = screen.first_page; page <= screen.last_page; ++page)
        if (contains(m_pages[std::size_t(page)], point))
            return page;
    if (screen.has_previous && contains(m_previous_cell, point))
        return HIT_PREVIOUS;
    if (screen.has_next && contains(m_next_cell, point))
        return HIT_NEXT;
    return HIT_NONE;
}

void PaginatorControl::on_mouse_down(MouseEvent& event)
{
    if (!is_focused())
        set_focus();
    if (event.button == MOUSE_BUTTON_LEFT)
    {
        // An arrow selects the nearest page beyond it: from a screen with pages 4 to 6, "<"
        // selects page 3 and ">" page 7. The neighbouring screen exists, since hit_test reports an
        // arrow only when has_previous or has_next is set.
        const std::int32_t hit = hit_test(event.point);
        if (hit >= 0)
            set_current_page(hit);
        else if (hit == HIT_PREVIOUS)
            set_current_page(m_screens[std::size_t(m_current_screen - 1)].last_page);
        else if (hit == HIT_NEXT)
            set_current_page(m_screens[std::size_t(m_current_screen + 1)].first_page);
    }
    CustomDrawControl::on_mouse_down(event);
}

// The second press of a double click acts as one more press, so quick clicks on ">" advance a
// screen each time.
void PaginatorControl::on_double_click(MouseEvent& event)
{
    if ((event.pressed_buttons & (MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT)) != 0 && is_mouse_over())
    {
        // The press took the capture already: a second capture here would keep the mouse after the release.
        on_mouse_down(event);
        return;
    }
    CustomDrawControl::on_double_click(event);
}

void PaginatorControl::on_mouse_move(MouseEvent& event)
{
    CustomDrawControl::on_mouse_move(event);
    if (m_screens.empty())
        return;
    const std::int32_t hit = hit_test(event.point);
    // Repaints only when the pointer enters another cell, not on every move within one.
    if (hit != m_hover)
    {
        m_hover = hit;
        repaint();
    }
}

void PaginatorControl::on_mouse_leave(MouseEvent& event)
{
    if (m_hover != HIT_NONE)
    {
        m_hover = HIT_NONE;
        repaint();
    }
    CustomDrawControl::on_mouse_leave(event);
}

void PaginatorControl::on_font_changed(SetFontEvent& event)
{
    CustomDrawControl::on_font_changed(event);
    // Every label width depends on the font, so the cells and the split into screens have to be
    // worked out again.
    m_layout_dirty = true;
    repaint();
}

// Paints straight into the bitmap and must run before the label, which is drawn over it. The
// corners come last, replacing the frame's colour there. They are worked out in pixels: at scale 2
// a cell from 50 to 80 covers 100 to 160, and its right corners start at 158.
void PaginatorControl::highlight(BitmapWrapper& buffer, const Cell& cell) const
{
    const auto pixel = [](RGBColor c) { return Utils::make_pixel(c.red, c.green, c.blue, 0); };
    auto& bitmap = buffer.get_bitmap();
    Utils::draw_filled_frame(bitmap, {cell.left, cell.top, cell.right - 1, cell.bottom - 1},
                             pixel(Utils::blend_system_colors(1, Utils::COLOR_TEXT, 45)),
                             pixel(Utils::blend_system_colors(1, 0, 45)));
    const int k = bitmap.get_display_scale();
    const Zelk::Graphics::IntRect p =
        Zelk::Graphics::scale_rect_to_pixels({cell.left, cell.top, cell.right, cell.bottom}, float(k));
    const std::uint32_t corner = pixel(Utils::blend_system_colors(1, Utils::COLOR_TEXT, 25));
    for (const auto& [x, y] : {std::pair{p.left, p.top}, std::pair{p.left, p.bottom - k}, std::pair{p.right - k, p.top},
                               std::pair{p.right - k, p.bottom - k}})
        Utils::fill_bitmap_rect(bitmap, {x, y, x + 1, y + 1}, corner);
}

bool PaginatorControl::on_render(Zelk::GraphicsContext& context, const Region&)
{
    const ControlRect client = get_client_rect();
    const double w = client.width();
    const double h = client.height();
    const unsigned scale = get_form()->get_handle().get_window()->get_backing_scale_factor() > 1.0 ? 2 : 1;
    // The buffer is reused only while its size in logical units and its scale both match, so a
    // resize or a move to a display of another scale creates it anew.
    const bool keep =
        m_back_buffer && m_back_buffer->is_initialized() &&
        m_back_buffer->get_bitmap().get_width() / int(m_back_buffer->get_bitmap().get_display_scale()) == w &&
        m_back_buffer->get_bitmap().get_height() / int(m_back_buffer->get_bitmap().get_display_scale()) == h &&
        unsigned(m_back_buffer->get_bitmap().get_display_scale()) == scale;
    if (!keep)
    {
        if (!m_back_buffer)
            m_back_buffer = std::make_unique<BitmapWrapper>();
        m_back_buffer->create({w, h}, scale);
        m_layout_dirty = true;
    }
    // Comes after the buffer is ready, because the labels are measured with its context.
    if (m_layout_dirty)
        layout();
    Zelk::GraphicsContext& buffer = m_back_buffer->get_context();
    Utils::fill_rect_syscolor(buffer, {client.left, client.top, client.right, client.bottom}, 1);
    // With no pages only the background is painted; the caption is left out as well.
    if (!m_pages.empty())
    {
        OwnedFont fallback;
        Zelk::NativeFont& font = font_or_default(*this, fallback);
        // Takes off the paddings that label_width added, leaving the measured width for the text.
        const auto draw_label = [&](const std::wstring& label, const Cell& cell, RGBColor color,
                                    Zelk::NativeFont& with) {
            Utils::draw_text(buffer, label,
                             {cell.left + m_left_padding, cell.top, cell.right - m_right_padding, cell.bottom}, with,
                             color, DRAW_FLAGS);
        };
        Utils::draw_text(buffer, m_caption,
                         {m_caption_cell.left, m_caption_cell.top, m_caption_cell.right, m_caption_cell.bottom}, font,
                         Utils::get_system_color(Utils::COLOR_TEXT), DRAW_FLAGS);
        if (m_current_screen >= 0 && m_current_screen < static_cast<std::int32_t>(m_screens.size()))
        {
            const Screen& screen = m_screens[std::size_t(m_current_screen)];
            const RGBColor plain = Utils::blend_system_colors(1, Utils::COLOR_TEXT, 57);
            const RGBColor text = Utils::get_system_color(Utils::COLOR_TEXT);
            if (screen.has_previous)
            {
                if (m_hover == HIT_PREVIOUS)
                    highlight(*m_back_buffer, m_previous_cell);
                draw_label(L"<", m_previous_cell, m_hover == HIT_PREVIOUS ? text : plain, font);
            }
            FontInfo bold_info = FontInfo::from_font(&font);
            // The current page's label uses this font, but its cell was measured with the plain
            // one. It is centred in that same cell, so selecting another page never changes the
            // widths.
            bold_info.style |= 1;
            const OwnedFont bold(bold_info.create_font());
            for (std::int32_t page = screen.first_page; page <= screen.last_page; ++page)
            {
                const Cell& cell = m_pages[std::size_t(page)];
                if (m_hover == page)
                    highlight(*m_back_buffer, cell);
                const RGBColor color = m_hover == page || page == m_current_page ? text : plain;
                draw_label(page_label(page), cell, color, page == m_current_page ? *bold : font);
            }
            if (screen.has_next)
            {
                if (m_hover == HIT_NEXT)
                    highlight(*m_back_buffer, m_next_cell);
                draw_label(L">", m_next_cell, m_hover == HIT_NEXT ? text : plain, font);
            }
        }
    }
    m_back_buffer->draw(context, {client.left, client.top, client.right, client.bottom}, {0, 0});
    return false;
}

} // namespace Controls
