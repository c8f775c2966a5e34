/*
 * Shows a lock state as a picture with a caption and toggles it by a left click. The input
 * handlers and setters change flags and ask for a repaint; on_render picks the picture from the
 * enabled, locked, hover and command key states. Background, hover shade and picture are composed
 * in m_canvas, which is then copied to the context, and the caption is drawn over it directly. The
 * canvas has the size of the bounds at the current scale, so a change of either creates it anew.
 */
#include "Controls/Widgets/LockedControl.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/SystemServices.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/OwnedFont.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

// The alpha of the hover background and the part of it its corner pixels keep.
constexpr std::uint8_t HOVER_ALPHA = 21;

// The fraction is cut off: the factors 0.1, 0.45 and 0.95 of 21 give 2, 9 and 19.
std::uint8_t faded(float factor)
{
    return static_cast<std::uint8_t>(static_cast<float>(HOVER_ALPHA) * factor);
}

} // namespace

LockedControl::LockedControl(Control* parent, const Picture* locked, const Picture* locked_2x,
                             const Picture* locked_hover, const Picture* locked_hover_2x, const Picture* unlocked_hover,
                             const Picture* unlocked_hover_2x, const Picture* command_hover,
                             const Picture* command_hover_2x)
    : CustomDrawControl(parent, 0), m_locked_picture{locked, locked_2x}, m_locked_hover{locked_hover, locked_hover_2x},
      m_unlocked_hover{unlocked_hover, unlocked_hover_2x}, m_command_hover{command_hover, command_hover_2x}
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
    });
}

LockedControl::~LockedControl()
{
    prepare_destruction();
}

void LockedControl::release()
{
    change_event.delete_handler();
    command_click_event.delete_handler();
    Zelk::DeferredException deferred;
    deferred.run([&] { m_canvas.release(); });
    deferred.run([&] { CustomDrawControl::release(); });
    deferred.raise_if_any();
}

void LockedControl::dispose()
{
    change_event.delete_handler();
    command_click_event.delete_handler();
    CustomDrawControl::dispose();
}

// Reduces the form's factor to the two picture sizes: 1.5 gives 1, while 2 and 3 give 2. The
// control must have a form.
int LockedControl::scale() const
{
    return get_form()->get_scale_factor() < 2 ? 1 : 2;
}

// A change made by code raises change_event just like a click. Setting the present value raises
// nothing, so a listener can write the state back without starting a loop.
void LockedControl::set_locked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    invalidate();
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

void LockedControl::set_command_key_state(bool down)
{
    if (down == m_command_key)
        return;
    m_command_key = down;
    invalidate();
}

void LockedControl::set_text(const std::wstring& text)
{
    if (text == m_caption)
        return;
    m_caption = text;
    invalidate();
}

// The offset places the picture and also sets the caption's margins, so both move together.
void LockedControl::set_text_offset(const Zelk::NativePoint& offset)
{
    if (offset.x == m_offset.x && offset.y == m_offset.y)
        return;
    m_offset = offset;
    invalidate();
}

// The setter called last decides whether the direct colour or the system colour number counts.
void LockedControl::set_text_color(RGBColor color)
{
    m_text_color = color;
    m_use_text_color_index = false;
    invalidate();
}

void LockedControl::set_text_color_id(std::int32_t index)
{
    m_text_color_index = index;
    m_use_text_color_index = true;
    invalidate();
}

RGBColor LockedControl::get_text_color() const
{
    if (!is_enabled())
        return Utils::get_system_color(Utils::COLOR_DISABLED_TEXT);
    return m_use_text_color_index ? Utils::get_system_color(static_cast<std::uint32_t>(m_text_color_index))
                                  : m_text_color;
}

// The first button pressed is kept until its own release. If the right button goes down while the
// left is held, its release is ignored and the left one still toggles.
void LockedControl::remember_button(const MouseEvent& event)
{
    if (m_pressed_button == MOUSE_BUTTON_NONE)
        m_pressed_button = event.button;
}

void LockedControl::on_mouse_down(MouseEvent& event)
{
    remember_button(event);
    CustomDrawControl::on_mouse_down(event);
}

void LockedControl::on_double_click(MouseEvent& event)
{
    // A press reported as a double click is remembered like a single one, so its release toggles
    // too.
    remember_button(event);
    CustomDrawControl::on_double_click(event);
}

void LockedControl::on_mouse_up(MouseEvent& event)
{
    // A release without a remembered press does nothing here. The button is forgotten before the
    // events are raised, so the next press starts afresh.
    if (event.button == m_pressed_button && m_pressed_button != MOUSE_BUTTON_NONE)
    {
        m_pressed_button = MOUSE_BUTTON_NONE;
        if (event.button == MOUSE_BUTTON_LEFT)
        {
            if (!event.is_control_down())
            {
                m_locked = !m_locked;
                invalidate();
                ControlNotificationEventArgs arguments(this);
                change_event.raise(arguments);
            }
            else if (!m_locked)
            {
                // With Control held the lock state stays as it is: an unlocked control reports the
                // click as a command, a locked one ignores it.
                ControlNotificationEventArgs arguments(this);
                command_click_event.raise(arguments);
            }
        }
    }
    CustomDrawControl::on_mouse_up(event);
}

void LockedControl::on_mouse_enter(MouseEvent& event)
{
    m_hover = true;
    // The key may have changed while the pointer was elsewhere, so its state is read afresh.
    set_command_key_state(Utils::is_command_key_down());
    invalidate();
    CustomDrawControl::on_mouse_enter(event);
}

void LockedControl::on_mouse_leave(MouseEvent& event)
{
    m_hover = false;
    invalidate();
    CustomDrawControl::on_mouse_leave(event);
}

void LockedControl::recreate_canvas()
{
    const ControlRect bounds = get_bounds();
    m_canvas.create({bounds.width(), bounds.height()}, static_cast<unsigned>(scale()));
}

void LockedControl::on_bounds_changed(ResizeMoveEvent& event)
{
    recreate_canvas();
    invalidate();
    CustomDrawControl::on_bounds_changed(event);
}

void LockedControl::on_scale_changed(double scale_x, double scale_y)
{
    recreate_canvas();
    CustomDrawControl::on_scale_changed(scale_x, scale_y);
}

void LockedControl::draw_hover_background()
{
    auto& canvas = m_canvas.get_bitmap();
    // Leaves a margin of one pixel at the sides and two above and below: a canvas of 40 by 20 at
    // display scale 1 gets a shade of 38 by 16, placed at (1, 2). A canvas too small for that gets
    // none.
    const int width = canvas.get_width() - 2;
    const int height = canvas.get_height() - 4;
    if (width < 1 || height < 1)
        return;
    MaskedBitmap shade(width, height, canvas.get_display_scale(), 0);
    const RGBColor text = Utils::get_system_color(Utils::COLOR_TEXT);
    for (int y = 0; y < height; ++y)
    {
        std::uint8_t* row = shade.get_bitmap().get_row_data(y);
        for (int x = 0; x < width; ++x)
        {
            // Pixels are stored as blue, green, red, alpha. The shade has the text colour
            // throughout, and only the alpha makes it faint.
            row[x * 4] = text.blue;
            row[x * 4 + 1] = text.green;
            row[x * 4 + 2] = text.red;
            row[x * 4 + 3] = HOVER_ALPHA;
        }
    }
    // Rounded corners: the corner pixel, then its neighbours along the edges, fade less and less.
    const std::uint8_t fades[3] = {faded(0.1f), faded(0.45f), faded(0.95f)};
    // The range check matters for tiny shades: at a width of 1 the neighbours along the row lie
    // outside the bitmap.
    const auto soften = [&](int x, int y, std::uint8_t alpha) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            shade.get_bitmap().get_row_data(y)[x * 4 + 3] = alpha;
    };
    // Each entry is a corner with the directions that lead inwards. For a width of 38 the top
    // right corner (37, 0) gets alpha 2, (36, 0) and (37, 1) get 9, and (35, 0) and (37, 2) get
    // 19.
    for (const auto& [cx, cy, dx, dy] : {std::tuple{0, 0, 1, 1}, std::tuple{width - 1, 0, -1, 1},
                                         std::tuple{0, height - 1, 1, -1}, std::tuple{width - 1, height - 1, -1, -1}})
    {
        soften(cx, cy, fades[0]);
        for (int step = 1; step <= 2; ++step)
        {
            soften(cx + dx * step, cy, fades[step]);
            soften(cx, cy + dy * step, fades[step]);
        }
    }
    shade.update_masks();
    shade.draw_at(canvas, {1, 2}, 0);
}

// Works on a copy, as the picture is shared as const, and scales only the alpha. The factor must
// lie between 0 and 1 to fit the byte: an opaque pixel at 0.7 becomes 178, a transparent one stays
// 0.
void LockedControl::draw_picture(const Picture& picture, double factor)
{
    MaskedBitmap masked(picture.get_width(), picture.get_height(), picture.get_display_scale(), 0);
    for (int y = 0; y < picture.get_height(); ++y)
    {
        const std::uint8_t* source = picture.get_row_data(y);
        std::uint8_t* target = masked.get_bitmap().get_row_data(y);
        for (int x = 0; x < picture.get_width(); ++x)
        {
            target[x * 4] = source[x * 4];
            target[x * 4 + 1] = source[x * 4 + 1];
            target[x * 4 + 2] = source[x * 4 + 2];
            target[x * 4 + 3] = static_cast<std::uint8_t>(source[x * 4 + 3] * factor);
        }
    }
    masked.update_masks();
    Utils::draw_masked_bitmap(m_canvas, {m_offset.x, m_offset.y}, masked, 0);
}

bool LockedControl::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    const ControlRect bounds = get_bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    const int s = scale();
    // The canvas keeps its content between paints, so the region is filled first; otherwise the
    // translucent shade and picture would build up over the earlier ones.
    Utils::fill_region_syscolor(m_canvas.get_context(), update_region, 1);
    if (is_enabled())
    {
        // Stays null for an unlocked control without the pointer over it, which then shows only
        // its caption. A disabled control draws neither picture nor shade.
        const Picture* picture = nullptr;
        double factor = 0;
        if (m_locked)
        {
            if (m_hover)
                draw_hover_background();
            picture = get_locked_picture(s);
            factor = m_hover ? 0.34 : 0.35;
        }
        else if (m_hover)
        {
            draw_hover_background();
            picture = m_command_key ? get_command_hover_picture(s) : get_unlocked_hover_picture(s);
            factor = m_command_key ? 0.34 : 0.7;
        }
        if (picture != nullptr)
            draw_picture(*picture, factor);
    }
    m_canvas.draw(context, {0, 0, w, h}, {0, 0});
    // The locked picture sets where the caption starts in every state.
    const Picture* locked = get_locked_picture(s);
    // Converts pixels to the units of the bounds: a picture 32 pixels wide at display scale 2
    // counts as 16. The lower limit of 1 prevents a division by zero.
    const double picture_width =
        locked != nullptr ? double(locked->get_width()) / std::max(1, locked->get_display_scale()) : 0;
    // The offset appears on both sides of the picture and again at the right edge. With an x
    // offset of 3.5, a picture of 16 and a width of 100, the caption runs from 22 to 96.5.
    const Zelk::Graphics::Rect caption{2 * std::trunc(m_offset.x) + picture_width, m_offset.y - 2, w - m_offset.x, h};
    OwnedFont fallback;
    Utils::draw_text(context, m_caption, caption, font_or_default(*this, fallback), get_text_color(),
                     TF_RIGHT | TF_END_ELLIPSIS);
    return true;
}

} // namespace Controls
