// The component settings' and the Settings tab's filter controls' value editors as property changes: each
// editor's value becomes the property of its row (the selected item's property, or a control component's
// "ControlValue"), committed as one undo step at once (check boxes, lists, pastes), after a dialog (colours,
// curves, input cache settings), or at the end of a gesture from the value before it (sliders, spin edits,
// greyscale maps, localized texts) with live changes while it runs.
#include "Application/Editor/EditorPanelEvents.h"

#include "Application/Actions/UndoRedoList.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorComponentCommands.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorHelpTopics.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorMapImages.h"
#include "Application/Editor/EditorPanelSession.h"
#include "Application/Editor/EditorPasteCascade.h"
#include "Application/Editor/EditorSelectionQueries.h"
#include "Application/Editor/EditorSelectionView.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"

#include "Application/Dialogs/CurvePresetsViewControl.h"
#include "Application/Dialogs/InputCacheSettingsForm.h"
#include "Application/Services/CurveDefinitionValue.h"
#include "Application/Editor/PropertyAttributes.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/PropertyEditorRow.h"

#include "Controls/SystemColors.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/ValueModel.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

// Finds the control behind an event, whichever of the three event types carries it. A notification
// whose sender is no Control gives null, which sender_as and session_control turn into an error;
// an event of another type throws here.
Controls::Control* sender_control(const Zelk::Events::BaseEventArgs& arguments)
{
    if (const auto* notification = dynamic_cast<const Controls::ControlNotificationEventArgs*>(&arguments))
        return dynamic_cast<Controls::Control*>(notification->sender);
    if (const auto* paste = dynamic_cast<const Controls::ColorControl::ColorPasteEventArgs*>(&arguments))
        return paste->sender;
    if (const auto* paste = dynamic_cast<const Controls::CurveControl::CurvePasteEventArgs*>(&arguments))
        return paste->sender;
    throw Zelk::TypeCastError(L"The event names no control.");
}

// The control that sent the event, of the class the event stands for.
template <class Editor>
Editor& sender_as(const Zelk::Events::BaseEventArgs& arguments, const wchar_t* expected)
{
    // One check covers a missing sender and one of the wrong class, as a dynamic_cast of null is
    // null.
    auto* editor = dynamic_cast<Editor*>(sender_control(arguments));
    if (editor == nullptr)
        throw Zelk::TypeCastError(Zelk::Strings::format(L"The changed control is not a %ls.", expected));
    return *editor;
}

// The undo list identifies an editing gesture by a ChildControl, so a control of another kind
// cannot open one.
Controls::ChildControl& session_control(Controls::Control* control)
{
    auto* child = dynamic_cast<Controls::ChildControl*>(control);
    if (child == nullptr)
        throw Zelk::TypeCastError(L"The changed control is not a Controls::ChildControl.");
    return *child;
}

// A control counts as within itself. For a swatch inside a colour map the first turn compares the
// swatch, the second its parent, the map, and matches there. A null control gives false.
bool is_within(const Controls::Control* control, const Controls::Control* ancestor)
{
    // The top control has no parent to ask for: get_parent raises there.
    for (; control != nullptr; control = control->has_parent() ? control->get_parent() : nullptr)
        if (control == ancestor)
            return true;
    return false;
}

PVNLib::RGBAColor to_model(const Controls::RealColor& color)
{
    return {color.red, color.green, color.blue, color.alpha};
}

// The result is a reference obtained from the given curve, so that curve has to stay alive while
// it is used. A null curve throws just as a curve of another class does.
const PVNLib::CurveDefinition& curve_of(const Controls::CurveValue* curve)
{
    const auto* definition = dynamic_cast<const CurveDefinitionValue*>(curve);
    if (definition == nullptr)
        throw Zelk::TypeCastError(L"The curve control holds no PVN::CurveDefinitionValue.");
    return definition->get_definition();
}

} // namespace

std::int32_t EditorPanelEvents::filter_type_value(const std::wstring& property, std::int32_t shown)
{
    // Only this property has its lines in another order; every other list index passes through
    // unchanged.
    if (property != L"FilterType")
        return shown;
    // The list shows its lines first, third, second.
    return shown == 1 ? 2 : shown == 2 ? 1 : 0;
}

// Finds what a control edits: the item, the property's description and whether the control sits in
// the settings panel. The settings rows are asked first, then the filter controls; a control in
// neither is an error. Nearly every editor event below starts here.
EditorPanelEvents::ValueTarget EditorPanelEvents::value_target(const Controls::Control* sender) const
{
    ComponentSettings& settings = *m_session.component_settings();
    for (const auto& row : settings.get_rows())
        if (row->owns(sender))
            return {&settings_item(), row->m_property, true};
    for (const auto& row : m_session.filter_controls()->get_rows())
        if (row->m_control != nullptr && is_within(sender, row->m_control) && row->m_component != nullptr)
        {
            // The control component of the workspace's copy, which the undo step changes in every copy.
            PVNLib::FilterComponent* item =
                m_controls.workspace->get_component_manager()->get_component(row->m_component->get_name());
            if (item == nullptr)
                throw Zelk::StateError(Zelk::Strings::format(L"The filter has no control component '%ls'.",
                                                             row->m_component->get_name().c_str()));
            return {item, item->get_property(L"ControlValue", PVNLib::PROPERTY_INTERFACE_ORDINARY), false};
        }
    throw Zelk::ArgumentError(L"The changed control is not a control of the editor's panels.");
}

// Reads the value from the item anew, using only name and interface from the description, so live
// changes made since the row was built are included.
PVNLib::Property EditorPanelEvents::current_value(const ValueTarget& target) const
{
    return target.item->get_property(target.descriptor.get_name(), target.descriptor.get_interface());
}

// Must run before the first change of a gesture, while the other properties still have their old
// values. Later events of the same gesture find the collection present and leave it, so a drag of
// twenty events keeps what the first one took. commit, or a cancelled dialog_step, clears it.
void EditorPanelEvents::take_dependents(const ValueTarget& target)
{
    if (has_attribute(target.descriptor.get_attributes(), AFFECT_OTHER_PROPERTIES) &&
        !m_session.has_initial_properties())
        m_session.collect_initial_properties(*target.item, target.descriptor);
}

// Records one undo step from the old to the new value, and ends the life of the collected initial
// properties. The values are passed in because the item may by now hold a live value that is
// neither of the two.
void EditorPanelEvents::commit(const ValueTarget& target, const PVNLib::Property& old_value,
                               const PVNLib::Property& new_value)
{
    // Clears on every way out: the early return, an exception and the normal end. It runs after
    // set_filter_item_property, so the collected properties are still there during that call.
    struct Drop
    {
        EditorPanelSession& editor;
        ~Drop() { editor.clear_initial_properties(); }
    } drop{m_session};
    // An editor that reports its value again (a panel refresh reloading it) records nothing.
    if (old_value.equals(new_value))
        return;
    m_session.set_filter_item_property(*target.item, old_value, new_value, target.settings_panel);
}

// Applies a change that is complete in one event. The write function gets a copy of the current
// value and changes only its content, so name, interface and type stay those of the property.
void EditorPanelEvents::single_step(const Zelk::Events::BaseEventArgs& arguments,
                                    const std::function<void(PVNLib::Property& value)>& write)
{
    // A one-step change ends the gesture another control has open (a field being typed in), so that the field's
    // edit becomes its own undo step first.
    if (m_undo.is_locked() && m_undo.get_locking_control() != sender_control(arguments))
        m_undo.finish_editing_session();
    m_session.reporting([&] {
        const ValueTarget target = value_target(sender_control(arguments));
        take_dependents(target);
        const PVNLib::Property old_value = current_value(target);
        PVNLib::Property new_value = old_value;
        write(new_value);
        commit(target, old_value, new_value);
    });
}

// Handles editors that report many values and then a last one. A slider going from 10 through 12
// to 15 stores 10 as start value at its first event and applies 12, then 15, live; the last event,
// with changing false, commits 10 to 15 as one step. A lone last event without a start value uses
// the current value as the old one.
void EditorPanelEvents::continuous(const Zelk::Events::BaseEventArgs& arguments, bool changing, bool dependents,
                                   const std::function<void(PVNLib::Property& value)>& write, bool panel_flag)
{
    m_session.reporting([&] {
        Controls::ChildControl* control = &session_control(sender_control(arguments));
        ValueTarget target = value_target(control);
        // The flag can only take the panel mark away, never give it to a control of the Settings
        // tab.
        target.settings_panel = target.settings_panel && panel_flag;
        if (dependents)
            take_dependents(target);
        // Runs for each event of the gesture, the last included, so that a change reported in a
        // single event also has a session to end.
        m_undo.begin_editing_session(control);
        const PVNLib::Property current = current_value(target);
        // Set by the first event only. Overwriting it later would make undo return to an
        // intermediate value.
        if (changing && !m_state.start_value)
            m_state.start_value = current;
        PVNLib::Property new_value = current;
        write(new_value);
        if (changing)
        {
            m_session.change_item_property(*target.item, new_value, target.settings_panel);
            return;
        }
        m_undo.end_editing_session(control);
        // The start value is taken out and reset before the commit, so that the next gesture
        // starts with its own even if the commit throws.
        const PVNLib::Property old_value = m_state.start_value ? *m_state.start_value : current;
        m_state.start_value.reset();
        commit(target, old_value, new_value);
    });
}

// Changes the item without undo step, start value or dependents. The colour and curve change
// events use it; the value to return to is kept by dialog_step, which reads it before its dialog
// opens.
void EditorPanelEvents::live(const Zelk::Events::BaseEventArgs& arguments,
                             const std::function<void(PVNLib::Property& value)>& write)
{
    m_session.reporting([&] {
        const ValueTarget target = value_target(sender_control(arguments));
        PVNLib::Property value = current_value(target);
        write(value);
        m_session.change_item_property(*target.item, value, target.settings_panel);
    });
}

// Runs a dialog as one undo step. The run function shows it and tells whether it was accepted;
// write then puts the control's final value into the property. If the dialog goes from red through
// green to blue, the live changes are not recorded and the step is red to blue.
void EditorPanelEvents::dialog_step(Controls::Control& control, const std::function<bool()>& run,
                                    const std::function<void(PVNLib::Property& value)>& write)
{
    m_session.reporting([&] {
        const ValueTarget target = value_target(&control);
        take_dependents(target);
        // Read before the dialog opens, because live changes will overwrite the item's value while
        // it is up.
        const PVNLib::Property before = current_value(target);
        // The dialog changes the control live; the list takes those changes as one gesture of the control.
        Controls::ChildControl* gesture = &session_control(&control);
        m_undo.begin_editing_session(gesture);
        bool accepted = false;
        try
        {
            accepted = run();
        }
        catch (...)
        {
            // A failing dialog is undone like a cancelled one before the exception goes on. The
            // initial properties are cleared by hand on both paths, as neither reaches commit.
            m_undo.end_editing_session(gesture);
            m_session.change_item_property(*target.item, before, target.settings_panel);
            m_session.clear_initial_properties();
            throw;
        }
        m_undo.end_editing_session(gesture);
        if (!accepted)
        {
            // The value shown before the dialog comes back, and nothing is recorded.
            m_session.change_item_property(*target.item, before, target.settings_panel);
            m_session.clear_initial_properties();
            return;
        }
        // Built from the value before the dialog and not from the item, so only what write sets
        // can differ between the two.
        PVNLib::Property after = before;
        write(after);
        commit(target, before, after);
    });
}

// ---- The events ----

void EditorPanelEvents::on_check_box(const Zelk::Events::BaseEventArgs& arguments)
{
    auto& box = sender_as<Controls::CheckBox>(arguments, L"Controls::CheckBox");
    single_step(arguments, [&](PVNLib::Property& value) { value.set_bool(box.is_checked()); });
}

void EditorPanelEvents::on_value_control(const Zelk::Events::BaseEventArgs& arguments)
{
    auto& control = sender_as<Controls::ValueControl>(arguments, L"Controls::ValueControl");
    continuous(arguments, control.is_changing(), true, [&](PVNLib::Property& value) {
        // The kind of control decides both which value is read and how it is stored. A list here
        // stores its chosen value as a real number, not the index of the line as on_list_change
        // does.
        switch (control.get_type())
        {
        case Controls::VALUE_INTEGER:
            value.set_unsigned(control.get_value());
            break;
        case Controls::VALUE_ANGLE:
            value.set_angle(control.get_angle_value());
            break;
        case Controls::VALUE_LIST:
            value.set_real(control.get_list_value());
            break;
        default:
            value.set_real(control.get_real_value());
            break;
        }
    });
}

void EditorPanelEvents::on_spin_edit(const Zelk::Events::BaseEventArgs& arguments)
{
    auto& edit = sender_as<Controls::SpinNumericEdit>(arguments, L"Controls::SpinNumericEdit");
    // The property's type, not the control, decides whether the number is whole, and it also
    // decides whether dependent properties are collected.
    const bool integer = value_target(&edit).descriptor.get_type() == PVNLib::PROPERTY_UNSIGNED;
    continuous(arguments, edit.is_changing(), integer, [&](PVNLib::Property& value) {
        // Negative input is raised to 0 before the cast: -3 becomes 0, where a bare cast would
        // give 4294967293.
        if (integer)
            value.set_unsigned(static_cast<std::uint32_t>(std::max(0, edit.get_integer_value())));
        else if (value.get_type() == PVNLib::PROPERTY_REAL)
            value.set_real(edit.get_real_value());
        else
            value.set_value(edit.get_real_value());
    });
}

void EditorPanelEvents::on_color_click(const Zelk::Events::BaseEventArgs& arguments)
{
    // A colour row's swatch, or a colour map's swatch: the picker edits the swatch itself.
    Controls::Control* sender = sender_control(arguments);
    auto* map = dynamic_cast<Controls::ColorMapControl*>(sender);
    // The property is found from the sender, which may be the whole map, while the picker works on
    // the swatch inside it. A null sender fails both casts and is stopped by the check, so it can
    // be dereferenced later.
    Controls::ColorControl* swatch =
        map != nullptr ? &map->get_color_control() : dynamic_cast<Controls::ColorControl*>(sender);
    if (swatch == nullptr)
        throw Zelk::TypeCastError(L"The changed control is not a Controls::ColorControl.");
    const ValueTarget target = value_target(sender);
    const std::uint32_t type = target.descriptor.get_type();
    // A colour map's property says itself whether alpha is allowed; for a plain colour the swatch
    // knows.
    const bool alpha =
        map != nullptr ? target.descriptor.get_color_map_value().is_alpha_enabled() : swatch->is_alpha_allowed();
    const bool hdr = type == PVNLib::PROPERTY_HDR_COLOR || swatch->is_hdr_allowed();
    // A copy, taken before the picker recolours the swatch. Two things need restoring after a
    // cancel: the lambda below puts back the swatch, and dialog_step the item's property.
    const Controls::RealColor shown = swatch->get_color();
    dialog_step(
        *sender,
        [&] {
            // The picker colours the swatch as the user picks; a cancelled pick shows the colour before it again.
            bool accepted = false;
            try
            {
                accepted = m_session.run_color_picker(*swatch, alpha, hdr);
            }
            catch (...)
            {
                swatch->set_color(shown);
                throw;
            }
            if (!accepted)
                swatch->set_color(shown);
            return accepted;
        },
        [&](PVNLib::Property& value) { write_color(value, swatch->get_color()); });
}

// The colour of a map is only one part of its value. The value is read, changed and written back
// whole, so that its other parts survive; a plain colour property is simply replaced.
void EditorPanelEvents::write_color(PVNLib::Property& value, const Controls::RealColor& color)
{
    if (value.get_type() == PVNLib::PROPERTY_COLOR_MAP)
    {
        PVNLib::ColorMapControlValue map = value.get_color_map_value();
        map.set_color(color.red, color.green, color.blue, color.alpha);
        value.set_color_map_value(map);
    }
    else
        value.set_color(to_model(color));
}

// Follows a colour while it is being changed, for a plain swatch or a map. Nothing is recorded
// here.
void EditorPanelEvents::on_color_change(const Zelk::Events::BaseEventArgs& arguments)
{
    Controls::Control* sender = sender_control(arguments);
    Controls::RealColor color;
    if (auto* map = dynamic_cast<Controls::ColorMapControl*>(sender))
        color = map->get_color();
    else
        color = sender_as<Controls::ColorControl>(arguments, L"Controls::ColorControl").get_color();
    live(arguments, [&](PVNLib::Property& value) { write_color(value, color); });
}

void EditorPanelEvents::on_color_paste(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& paste = *Zelk::checked_cast<Controls::ColorControl::ColorPasteEventArgs>(&arguments);
        const ValueTarget target = value_target(paste.sender);
        take_dependents(target);
        PVNLib::Property old_value = current_value(target);
        PVNLib::Property new_value = old_value;
        // The old colour comes from the event because the item may already hold the pasted one.
        // With red before and blue pasted, an item already at blue would compare equal and lose
        // its step; rewritten, the step is red to blue.
        write_color(old_value, paste.previous);
        write_color(new_value, paste.color);
        commit(target, old_value, new_value);
    });
}

void EditorPanelEvents::on_grayscale_map(const Zelk::Events::BaseEventArgs& arguments)
{
    auto& map = sender_as<Controls::GrayscaleMapControl>(arguments, L"Controls::GrayscaleMapControl");
    continuous(arguments, map.is_changing(), false, [&](PVNLib::Property& value) {
        // As with the colour maps, only the grey value is replaced and the rest of the map's value
        // is kept.
        PVNLib::GrayscaleMapControlValue gray = value.get_grayscale_map_value();
        gray.set_value(map.get_gray_value());
        value.set_grayscale_map_value(gray);
    });
}

void EditorPanelEvents::on_curve_change(const Zelk::Events::BaseEventArgs& arguments)
{
    auto& control = sender_as<Controls::CurveControl>(arguments, L"Controls::CurveControl");
    // An empty control has no curve to store, and curve_of would throw on null.
    if (control.get_curve() == nullptr)
        return;
    live(arguments, [&](PVNLib::Property& value) { value.set_curve(curve_of(control.get_curve())); });
}

void EditorPanelEvents::on_curve_paste(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& paste = *Zelk::checked_cast<Controls::CurveControl::CurvePasteEventArgs>(&arguments);
        const ValueTarget target = value_target(paste.sender);
        take_dependents(target);
        PVNLib::Property old_value = current_value(target);
        PVNLib::Property new_value = old_value;
        // Without a previous curve in the event, the item's current one stands as the old value.
        // The pasted curve is required: curve_of throws if it is null.
        if (paste.previous)
            old_value.set_curve(curve_of(paste.previous.get()));
        new_value.set_curve(curve_of(paste.pasted.get()));
        commit(target, old_value, new_value);
    });
}

void EditorPanelEvents::on_curve_edit(const Zelk::Events::BaseEventArgs& arguments)
{
    auto& control = sender_as<Controls::CurveControl>(arguments, L"Controls::CurveControl");
    // A clone is needed since the editor works on the control, and the control's own pointer would
    // not keep the earlier curve. It stays null for an empty control, which is then left as it is
    // after a cancel.
    const std::unique_ptr<Controls::CurveValue> shown = control.get_curve() ? control.get_curve()->clone() : nullptr;
    dialog_step(
        control,
        [&] {
            bool accepted = false;
            try
            {
                accepted = m_session.run_curve_editor(control);
            }
            catch (...)
            {
                if (shown)
                    control.set_curve(*shown);
                throw;
            }
            if (!accepted && shown)
                control.set_curve(*shown);
            return accepted;
        },
        [&](PVNLib::Property& value) {
            // If the control holds no curve after an accepted edit, the value stays equal to the
            // one before and commit records nothing.
            if (control.get_curve() != nullptr)
                value.set_curve(curve_of(control.get_curve()));
        });
}

void EditorPanelEvents::on_list_change(const Zelk::Events::BaseEventArgs& arguments)
{
    Controls::Control* sender = sender_control(arguments);
    std::int32_t shown = -1;
    if (auto* presets = dynamic_cast<CurvePresetsViewControl*>(sender))
        shown = presets->get_selected_index();
    else
        shown = sender_as<Controls::ComboBox>(arguments, L"Controls::ComboBox").get_selected_index();
    // No selected line means no choice was made. Returning here also keeps a negative index away
    // from the unsigned cast below.
    if (shown < 0)
        return;
    // A list choice ends whatever gesture is open.
    if (m_undo.is_locked())
        m_undo.finish_editing_session();
    single_step(arguments, [&](PVNLib::Property& value) {
        value.set_list_index(static_cast<std::uint32_t>(filter_type_value(value.get_name(), shown)));
    });
}

void EditorPanelEvents::on_localized_string(const Zelk::Events::BaseEventArgs& arguments)
{
    auto& edit = sender_as<Controls::LocalizedEdit>(arguments, L"Controls::LocalizedEdit");
    // Copied before the refresh below, so the text to store does not depend on what the refresh
    // does to the edit.
    const Zelk::LocalizedString text = edit.get_localized_text();
    // The panel shows the item's values again first; the edit's own row keeps what is being typed.
    m_session.reporting([&] {
        m_session.refresh_component_settings(false);
        continuous(arguments, edit.is_changing(), false,
                   [&](PVNLib::Property& value) { value.set_localized_string(text); });
    });
}

// Differs from on_localized_string in the part of the property it writes, in not refreshing the
// panel first, and in the last argument, which makes the change go out without the panel mark even
// for a settings row.
void EditorPanelEvents::on_localized_text(const Zelk::Events::BaseEventArgs& arguments)
{
    auto& edit = sender_as<Controls::LocalizedEdit>(arguments, L"Controls::LocalizedEdit");
    const Zelk::LocalizedString text = edit.get_localized_text();
    // The second-language text is the item's own: the presets keep theirs.
    continuous(
        arguments, edit.is_changing(), false, [&](PVNLib::Property& value) { value.set_localized_text(text); }, false);
}

void EditorPanelEvents::on_input_cache_settings(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        // The button's press (its action, by the mouse or the keyboard).
        auto& press = *Zelk::checked_cast<Controls::MouseEventArgs>(&arguments);
        auto* button = dynamic_cast<Controls::PushButton*>(press.sender);
        if (button == nullptr)
            throw Zelk::TypeCastError(L"The changed control is not a Controls::PushButton.");
        const PropertyEditorRow& row = m_session.component_settings()->find_row(button);
        PVNLib::FilterItem& item = settings_item();
        // The button's row only points to the value: the property that is edited is the one named
        // by the row's linked name, on the same interface.
        const PVNLib::Property old_value =
            item.get_property(row.m_property.get_linked_name(), row.m_property.get_interface());
        // Points into old_value, which therefore has to stay unchanged until the comparison after
        // the dialog. The new value is a separate copy for that reason.
        const auto* settings = dynamic_cast<const PVNLib::InputCacheSettingsProrperty*>(&old_value.get_object());
        if (settings == nullptr)
            Zelk::raise_type_cast_error(&old_value.get_object(), "PVNLib::InputCacheSettingsProrperty");
        InputCacheSettingsForm dialog(&m_session.get_form(), *settings);
        Zelk::ReleaseGuard guard(dialog);
        const bool accepted = dialog.execute();
        guard.release();
        // The press is answered, whatever the dialog's answer: the button does nothing more with it.
        press.event.handled = true;
        // Accepting the dialog with nothing changed is treated like cancelling it, so no empty
        // step appears.
        if (!accepted || dialog.get_property().equals(*settings))
            return;
        PVNLib::Property new_value = old_value;
        new_value.set_object(dialog.get_property());
        // Goes directly to the session and not through commit: the equality test is already done,
        // and no initial properties were collected that would need clearing.
        m_session.set_filter_item_property(item, old_value, new_value, true);
    });
}

void EditorPanelEvents::on_map_image_menu(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        Controls::Control* sender = sender_control(arguments);
        m_map_images.show_map_image_menu(*sender, value_target(sender).settings_panel);
    });
}

// Hands the control itself to the session, which applies its value to the target. The flag
// separates the finished change of on_map_commit from the running one of on_map_live. Inside this
// method the parameter hides the method of the same name.
void EditorPanelEvents::map_value(const Zelk::Events::BaseEventArgs& arguments, bool commit)
{
    m_session.reporting([&] {
        Controls::Control* sender = sender_control(arguments);
        const ValueTarget target = value_target(sender);
        m_session.apply_map_control_value(*target.item, target.descriptor, *sender, commit);
    });
}

void EditorPanelEvents::on_map_commit(const Zelk::Events::BaseEventArgs& arguments)
{
    map_value(arguments, true);
}

void EditorPanelEvents::on_map_live(const Zelk::Events::BaseEventArgs& arguments)
{
    map_value(arguments, false);
}

// Passes on the panel mark found by value_target, as the image menu does, so the session knows
// from which of the two panels the request came.
void EditorPanelEvents::on_map_placement(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        Controls::Control* sender = sender_control(arguments);
        m_session.run_image_placement(*sender, value_target(sender).settings_panel);
    });
}

void EditorPanelEvents::on_control_label(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& label = sender_as<Controls::Label>(arguments, L"Controls::Label");
        // The same mix as the warning labels of the component settings, so the two have to be
        // changed together. It is computed at each event and follows the current system text
        // colour.
        label.set_text_color(Controls::Utils::blend_colors(Controls::Utils::get_system_color(1000), {255, 0, 0}, 75));
    });
}

} // namespace PVN
