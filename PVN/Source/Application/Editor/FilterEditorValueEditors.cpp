// The modal value dialogs of the side panels, opened beside the clicked control the first time and then where
// they were closed relative to the editor window; and the place of a component made by a palette double click.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Dialogs/ColorPickerForm.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Editors/CurveEditorForm.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"

#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/MappableControl.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_UI/Screens.h"

#include <algorithm>

namespace PVN
{

namespace
{

DialogRect to_rect(const Controls::ControlRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

DialogRect screen_rect(const Controls::Control& control)
{
    const Controls::ControlRect bounds = control.get_bounds();
    const Zelk::NativePoint corner = control.client_to_screen({0, 0});
    return {corner.x, corner.y, corner.x + bounds.width(), corner.y + bounds.height()};
}

std::vector<DialogRect> displays()
{
    std::vector<DialogRect> rects;
    for (const Zelk::NativeRect& frame : Zelk::get_screens_visible_frames())
        rects.push_back({frame.x, frame.y, frame.x + frame.width, frame.y + frame.height});
    return rects;
}

} // namespace

template <class Run>
bool FilterEditorForm::run_placed(Controls::Form& dialog, std::int32_t kind, Controls::Control& anchor, Run&& run)
{
    const auto which = static_cast<EditorDialogPlacement::Kind>(kind);
    const DialogRect place =
        m_placement.dialogs.place(which, to_rect(dialog.get_bounds()), to_rect(m_form->get_bounds()),
                                  screen_rect(anchor), screen_rect(*m_controls.workspace), displays());
    dialog.set_bounds({place.left, place.top, place.right, place.bottom});
    const bool accepted = run();
    m_placement.dialogs.remember(which, to_rect(dialog.get_bounds()), to_rect(m_form->get_bounds()));
    return accepted;
}

bool FilterEditorForm::run_color_picker(Controls::Control& control, bool alpha, bool hdr)
{
    auto& swatch = *Zelk::checked_cast<Controls::ColorControl>(&control);
    ColorPickerForm picker(m_form.get(), alpha, hdr);
    Zelk::ReleaseGuard guard(picker);
    const bool accepted = run_placed(picker.get_form(), EditorDialogPlacement::COLOR_PICKER, swatch,
                                     [&] { return picker.execute(swatch); });
    guard.release();
    return accepted;
}

bool FilterEditorForm::run_curve_editor(Controls::Control& curve_control)
{
    auto& curve = *Zelk::checked_cast<Controls::CurveControl>(&curve_control);
    CurveEditorForm editor(m_form.get(), services());
    Zelk::ReleaseGuard guard(editor);
    editor.set_invert_mouse_wheel_zoom(m_document_services.get_options().get_invert_mouse_wheel_zoom());
    const bool accepted = run_placed(editor.get_form(), EditorDialogPlacement::CURVE_EDITOR, curve,
                                     [&] { return editor.execute(curve); });
    guard.release();
    return accepted;
}

void FilterEditorForm::run_image_placement(Controls::Control& control, bool from_settings_panel)
{
    auto& map = *Zelk::checked_cast<Controls::MappableControl>(&control);
    Controls::ControlInputPreview& preview = map.get_preview();
    ControlPreviewForm& dialog = *m_control_preview;
    // The dialog is placed first; the answer is recorded (or the old value put back) before its place is
    // remembered.
    run_placed(dialog.get_form(), EditorDialogPlacement::IMAGE_PLACEMENT, preview, [&] {
        PVNLib::FilterItem* item = nullptr;
        if (from_settings_panel)
            item = m_component_settings->get_filter_item();
        else
            for (const auto& row : m_filter_controls->get_rows())
                if (row->m_control == &control)
                    item = m_controls.workspace->get_component_manager()->get_component(row->m_component->get_name());
        if (item == nullptr)
            throw Zelk::StateError(L"The map control has no control component.");
        auto& component = *Zelk::checked_cast<PVNLib::ControlComponent>(item);
        const PVNLib::Property old_value = component.get_property(L"ControlValue", PVNLib::PROPERTY_INTERFACE_ORDINARY);
        const PVNLib::RenderingSettings settings = m_preview_manager->get_settings(true);
        const bool accepted = dialog.execute(component.get_name(), map, settings);
        if (accepted)
            set_filter_item_property(component, old_value,
                                     component.get_property(L"ControlValue", PVNLib::PROPERTY_INTERFACE_ORDINARY),
                                     true);
        else
            set_component_property(component.get_name(), old_value, true, false, nullptr);
        return accepted;
    });
}

Zelk::Graphics::Point FilterEditorForm::palette_double_click_position()
{
    const Controls::FilterEditor& workspace = *m_controls.workspace;
    const Controls::FilterEditor::Point origin = workspace.get_origin();
    const Controls::ControlRect bounds = workspace.get_bounds();
    // The centre of the part of the view that the palette leaves uncovered.
    const double width =
        std::max(0.0, bounds.width() - (workspace.get_side_panel() ? workspace.get_side_panel_width() : 0.0));
    const EditorLayout::Point point = EditorLayout::double_click_position(
        {origin.x.get_value(), origin.y.get_value()}, width, bounds.height(),
        static_cast<std::int32_t>(workspace.get_zoom_level()), m_placement.random_state);
    return {point.x, point.y};
}

} // namespace PVN
