#include "Controls/Widgets/TrackBar.h"

#include "Controls/Form.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/Private/PainterAccess.h"
#include "Zelk_Core/Math.h"
#include "Zelk_UI/GraphicsContext.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

// The look's slider for the track rectangle, with the thumb where the position puts it.
QStyleOptionSlider slider_option(const Zelk::NativeRect& track, std::int32_t position, std::int32_t minimum,
                                 std::int32_t maximum, bool enabled, bool pressed)
{
    QStyleOptionSlider option;
    option.rect = QRectF(track.x, track.y, track.width, track.height).toRect();
    option.palette = QApplication::palette();
    option.orientation = Qt::Horizontal;
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    option.tickPosition = QSlider::NoTicks;
    option.state = QStyle::State_Horizontal;
    if (enabled)
        option.state |= QStyle::State_Enabled;
    if (pressed)
    {
        option.state |= QStyle::State_Sunken;
        option.activeSubControls = QStyle::SC_SliderHandle;
    }
    const int steps = std::max(1, Zelk::Math::to_int32_saturated(track.width - 1));
    option.minimum = 1;
    option.maximum = steps;
    // A range of one position puts the thumb at the start.
    const double span = static_cast<double>(maximum) - minimum;
    const double fraction = span != 0 ? (static_cast<double>(static_cast<std::int16_t>(position)) - minimum) / span : 0;
    const int value = Zelk::Math::round_to_int(std::clamp(track.width * fraction, 1.0, static_cast<double>(steps)));
    option.sliderPosition = value;
    option.sliderValue = value;
    return option;
}

} // namespace

TrackBar::TrackBar(Control* parent) : CustomDrawControl(parent, 1)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
    });
}

TrackBar::~TrackBar()
{
    prepare_destruction();
}

void TrackBar::delete_track_handlers()
{
    change_event.delete_handler();
    mouse_down_event.delete_handler();
    mouse_up_event.delete_handler();
    keyboard_event.delete_handler();
    focus_event.delete_handler();
}

void TrackBar::release()
{
    delete_track_handlers();
    CustomDrawControl::release();
}

void TrackBar::dispose()
{
    delete_track_handlers();
    CustomDrawControl::dispose();
}

// In the control's own coordinates, where pointer positions arrive: in the parent's, a track bar
// placed away from the parent's origin would draw and hit its thumb off by its own position.
Zelk::NativeRect TrackBar::get_track_rect() const
{
    const ControlRect bounds = get_bounds();
    return {6, 1, std::max(0.0, bounds.width() - 10), std::max(0.0, bounds.height() - 2)};
}

Zelk::NativeRect TrackBar::get_thumb_rect() const
{
    const QStyleOptionSlider option =
        slider_option(get_track_rect(), m_position, m_minimum, m_maximum, is_enabled(), m_pressed);
    const QRect thumb = QApplication::style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle);
    return {double(thumb.x()), double(thumb.y()), double(thumb.width()), double(thumb.height())};
}

void TrackBar::set_position(std::int16_t position)
{
    m_previous_position = m_position;
    m_position = position;
    invalidate();
}

void TrackBar::set_range(std::int32_t minimum, std::int32_t maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_previous_position = -1;
}

void TrackBar::set_position_from_x(double x)
{
    const Zelk::NativeRect track = get_track_rect();
    const double start = std::max(x - track.x - m_thumb_width / 2, 0.0);
    const double travel = track.width - m_thumb_width;
    // A thumb as wide as the track leaves no way to travel: the start.
    const double fraction = travel > 0 ? std::clamp(std::min(travel, start) / travel, 0.0, 1.0) : 0.0;
    const double steps = Zelk::Math::round((static_cast<double>(m_maximum) - m_minimum) * fraction);
    const double wanted =
        std::min(static_cast<double>(m_minimum) + std::max(steps, 0.0), static_cast<double>(m_maximum));
    m_previous_position = m_position;
    m_position = static_cast<std::int16_t>(Zelk::Math::to_int32_saturated(wanted));
    invalidate();
    notify_change();
}

void TrackBar::notify_change()
{
    if (static_cast<std::int16_t>(m_position) == m_previous_position)
        return;
    m_previous_position = m_position;
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

void TrackBar::on_mouse_down(MouseEvent& event)
{
    if (!is_focused())
        set_focus();
    MouseEventArgs arguments(this, event);
    mouse_down_event.raise(arguments);
    if (event.button == MOUSE_BUTTON_LEFT && is_enabled())
    {
        const Zelk::NativeRect thumb = get_thumb_rect();
        if (event.point.x < thumb.x || event.point.x > thumb.x + thumb.width - 1)
            set_position_from_x(event.point.x);
        m_pressed = true;
        invalidate();
    }
    CustomDrawControl::on_mouse_down(event);
}

void TrackBar::on_mouse_move(MouseEvent& event)
{
    if (event.is_left_button_down() && m_pressed)
        set_position_from_x(event.point.x);
    CustomDrawControl::on_mouse_move(event);
}

void TrackBar::on_mouse_up(MouseEvent& event)
{
    if (m_pressed && event.button == MOUSE_BUTTON_LEFT)
    {
        m_pressed = false;
        invalidate();
    }
    MouseEventArgs arguments(this, event);
    mouse_up_event.raise(arguments);
    CustomDrawControl::on_mouse_up(event);
}

bool TrackBar::has_scroll_box_ancestor() const
{
    for (const Control* ancestor = get_parent(); ancestor != nullptr;
         ancestor = ancestor->has_parent() ? ancestor->get_parent() : nullptr)
        if (dynamic_cast<const ScrollBox*>(ancestor) != nullptr)
            return true;
    return false;
}

void TrackBar::on_mouse_wheel(MouseWheelEvent& event)
{
    // Inside a scroll box that takes the wheel, the wheel scrolls the box.
    if (has_scroll_box_ancestor() && wheel_bubbles())
    {
        Control::on_mouse_wheel(event);
        return;
    }
    const std::int32_t delta = Zelk::Math::to_int32_saturated(event.delta_y);
    m_previous_position = m_position;
    std::int16_t position = static_cast<std::int16_t>(m_position - delta);
    if (position < static_cast<std::int16_t>(m_minimum))
        position = static_cast<std::int16_t>(m_minimum);
    if (position > static_cast<std::int16_t>(m_maximum))
        position = static_cast<std::int16_t>(m_maximum);
    m_position = position;
    invalidate();
    notify_change();
    event.set_handled();
    Control::on_mouse_wheel(event);
}

void TrackBar::on_bounds_changed(ResizeMoveEvent& event)
{
    const QStyleOptionSlider option =
        slider_option(get_track_rect(), m_position, m_minimum, m_maximum, is_enabled(), m_pressed);
    m_thumb_width = QApplication::style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle).width();
    CustomDrawControl::on_bounds_changed(event);
}

void TrackBar::on_key_down(KeyboardEvent& event)
{
    KeyboardEventArgs arguments(this, event);
    keyboard_event.raise(arguments);
    CustomDrawControl::on_key_down(event);
}

// Every key event that reaches the control is told, the release as the press.
void TrackBar::on_key_up(KeyboardEvent& event)
{
    KeyboardEventArgs arguments(this, event);
    keyboard_event.raise(arguments);
    CustomDrawControl::on_key_up(event);
}

void TrackBar::on_focus_changed(FocusEvent& event)
{
    FocusEventArgs arguments(this, event);
    focus_event.raise(arguments);
    CustomDrawControl::on_focus_changed(event);
}

ControlStyle TrackBar::get_style() const
{
    ControlStyle style = CustomDrawControl::get_style();
    style.inherits_font = 0;
    return style;
}

bool TrackBar::on_render(Zelk::GraphicsContext& context, const Region&)
{
    const QStyleOptionSlider option =
        slider_option(get_track_rect(), m_position, m_minimum, m_maximum, is_enabled(), m_pressed);
    Utils::StateSaver saver(context);
    QPainter& painter = Utils::painter_of(context);
    QApplication::style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, nullptr);
    return true;
}

} // namespace Controls
