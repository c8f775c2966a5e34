/*
 * Builds and runs the modal window in which a curve is edited: execute loads a copy of the calling
 * control's curve, shows the window and reports whether OK closed it. Events of the curve area and
 * the form's controls become action objects; perform carries an action out and records it in the
 * undo list, and the actions call back into the form's operations, which end in a refresh. During
 * a run refresh_after_change also hands the edited curve to the calling control, so changes arrive
 * there before OK. Commands first finish an edit still open in a point field, then read the curve.
 */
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

#include "PVNLib/Graph/PointCurve.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/SuppressedEvent.h"
#include "PVNCommon/MessageBox.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

// The continuation a periodic curve takes at both ends.
constexpr std::int32_t REPEAT = static_cast<std::int32_t>(PVNLib::CurveContinuationType::Repeat);

// The client size matches the fixed layout in build: the curve area starts at 11 and is 514 wide,
// which leaves 11 on the right (11 + 514 + 11 = 536). Change these together with the boxes there.
constexpr double WIDTH = 536;
constexpr double HEIGHT = 563;
constexpr std::int32_t HELP_TOPIC = 42;
// The position of a name is the continuation type's number: on_continuation stores the selected
// index as the type, and update_continuation_controls selects by type. Reordering the names would
// therefore assign other types than the ones shown. Repeat has to stay at index 3, the number
// on_periodic writes.
const wchar_t* const CONTINUATION_NAMES[6] = {L"Border Values", L"Extrapolation",   L"Mirror",
                                              L"Repeat",        L"Relative Repeat", L"Zero"};

// Turns a position and size into the edges a ControlRect holds: box(369, 529, 75, 24) gives {369,
// 529, 444, 553}.
Controls::ControlRect box(double x, double y, double w, double h)
{
    return {x, y, x + w, y + h};
}

} // namespace

CurveEditorForm::CurveEditorForm(Controls::Control* parent, ServicesHost& services, const std::wstring& images_folder)
    : m_services(services), m_images_folder(images_folder), m_undo_list(std::make_unique<UndoRedoList>())
{
    // An empty folder falls back to the program's resource path; the result is handed to the curve
    // editor control in build.
    if (m_images_folder.empty())
        m_images_folder = m_services.get_resource_path(L"");
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        build();
    }
    catch (...)
    {
        // A constructor that throws gets no destructor call, so the form and the undo list are
        // released here before the error goes on to the caller.
        m_form->release();
        m_undo_list->release();
        throw;
    }
}

CurveEditorForm::~CurveEditorForm()
{
    prepare_destruction();
}

void CurveEditorForm::dispose()
{
}

void CurveEditorForm::release()
{
    // An error held back by deferred is raised only at the end, after the point panel and the form
    // have been dealt with.
    Zelk::DeferredException deferred;
    deferred.run([&] { m_undo_list->release(); });
    deferred.run([&] { release_focus_timer(); });
    // The panel goes before the form: it was given pointers to m_panel and m_curve_editor, which
    // are built inside the form, and callbacks that capture this object.
    m_point_panel.reset();
    // The base class's release is passed as a callback instead of being called here, so
    // release_form decides when it runs.
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

// Runs once, from the constructor. The order matters: update_selection_panel near the end uses the
// point panel, the curve editor and the add and delete buttons, so it has to follow the creation
// of all of them.
void CurveEditorForm::build()
{
    m_form->set_text(L"Curve Editor");
    m_panel = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);

    m_ok = DialogLayout::create_button(m_panel, L"OK", box(369, 529, 75, 24), 1);
    m_ok->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_ok));
    m_cancel = DialogLayout::create_button(m_panel, L"Cancel", box(451, 529, 75, 24), 2);
    m_cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_cancel));
    m_help = new Controls::LinkLabel(m_panel, Controls::LINK_UNDERLINE_ON_HOVER);
    m_help->set_text(L"Help: Curve Editor");
    m_help->set_auto_size(true);
    m_help->set_bounds(box(11, 535, 120, 14));
    m_help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_help));
    m_help->set_visible(true);

    m_tool_selector = new Controls::SegmentedControl(m_panel, 3, false);
    m_tool_selector->set_bounds(box(11, 10, 81, 27));
    // The tool and lock pictures are the program's own, whatever folder the curve area's cursors come from.
    const std::wstring pictures = m_services.get_resource_path(L"");
    // Joins folder, name and ending, so that picture(L"LockButton", L".bmp") gives the path of
    // LockButton.bmp in the resource folder.
    const auto picture = [&](const wchar_t* name, const wchar_t* ending) {
        return Zelk::IO::combine_path(pictures, name + std::wstring(ending));
    };
    // The row is the segment number: 0 selects, 1 pans, 2 zooms. on_tool and the starting
    // selection below use these numbers, so a reordering must be made in all three places.
    static const wchar_t* const tools[3][2] = {
        {L"SelectButton", L"Select (S)"}, {L"PanButton", L"Pan (H)"}, {L"ZoomButton", L"Zoom (Z)"}};
    for (std::uint32_t segment = 0; segment < 3; ++segment)
    {
        m_tool_selector->set_segment_text(segment, L"", tools[segment][1]);
        m_tool_selector->set_segment_image(segment, picture(tools[segment][0], L".bmp"));
        m_tool_selector->set_segment_disabled_image(segment, picture(tools[segment][0], L"Disabled.png"));
    }
    m_tool_selector->set_focus_order(3);
    m_tool_selector->set_visible(true);
    m_zoom_button = DialogLayout::create_button(m_panel, L"Zoom 1:1", box(100, 11, 88, 25), 6);
    m_zoom_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_zoom_one));
    m_add_button = DialogLayout::create_button(m_panel, L"Add Point", box(324, 11, 91, 25), 7);
    m_add_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_add_button));
    m_delete_button = DialogLayout::create_button(m_panel, L"Delete Point", box(422, 11, 103, 25), 8);
    m_delete_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_delete_button));

    m_curve_area = new Controls::CustomPanel(m_panel);
    m_curve_area->set_bounds(box(11, 47, 514, 338));
    m_curve_area->set_frame_color(Controls::Utils::blend_system_colors(1, 1000, 40));
    m_curve_area->set_visible(true);
    m_curve_editor = new Controls::CurveEditorControl(m_curve_area, m_images_folder);
    // 512 by 336 at (1, 1) inside a panel of 514 by 338 leaves one unit free on each side for the
    // panel's frame.
    m_curve_editor->set_bounds(box(1, 1, 512, 336));
    m_curve_editor->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT |
                                Controls::ANCHOR_BOTTOM);
    m_curve_editor->set_editor_size(280);
    m_curve_editor->set_continuation_margin(0.3125);
    m_curve_editor->set_focus_order(4);
    m_curve_editor->set_visible(true);
    bind_curve_editor_events();
    // The tool selector starts on the control's tool without reporting it.
    {
        const Controls::SuppressedEvent muted(m_tool_selector->change_event);
        const int32_t tool = m_curve_editor->get_tool_mode();
        // The inverse of on_tool: a mode that is neither pan nor zoom shows as segment 0.
        m_tool_selector->set_selected_segment(tool == Controls::CURVE_TOOL_PAN    ? 1
                                              : tool == Controls::CURVE_TOOL_ZOOM ? 2
                                                                                  : 0);
    }
    m_tool_selector->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_tool));

    m_continuation_group = new Controls::GroupBox(m_panel);
    m_continuation_group->set_bounds(box(11, 392, 233, 127));
    m_continuation_group->set_text(L"Curve Continuation");
    m_continuation_group->set_visible(true);
    const auto add_label = [&](const wchar_t* text, double row) {
        auto* label = new Controls::Label(m_continuation_group);
        label->set_text(text);
        label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
        // Given as edges, not through box: for row 22 the label spans 28 to 42, level with its
        // combo box at 23 to 43.
        label->set_bounds({4, row + 6, 68, row + 20});
        label->set_anchors(Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
        // Anchored to the right only, the fitted label keeps its right edge at 68 and takes its text's width.
        label->set_auto_size(true);
        label->set_visible(true);
    };
    add_label(L"Leftward", 22);
    add_label(L"Rightward", 45);
    add_label(L"Periodic", 68);
    const auto add_combo = [&](double row, std::uint32_t focus_order) {
        auto* combo = new Controls::ComboBox(m_continuation_group, 1, 0);
        combo->set_bounds(box(75, row + 1, 116, 20));
        // The names go in before the handler is set, so filling the list can't reach
        // on_continuation, which needs the point panel that build creates later.
        for (const wchar_t* name : CONTINUATION_NAMES)
            combo->add_item(name);
        combo->set_focus_order(focus_order);
        combo->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_continuation));
        combo->set_visible(true);
        return combo;
    };
    m_left_continuation = add_combo(22, 9);
    m_right_continuation = add_combo(45, 10);
    // The link of the two types: a latched pair of small buttons in one place.
    const auto image_button = [&](const wchar_t* name, std::uint32_t focus_order) {
        auto* button = new Controls::PushButton(m_continuation_group, true);
        // A toggle, so that it can be shown pressed: the lock button is held down, the unlock button up.
        button->set_mode(Controls::BUTTON_MODE_TOGGLE);
        button->load_image(picture(name, L".bmp"));
        button->load_disabled_image(picture(name, L"Disabled.png"));
        // Both buttons share this place and show_lock_state shows one at a time. It lies to the
        // right of the combo boxes, which end at 191 (75 + 116), and its span of 34 to 54
        // straddles the two rows, which together reach from 23 to 66.
        button->set_bounds(box(195, 34, 20, 20));
        button->set_focus_order(focus_order);
        button->set_visible(true);
        return button;
    };
    m_lock_button = image_button(L"LockButton", 11);
    // The tooltip names what a click will do, not the present state: the lock button is visible
    // while the sides are linked, so it offers to unlink them.
    m_lock_button->set_tooltip_provider([](const Zelk::NativePoint&) { return std::wstring(L"Unlink the two sides"); });
    m_lock_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_lock));
    m_unlock_button = image_button(L"UnlockButton", 12);
    m_unlock_button->set_tooltip_provider([](const Zelk::NativePoint&) { return std::wstring(L"Link the two sides"); });
    // Both buttons share one handler, because on_lock flips the state whichever of them was
    // clicked.
    m_unlock_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_lock));
    m_periodic_check = new Controls::CheckBox(m_continuation_group);
    m_periodic_check->set_bounds(box(75, 72, 17, 17));
    m_periodic_check->set_focus_order(13);
    m_periodic_check->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_periodic));
    m_periodic_check->set_visible(true);

    // The panel reaches the form only through this host: operations takes the form itself, and the
    // two callbacks let a field's change refresh the window or convert the selected points. They
    // capture this, so the panel must not outlive the form.
    CurvePointPanel::Host host;
    host.operations = this;
    host.refresh_after_change = [this](Controls::ChildControl* except) { refresh_after_change(except); };
    host.convert_selected_points = [this](int32_t type) { convert_selected_points(type); };
    // The panel gets a plain pointer to the undo list, which m_undo_list goes on owning; both
    // sides thus record into one history.
    m_point_panel = std::make_unique<CurvePointPanel>(m_panel, m_curve_editor, m_undo_list.get(), host);

    // Stays disabled until on_zoom_change finds a zoom other than 1.
    m_zoom_button->set_enabled(false);
    m_add_button->set_enabled(false);
    m_form->set_default_button(m_ok);
    m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_key_down));
    m_form->m_key_up_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_key_up));
    m_form->m_alt_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_alt_down));
    m_form->m_alt_key_up_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_alt_up));
    m_form->m_close_query_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_close_query));
    m_form->m_activated_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_activated));
    update_selection_panel();
    DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
}

// The curve area tells the window of every change, selection, point, zoom and menu.
void CurveEditorForm::bind_curve_editor_events()
{
    m_curve_editor->on_curve_change.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_curve_change));
    m_curve_editor->on_selection_changing.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_selection_changing));
    m_curve_editor->on_selection_change.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_selection_change));
    m_curve_editor->on_point_change_start.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_point_change_start));
    m_curve_editor->on_point_change.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_point_change));
    m_curve_editor->on_add_point.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_add_point));
    m_curve_editor->on_delete_points.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_delete_points));
    m_curve_editor->on_inspection_point_change.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_inspection_change));
    m_curve_editor->on_zoom_change.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_zoom_change));
    m_curve_editor->on_finish_owner_change.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_finish_owner_change));
    m_curve_editor->m_context_menu_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &CurveEditorForm::on_context_menu));
}

void CurveEditorForm::set_invert_mouse_wheel_zoom(bool invert)
{
    m_curve_editor->set_reverse_wheel(invert);
}

// Runs the window for one control and returns true only when OK closed it. The control must stay
// alive for the whole call, since m_curve_control points to it while the window is shown.
bool CurveEditorForm::execute(Controls::CurveControl& control)
{
    // The form can be run more than once, so changes of an earlier run must not be undone in this
    // one.
    m_undo_list->clear();
    const auto* value = dynamic_cast<const CurveDefinitionValue*>(control.get_curve());
    // A control without a curve, or with a value of another class, starts from a default
    // definition. The definition is copied because refresh_after_change replaces the control's
    // value during the run, which would leave a reference into the old one unreliable.
    const PVNLib::CurveDefinition copy = value != nullptr ? value->get_definition() : PVNLib::CurveDefinition();
    m_curve_control = &control;
    try
    {
        m_curve_editor->set_curve(copy);
        const PVNLib::CurveDefinition& curve = m_curve_editor->get_curve();
        // A periodic curve has to carry Repeat at both ends. The window keeps to this by disabling
        // both combo boxes while the curve is periodic and by changing the types together with the
        // flag in on_periodic, so a curve that breaks the rule is refused before the window is
        // shown.
        if (curve.is_periodic() && curve.get_left_continuation_type() != REPEAT)
            throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid left continuation type %d for the seamless curve",
                                                            static_cast<int>(curve.get_left_continuation_type())));
        if (curve.is_periodic() && curve.get_right_continuation_type() != REPEAT)
            throw Zelk::ArgumentError(
                Zelk::Strings::format(L"Invalid right continuation type %d for the seamless curve",
                                      static_cast<int>(curve.get_right_continuation_type())));
        // The link is not read from the curve but derived from it: Mirror on both sides starts
        // linked, Mirror and Zero start unlinked. It has to be set before
        // update_continuation_controls, which uses it to enable the right combo box.
        m_continuation_locked = curve.get_left_continuation_type() == curve.get_right_continuation_type();
        show_lock_state();
        update_continuation_controls();
        update_selection_panel();
        // Only OK accepts: a run starts as not accepted, so that every other way of closing the window (Cancel,
        // Escape, the close box, the program ending) asks before recorded changes are dropped.
        m_accepted = false;
        const std::int32_t result = m_form->show_modal(Controls::SHOW_NORMAL);
        // Cleared here and in the catch block, so that no refresh after the run writes to a
        // control that may be gone.
        m_curve_control = nullptr;
        return result == ModalForm::RESULT_OK;
    }
    catch (...)
    {
        m_curve_control = nullptr;
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Refreshing

void CurveEditorForm::refresh_after_change(Controls::ChildControl* except)
{
    // Null outside a run of execute, when there is no control to pass the curve to. Within a run
    // the control gets a new value after each refresh, not just at OK.
    if (m_curve_control != nullptr)
        m_curve_control->set_curve(CurveDefinitionValue(m_curve_editor->get_curve()));
    update_continuation_controls();
    // The excepted control is named by the point panel, which calls this method through its host,
    // and is handed back to the panel's update.
    update_selection_panel(except);
}

// Brings the two combo boxes and the check box in line with the curve. It runs after undo and redo
// as well, so it must not itself produce actions.
void CurveEditorForm::update_continuation_controls()
{
    const PVNLib::CurveDefinition& curve = m_curve_editor->get_curve();
    const auto select = [](Controls::ComboBox* combo, int32_t type) {
        // A type without a name in the list leaves the combo box as it was.
        if (type < 0 || type > 5)
            return;
        // Without this, selecting the curve's own type could reach on_continuation and be recorded
        // as a change by the user.
        const Controls::SuppressedEvent muted(combo->change_event);
        if (combo->get_selected_index() != type)
            combo->set_selected_index(type);
    };
    select(m_left_continuation, curve.get_left_continuation_type());
    select(m_right_continuation, curve.get_right_continuation_type());
    {
        // Muted for the same reason: on_periodic would take the tick for a click and build a new
        // action.
        const Controls::SuppressedEvent muted(m_periodic_check->click_event);
        m_periodic_check->set_checked(curve.is_periodic());
    }
    m_left_continuation->set_enabled(!curve.is_periodic());
    // While the sides are linked the left combo box leads and the right one only follows. Periodic
    // curves lock both, since their types are fixed to Repeat.
    m_right_continuation->set_enabled(!curve.is_periodic() && !m_continuation_locked);
}

void CurveEditorForm::update_selection_panel(Controls::ChildControl* except)
{
    m_point_panel->update(except);
    m_delete_button->set_enabled(m_curve_editor->can_delete_selected());
    m_add_button->set_enabled(m_curve_editor->has_inspection_point());
}

void CurveEditorForm::show_lock_state()
{
    // A click on either toggles its native state; the lock stays pressed and the unlock released.
    m_lock_button->set_down(true);
    m_unlock_button->set_down(false);
    m_lock_button->set_visible(m_continuation_locked);
    m_unlock_button->set_visible(!m_continuation_locked);
}

// Carries the action out by its redo and records it only if that returns true, so an action that
// reports no change leaves no undo step. Actions must come here not yet applied, which is why the
// batches are created as NotApplied.
void CurveEditorForm::perform(BaseAction& action)
{
    if (action.redo())
        m_undo_list->add(action);
}

void CurveEditorForm::show_message_box(const std::wstring& message)
{
    // The qualifier is needed: inside the class the plain name finds this method, not the function
    // of the namespace.
    PVN::show_message_box(get_window_handle(m_form.get()), message, MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION,
                          MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

// ---------------------------------------------------------------------------------------------
// Commands

void CurveEditorForm::add_point_with(const AddPointInfo& info)
{
    // The present selection is read into the batch as its old state before perform runs, because
    // the batch itself changes the selection.
    const Controls::CurveSelection& selection = m_curve_editor->get_selection();
    CurveEditorBatchAction batch(this, BaseAction::NotApplied);
    // The point is added first and selected second: info.index names the new point only once it
    // has been inserted. As one batch, both steps are a single entry in the undo list.
    batch.add(AddControlPointAction(this, info));
    batch.add(CurveSelectionChangeAction(this, {selection.get_code(),
                                                selection.get_indices(),
                                                Controls::CURVE_HIT_POINT,
                                                {info.index},
                                                m_curve_editor->get_offset()}));
    perform(batch);
}

void CurveEditorForm::add_point()
{
    // Finished before the inspection point is tested, since taking over the field's value may
    // change what the curve editor holds.
    m_point_panel->finish_field_session();
    if (!m_curve_editor->has_inspection_point())
        return;
    const PVNLib::CurveVector& at = m_curve_editor->get_inspection_point();
    add_point_with(m_curve_editor->make_add_point(at.x, at.y));
}

void CurveEditorForm::delete_points_with(const DeletePointInfo& info)
{
    const Controls::CurveSelection& selection = m_curve_editor->get_selection();
    CurveEditorBatchAction batch(this, BaseAction::NotApplied);
    // The reverse order of add_point_with: the selection is emptied before the points go, so it
    // never names an index that has just been deleted.
    batch.add(CurveSelectionChangeAction(
        this,
        {selection.get_code(), selection.get_indices(), Controls::CURVE_HIT_EMPTY, {}, m_curve_editor->get_offset()}));
    batch.add(DeleteControlPointAction(this, info));
    perform(batch);
}

void CurveEditorForm::delete_points()
{
    m_point_panel->finish_field_session();
    // Asked again after the field session has ended, although the button is disabled when nothing
    // can be deleted: the session's end may alter the state, and the call need not come from the
    // button.
    if (m_curve_editor->can_delete_selected())
        delete_points_with(m_curve_editor->make_delete_points());
}

void CurveEditorForm::convert_selected_points(int32_t type)
{
    // Ending the field session first lets make_type_change read the points with the field's value
    // already in them.
    m_point_panel->finish_field_session();
    const Controls::PointTypeChangeInfo change = m_curve_editor->make_type_change(type);
    ConvertControlPointAction action(this, change.points, type);
    perform(action);
}

Controls::Edit* CurveEditorForm::focused_text_field() const
{
    // Null when nothing has the focus as well as when the focused control is not a text field,
    // since dynamic_cast passes null through.
    return dynamic_cast<Controls::Edit*>(m_form->get_focused_control(false));
}

bool CurveEditorForm::can_undo() const
{
    // Reports false while a text field has the focus, even if the list holds changes.
    return focused_text_field() == nullptr && m_undo_list->can_undo();
}

bool CurveEditorForm::can_redo() const
{
    return focused_text_field() == nullptr && m_undo_list->can_redo();
}

void CurveEditorForm::undo()
{
    // A text field undoes its typing itself (the key reaches its native field); it reports no undo here.
    m_point_panel->finish_field_session();
    // Callers have to ask can_undo first: both an empty list and a focused text field end in this
    // error.
    if (!can_undo())
        throw Zelk::StateError(L"Unable to perform Undo operation");
    m_undo_list->undo();
}

void CurveEditorForm::redo()
{
    m_point_panel->finish_field_session();
    // Less strict than undo: a focused text field is an error here too, but with nothing to redo
    // the call simply does nothing.
    if (Controls::Edit* field = focused_text_field())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unexpected edit control type %ls.", field->get_type_name().c_str()));
    if (m_undo_list->can_redo())
        m_undo_list->redo();
}

// ---------------------------------------------------------------------------------------------
// Handlers of the window's controls

void CurveEditorForm::on_ok(const Controls::ControlNotificationEventArgs&)
{
    // Set before the modal result, because on_close_query reads it and would otherwise ask about
    // dropping the changes.
    m_accepted = true;
    m_form->set_modal_result(ModalForm::RESULT_OK);
}

void CurveEditorForm::on_cancel(const Controls::ControlNotificationEventArgs&)
{
    // With the flag false, on_close_query asks for confirmation if there are recorded changes, so
    // Cancel may still leave the window open.
    m_accepted = false;
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void CurveEditorForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    m_services.get_help_manager().show_help(m_form.get(), HELP_TOPIC, L"", L"");
}

void CurveEditorForm::on_tool(const Controls::ControlNotificationEventArgs&)
{
    // Segment 1 is not tested by itself: whatever is neither 0 nor 2 switches to panning.
    if (m_tool_selector->is_segment_selected(0))
        m_curve_editor->set_tool_mode(Controls::CURVE_TOOL_EDIT);
    else if (m_tool_selector->is_segment_selected(2))
        m_curve_editor->set_tool_mode(Controls::CURVE_TOOL_ZOOM);
    else
        m_curve_editor->set_tool_mode(Controls::CURVE_TOOL_PAN);
}

void CurveEditorForm::on_zoom_one(const Controls::ControlNotificationEventArgs&)
{
    m_curve_editor->reset_zoom();
}

void CurveEditorForm::on_add_button(const Controls::ControlNotificationEventArgs&)
{
    add_point();
}

void CurveEditorForm::on_delete_button(const Controls::ControlNotificationEventArgs&)
{
    delete_points();
}

void CurveEditorForm::on_continuation(const Controls::ControlNotificationEventArgs& arguments)
{
    // One handler serves both combo boxes and tells them apart by the sender.
    auto* combo = dynamic_cast<Controls::ComboBox*>(arguments.sender);
    if (combo == nullptr)
        return;
    const int32_t index = combo->get_selected_index();
    // The index is about to become a continuation type, so one beyond the six names is an error,
    // while a negative one means no choice and is ignored below.
    if (index >= 6)
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid selection index = %d in continuation type list", index));
    if (index < 0)
        return;
    // A point field's value taken first shows the curve's types again: the index chosen is read before.
    m_point_panel->finish_field_session();
    const PVNLib::CurveDefinition& curve = m_curve_editor->get_curve();
    const int32_t left = curve.get_left_continuation_type();
    const int32_t right = curve.get_right_continuation_type();
    // Starts with old and new equal on both sides, then only the chosen side is changed. With 0 on
    // both sides and 2 chosen on the left, the result is {0, 2, 0, 2} if the sides are linked and
    // {0, 2, 0, 0} if not.
    CurveContinuationChange change{left, left, right, right};
    if (combo == m_left_continuation)
    {
        change.new_left = index;
        if (m_continuation_locked)
        {
            // The right combo box follows silently; its own event would record a second action for
            // the same choice.
            const Controls::SuppressedEvent muted(m_right_continuation->change_event);
            m_right_continuation->set_selected_index(index);
            change.new_right = index;
        }
    }
    else
    {
        // No look at the link is needed here, because the right combo box is disabled while the
        // sides are linked; on_lock uses this branch to bring the right side into line.
        change.new_right = index;
    }
    CurveContinuationChangeAction action(this, change);
    perform(action);
}

void CurveEditorForm::on_lock(const Controls::ControlNotificationEventArgs&)
{
    // Flipped first, since the following steps all work with the new state.
    m_continuation_locked = !m_continuation_locked;
    // Linking makes the right side take the left side's type. The event is not muted here, unlike
    // elsewhere, so the change can go through on_continuation and become undoable: Mirror on the
    // left and Zero on the right give {2, 2, 5, 2}. Unlinking changes no type.
    if (m_continuation_locked &&
        m_left_continuation->get_selected_index() != m_right_continuation->get_selected_index())
        m_right_continuation->set_selected_index(m_left_continuation->get_selected_index());
    // Must come before the focus is set: the clicked button is hidden here, and the focus then
    // moves to the one that has taken its place.
    show_lock_state();
    (m_continuation_locked ? m_lock_button : m_unlock_button)->set_focus();
    m_right_continuation->set_enabled(!m_continuation_locked && !m_periodic_check->is_checked());
}

void CurveEditorForm::on_periodic(const Controls::ControlNotificationEventArgs&)
{
    // A point field's value taken first shows the curve's flag again: the tick is read before.
    const bool ticked = m_periodic_check->is_checked();
    m_point_panel->finish_field_session();
    // The state describes the change to be made, so its flag is the new one and has to agree with
    // the tick.
    const Controls::SeamlessState change = m_curve_editor->get_seamless_state();
    if (change.periodic != ticked)
        throw Zelk::StateError(L"Filter editor-seamless checkbox values mismatch");
    CurveEditorBatchAction batch(this, BaseAction::NotApplied);
    batch.add(CurveSeamlessChangeAction(this, change));
    const PVNLib::CurveDefinition& curve = m_curve_editor->get_curve();
    // Switching to periodic also sets Repeat on both sides, in the same batch, so that one undo
    // takes back both: types 0 and 5 give {0, 3, 5, 3}. Switching it off leaves the types as they
    // are.
    if (change.periodic &&
        (curve.get_left_continuation_type() != REPEAT || curve.get_right_continuation_type() != REPEAT))
        batch.add(CurveContinuationChangeAction(
            this, {curve.get_left_continuation_type(), 3, curve.get_right_continuation_type(), 3}));
    perform(batch);
}

void CurveEditorForm::on_close_query(Controls::CloseQueryEventArgs& arguments)
{
    // An open editing session (a drag in the curve area or a point field's change) keeps the window open.
    if (m_undo_list->is_locked() || m_curve_editor->is_point_change_open())
    {
        arguments.can_close = false;
        return;
    }
    // After OK, or with nothing recorded as modified, the window closes without a question.
    if (m_accepted || !m_undo_list->is_modified())
        return;
    const std::uint32_t answer = PVN::show_message_box(
        get_window_handle(m_form.get()), L"Are you sure you want to cancel changes?", MESSAGE_BUTTONS_YES_NO,
        MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    // Any answer but Yes keeps the window and its changes.
    if (answer != PVNCommon::MESSAGE_RESULT_YES)
    {
        arguments.can_close = false;
        m_accepted = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Events of the curve area

void CurveEditorForm::on_curve_change(const Controls::ControlNotificationEventArgs&)
{
    refresh_after_change(nullptr);
}

void CurveEditorForm::on_selection_changing(const Controls::ControlNotificationEventArgs&)
{
    // Only refreshes the panel while the selection is still changing; the undoable action is made
    // in on_selection_change, which receives the info for it.
    update_selection_panel();
}

void CurveEditorForm::on_selection_change(const Controls::CurveChangeTemplateArgs<CurveSelectionChangeInfo>& arguments)
{
    update_selection_panel();
    CurveSelectionChangeAction action(this, arguments.info);
    perform(action);
}

void CurveEditorForm::on_point_change_start(const Controls::ControlNotificationEventArgs&)
{
    // Keeps the undo list locked for the length of the drag, which also makes on_close_query
    // refuse to close the window.
    m_undo_list->begin_editing_session(m_curve_editor);
}

void CurveEditorForm::on_point_change(const Controls::CurveChangeTemplateArgs<ModifyPointInfo>& arguments)
{
    // The session is ended before the action is recorded, so that perform finds the list unlocked.
    // The test allows for a point change that arrives without an open session.
    if (m_undo_list->is_locked())
        m_undo_list->end_editing_session(m_curve_editor);
    ControlPointChangeAction action(this, arguments.info);
    perform(action);
}

void CurveEditorForm::on_add_point(const Controls::CurveChangeTemplateArgs<AddPointInfo>& arguments)
{
    // Takes the same path as the Add Point button, but with the info supplied by the curve area in
    // place of the inspection point.
    add_point_with(arguments.info);
}

void CurveEditorForm::on_delete_points(const Controls::CurveChangeTemplateArgs<DeletePointInfo>& arguments)
{
    delete_points_with(arguments.info);
}

void CurveEditorForm::on_inspection_change(const Controls::ControlNotificationEventArgs&)
{
    const bool has = m_curve_editor->has_inspection_point();
    // The button and the hint follow the same condition, so the hint never points to a disabled
    // button.
    m_add_button->set_enabled(has);
    m_point_panel->set_hint(has ? L"Click the 'Add Point' button above to add a new point at these coordinates."
                                : L"Click somewhere within the curve editing area to add or edit points.");
}

void CurveEditorForm::on_finish_owner_change(const Controls::ControlNotificationEventArgs&)
{
    // Lets the curve area have an open field edit completed, as the form's own commands do by a
    // direct call.
    m_point_panel->finish_field_session();
}

void CurveEditorForm::on_zoom_change(const Controls::ControlNotificationEventArgs&)
{
    if (m_zoom_button != nullptr)
        m_zoom_button->set_enabled(m_curve_editor->get_zoom() != 1);
}

} // namespace PVN
