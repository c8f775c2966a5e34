// The Settings page's controls: each change of a control becomes a change of the active document's filter or
// rendering settings, the same change in the controls' own thumbnail context, and a restarted preview.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/DocumentsArea.h"

#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/RandomizePanel.h"

#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <typeinfo>

namespace PVN
{

namespace
{

// The sender of a control event as the class the handler expects.
template <class Sender>
Sender& sender_as(const Controls::ControlNotificationEventArgs& arguments)
{
    Sender* sender = Zelk::checked_cast<Sender>(arguments.sender);
    if (sender == nullptr)
        Zelk::raise_type_cast_error(nullptr, Zelk::demangle_type_name(typeid(Sender).name()).c_str());
    return *sender;
}

// A control's number as the program reports it, empty for values that are no number.
std::wstring number_text(const PVNLib::Property& property)
{
    switch (property.get_type())
    {
    case PVNLib::PROPERTY_BOOL:
        return property.get_bool() ? L" 1" : L" 0";
    case PVNLib::PROPERTY_UNSIGNED:
        return Zelk::Strings::format(L" %u", property.get_unsigned());
    case PVNLib::PROPERTY_REAL:
        return Zelk::Strings::format(L" %.17g", property.get_real());
    case PVNLib::PROPERTY_VALUE:
        return Zelk::Strings::format(L" %.17g", property.get_value());
    case PVNLib::PROPERTY_ANGLE:
        return Zelk::Strings::format(L" %.17g", property.get_angle());
    default:
        return {};
    }
}

} // namespace

void BrowserControlsArea::bind_filter_controls()
{
    using Zelk::Events::make_invoke_adapter;
    FilterControls& controls = *m_side.filter_controls;
    controls.on_check_box_changed.set_handler(
        make_invoke_adapter(this, &BrowserControlsArea::on_control_check_changed));
    controls.on_value_changed.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_control_value_changed));
    controls.on_numeric_edit_changed.set_handler(
        make_invoke_adapter(this, &BrowserControlsArea::on_control_number_changed));
    controls.on_color_changed.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_color_changed));
    controls.on_variation_changed.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_variation_changed));
    bind_control_settings();
    bind_control_dialogs();
}

void BrowserControlsArea::check_filter_loaded() const
{
    if (!m_documents.is_render_ready() || m_documents.get_active_document()->get_filter() == nullptr)
        throw Zelk::StateError(L"Filter was not opened in Filter Browser form.");
}

void BrowserControlsArea::apply_control_property(const std::wstring& name, const PVNLib::Property& property)
{
    PVNLib::RenderingManager& manager = *m_documents.get_active_document()->get_rendering_manager();
    PVNLib::FilterComponent* component = manager.get_component_manager().get_component(name);
    if (component == nullptr)
        throw Zelk::StateError(L"The filter has no component '" + name + L"'.");
    if (component->read_property(property).equals(property))
        return;
    manager.stop_rendering();
    component->set_property(property);
    manager.restart_rendering();
    // The preview is incomplete again until this render ends.
    m_documents.set_preview_complete(false);
    m_documents.get_render_strip()->set_progress(0, false);
    BrowserFormParts::say(L"control changed: " + name + number_text(property));
    // The placement window renders the filter in a context of its own.
    if (placement_window != nullptr && placement_window->has_rendering_manager())
    {
        placement_window->stop_preview_rendering();
        if (PVNLib::FilterComponent* shown =
                placement_window->get_rendering_manager().get_component_manager().get_component(name))
            shown->set_property(property);
        placement_window->restart_preview_rendering();
    }

    FilterControls& controls = *m_side.filter_controls;
    if (PVNLib::RenderingManager* thumbnails = controls.get_rendering_manager())
    {
        controls.stop_thumbnails();
        if (PVNLib::FilterComponent* copy = thumbnails->get_component_manager().get_component(name))
            copy->set_property(property);
        // The rows reread their values, so that the next change of a control starts from this one.
        controls.refresh_values(false);
    }
    controls.get_randomize_control().validate_randomize_preset(false);
    m_documents.note_filter_use();
}

template <class Write>
void BrowserControlsArea::apply_control_value(const Controls::ControlNotificationEventArgs& arguments, Write write)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        check_filter_loaded();
        FilterControls::Row& row = m_side.filter_controls->find_row(dynamic_cast<Controls::Control*>(arguments.sender));
        PVNLib::Property value = row.m_value;
        write(value);
        apply_control_property(row.m_component->get_name(), value);
    });
}

void BrowserControlsArea::on_control_check_changed(const Controls::ControlNotificationEventArgs& arguments)
{
    apply_control_value(arguments, [&](PVNLib::Property& value) {
        value.set_bool(sender_as<Controls::CheckBox>(arguments).is_checked());
    });
}

void BrowserControlsArea::on_control_value_changed(const Controls::ControlNotificationEventArgs& arguments)
{
    apply_control_value(arguments, [&](PVNLib::Property& value) {
        const auto& control = sender_as<Controls::ValueControl>(arguments);
        switch (control.get_type())
        {
        case Controls::VALUE_INTEGER:
            value.set_unsigned(control.get_value());
            break;
        case Controls::VALUE_REAL:
            value.set_real(control.get_real_value());
            break;
        case Controls::VALUE_ANGLE:
            value.set_angle(control.get_angle_value());
            break;
        default:
            break; // the copy stays as it is, so nothing changes
        }
    });
}

void BrowserControlsArea::on_control_number_changed(const Controls::ControlNotificationEventArgs& arguments)
{
    apply_control_value(arguments, [&](PVNLib::Property& value) {
        value.set_value(sender_as<Controls::SpinNumericEdit>(arguments).get_real_value());
    });
}

void BrowserControlsArea::on_color_changed(const Controls::ControlNotificationEventArgs& arguments)
{
    apply_control_value(arguments, [&](PVNLib::Property& value) {
        const Controls::RealColor& color = sender_as<Controls::ColorControl>(arguments).get_color();
        value.set_color({color.red, color.green, color.blue, color.alpha});
    });
}

void BrowserControlsArea::on_color_map_color_changed(const Controls::ControlNotificationEventArgs& arguments)
{
    apply_control_value(arguments, [&](PVNLib::Property& value) {
        const Controls::RealColor& color = Zelk::checked_cast<Controls::ColorMapControl>(arguments.sender)->get_color();
        PVNLib::ColorMapControlValue map = value.get_color_map_value();
        map.set_color(color.red, color.green, color.blue, color.alpha);
        value.set_color_map_value(map);
    });
}

void BrowserControlsArea::on_grayscale_map_changed(const Controls::ControlNotificationEventArgs& arguments)
{
    apply_control_value(arguments, [&](PVNLib::Property& value) {
        PVNLib::GrayscaleMapControlValue map = value.get_grayscale_map_value();
        map.set_value(Zelk::checked_cast<Controls::GrayscaleMapControl>(arguments.sender)->get_gray_value());
        value.set_grayscale_map_value(map);
    });
}

void BrowserControlsArea::on_variation_changed(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        check_filter_loaded();
        FilterControls& controls = *m_side.filter_controls;
        Controls::ValueControl& control = controls.get_variation_control();
        // The control's own changes while this runs are not new requests.
        const bool suppressed = control.change_event.is_suppressed();
        control.change_event.set_suppressed(true);
        struct Restore
        {
            Controls::ValueControl& control;
            bool suppressed;
            ~Restore() { control.change_event.set_suppressed(suppressed); }
        } restore{control, suppressed};
        const auto variation = static_cast<std::int32_t>(control.get_value());
        PVNLib::RenderingSettings settings =
            m_documents.get_active_document()->get_rendering_manager()->get_settings(false);
        if (settings.variation == variation)
            return;
        settings.variation = variation;
        m_documents.write_settings(settings);
        m_tabs.restart_after_change();
        controls.get_randomize_control().validate_randomize_preset(false);
        if (PVNLib::RenderingManager* thumbnails = controls.get_rendering_manager())
        {
            controls.stop_thumbnails();
            PVNLib::RenderingSettings own = thumbnails->get_settings(false);
            own.variation = variation;
            thumbnails->set_settings(own);
            controls.request_thumbnails(true);
        }
        m_documents.note_filter_use();
    });
}

} // namespace PVN
