#include "Controls/Widgets/ValueControl.h"

#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/PartRelease.h"
#include "Controls/Widgets/TrackBar.h"
#include "Zelk_Core/Strings.h"

namespace Controls
{

namespace
{

EditOptions value_edit_options()
{
    EditOptions options;
    options.single_line = true;
    return options;
}

// Mutes the event for the scope, then gives it its earlier state back.
class MutedEvent
{
public:
    explicit MutedEvent(ControlEvent& event) : m_event(event), m_was(event.is_suppressed())
    {
        event.set_suppressed(true);
    }
    MutedEvent(const MutedEvent&) = delete;
    MutedEvent& operator=(const MutedEvent&) = delete;
    ~MutedEvent() { m_event.set_suppressed(m_was); }

private:
    ControlEvent& m_event;
    bool m_was;
};

} // namespace

ValueControl::ValueControl(Control* parent, std::int32_t type) : Panel(parent, 0, false), m_model(type, this)
{
    construct_or_release([&] {
        m_track_bar = new TrackBar(this);
        m_track_bar->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ValueControl::on_track_change));
        m_track_bar->mouse_down_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ValueControl::on_track_mouse_down));
        m_track_bar->mouse_up_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ValueControl::on_track_mouse_up));
        m_track_bar->focus_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ValueControl::on_part_focus));
        m_track_bar->set_anchors(ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT);

        m_edit = new Edit(this, value_edit_options());
        m_edit->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ValueControl::on_edit_change));
        m_edit->char_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ValueControl::on_edit_char));
        m_edit->focus_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ValueControl::on_part_focus));
        m_edit->key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ValueControl::on_edit_key_down));
        m_edit->set_anchors(ANCHOR_TOP | ANCHOR_RIGHT);

        set_transparent(true);
        if (type == VALUE_ANGLE)
            set_real_range(0, 360, 1, 1);
    });
}

ValueControl::~ValueControl()
{
    prepare_destruction();
}

void ValueControl::release()
{
    change_event.delete_handler();
    focus_event.delete_handler();
    // The track bar, then the edit; the first failure of their releases is told after the panel's release.
    Zelk::DeferredException deferred;
    release_part(*this, m_track_bar, deferred);
    release_part(*this, m_edit, deferred);
    m_track_bar = nullptr;
    m_edit = nullptr;
    Panel::release();
    deferred.raise_if_any();
}

void ValueControl::dispose()
{
    change_event.delete_handler();
    focus_event.delete_handler();
    m_track_bar = nullptr;
    m_edit = nullptr;
    Panel::dispose();
}

void ValueControl::set_bounds(const ControlRect& rect)
{
    Panel::set_bounds({rect.left, rect.top, rect.right + 2, rect.bottom});
}

void ValueControl::on_enabled_changed(bool enabled)
{
    if (m_track_bar != nullptr)
        m_track_bar->set_enabled(enabled);
    if (m_edit != nullptr)
        m_edit->set_enabled(enabled);
}

void ValueControl::set_focus_order(std::uint32_t number)
{
    if (m_edit != nullptr)
        m_edit->set_focus_order(number);
}

std::uint32_t ValueControl::get_focus_order() const
{
    if (m_edit == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Missing edit control in value control %ls.", Zelk::describe_object(this).c_str()));
    return m_edit->get_focus_order();
}

void ValueControl::set_layout_metrics(double offset, double gap)
{
    if (offset == m_offset && gap == m_gap)
        return;
    m_offset = offset;
    m_gap = gap;
    update_layout();
}

void ValueControl::get_layout_metrics(double& offset, double& gap) const
{
    offset = m_offset;
    gap = m_gap;
}

void ValueControl::update_layout()
{
    if (m_offset == 0)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid control offset in value control %p.", static_cast<const void*>(this)));
    if (m_gap < 0)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid control gap in value control %p.", static_cast<const void*>(this)));
    const ControlRect bounds = get_bounds();
    m_track_bar->set_bounds({0, 3, m_offset, bounds.height()});
    m_edit->set_bounds({m_offset + m_gap, 0, bounds.width(), bounds.height() - 1});
}

void ValueControl::set_value(std::uint32_t value)
{
    if (m_model.set_pending_value(value))
        synchronize(Source::none);
}

void ValueControl::set_real_value(double value)
{
    if (m_model.set_pending_real_value(value))
        synchronize(Source::none);
}

void ValueControl::set_angle_value(double value)
{
    if (m_model.set_pending_angle_value(value))
        synchronize(Source::none);
}

void ValueControl::set_list_value(double value)
{
    if (m_model.set_pending_list_value(value))
        synchronize(Source::none);
}

void ValueControl::update_track_range()
{
    m_track_bar->set_range(m_model.get_track_minimum(), m_model.get_track_maximum());
}

void ValueControl::set_integer_range(std::uint32_t minimum, std::uint32_t maximum)
{
    if (!m_model.set_integer_range(minimum, maximum))
        return;
    m_edit->set_max_length(m_model.get_edit_max_length());
    update_track_range();
    synchronize(Source::none);
}

void ValueControl::set_real_range(double minimum, double maximum, double step, double scale)
{
    if (!m_model.set_real_range(minimum, maximum, step, scale))
        return;
    m_edit->set_max_length(m_model.get_edit_max_length());
    update_track_range();
    synchronize(Source::none);
}

void ValueControl::set_real_range(double minimum, double maximum)
{
    if (!m_model.set_real_range(minimum, maximum))
        return;
    update_track_range();
    synchronize(Source::none);
}

void ValueControl::set_values_list(const std::vector<double>& values)
{
    if (&values != &m_model.get_values_list())
        m_model.set_values_list(values);
    else
        m_model.set_values_list(std::vector<double>(values));
    update_track_range();
}

void ValueControl::end_change()
{
    if (!m_changing)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid changing state in value control %p.", static_cast<const void*>(this)));
    m_changing = false;
    raise_change_event();
}

void ValueControl::raise_change_event()
{
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

void ValueControl::commit_input()
{
    if (m_changing)
        end_change();
    if (m_edit != nullptr && m_edit->is_focused())
        m_edit->select_all(true);
}

void ValueControl::synchronize(Source source)
{
    if (source == Source::edit)
        m_model.take_from_text(m_edit->get_text());
    else if (source == Source::track_bar)
        m_model.take_from_track(m_track_bar->get_position());
    m_model.commit();
    if (source != Source::edit)
        update_edit_text();
    if (source != Source::track_bar)
        update_track_bar();
    raise_change_event();
}

void ValueControl::update_edit_text()
{
    // The control's own rewriting is no user input.
    const MutedEvent muted(m_edit->change_event);
    m_edit->set_text(m_model.get_text());
    m_edit->invalidate();
}

void ValueControl::update_track_bar()
{
    const MutedEvent muted(m_track_bar->change_event);
    m_track_bar->set_position(m_model.get_track_position());
    m_track_bar->invalidate();
}

void ValueControl::on_track_change(const ControlNotificationEventArgs&)
{
    synchronize(Source::track_bar);
}

void ValueControl::on_track_mouse_down(const MouseEventArgs& arguments)
{
    if (arguments.event.button != MOUSE_BUTTON_LEFT)
        return;
    if (m_changing)
        end_change();
    begin_change();
}

void ValueControl::on_track_mouse_up(const MouseEventArgs& arguments)
{
    if (arguments.event.button != MOUSE_BUTTON_LEFT)
        return;
    if (m_track_bar->is_focused())
        synchronize(Source::track_bar);
    if (m_changing)
        end_change();
}

void ValueControl::on_part_focus(const FocusEventArgs& arguments)
{
    if (!arguments.event.focused)
    {
        if (arguments.sender == m_edit)
            update_edit_text();
        if (m_changing)
            end_change();
    }
    focus_event.raise(arguments);
}

void ValueControl::on_edit_change(const ControlNotificationEventArgs&)
{
    m_changing = true;
    synchronize(Source::edit);
}

void ValueControl::on_edit_char(const KeyboardEventArgs& arguments)
{
    // Digits pass; every other letter key is swallowed.
    if (!(arguments.event.key >= '0' && arguments.event.key <= '9'))
        arguments.event.set_handled();
}

void ValueControl::on_edit_key_down(const KeyboardEventArgs& arguments)
{
    if (arguments.event.key != 13)
        return;
    arguments.event.set_handled();
    update_edit_text();
    m_edit->select_all(true);
    if (m_changing)
        end_change();
}

} // namespace Controls
