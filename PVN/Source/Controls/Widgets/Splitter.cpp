#include "Controls/Widgets/Splitter.h"

#include "Controls/ChildControl.h"
#include "Controls/CursorWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/SystemColors.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ColorBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Controls
{

namespace
{

using Zelk::Strings::format;

// The bar's shading across its thickness: how much each unit is darkened from the background (the
// second one is white).
constexpr double SHADE[9] = {0.19, 0.0, 0.0, 0.01, 0.02, 0.04, 0.06, 0.08, 0.31};
constexpr double GRIP_SHADE[4] = {0.3, 0.18, 0.14, 0.14};
// The weight of the selection colour's tint while the pointer is over the bar.
constexpr double HOVER_OPACITY = 0.5;

struct Bytes
{
    std::uint8_t c[3];
};

Bytes darkened(Bytes color, double k)
{
    Bytes out;
    for (int i = 0; i < 3; ++i)
        out.c[i] = static_cast<std::uint8_t>(std::clamp(Zelk::Math::round_to_int(color.c[i] - color.c[i] * k), 0, 255));
    return out;
}

Bytes bytes_of(RGBColor color)
{
    return {{color.red, color.green, color.blue}};
}

// The colour blend mode at half opacity: the hue and chroma of the selection colour with the luma of the
// entry, both opaque.
Bytes tinted(Bytes entry, Bytes selection)
{
    const Zelk::Graphics::BlendColor base{entry.c[0] / 255.0, entry.c[1] / 255.0, entry.c[2] / 255.0, 1.0};
    const Zelk::Graphics::BlendColor tint{selection.c[0] / 255.0, selection.c[1] / 255.0, selection.c[2] / 255.0, 1.0};
    Zelk::Graphics::BlendColor blended;
    Zelk::Graphics::BlendMaths::color_mode<false>(blended, base, tint, HOVER_OPACITY);
    Bytes out;
    const double channels[3] = {blended.red, blended.green, blended.blue};
    for (int i = 0; i < 3; ++i)
        out.c[i] = static_cast<std::uint8_t>(std::clamp(Zelk::Math::round_to_int(channels[i] * 255.0), 0, 255));
    return out;
}

void put(BitmapWrapper::PixelBitmap& bitmap, int x, int y, Bytes color)
{
    if (x < 0 || y < 0 || x >= bitmap.get_width() || y >= bitmap.get_height())
        return;
    std::uint8_t* pixel = bitmap.get_row_data(y) + std::ptrdiff_t(x) * 4;
    pixel[0] = color.c[0];
    pixel[1] = color.c[1];
    pixel[2] = color.c[2];
    pixel[3] = 0;
}

} // namespace

double get_control_spacing()
{
    static const double spacing = 9;
    return spacing;
}

Splitter::Splitter(Control* parent, std::int32_t orientation, std::int32_t style)
    : CustomDrawControl(parent, 0), m_orientation(orientation), m_style(style)
{
    construct_or_release([&] {
        create_view(false, false);
        if (orientation == SPLITTER_VERTICAL)
            set_cursor(Utils::get_system_cursor(Utils::CURSOR_INDEX_HORIZONTAL_RESIZE));
        else if (orientation == SPLITTER_HORIZONTAL)
            set_cursor(Utils::get_system_cursor(Utils::CURSOR_INDEX_VERTICAL_RESIZE));
    });
}

Splitter::~Splitter()
{
    prepare_destruction();
}

void Splitter::unbind(Side& side)
{
    if (side.control == nullptr)
        return;
    Zelk::Events::BaseEventInvokeAdapter* restored = side.forward ? side.forward->clone() : nullptr;
    side.control->m_disposing_event.set_handler(restored);
    side.control->m_disposing_event.set_suppressed(false);
    side.forward.reset();
    side.control = nullptr;
}

void Splitter::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { unbind(m_leading_side); });
    deferred.run([&] { unbind(m_trailing_side); });
    m_leading = m_trailing = nullptr;
    if (m_bitmap)
    {
        deferred.run([&] { m_bitmap->release(); });
        m_bitmap.reset();
    }
    deferred.run([&] { CustomDrawControl::release(); });
    deferred.raise_if_any();
}

void Splitter::dispose()
{
    unbind(m_leading_side);
    unbind(m_trailing_side);
    m_leading = m_trailing = nullptr;
    if (m_bitmap)
    {
        m_bitmap->release();
        m_bitmap.reset();
    }
    CustomDrawControl::dispose();
}

void Splitter::set_bounds(const ControlRect& rect)
{
    ControlRect placed = rect;
    if (m_orientation == SPLITTER_VERTICAL)
        placed.right = placed.left + get_control_spacing();
    else
        placed.bottom = placed.top + get_control_spacing();
    CustomDrawControl::set_bounds(placed);
}

void Splitter::bind_control(Control* control)
{
    const ControlRect s = get_bounds();
    const ControlRect c = control->get_bounds();
    bool leading = true;
    if (m_orientation == SPLITTER_VERTICAL)
    {
        if (s.height() != c.height())
            throw Zelk::RuntimeError(format(L"Mismatch control height in splitter control %p (bound control '%ls')",
                                            static_cast<const void*>(this), Zelk::describe_object(control).c_str()));
        if (s.left < c.right && s.right > c.left)
            throw Zelk::RuntimeError(format(L"Bound control %ls overlaps boundaries of splitter control %p.",
                                            Zelk::describe_object(control).c_str(), static_cast<const void*>(this)));
        leading = s.left > c.left;
    }
    else if (m_orientation == SPLITTER_HORIZONTAL)
    {
        if (s.width() != c.width())
            throw Zelk::RuntimeError(format(L"Mismatch control width in splitter control %p (bound control '%ls')",
                                            static_cast<const void*>(this), Zelk::describe_object(control).c_str()));
        if (s.top < c.bottom && s.bottom > c.top)
            throw Zelk::RuntimeError(format(L"Bound control %ls overlaps boundaries of splitter control %p.",
                                            Zelk::describe_object(control).c_str(), static_cast<const void*>(this)));
        leading = s.top > c.top;
    }
    Side& side = leading ? m_leading_side : m_trailing_side;
    if (side.control != nullptr)
        throw Zelk::RuntimeError(format(leading ? L"Left/top-side control already assigned for splitter %p."
                                                : L"Right/bottom-side control already assigned for splitter %p.",
                                        static_cast<const void*>(this)));
    side.control = control;
    (leading ? m_leading : m_trailing) = control;
    if (Zelk::Events::BaseEventInvokeAdapter* current = control->m_disposing_event.get_handler())
        side.forward.reset(current->clone());
    side.forward_muted = false;
    control->m_disposing_event.set_handler(
        leading ? Zelk::Events::make_invoke_adapter(this, &Splitter::on_leading_destroyed)
                : Zelk::Events::make_invoke_adapter(this, &Splitter::on_trailing_destroyed));
}

void Splitter::destroyed(Side& side, const ControlNotificationEventArgs& arguments)
{
    std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter> forward = std::move(side.forward);
    (&side == &m_leading_side ? m_leading : m_trailing) = nullptr;
    side.control = nullptr;
    if (forward && !side.forward_muted)
        forward->invoke(arguments);
}

void Splitter::on_leading_destroyed(const ControlNotificationEventArgs& arguments)
{
    destroyed(m_leading_side, arguments);
}

void Splitter::on_trailing_destroyed(const ControlNotificationEventArgs& arguments)
{
    destroyed(m_trailing_side, arguments);
}

void Splitter::set_origin()
{
    m_origin = get_position() + m_origin;
}

double Splitter::get_position() const
{
    const ControlRect bounds = get_bounds();
    const ControlRect parent = get_parent()->get_client_rect();
    const std::uint32_t anchors = get_anchors();
    if (m_orientation == SPLITTER_VERTICAL)
        return ((anchors & ANCHOR_RIGHT) ? parent.width() - bounds.left : bounds.left) - m_origin;
    if (m_orientation == SPLITTER_HORIZONTAL)
        return ((anchors & ANCHOR_BOTTOM) ? parent.height() - bounds.top : bounds.top) - m_origin;
    return 0;
}

void Splitter::set_position(double position)
{
    double movement = position - get_position();
    const std::uint32_t anchors = get_anchors();
    if ((m_orientation == SPLITTER_VERTICAL && (anchors & ANCHOR_RIGHT)) ||
        (m_orientation == SPLITTER_HORIZONTAL && (anchors & ANCHOR_BOTTOM)))
        movement = -movement;
    if (movement != 0)
        move_by(movement);
}

void Splitter::set_plain(bool plain)
{
    if (plain == m_plain)
        return;
    m_plain = plain;
    invalidate();
}

double Splitter::size_of(const ControlRect& rect) const
{
    return m_orientation == SPLITTER_VERTICAL ? rect.width() : rect.height();
}

void Splitter::move_by(double d)
{
    const double thickness = get_control_spacing();
    const auto limits = [this](const Control& control, double& minimum, double& maximum) {
        double min_w = 0, min_h = 0, max_w = 0, max_h = 0;
        control.get_size_limits(min_w, min_h, max_w, max_h);
        minimum = m_orientation == SPLITTER_VERTICAL ? min_w : min_h;
        maximum = m_orientation == SPLITTER_VERTICAL ? max_w : max_h;
    };
    if (m_leading != nullptr)
    {
        double minimum = 0, maximum = 0;
        limits(*m_leading, minimum, maximum);
        const double size = size_of(m_leading->get_bounds());
        if (size + d <= 1)
            d = 1 - size;
        if (minimum != 0 && size + d < minimum)
            d = minimum - size;
        if (maximum != 0 && size + d > maximum)
            d = maximum - size;
    }
    if (m_trailing != nullptr)
    {
        double minimum = 0, maximum = 0;
        limits(*m_trailing, minimum, maximum);
        const double size = size_of(m_trailing->get_bounds());
        if (size - d <= 1)
            d = size - 1;
        if (minimum != 0 && size - d < minimum + thickness)
            d = size - (minimum + thickness);
        if (maximum != 0 && size - d > maximum)
            d = size - maximum;
    }
    const bool vertical = m_orientation == SPLITTER_VERTICAL;
    ControlRect bounds = get_bounds();
    (vertical ? bounds.left : bounds.top) += d;
    set_bounds(bounds);
    if (m_leading != nullptr)
    {
        ControlRect r = m_leading->get_bounds();
        (vertical ? r.right : r.bottom) += d;
        m_leading->set_bounds(r);
        m_leading->update();
    }
    if (m_trailing != nullptr)
    {
        ControlRect r = m_trailing->get_bounds();
        (vertical ? r.left : r.top) += d;
        m_trailing->set_bounds(r);
        m_trailing->update();
    }
}

void Splitter::on_mouse_down(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
    {
        m_dragging = true;
        m_press_point = event.point;
    }
    CustomDrawControl::on_mouse_down(event);
}

void Splitter::on_mouse_move(MouseEvent& event)
{
    if (m_dragging)
    {
        double offset = 0;
        if (m_orientation == SPLITTER_VERTICAL)
            offset = event.point.x - m_press_point.x;
        else if (m_orientation == SPLITTER_HORIZONTAL)
            offset = event.point.y - m_press_point.y;
        if (offset != 0)
            move_by(offset);
    }
    CustomDrawControl::on_mouse_move(event);
}

void Splitter::on_mouse_up(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
        m_dragging = false;
    CustomDrawControl::on_mouse_up(event);
}

void Splitter::on_double_click(MouseEvent& event)
{
    set_position(0);
    CustomDrawControl::on_double_click(event);
}

void Splitter::on_mouse_enter(MouseEvent& event)
{
    m_hover = true;
    invalidate();
    CustomDrawControl::on_mouse_enter(event);
}

void Splitter::on_mouse_leave(MouseEvent& event)
{
    if (!m_dragging)
        m_hover = false;
    invalidate();
    CustomDrawControl::on_mouse_leave(event);
}

void Splitter::on_focus_changed(FocusEvent& event)
{
    if (!event.focused)
    {
        m_dragging = false;
        m_hover = false;
    }
    invalidate();
    CustomDrawControl::on_focus_changed(event);
}

void Splitter::render_bar(double width, double height)
{
    if (!m_bitmap || !m_bitmap->is_initialized() ||
        m_bitmap->get_bitmap().get_width() / m_bitmap->get_bitmap().get_display_scale() != width ||
        m_bitmap->get_bitmap().get_height() / m_bitmap->get_bitmap().get_display_scale() != height)
    {
        if (!m_bitmap)
            m_bitmap = std::make_unique<BitmapWrapper>();
        m_bitmap->create({width, height}, 1);
    }
    auto& bitmap = m_bitmap->get_bitmap();
    const Bytes background = bytes_of(Utils::get_system_color(1));
    const Bytes selection = bytes_of(Utils::get_system_color(4));
    const int strip_size = static_cast<int>(std::ceil(get_control_spacing()));
    double f = 0;
    if (m_style == 1)
        f = 0.03;
    else if (m_orientation == SPLITTER_VERTICAL)
        f = 0.09;
    else if (m_orientation == SPLITTER_HORIZONTAL)
        f = 0.03;
    Bytes strip[9];
    for (int i = 0; i < strip_size && i < 9; ++i)
    {
        Bytes entry = i == 1 ? Bytes{{255, 255, 255}} : darkened(background, SHADE[i]);
        entry = darkened(entry, f);
        if (m_hover)
            entry = tinted(entry, selection);
        strip[i] = entry;
    }
    Bytes dot[2][4];
    for (int k = 0; k < 4; ++k)
    {
        dot[0][k] = darkened(background, GRIP_SHADE[k]);
        dot[1][k] = background;
    }
    const int w = bitmap.get_width();
    const int h = bitmap.get_height();
    if (m_orientation == SPLITTER_HORIZONTAL)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                put(bitmap, x, y, strip[std::min(y, 8)]);
        const int x0 = static_cast<int>(std::trunc(width)) / 2 - 4;
        for (int m = 0; m < 8; ++m)
            if (m % 3 != 2)
                for (int k = 0; k < 4; ++k)
                    put(bitmap, x0 + m, 3 + k, dot[m % 3][k]);
    }
    else if (m_orientation == SPLITTER_VERTICAL)
    {
        for (int x = 0; x < w; ++x)
            put(bitmap, x, 0, strip[std::min(x, 8)]);
        for (int y = 1; y < h; ++y)
            std::memcpy(bitmap.get_row_data(y), bitmap.get_row_data(0), std::size_t(w) * 4);
        const int y0 = static_cast<int>(std::trunc(height)) / 2 + 4;
        for (int m = 0; m < 8; ++m)
            if (m % 3 != 2)
                for (int k = 0; k < 4; ++k)
                    put(bitmap, 3 + k, y0 - m, dot[m % 3][k]);
    }
}

bool Splitter::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    if (m_plain)
    {
        Utils::fill_region_syscolor(context, update_region, 1);
        return false;
    }
    const ControlRect bounds = get_bounds();
    render_bar(bounds.width(), bounds.height());
    m_bitmap->draw(context, {0, 0, bounds.width(), bounds.height()}, {0, 0});
    return false;
}

} // namespace Controls
