// The curve editor window's keys, its focus timer and the curve area's context menu.
#include "Application/Editors/CurveEditorForm.h"

#include "Application/Actions/Curves/AddControlPointAction.h"
#include "Application/Actions/Curves/ControlPointChangeAction.h"
#include "Application/Actions/Curves/ConvertControlPointAction.h"
#include "Application/Actions/Curves/CurveContinuationChangeAction.h"
#include "Application/Actions/Curves/CurveEditorBatchAction.h"
#include "Application/Actions/Curves/CurveSeamlessChangeAction.h"
#include "Application/Actions/Curves/CurveSelectionChangeAction.h"
#include "Application/Actions/Curves/DeleteControlPointAction.h"
#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Services/CurveDefinitionValue.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ServicesHost.h"
#include "Controls/CurveEditor/CurveEditorControl.h"
#include "Controls/CustomControl.h"
#include "Controls/Menu.h"
#include "Controls/SystemColors.h"
#include "Controls/SystemServices.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/SuppressedEvent.h"
#include "PVNCommon/MessageBox.h"
#include "PVNLib/Core/ControlPoint.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

// The forward-delete key and Insert as the key records carry them.
constexpr std::int32_t KEY_FORWARD_DELETE = 63272;
constexpr std::int32_t KEY_INSERT = 63302;
constexpr std::uint64_t FOCUS_TIMER_ID = 700;

// The curve's context menu items.
constexpr std::uint32_t MENU_CORNER = 1;
constexpr std::uint32_t MENU_CUSP = 2;
constexpr std::uint32_t MENU_SMOOTH = 3;
constexpr std::uint32_t MENU_SYMMETRICAL = 4;
constexpr std::uint32_t MENU_ADD_POINT = 5;
constexpr std::uint32_t MENU_DELETE_POINT = 6;

bool no_modifier(const Controls::KeyboardEvent& event)
{
    return event.has_no_modifiers() && !event.is_command_down();
}

bool command(const Controls::KeyboardEvent& event)
{
    return event.is_control_down() || event.is_command_down();
}

} // namespace

void CurveEditorForm::on_key_down(const Controls::KeyboardEventArgs& arguments)
{
    Controls::KeyboardEvent& event = arguments.event;
    const std::int32_t key = event.key;
    bool handled = true;
    if (key == 27 && no_modifier(event))
    {
        m_accepted = false;
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
    }
    else if (key == 32)
    {
        m_curve_editor->set_pan_key_down(true);
    }
    else if (command(event) && (key == '+' || key == '='))
    {
        m_curve_editor->zoom_in(curve_area_centre());
    }
    else if (command(event) && key == '-')
    {
        m_curve_editor->zoom_out(curve_area_centre());
    }
    else if (command(event) && key == '0')
    {
        m_curve_editor->reset_zoom();
    }
    else if (command(event) && (key == 'Y' || (key == 'Z' && event.is_shift_down())))
    {
        // Ctrl+Shift+Z redoes as Ctrl+Y does. Handled only when a step was redone; a text field keeps the key.
        handled = can_redo();
        if (handled)
            redo();
    }
    else if (command(event) && key == 'Z')
    {
        handled = can_undo();
        if (handled)
            undo();
    }
    else if (no_modifier(event) && key == 'H')
    {
        m_tool_selector->set_selected_segment(1);
    }
    else if (no_modifier(event) && key == 'S')
    {
        m_tool_selector->set_selected_segment(0);
    }
    else if (no_modifier(event) && key == 'Z')
    {
        m_tool_selector->set_selected_segment(2);
    }
    else if (no_modifier(event) && key == KEY_INSERT)
    {
        add_point();
    }
    else if (no_modifier(event) && key == KEY_FORWARD_DELETE)
    {
        delete_points();
    }
    else
    {
        handled = false;
    }
    if (event.is_shift_down())
        m_curve_editor->set_constrain(true);
    if (handled)
        event.set_handled();
}

void CurveEditorForm::on_key_up(const Controls::KeyboardEventArgs& arguments)
{
    Controls::KeyboardEvent& event = arguments.event;
    if (event.key == 32)
        m_curve_editor->set_pan_key_down(false);
    if (!event.is_shift_down())
        m_curve_editor->set_constrain(false);
}

void CurveEditorForm::on_alt_down(const Controls::KeyboardEventArgs& arguments)
{
    m_curve_editor->set_zoom_out_modifier(arguments.event.is_alt_down() || arguments.event.pressed);
    arguments.event.set_handled();
}

void CurveEditorForm::on_alt_up(const Controls::KeyboardEventArgs&)
{
    m_curve_editor->set_zoom_out_modifier(false);
}

void CurveEditorForm::on_activated(const Controls::ControlNotificationEventArgs&)
{
    release_focus_timer();
    m_focus_timer = std::make_unique<Controls::TimerWrapper>(m_form->get_handle(), FOCUS_TIMER_ID, 20);
    m_focus_timer->timer_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_focus_timer));
}

void CurveEditorForm::on_focus_timer(const Controls::TimerEventArgs&)
{
    release_focus_timer();
    m_curve_editor->set_zoom_out_modifier(Controls::Utils::is_alt_key_down());
    m_curve_editor->set_pan_key_down(false);
    m_curve_editor->set_constrain(Controls::Utils::is_shift_key_down());
}

void CurveEditorForm::release_focus_timer()
{
    if (!m_focus_timer)
        return;
    std::unique_ptr<Controls::TimerWrapper> timer = std::move(m_focus_timer);
    timer->release();
}

Zelk::NativePoint CurveEditorForm::curve_area_centre() const
{
    const Controls::ControlRect bounds = m_curve_editor->get_bounds();
    return {std::trunc(bounds.width() / 2), std::trunc(bounds.height() / 2)};
}

void CurveEditorForm::on_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    Controls::PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    const Controls::CurveSelection& selection = m_curve_editor->get_selection();
    const int32_t kind = selection.get_code();
    if (kind == Controls::CURVE_HIT_POINT || kind == Controls::CURVE_HIT_MULTIPLE)
    {
        Controls::MenuItem* items[4] = {
            menu.add_item(L"Corner", MENU_CORNER, true, 1), menu.add_item(L"Cusp", MENU_CUSP, true, 1),
            menu.add_item(L"Smooth", MENU_SMOOTH, true, 1), menu.add_item(L"Symmetrical", MENU_SYMMETRICAL, true, 1)};
        if (kind == Controls::CURVE_HIT_POINT)
        {
            const uint32_t type = m_curve_editor->get_selected_point().get_type();
            if (m_curve_editor->is_selected_point_at_boundary())
            {
                if (type == PVNLib::Smooth)
                    throw Zelk::LogicError(L"Boundary point cannot be smooth");
                if (type == PVNLib::Symmetrical)
                    throw Zelk::LogicError(L"Boundary point cannot be symmetrical");
                items[2]->set_enabled(false);
                items[3]->set_enabled(false);
            }
            // The items in menu order: Corner, Cusp, Smooth, Symmetrical.
            const int item = type == PVNLib::Corner ? 0 : type == PVNLib::Cusp ? 1 : type == PVNLib::Smooth ? 2 : 3;
            items[item]->set_checked(true);
        }
        menu.add_separator();
        menu.add_item(L"Add Point", L"Ins", MENU_ADD_POINT)->set_enabled(m_curve_editor->has_inspection_point());
        menu.add_item(kind == Controls::CURVE_HIT_MULTIPLE ? L"Delete Points" : L"Delete Point", L"Del",
                      MENU_DELETE_POINT)
            ->set_enabled(m_curve_editor->can_delete_selected());
    }
    else
    {
        menu.add_item(L"Add Point", L"Ins", MENU_ADD_POINT)->set_enabled(m_curve_editor->has_inspection_point());
        menu.add_item(L"Delete Point", L"Del", MENU_DELETE_POINT)->set_enabled(false);
    }
    const Controls::ContextMenuEventArgs request(m_curve_editor, arguments.point);
    const Zelk::NativePoint at = Controls::context_menu_position(request, *m_curve_editor);
    const Controls::MenuItem* chosen = menu.popup(at.x, at.y);
    if (chosen == nullptr)
        return;
    switch (chosen->get_identifier())
    {
    case MENU_CORNER:
        convert_selected_points(PVNLib::Corner);
        break;
    case MENU_CUSP:
        convert_selected_points(PVNLib::Cusp);
        break;
    case MENU_SMOOTH:
        convert_selected_points(PVNLib::Smooth);
        break;
    case MENU_SYMMETRICAL:
        convert_selected_points(PVNLib::Symmetrical);
        break;
    case MENU_ADD_POINT:
        add_point();
        break;
    case MENU_DELETE_POINT:
        delete_points();
        break;
    default:
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid presets popup menu item (%i).",
                                                     static_cast<int>(chosen->get_identifier())));
    }
}

} // namespace PVN
