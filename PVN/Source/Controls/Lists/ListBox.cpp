/*
 * Paints a scrolling list of text rows and turns keys and mouse input into selection, clicks and
 * drags. m_model holds the items, the selection and the drop place; the handlers here feed it
 * input, raise the owner's events around it and pass the input on to ScrollableControl. Pointer
 * positions are in the control's coordinates, so the vertical scroll position is added before the
 * model sees them. During a drag, mouse moves update the drop place, on_render draws it as a line,
 * and a timer scrolls while the pointer is outside.
 */
#include "Controls/Lists/ListBox.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/SystemColors.h"
#include "Controls/SystemServices.h"
#include "Controls/TextDrawing.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Math.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <cmath>

namespace Controls
{

namespace
{

constexpr std::uint32_t TEXT_FLAGS = TF_VCENTER | TF_SINGLE_LINE | TF_NO_PREFIX | TF_END_ELLIPSIS;
constexpr double AUTO_SCROLL_STEP = 12.0;

Zelk::Graphics::Rect to_rect(const ControlRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace

ListBox::ListBox(Control* parent, int style, bool multiple_selection)
    : ScrollableList(parent, style, multiple_selection, 0.0)
{
    construct_or_release([&] {
        create_list_view();
        use_font_lines();
    });
}

ListBox::~ListBox()
{
    prepare_destruction();
    delete_handlers();
    // This font is made by paint_item on first need and belongs to the list, so it must outlive
    // all painting and is freed only here.
    if (m_fallback_font != nullptr)
        free_font(m_fallback_font);
}

void ListBox::delete_handlers()
{
    // The destructor, release and dispose all rely on this list to cut the owner's handlers off;
    // an event left out of it would keep its handler through the teardown.
    for (ControlEvent* event : {&m_measure_item_event, &m_draw_item_event, &m_selection_changed_event,
                                &m_selection_changing_event, &m_item_click_event, &m_mouse_press_event,
                                &m_item_double_click_event, &m_key_press_event, &m_system_key_event})
        event->delete_handler();
}

void ListBox::release()
{
    // The handlers go first, so that emptying the model cannot call back into the owner.
    delete_handlers();
    Zelk::DeferredException deferred;
    // An exception from stopping the timer is held back until the model is cleared and the base
    // released; thrown at once, it would skip both.
    deferred.run([&] { set_auto_scroll(false); });
    m_model.begin_update();
    m_model.clear();
    ScrollableControl::release();
    deferred.raise_if_any();
}

void ListBox::dispose()
{
    delete_handlers();
    try
    {
        set_auto_scroll(false);
    }
    catch (...)
    {
        // The form's environment is gone with the form.
    }
}

// ---------------------------------------------------------------------------------------------
// Host of the model

void ListBox::raise_selection_changing()
{
    ControlNotificationEventArgs arguments(this);
    m_selection_changing_event.raise(arguments);
}

void ListBox::raise_selection_changed()
{
    ControlNotificationEventArgs arguments(this);
    m_selection_changed_event.raise(arguments);
}

// Without a handler the result is false and `height` is left untouched, so the caller must use it
// only on true.
bool ListBox::measure_item(int index, double& height)
{
    if (m_measure_item_event.get_handler() == nullptr)
        return false;
    MeasureItemEventArgs arguments(this, index);
    m_measure_item_event.raise(arguments);
    height = arguments.height;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Layout

void ListBox::invalidate()
{
    m_model.apply_update();
}

void ListBox::on_font_changed(SetFontEvent& event)
{
    ScrollableControl::on_font_changed(event);
    // The flag is the same test measure_item makes: whether the owner supplies the row heights.
    m_model.font_changed(get_font_info().size, m_measure_item_event.get_handler() != nullptr);
}

// ---------------------------------------------------------------------------------------------
// Painting

void ListBox::paint_item(Zelk::GraphicsContext& context, int index, const ControlRect& rect, bool selected)
{
    const ListBoxModel::Item& item = m_model.get_item(index);
    RGBColor background = Utils::get_system_color(0);
    RGBColor text = Utils::get_system_color(Utils::COLOR_TEXT);
    // Only a selected row in a focused list gets the selected text colour. Without focus the row
    // keeps the normal text on a blended background, so the selection stays visible but subdued.
    if (selected && is_focused())
    {
        background = Utils::get_system_color(4);
        text = Utils::get_system_color(Utils::COLOR_SELECTED_TEXT);
    }
    else if (selected)
    {
        background = Utils::blend_system_colors(0, 4, 20);
    }
    // Separators take their space out of the row itself: a row from 0 to 30 with a separator of 5
    // below paints its item in 0 to 25 and the band in 25 to 30.
    ControlRect reduced = rect;
    if (item.separator_below)
        reduced.bottom -= m_model.get_separator_height(false);
    if (item.separator_above)
        reduced.top += m_model.get_separator_height(true);
    Utils::fill_rect(context, to_rect(reduced), background);
    // The fallback is created once and kept for later rows and paints.
    Zelk::NativeFont* font = get_effective_font();
    if (font == nullptr)
    {
        if (m_fallback_font == nullptr)
            m_fallback_font = get_font_info().create_font();
        font = m_fallback_font;
    }
    Utils::draw_text(context, L" " + item.text, to_rect(reduced), *font, text, TEXT_FLAGS);
    // Clears the band, then draws a line one point high inside it: a band from x 0 to 100 at y 25
    // gets a line from 2 to 96 at y 27 to 28. A band 6 points wide or less gets no line.
    const auto separator = [&](const ControlRect& band) {
        Utils::fill_rect_syscolor(context, to_rect(band), 0);
        const ControlRect line{band.left + 2, band.top + 2, band.right - 4, band.top + 3};
        if (line.right > line.left)
            Utils::fill_rect(context, to_rect(line), Utils::blend_system_colors(1, Utils::COLOR_TEXT, 10));
    };
    if (item.separator_below)
        separator({rect.left, reduced.bottom, rect.right, reduced.bottom + m_model.get_separator_height(false)});
    if (item.separator_above)
        separator({rect.left, reduced.top - m_model.get_separator_height(true), rect.right, reduced.top});
}

bool ListBox::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    const double client_width = get_client_rect().width();
    const double control_height = get_bounds().height();
    const double scroll = get_scroll_position(SCROLL_VERTICAL);
    const int first = m_model.get_top_index();
    // Starts as the whole area to repaint and loses the rectangle of each row painted; what is
    // left at the end is filled by paint_uncovered.
    Region background(update_region);
    const Zelk::Graphics::Rect dirty = update_region.get_bounds();
    // An owner that mutes its drawing leaves the items to the list: a muted handler would leave them unpainted.
    const bool owner_draws = m_model.get_style() != ListBoxModel::STYLE_PLAIN && m_draw_item_event.can_raise();
    bool empty = false;
    ControlRect drop_rect;
    if (first != -1)
    {
        // The first row may start above the control: an item top of 40 at scroll position 50 gives
        // y = -10.
        double y = m_model.get_item_top(first) - scroll;
        for (int i = first; i < m_model.get_item_count(); ++i)
        {
            const double height = m_model.get_item_height(i);
            const ControlRect rect{0, y, client_width, y + height};
            if (rect.left < double(dirty.right) && rect.right > double(dirty.left) && rect.top < double(dirty.bottom) &&
                rect.bottom > double(dirty.top))
            {
                // `empty` keeps the result of the latest exclusion only, which suffices because
                // the region can only shrink.
                empty = !background.exclude(Region(rect.left, rect.top, rect.right, rect.bottom));
                if (owner_draws)
                {
                    const Region item_region(rect.left, rect.top, rect.right, rect.bottom);
                    DrawItemEventArgs arguments(this, i, rect, item_region, m_model.is_selected(i), &context, nullptr);
                    m_draw_item_event.raise(arguments);
                }
                else
                {
                    paint_item(context, i, rect, m_model.is_selected(i));
                }
                // The drop line can be placed only while its row is being painted, as the row's
                // rectangle is known just here. For the list's own drawing the separators are
                // taken off first, so that the line hugs the item; an owner-drawn row counts
                // whole.
                if (is_drag_pending() && i == m_model.get_drop_index())
                {
                    ControlRect item_rect = rect;
                    if (!owner_draws)
                    {
                        const ListBoxModel::Item& item = m_model.get_item(i);
                        if (item.separator_below)
                            item_rect.bottom -= m_model.get_separator_height(false);
                        if (item.separator_above)
                            item_rect.top += m_model.get_separator_height(true);
                    }
                    // For an item from 40 to 60, position 2 puts the line at 60 to 62, below it,
                    // and position 1 at 38 to 40, above it. Position 0 leaves no line.
                    const double top = m_model.get_drop_position() == 2 ? item_rect.bottom : item_rect.top - 2;
                    if (m_model.get_drop_position() != 0)
                        drop_rect = {0, top, item_rect.width(), top + 2};
                }
            }
            y += height;
            if (y > control_height)
                break;
        }
    }
    // Drawn after the loop because the line lies over a neighbouring row, which would otherwise
    // paint over it. It is then excluded from the background too, as below the last row it would
    // be filled over.
    if (m_model.get_drop_index() != -1 && is_self_drop_only() && drop_rect.bottom > drop_rect.top)
    {
        const RGBColor color = m_model.get_drop_highlight() ? Utils::get_system_color(4)
                                                            : Utils::blend_system_colors(0, Utils::COLOR_TEXT, 20);
        Utils::fill_rect(context, to_rect(drop_rect), color);
        empty = !background.exclude(Region(drop_rect.left, drop_rect.top, drop_rect.right, drop_rect.bottom));
    }
    if (!empty || first == -1)
        paint_uncovered(context, background, owner_draws, m_draw_item_event);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Keyboard

void ListBox::on_key_down(KeyboardEvent& event)
{
    // While a drag is pending, keys reach neither the owner's key event nor the model's selection.
    if (is_drag_pending())
    {
        ScrollableControl::on_key_down(event);
        return;
    }
    KeyboardEventArgs arguments(this, event);
    m_key_press_event.raise(arguments);
    event.processed = true;
    // A key the owner took is not the list's.
    if (event.handled)
        return;
    const ListBoxModel::KeyResult result = m_model.key_down(event.key, event.modifiers);
    event.processed = true;
    // `stop` ends the key here, marked as handled; otherwise the model's verdict is recorded on
    // the event before it is passed on.
    if (result.stop)
    {
        event.set_handled();
        return;
    }
    take_key_result(event, result.handled, result.keep_key);
    pass_key_on(event);
}

void ListBox::on_sys_key_down(KeyboardEvent& event)
{
    KeyboardEventArgs arguments(this, event);
    // The owner sees the key first, but the base class gets it whatever the owner did.
    m_system_key_event.raise(arguments);
    ScrollableControl::on_sys_key_down(event);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void ListBox::on_mouse_down(MouseEvent& event)
{
    // A second button pressed during a press or drag must not start a new one, so it leaves focus,
    // capture and selection alone.
    if (is_drag_pending() || m_model.is_button_pressed())
    {
        ScrollableControl::on_mouse_down(event);
        return;
    }
    set_focus();
    begin_capture();
    m_last_mouse = event.point;
    // With y 15 in the control and a scroll position of 100, the model is asked about 115 in the
    // list's content.
    const bool clicked =
        m_model.mouse_down(event.point.y + get_scroll_position(SCROLL_VERTICAL), event.button, event.modifiers);
    // A click raises the item click before the mouse press event; a press that is neither a click
    // nor deferred raises the press event alone.
    if (clicked)
    {
        ControlNotificationEventArgs click(this);
        m_item_click_event.raise(click);
    }
    else if (m_model.is_collapse_deferred())
    {
        // A press on a marked item of a multiple selection ends here, without events.
        ScrollableControl::on_mouse_down(event);
        return;
    }
    MouseEventArgs arguments(this, event);
    m_mouse_press_event.raise(arguments);
    ScrollableControl::on_mouse_down(event);
}

void ListBox::on_mouse_up(MouseEvent& event)
{
    ScrollableControl::on_mouse_up(event);
    // The model answers true when this button ends the press. For another button the capture and
    // the scrolling go on.
    if (m_model.mouse_up(event.button))
    {
        end_capture(false);
        // The drag ended with the button: nothing is left to scroll for.
        set_auto_scroll(false);
    }
}

void ListBox::on_double_click(MouseEvent& event)
{
    ScrollableControl::on_double_click(event);
    if (m_model.is_button_pressed())
        return;
    set_focus();
    begin_capture();
    // The button is recorded directly, without the selection logic of mouse_down, so that
    // on_mouse_up can match the release and end the capture begun above.
    m_model.set_pressed_button(event.button);
    if (!is_drag_pending())
    {
        MouseEventArgs arguments(this, event);
        m_item_double_click_event.raise(arguments);
    }
}

void ListBox::track_pointer()
{
    const int index = m_model.get_drop_index();
    update_drop_position();
    if (index != m_model.get_drop_index())
        m_model.apply_update();
}

void ListBox::on_mouse_move(MouseEvent& event)
{
    // Kept for on_auto_scroll_timer, which has no event of its own and must go on scrolling while
    // the pointer rests outside.
    m_last_mouse = event.point;
    const int index = m_model.get_drop_index();
    const int position = m_model.get_drop_position();
    update_drop_position();
    // The position counts as well as the index: going from one side of the same row to the other
    // moves the drop line.
    if (index != m_model.get_drop_index() || position != m_model.get_drop_position())
        m_model.apply_update();
    if (is_drag_pending())
    {
        m_model.note_moved_while_pressed();
        if (is_self_drop_only())
        {
            const ControlRect bounds = get_bounds();
            // The far edges count as outside: in a control 200 wide, x = 199.5 is inside and x =
            // 200 is not. Coming back in turns the scrolling off again.
            const bool outside = event.point.x < 0 || event.point.y < 0 || event.point.x >= bounds.width() ||
                                 event.point.y >= bounds.height();
            set_auto_scroll(outside);
        }
    }
    ScrollableControl::on_mouse_move(event);
}

void ListBox::on_mouse_enter(MouseEvent& event)
{
    m_model.apply_update();
    track_pointer();
    ScrollableControl::on_mouse_enter(event);
}

void ListBox::on_focus_changed(FocusEvent& event)
{
    m_model.apply_update();
    // Without focus the drag cannot be relied on to end with a button release here, so the timer
    // is stopped at once.
    if (!event.focused)
    {
        set_auto_scroll(false);
        m_model.focus_lost();
    }
    ScrollableControl::on_focus_changed(event);
}

void ListBox::on_layout_notification(MessageEvent& event)
{
    relayout_under_pointer(event);
}

void ListBox::update_drop_position()
{
    // Asks for the pointer instead of taking an event's point, since track_pointer calls this
    // without one.
    Zelk::NativePoint point;
    const bool inside = get_pointer(point);
    m_model.update_drop(inside, point.y + get_scroll_position(SCROLL_VERTICAL),
                        is_drag_pending() && is_self_drop_only());
}

// ---------------------------------------------------------------------------------------------
// Automatic scrolling

void ListBox::set_auto_scroll(bool on)
{
    ScrollListTimerTask::set_running(*this, on);
}

bool ListBox::is_auto_scrolling() const
{
    return ScrollListTimerTask::is_running(*this);
}

void ListBox::on_auto_scroll_timer(std::int64_t timer)
{
    // Steps that carry another timer's code are not this list's scrolling and are ignored.
    if (timer != ScrollListTimerTask::CODE)
        return;
    scroll_toward(m_last_mouse, AUTO_SCROLL_STEP);
}

} // namespace Controls
