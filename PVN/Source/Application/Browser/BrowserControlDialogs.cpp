// The Settings page's map, colour map and curve controls, and the colour picker and curve editor they open: the
// dialogs open beside the control the first time and later where they were last closed relative to the window;
// every change they make reaches the filter as the control's own change, and a cancel puts the kept value back.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/DocumentsArea.h"

#include "Application/Dialogs/ColorPickerForm.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Services/CurveDefinitionValue.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Editors/CurveEditorForm.h"
#include "Application/Editors/MapControlValueConversion.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/MappableControl.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/Screens.h"

namespace PVN
{

namespace
{

DialogRect to_rect(const Controls::ControlRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The control's rectangle on the screen, with a width chosen by the caller so that a dialog can be
// placed beside only part of a wide control. A corner at (300, 120), width 80 and height 20 give
// the edges 300, 120, 380 and 140.
DialogRect screen_rect(const Controls::Control& control, double width)
{
    const Controls::ControlRect bounds = control.get_bounds();
    const Zelk::NativePoint corner = control.client_to_screen({0, 0});
    return {corner.x, corner.y, corner.x + width, corner.y + bounds.height()};
}

// The screens come as position and size while DialogRect holds edges: a frame at x = 1920 that is
// 1280 wide ends at 3200.
std::vector<DialogRect> displays()
{
    std::vector<DialogRect> rects;
    for (const Zelk::NativeRect& frame : Zelk::get_screens_visible_frames())
        rects.push_back({frame.x, frame.y, frame.x + frame.width, frame.y + frame.height});
    return rects;
}

// The control that raised a control event, whatever the event's record.
Controls::Control* sender_of(const Zelk::Events::BaseEventArgs& arguments)
{
    // The sender of this record is of a more general type and is cast, so the result can be null;
    // the two paste records hold their control directly.
    if (const auto* notification = dynamic_cast<const Controls::ControlNotificationEventArgs*>(&arguments))
        return dynamic_cast<Controls::Control*>(notification->sender);
    if (const auto* paste = dynamic_cast<const Controls::MappableControl::ImagePasteEventArgs*>(&arguments))
        return paste->sender;
    if (const auto* paste = dynamic_cast<const Controls::CurveControl::CurvePasteEventArgs*>(&arguments))
        return paste->sender;
    // An event with a new kind of record needs its own branch above, or its handler ends here.
    throw Zelk::TypeCastError(L"Unexpected record of a filter control event.");
}

} // namespace

// The events are raised by the one FilterControls object for all its rows, so the handlers cannot
// tell the control from the binding and take it from the arguments.
void BrowserControlsArea::bind_control_dialogs()
{
    using Zelk::Events::make_invoke_adapter;
    FilterControls& controls = *m_side.filter_controls;
    controls.on_input_image_changed.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_map_image_changed));
    controls.on_image_settings_changed.set_handler(
        make_invoke_adapter(this, &BrowserControlsArea::on_map_placement_changed));
    controls.on_image_pasted.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_map_image_pasted));
    controls.on_map_color_clicked.set_handler(
        make_invoke_adapter(this, &BrowserControlsArea::on_color_map_swatch_click));
    controls.on_map_color_changed.set_handler(
        make_invoke_adapter(this, &BrowserControlsArea::on_color_map_color_changed));
    controls.on_map_value_changed.set_handler(
        make_invoke_adapter(this, &BrowserControlsArea::on_grayscale_map_changed));
    controls.on_color_clicked.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_color_swatch_click));
    controls.on_curve_edit_requested.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_curve_edit));
    controls.on_curve_changed.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_curve_changed));
    controls.on_curve_pasted.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_curve_pasted));
    controls.on_preview_clicked.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_map_preview_click));
    controls.on_image_menu_requested.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_map_image_menu));
}

// A runner set here takes the place of the plain call in run_control_dialog: it gets the form and
// the function that would run it, and its result counts as the dialog's.
void FilterBrowserForm::set_dialog_runner(std::function<bool(Controls::Form&, const std::function<bool()>&)> runner)
{
    m_control_dialogs.dialog_runner = std::move(runner);
}

// The shared frame of the colour picker, curve editor and placement window: it places the dialog,
// runs it and remembers where it ended. It returns whether the dialog was accepted; putting the
// old value back is left to the caller.
bool BrowserControlsArea::run_control_dialog(Controls::Form& dialog, std::int32_t kind, const DialogRect& anchor,
                                             const std::function<bool()>& run)
{
    const auto which = static_cast<EditorDialogPlacement::Kind>(kind);
    // The first time the dialog's bottom is 30 units above the active view's bottom.
    DocumentView* view = m_tabs.active_view();
    // Without an active view the window's own bounds serve as the area.
    const DialogRect area =
        view != nullptr ? screen_rect(*view, view->get_bounds().width()) : to_rect(m_window.get_form().get_bounds());
    const DialogRect place = dialogs.place(which, to_rect(dialog.get_bounds()),
                                           to_rect(m_window.get_form().get_bounds()), anchor, area, displays());
    dialog.set_bounds({place.left, place.top, place.right, place.bottom});
    const bool accepted = dialog_runner ? dialog_runner(dialog, run) : run();
    // The place is remembered after a cancel too, but not when the run throws. The window's bounds
    // are read afresh, because it may have moved or changed size while the dialog was open.
    dialogs.remember(which, to_rect(dialog.get_bounds()), to_rect(m_window.get_form().get_bounds()));
    return accepted;
}

// Serves both the plain colour control and the swatch inside a colour map, which differ only in
// the anchor passed in.
void BrowserControlsArea::run_color_picker(Controls::ColorControl& swatch, const DialogRect& anchor)
{
    {
        ColorPickerForm picker(&m_window.get_form(), swatch.is_alpha_allowed(), swatch.is_hdr_allowed());
        Zelk::ReleaseGuard guard(picker);
        // Taken before the picker runs, since the picker works on the swatch itself and changes
        // its colour as the user tries others.
        const Controls::RealColor kept = swatch.get_color();
        if (!run_control_dialog(picker.get_form(), EditorDialogPlacement::COLOR_PICKER, anchor,
                                [&] { return picker.execute(swatch); }))
            swatch.set_color(kept);
    }
    // Open requests that came while the picker ran are taken once it is gone.
    m_commands.process_pending_requests();
}

void BrowserControlsArea::on_color_swatch_click(const Controls::ControlNotificationEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        auto& swatch = *Zelk::checked_cast<Controls::ColorControl>(arguments.sender);
        run_color_picker(swatch, screen_rect(swatch, swatch.get_bounds().width()));
    });
}

void BrowserControlsArea::on_color_map_swatch_click(const Controls::ControlNotificationEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        // The swatch is part of the map control, so the sender is the map and the swatch is
        // fetched from it.
        auto& map = *Zelk::checked_cast<Controls::ColorMapControl>(arguments.sender);
        // Beside the map control's image preview, measured from the map control's left edge.
        run_color_picker(map.get_color_control(), screen_rect(map, map.get_preview().get_bounds().width()));
    });
}

void BrowserControlsArea::on_curve_edit(const Controls::ControlNotificationEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        auto& curve = *Zelk::checked_cast<Controls::CurveControl>(arguments.sender);
        {
            CurveEditorForm editor(&m_window.get_form(), m_window.services());
            Zelk::ReleaseGuard guard(editor);
            // Set before the editor runs, so that the user's wheel option holds from its first
            // use.
            editor.set_invert_mouse_wheel_zoom(m_window.services().get_options().get_invert_mouse_wheel_zoom());
            // A clone is needed because the editor works on the control itself, and a pointer to
            // the control's curve would not keep the old state. It stays null for a control
            // without a curve.
            const std::unique_ptr<Controls::CurveValue> kept =
                curve.get_curve() != nullptr ? curve.get_curve()->clone() : nullptr;
            // The dialog stands first in the condition, so it runs even when no curve was kept; a
            // cancel then has nothing to put back.
            if (!run_control_dialog(editor.get_form(), EditorDialogPlacement::CURVE_EDITOR,
                                    screen_rect(curve, curve.get_bounds().width()),
                                    [&] { return editor.execute(curve); }) &&
                kept != nullptr)
                curve.set_curve(*kept);
        }
        // Open requests that came while the editor ran are taken once it is gone.
        m_commands.process_pending_requests();
    });
}

// Carries the curve shown in the control over to the filter: finds the control's row, puts the
// curve into a copy of the row's value and applies that under the component's name.
void BrowserControlsArea::apply_curve_control(Controls::CurveControl& control)
{
    check_filter_loaded();
    FilterControls::Row& row = m_side.filter_controls->find_row(&control);
    // The cast also gives null for a control that holds no curve at all, so both cases end in the
    // error.
    const auto* curve = dynamic_cast<const CurveDefinitionValue*>(control.get_curve());
    if (curve == nullptr)
        throw Zelk::TypeCastError(L"The curve control holds no filter curve.");
    // Works on a copy, so the row's value is not changed here; only apply_control_property passes
    // the new one on.
    PVNLib::Property value = row.m_value;
    value.set_curve(curve->get_definition());
    apply_control_property(row.m_component->get_name(), value);
}

// Carries a map control's image and placement over to the filter. The control shows only part of
// the value, so the new settings are built from the old ones and the rest of the value is kept.
void BrowserControlsArea::apply_map_control(Controls::MappableControl& control)
{
    check_filter_loaded();
    FilterControls::Row& row = m_side.filter_controls->find_row(&control);
    PVNLib::Property value = row.m_value;
    // The control's image and placement; the external images mode and the HDR flag stay the value's own.
    const auto settings_of = [&](const PVNLib::MapControlImageSettings& old) {
        return PVNLib::MapControlImageSettings(old.is_external_images_enabled(), control.get_image_name(),
                                               old.is_hdr_enabled(), to_model_placement(control.get_placement()));
    };
    // The property's type decides which map value is rebuilt; the control's own class is not
    // asked.
    switch (value.get_type())
    {
    case PVNLib::PROPERTY_COLOR_MAP:
    {
        // The map is taken out, changed and set back, as the property takes the change only
        // through its setter. Starting from the old map keeps the parts that assign does not
        // replace.
        PVNLib::ColorMapControlValue map = value.get_color_map_value();
        map.assign(settings_of(map.get_settings()));
        value.set_color_map_value(map);
        break;
    }
    case PVNLib::PROPERTY_GRAYSCALE_MAP:
    {
        PVNLib::GrayscaleMapControlValue map = value.get_grayscale_map_value();
        map.assign(settings_of(map.get_settings()));
        value.set_grayscale_map_value(map);
        break;
    }
    // Any other type throws before the property is applied, so the filter stays as it was. A type
    // numbered 9 would give the text Invalid property type = 9.
    default:
        throw Zelk::RuntimeError(
            Zelk::Strings::format(L"Invalid property type = %d", static_cast<int>(value.get_type())));
    }
    apply_control_property(row.m_component->get_name(), value);
}

// The common handler for a new image, a new placement and a pasted image. These can come with
// different records, so it takes the base type and lets sender_of find the control; the whole of
// the image settings is applied in each case.
void BrowserControlsArea::on_map_changed(const Zelk::Events::BaseEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        apply_map_control(*Zelk::checked_cast<Controls::MappableControl>(sender_of(arguments)));
    });
}

// This handler and the next two only forward, and they leave the counting to on_map_changed so
// that one event is counted once.
void BrowserControlsArea::on_map_image_changed(const Zelk::Events::BaseEventArgs& arguments)
{
    on_map_changed(arguments);
}
void BrowserControlsArea::on_map_placement_changed(const Zelk::Events::BaseEventArgs& arguments)
{
    on_map_changed(arguments);
}
void BrowserControlsArea::on_map_image_pasted(const Zelk::Events::BaseEventArgs& arguments)
{
    on_map_changed(arguments);
}

void BrowserControlsArea::on_curve_changed(const Zelk::Events::BaseEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        apply_curve_control(*Zelk::checked_cast<Controls::CurveControl>(sender_of(arguments)));
    });
}

// Forwards without counting, as on_curve_changed counts the event; sender_of knows the paste
// record as well as the plain notification.
void BrowserControlsArea::on_curve_pasted(const Zelk::Events::BaseEventArgs& arguments)
{
    on_curve_changed(arguments);
}

void BrowserControlsArea::on_map_preview_click(const Zelk::Events::BaseEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        run_placement_window(*Zelk::checked_cast<Controls::MappableControl>(sender_of(arguments)));
        // Reached once run_placement_window has returned and its window is gone; a failure in
        // there skips it.
        m_commands.process_pending_requests();
    });
}

// Lets the user place the map's image in a window with its own rendering of the filter. The window
// gets a copy of the document's present state, and a cancel applies the value read before it
// opened.
void BrowserControlsArea::run_placement_window(Controls::MappableControl& map)
{
    check_filter_loaded();
    const FilterControls::Row& row = m_side.filter_controls->find_row(&map);
    // A copy of the name, because it is needed again after the dialog, when the rows may have
    // changed.
    const std::wstring name = row.m_component->get_name();
    PVNLib::RenderingManager& manager = *m_documents.get_active_document()->get_rendering_manager();
    PVNLib::FilterComponent* component = manager.get_component_manager().get_component(name);
    if (component == nullptr)
        throw Zelk::StateError(L"The filter has no component '" + name + L"'.");
    // Read from the document's component before the window can change anything; this is the value
    // that a cancel restores.
    const PVNLib::Property kept = component->read_property(row.m_value);
    ControlPreviewForm window(&m_window.get_form(), m_documents.get_view()->services());
    Zelk::ReleaseGuard guard(window);
    // The window renders the document's filter as it stands, with the document's settings.
    PVNLib::RenderingManager& own = window.get_rendering_manager();
    // The filter is loaded before the preset is applied, because the preset's values belong to
    // that filter's controls.
    own.reload_filter(m_documents.get_active_document()->get_filter());
    PVNLib::Preset state = current_preset();
    own.apply_preset(&state);
    // These come from the document's manager, not from the window's own one.
    const PVNLib::RenderingSettings settings = manager.get_settings(true);
    // Beside the map control's image preview, measured from the map control's left edge.
    placement_window = &window;
    // Declared outside the try block because the result is read after it.
    bool accepted = false;
    try
    {
        accepted = run_control_dialog(window.get_form(), EditorDialogPlacement::IMAGE_PLACEMENT,
                                      screen_rect(map, map.get_preview().get_bounds().width()),
                                      [&] { return window.execute(name, map, settings); });
    }
    catch (...)
    {
        // placement_window points to a local object, so it has to be cleared on this way out as
        // well as on the normal one, or it would outlive the window.
        placement_window = nullptr;
        throw;
    }
    placement_window = nullptr;
    guard.release();
    if (!accepted)
    {
        // The kept value goes to the filter first; the refresh then makes the controls show it in
        // place of the cancelled placement.
        apply_control_property(name, kept);
        m_side.filter_controls->refresh_values(false);
    }
}

} // namespace PVN
