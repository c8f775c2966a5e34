#include "Application/Editors/CurvePointPanel.h"

#include "Application/Actions/Curves/ControlPointChangeAction.h"
#include "Application/Actions/UndoRedoList.h"
#include "Controls/CurveEditor/CurveEditorControl.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/SuppressedEvent.h"
#include "PVNLib/Core/ControlPoint.h"
#include "Controls/Widgets/ValueControl.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <cmath>
#include <numbers>

namespace PVN
{

namespace
{

// Point Type items and their point types.
constexpr int32_t ITEM_TYPES[4] = {0, 2, 1, 3};
const wchar_t* const ITEM_NAMES[4] = {L"Corner", L"Cusp", L"Smooth", L"Symmetrical"};
constexpr double MAX_LENGTH = 14.142135623730955;

template <class Field, class Set>
void quietly(Field* field, Controls::ChildControl* except, Set&& set)
{
    if (field == nullptr || field == except)
        return;
    const Controls::SuppressedEvent muted(field->change_event);
    set(*field);
}

} // namespace

CurvePointPanel::CurvePointPanel(Controls::Panel* parent, Controls::CurveEditorControl* editor, UndoRedoList* undo_list,
                                 Host host)
    : m_editor(editor), m_undo_list(undo_list), m_host(std::move(host))
{
    m_updating = true;
    m_empty_group = add_group(parent, L"Selected: None");
    m_hint = new Controls::Label(m_empty_group);
    m_hint->set_word_wrap(true);
    m_hint->set_text_color(Controls::Utils::blend_system_colors(1000, 1, 50));
    m_hint->set_bounds({22, 22, 270 - 22, 127 - 22});
    m_hint->set_text(L"Click somewhere within the curve editing area to add or edit points.");
    m_hint->set_visible(true);

    m_point_group = add_group(parent, L"Selected: Control Point");
    add_label(m_point_group, L"Point Type", 22);
    m_point_type_combo = new Controls::ComboBox(m_point_group, 1, 0);
    m_point_type_combo->set_bounds({85, 22, 255, 44});
    m_point_type_combo->set_focus_order(14);
    m_point_type_combo->change_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurvePointPanel::on_point_type));
    m_point_type_combo->set_visible(true);
    m_position_labels[0] = add_label(m_point_group, L"Position X", 45);
    m_position_labels[1] = add_label(m_point_group, L"Position Y", 68);
    m_offset_labels[0] = add_label(m_point_group, L"Offset X", 45);
    m_offset_labels[1] = add_label(m_point_group, L"Offset Y", 68);
    m_position_x = add_value(m_point_group, 45, 0, 1, 15);
    m_position_y = add_value(m_point_group, 68, 0, 1, 16);
    m_offset_x = add_value(m_point_group, 45, -1, 1, 17);
    m_offset_y = add_value(m_point_group, 68, -1, 1, 18);

    m_handle_group = add_group(parent, L"Selected: Handle");
    add_label(m_handle_group, L"Position X", 22);
    add_label(m_handle_group, L"Position Y", 45);
    add_label(m_handle_group, L"Polar Angle", 68);
    add_label(m_handle_group, L"Length", 91);
    m_handle_x = add_spin(m_handle_group, 22, 19);
    m_handle_y = add_spin(m_handle_group, 45, 20);
    m_polar_angle = add_value(m_handle_group, 68, 0, 360, 21);
    m_length = add_spin(m_handle_group, 91, 22);
    m_length->set_real_range(0, MAX_LENGTH);
    m_updating = false;
}

Controls::GroupBox* CurvePointPanel::add_group(Controls::Panel* parent, const std::wstring& caption)
{
    auto* group = new Controls::GroupBox(parent);
    group->set_bounds({255, 392, 255 + 270, 392 + 127});
    group->set_text(caption);
    group->set_visible(false);
    return group;
}

Controls::Label* CurvePointPanel::add_label(Controls::GroupBox* group, const std::wstring& text, double row)
{
    auto* label = new Controls::Label(group);
    label->set_text(text);
    label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
    label->set_bounds({4, row + 6, 76, row + 20});
    label->set_anchors(Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
    label->set_visible(true);
    return label;
}

Controls::ValueControl* CurvePointPanel::add_value(Controls::GroupBox* group, double row, double minimum,
                                                   double maximum, std::uint32_t focus_order)
{
    auto* value = new Controls::ValueControl(group, Controls::VALUE_REAL);
    value->set_bounds({79, row + 1, 79 + 176, row + 22});
    value->set_layout_metrics(128, 0);
    value->set_real_range(minimum, maximum);
    value->set_focus_order(focus_order);
    value->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurvePointPanel::on_field));
    value->set_visible(true);
    return value;
}

Controls::SpinNumericEdit* CurvePointPanel::add_spin(Controls::GroupBox* group, double row, std::uint32_t focus_order)
{
    auto* spin = new Controls::SpinNumericEdit(group, 1);
    spin->set_bounds({85, row + 1, 85 + 170, row + 21});
    spin->set_layout_metrics(116, 6);
    spin->set_step(0.01);
    spin->set_focus_order(focus_order);
    spin->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurvePointPanel::on_field));
    spin->set_visible(true);
    return spin;
}

void CurvePointPanel::set_hint(const std::wstring& text)
{
    m_hint->set_text(text);
}

bool CurvePointPanel::is_boundary_selection() const
{
    const Controls::CurveSelection& selection = m_editor->get_selection();
    if (selection.get_code() < Controls::CURVE_HIT_POINT || selection.get_code() > Controls::CURVE_HIT_SECOND_HANDLE)
        return false;
    return m_editor->is_selected_point_at_boundary();
}

void CurvePointPanel::update(Controls::ChildControl* except)
{
    m_updating = true;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_updating};
    const Controls::CurveSelection& selection = m_editor->get_selection();
    const int32_t kind = selection.get_code();
    m_empty_group->set_visible(kind == Controls::CURVE_HIT_EMPTY);
    m_point_group->set_visible(selection.is_points());
    m_handle_group->set_visible(selection.is_handle());
    if (selection.is_points())
    {
        const bool multiple = kind == Controls::CURVE_HIT_MULTIPLE;
        if (multiple != m_multiple_shown)
        {
            m_point_group->set_text(multiple ? L"Selected: Multiple Points" : L"Selected: Control Point");
            m_multiple_shown = multiple;
        }
        for (int i = 0; i < 2; ++i)
        {
            m_position_labels[i]->set_visible(!multiple);
            m_offset_labels[i]->set_visible(multiple);
        }
        m_position_x->set_visible(!multiple);
        m_position_y->set_visible(!multiple);
        m_offset_x->set_visible(multiple);
        m_offset_y->set_visible(multiple);
        if (m_point_type_combo != except)
        {
            const bool boundary = is_boundary_selection();
            const Controls::SuppressedEvent muted(m_point_type_combo->change_event);
            m_point_type_combo->clear();
            for (int i = 0; i < (boundary ? 2 : 4); ++i)
                m_point_type_combo->add_item(ITEM_NAMES[i]);
            int32_t shared = -1;
            bool same = true;
            for (uint64_t index : selection.get_indices())
            {
                const int32_t type = static_cast<int32_t>(m_editor->get_point(index).get_type());
                if (boundary && type == PVNLib::Smooth)
                    throw Zelk::LogicError(L"Boundary point cannot be smooth");
                if (boundary && type == PVNLib::Symmetrical)
                    throw Zelk::LogicError(L"Boundary point cannot be symmetrical");
                if (shared == -1)
                    shared = type;
                else if (shared != type)
                    same = false;
            }
            int32_t item = -1;
            if (same)
                for (int32_t i = 0; i < m_point_type_combo->get_count(); ++i)
                    if (ITEM_TYPES[i] == shared)
                        item = i;
            m_point_type_combo->set_selected_index(item);
        }
        if (multiple)
        {
            const Controls::CurveOffset& offset = m_editor->get_offset();
            quietly(m_offset_x, except, [&](auto& f) { f.set_real_value(std::clamp(offset.x, -1.0, 1.0)); });
            quietly(m_offset_y, except, [&](auto& f) { f.set_real_value(std::clamp(offset.y, -1.0, 1.0)); });
        }
        else
        {
            const PVNLib::CurveVector& position = m_editor->get_selected_point().get_position();
            quietly(m_position_x, except, [&](auto& f) { f.set_real_value(position.x); });
            quietly(m_position_y, except, [&](auto& f) { f.set_real_value(position.y); });
        }
    }
    else if (selection.is_handle())
    {
        const PVNLib::ControlPoint& point = m_editor->get_selected_point();
        const PVNLib::CurveVector& position = point.get_position();
        const bool left =
            kind == Controls::CURVE_HIT_FIRST_HANDLE ? !point.is_left_handle_second() : point.is_left_handle_second();
        const PVNLib::CurveVector handle =
            kind == Controls::CURVE_HIT_FIRST_HANDLE ? point.get_handle1() : point.get_handle2();
        double theta = std::atan2(handle.y, handle.x) * 180 / std::numbers::pi;
        if (theta < 0)
            theta += 360;
        const double length = std::hypot(handle.x, handle.y);
        double shown = theta;
        switch (point.get_type())
        {
        case PVNLib::Smooth:
        case PVNLib::Symmetrical:
            quietly(m_polar_angle, except, [&](auto& f) { f.set_real_range(0, 360); });
            quietly(m_handle_x, except, [&](auto& f) { f.set_real_range(position.x - 10, position.x + 10); });
            break;
        case PVNLib::Cusp:
            quietly(m_polar_angle, except, [&](auto& f) { f.set_real_range(-90, 90); });
            if (theta >= 270)
                theta -= 360;
            if (left)
            {
                quietly(m_handle_x, except, [&](auto& f) { f.set_real_range(position.x - 10, position.x); });
                const double t = theta == -90 ? 270 : theta;
                shown = t == 0 ? 0 : 180 - t;
            }
            else
            {
                quietly(m_handle_x, except, [&](auto& f) { f.set_real_range(position.x, position.x + 10); });
                shown = theta;
            }
            break;
        default:
            break;
        }
        quietly(m_handle_y, except, [&](auto& f) { f.set_real_range(position.y - 10, position.y + 10); });
        quietly(m_handle_x, except, [&](auto& f) { f.set_real_value(position.x + handle.x); });
        quietly(m_handle_y, except, [&](auto& f) { f.set_real_value(position.y + handle.y); });
        quietly(m_polar_angle, except, [&](auto& f) {
            const Controls::ValueModel& model = f.get_model();
            (void)model;
            f.set_real_value(std::clamp(shown, point.get_type() == PVNLib::Cusp ? -90.0 : 0.0,
                                        point.get_type() == PVNLib::Cusp ? 90.0 : 360.0));
        });
        quietly(m_length, except, [&](auto& f) { f.set_real_value(std::min(length, MAX_LENGTH)); });
    }
}

double CurvePointPanel::get_handle_direction() const
{
    const Controls::CurveSelection& selection = m_editor->get_selection();
    if (!selection.is_handle())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid hit test code = %d", static_cast<int>(selection.get_code())));
    const PVNLib::ControlPoint& point = m_editor->get_selected_point();
    const double angle = m_polar_angle->get_real_value();
    switch (point.get_type())
    {
    case PVNLib::Cusp:
    {
        const bool left = selection.get_code() == Controls::CURVE_HIT_FIRST_HANDLE ? !point.is_left_handle_second()
                                                                                   : point.is_left_handle_second();
        return (left ? 180 - angle : angle) * std::numbers::pi / 180;
    }
    case PVNLib::Smooth:
    case PVNLib::Symmetrical:
        return angle * std::numbers::pi / 180;
    default:
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid selected point type = %d", static_cast<int>(point.get_type())));
    }
}

void CurvePointPanel::on_point_type(const Controls::ControlNotificationEventArgs&)
{
    if (m_updating)
        return;
    const int32_t index = m_point_type_combo->get_selected_index();
    if (index < 0)
        return;
    if (index >= 4)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid selection index = %d in control point type list", index));
    m_host.convert_selected_points(ITEM_TYPES[index]);
}

bool CurvePointPanel::is_field_changing(Controls::ChildControl* field) const
{
    if (auto* value = dynamic_cast<Controls::ValueControl*>(field))
        return value->is_changing();
    if (auto* spin = dynamic_cast<Controls::SpinNumericEdit*>(field))
        return spin->is_changing();
    return false;
}

double CurvePointPanel::get_field_value(Controls::ChildControl* field) const
{
    if (auto* value = dynamic_cast<Controls::ValueControl*>(field))
        return value->get_real_value();
    if (auto* spin = dynamic_cast<Controls::SpinNumericEdit*>(field))
        return spin->get_real_value();
    return 0;
}

void CurvePointPanel::set_field_value(Controls::ChildControl* field, double number)
{
    const bool updating = m_updating;
    m_updating = true;
    struct Reset
    {
        bool& flag;
        bool was;
        ~Reset() { flag = was; }
    } reset{m_updating, updating};
    if (auto* value = dynamic_cast<Controls::ValueControl*>(field))
        value->set_real_value(number);
    else if (auto* spin = dynamic_cast<Controls::SpinNumericEdit*>(field))
        spin->set_real_value(number);
}

void CurvePointPanel::apply_field(Controls::ChildControl* field)
{
    if (field == m_position_x || field == m_position_y)
    {
        m_editor->set_selected_point_position({m_position_x->get_real_value(), m_position_y->get_real_value()});
    }
    else if (field == m_offset_x || field == m_offset_y)
    {
        m_editor->move_selected_points({m_offset_x->get_real_value(), m_offset_y->get_real_value()});
    }
    else if (field == m_handle_x || field == m_handle_y)
    {
        const PVNLib::CurveVector& position = m_editor->get_selected_point().get_position();
        m_editor->set_selected_handle(
            {m_handle_x->get_real_value() - position.x, m_handle_y->get_real_value() - position.y});
    }
    else if (field == m_polar_angle || field == m_length)
    {
        const double phi = get_handle_direction();
        const double length = m_length->get_real_value();
        m_editor->set_selected_handle({length * std::cos(phi), length * std::sin(phi)});
    }
}

template <class Step>
void CurvePointPanel::in_field_session(Controls::ChildControl* field, Step&& step)
{
    try
    {
        step();
    }
    catch (...)
    {
        if (m_editing_field == field)
            abandon_field_session();
        throw;
    }
}

void CurvePointPanel::abandon_field_session() noexcept
{
    // Each step is tried on its own, so that one that fails leaves the others done.
    try
    {
        if (m_editing_field != nullptr && m_undo_list->get_locking_control() == m_editing_field)
            m_undo_list->end_editing_session(m_editing_field);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::report_exception(error);
    }
    try
    {
        m_editor->cancel_point_change();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::report_exception(error);
    }
    m_editing_field = nullptr;
    try
    {
        m_host.refresh_after_change(nullptr);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::report_exception(error);
    }
}

void CurvePointPanel::on_field(const Controls::ControlNotificationEventArgs& arguments)
{
    if (m_updating)
        return;
    auto* field = dynamic_cast<Controls::ChildControl*>(arguments.sender);
    if (field == nullptr)
        return;
    // Another field still being typed into (a wheel turn over a track bar leaves the focus in it) closes its step
    // first with what it has applied: else its session would refuse this change with an error and take this
    // field's change into its own step. Closing it shows the curve's values in every field, this one's new value
    // is put back.
    if (m_editing_field != nullptr && m_editing_field != field)
    {
        const double value = get_field_value(field);
        end_field_session(m_editing_field);
        set_field_value(field, value);
    }
    if (is_field_changing(field))
    {
        begin_field_session(field);
        in_field_session(field, [&] {
            apply_field(field);
            m_host.refresh_after_change(field);
        });
        return;
    }
    // A completed change.
    if (m_editing_field == nullptr)
        begin_field_session(field);
    in_field_session(field, [&] { apply_field(field); });
    end_field_session(field);
}

void CurvePointPanel::begin_field_session(Controls::ChildControl* field)
{
    if (m_editing_field == field)
        return;
    if (m_editing_field != nullptr)
        throw Zelk::StateError(L"The previous point changing was not completed yet");
    m_editing_field = field;
    m_editor->begin_point_change();
    m_undo_list->begin_editing_session(field);
}

void CurvePointPanel::finish_field_session()
{
    Controls::ChildControl* field = m_editing_field;
    if (field == nullptr)
        return;
    // The field commits its input; its completing change ends the session here.
    field->finish_editing();
    if (m_editing_field == field)
        end_field_session(field);
}

void CurvePointPanel::end_field_session(Controls::ChildControl* field)
{
    if (m_editing_field != field)
    {
        const auto describe = [](const Controls::ChildControl* control) {
            return control != nullptr ? Zelk::describe_object(control) : std::wstring(L"<null pointer>");
        };
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to end session for control %p('%ls') because session for control %p('%ls') is still in progress.",
            static_cast<const void*>(field), describe(field).c_str(), static_cast<const void*>(m_editing_field),
            describe(m_editing_field).c_str()));
    }
    Controls::ModifyPointInfo info;
    in_field_session(field, [&] {
        m_undo_list->end_editing_session(field);
        info = m_editor->end_point_change();
        m_editor->finish_point_change();
    });
    m_editing_field = nullptr;
    ControlPointChangeAction action(m_host.operations, info);
    if (action.redo())
        m_undo_list->add(action);
    else
        update();
}

} // namespace PVN
