#include "Controls/Widgets/SpinNumericEdit.h"

#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/PartRelease.h"
#include "Controls/Widgets/Spinner.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace Controls
{

namespace
{

using Zelk::Strings::format;

// Runs the edit's setter with its value event muted; the muted state comes back also on failure.
template <class Step>
void with_edit_muted(NumericEdit& edit, Step&& step)
{
    const bool was = edit.value_change_event.is_suppressed();
    edit.value_change_event.set_suppressed(true);
    try
    {
        step();
    }
    catch (...)
    {
        edit.value_change_event.set_suppressed(was);
        throw;
    }
    edit.value_change_event.set_suppressed(was);
}

} // namespace

SpinNumericEdit::SpinNumericEdit(Control* parent, std::int32_t kind) : Panel(parent, 0, false)
{
    construct_or_release([&] {
        m_edit = new NumericEdit(this, kind);
        m_edit->value_change_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &SpinNumericEdit::on_edit_change));
        m_edit->focus_event.set_handler(Zelk::Events::make_invoke_adapter(this, &SpinNumericEdit::on_part_focus));
        m_edit->set_anchors(ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT);

        m_wheel = new Spinner(this);
        m_wheel->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &SpinNumericEdit::on_wheel_change));
        m_wheel->mouse_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &SpinNumericEdit::on_wheel_down));
        m_wheel->mouse_up_event.set_handler(Zelk::Events::make_invoke_adapter(this, &SpinNumericEdit::on_wheel_up));
        m_wheel->focus_event.set_handler(Zelk::Events::make_invoke_adapter(this, &SpinNumericEdit::on_part_focus));
        m_wheel->need_update_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &SpinNumericEdit::on_wheel_redraw));
        m_wheel->set_pixels_per_tick(6);
        m_wheel->set_anchors(ANCHOR_TOP | ANCHOR_RIGHT);
    });
}

SpinNumericEdit::~SpinNumericEdit()
{
    prepare_destruction();
}

void SpinNumericEdit::release()
{
    change_event.delete_handler();
    focus_event.delete_handler();
    // The edit, then the wheel; the first failure of their releases is told after the panel's release.
    Zelk::DeferredException deferred;
    release_part(*this, m_edit, deferred);
    release_part(*this, m_wheel, deferred);
    m_edit = nullptr;
    m_wheel = nullptr;
    Panel::release();
    deferred.raise_if_any();
}

void SpinNumericEdit::dispose()
{
    change_event.delete_handler();
    focus_event.delete_handler();
    m_edit = nullptr;
    m_wheel = nullptr;
    Panel::dispose();
}

void SpinNumericEdit::set_text(const std::wstring&)
{
    throw Zelk::Exception(L"SpinNumericEdit::set_text() should not be called.");
}

void SpinNumericEdit::on_enabled_changed(bool enabled)
{
    if (m_wheel != nullptr)
        m_wheel->set_enabled(enabled);
    if (m_edit != nullptr)
        m_edit->set_enabled(enabled);
}

void SpinNumericEdit::set_focus_order(std::uint32_t number)
{
    if (m_edit != nullptr)
        m_edit->set_focus_order(number);
}

std::uint32_t SpinNumericEdit::get_focus_order() const
{
    if (m_edit == nullptr)
        throw Zelk::StateError(
            format(L"Missing edit control in numeric edit %ls.", Zelk::describe_object(this).c_str()));
    return m_edit->get_focus_order();
}

std::int32_t SpinNumericEdit::get_kind() const
{
    return m_edit->get_kind();
}

void SpinNumericEdit::set_kind(std::int32_t kind)
{
    m_edit->set_kind(kind);
}

void SpinNumericEdit::set_layout_metrics(double offset, double gap)
{
    if (offset == m_offset && gap == m_gap)
        return;
    m_offset = offset;
    m_gap = gap;
    update_layout();
}

void SpinNumericEdit::get_layout_metrics(double& offset, double& gap) const
{
    offset = m_offset;
    gap = m_gap;
}

void SpinNumericEdit::update_layout()
{
    const ControlRect bounds = get_bounds();
    if (m_wheel == nullptr)
    {
        m_edit->set_bounds({0, 0, bounds.width(), bounds.height()});
        return;
    }
    if (m_offset == 0)
        throw Zelk::StateError(format(L"Invalid control offset in numeric edit %p.", static_cast<const void*>(this)));
    if (m_gap < 0)
        throw Zelk::StateError(format(L"Invalid control gap in numeric edit %p.", static_cast<const void*>(this)));
    m_edit->set_bounds({0, 0, m_offset, bounds.height()});
    m_wheel->set_bounds({m_offset + m_gap, 0, bounds.width(), bounds.height()});
}

void SpinNumericEdit::set_shift_acceleration(std::int32_t acceleration)
{
    m_wheel->set_shift_acceleration(acceleration);
}

std::int32_t SpinNumericEdit::get_shift_acceleration() const
{
    return m_wheel->get_shift_acceleration();
}

void SpinNumericEdit::set_step(double step)
{
    m_wheel->set_step(step);
}

double SpinNumericEdit::get_step() const
{
    return m_wheel->get_step();
}

std::int32_t SpinNumericEdit::get_integer_value() const
{
    return m_edit->get_integer_value();
}

double SpinNumericEdit::get_real_value() const
{
    return m_edit->get_real_value();
}

void SpinNumericEdit::raise_change()
{
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

void SpinNumericEdit::set_integer_value(std::int32_t value)
{
    if (value == m_edit->get_integer_value())
        return;
    with_edit_muted(*m_edit, [&] { m_edit->set_integer_value(value); });
    raise_change();
}

void SpinNumericEdit::set_real_value(double value)
{
    if (value == m_edit->get_real_value())
        return;
    with_edit_muted(*m_edit, [&] { m_edit->set_real_value(value); });
    raise_change();
}

void SpinNumericEdit::set_integer_range(std::int32_t minimum, std::int32_t maximum)
{
    std::int32_t current_minimum = 0, current_maximum = 0;
    m_edit->get_integer_range(current_minimum, current_maximum);
    if (minimum == current_minimum && maximum == current_maximum)
        return;
    with_edit_muted(*m_edit, [&] { m_edit->set_integer_range(minimum, maximum); });
    raise_change();
}

void SpinNumericEdit::set_real_range(double minimum, double maximum)
{
    double current_minimum = 0, current_maximum = 0;
    m_edit->get_real_range(current_minimum, current_maximum);
    if (minimum == current_minimum && maximum == current_maximum)
        return;
    with_edit_muted(*m_edit, [&] { m_edit->set_real_range(minimum, maximum); });
    raise_change();
}

void SpinNumericEdit::end_change()
{
    if (!m_changing)
        throw Zelk::StateError(format(L"Invalid changing state in numeric edit %p.", static_cast<const void*>(this)));
    m_changing = false;
    raise_change();
}

void SpinNumericEdit::commit_input()
{
    if (!m_changing)
        return;
    end_change();
    if (m_edit->is_focused())
        m_edit->select_all(true);
}

void SpinNumericEdit::drag_step()
{
    switch (m_edit->get_kind())
    {
    case NUMERIC_REAL:
    {
        m_at_limit = false;
        double minimum = 0, maximum = 0;
        m_edit->get_real_range(minimum, maximum);
        double value;
        if (m_magnitude_steps)
        {
            const double magnitude = std::max(std::fabs(m_start_real), 1.0);
            const auto k = static_cast<std::int32_t>(std::floor(std::log(magnitude) / std::log(10.0)));
            value = m_wheel->get_value() * Zelk::Math::power(k, 10.0) + m_start_real;
        }
        else
        {
            value = m_start_real + m_wheel->get_value();
        }
        if (!(value < maximum))
            value = maximum;
        if (!(value > minimum))
            value = minimum;
        with_edit_muted(*m_edit, [&] { m_edit->set_real_value(value); });
        break;
    }
    case NUMERIC_INTEGER:
    {
        std::int32_t minimum = 0, maximum = 0;
        m_edit->get_integer_range(minimum, maximum);
        std::int64_t value =
            std::int64_t(m_start_integer) + Zelk::Math::to_int64_saturated(std::ceil(m_wheel->get_value()));
        m_at_limit = (value > maximum || value < minimum) && minimum != maximum;
        value = std::clamp<std::int64_t>(value, minimum, maximum);
        with_edit_muted(*m_edit, [&] { m_edit->set_integer_value(static_cast<std::int32_t>(value)); });
        if (m_at_limit)
        {
            // Dragging back changes the value at once.
            m_start_integer = static_cast<std::int32_t>(value);
            m_wheel->reset_value();
        }
        break;
    }
    default:
        break;
    }
    raise_change();
}

void SpinNumericEdit::on_edit_change(const ControlNotificationEventArgs&)
{
    if (!m_changing)
    {
        m_changing = true;
        raise_change();
    }
    else if (!m_edit->is_changing())
    {
        end_change();
    }
    else
    {
        raise_change();
    }
}

void SpinNumericEdit::on_wheel_change(const ControlNotificationEventArgs&)
{
    drag_step();
}

void SpinNumericEdit::on_wheel_down(const MouseEventArgs& arguments)
{
    if (arguments.event.button != MOUSE_BUTTON_LEFT)
        return;
    if (m_changing)
        end_change();
    if (m_edit->get_kind() == NUMERIC_REAL)
        m_start_real = m_edit->get_real_value();
    else if (m_edit->get_kind() == NUMERIC_INTEGER)
        m_start_integer = m_edit->get_integer_value();
    m_changing = true;
}

void SpinNumericEdit::on_wheel_up(const MouseEventArgs& arguments)
{
    if (arguments.event.button != MOUSE_BUTTON_LEFT)
        return;
    if (m_wheel->is_focused())
        drag_step();
    if (m_changing)
        end_change();
}

void SpinNumericEdit::on_part_focus(const FocusEventArgs& arguments)
{
    if (!arguments.event.focused && m_changing)
        end_change();
    focus_event.raise(arguments);
}

void SpinNumericEdit::on_wheel_redraw(NeedUpdateEventArgs& arguments)
{
    arguments.update = !m_at_limit;
}

} // namespace Controls
