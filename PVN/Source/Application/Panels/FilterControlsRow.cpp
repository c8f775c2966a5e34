#include "Application/Panels/FilterControls.h"

#include "Application/Services/CurveDefinitionValue.h"
#include "Application/Panels/FilterControlsParts.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Editors/MapControlValueConversion.h"
#include "Application/Panels/FilterControlsLayout.h"
#include "Application/Panels/MapRows.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/EditCommands.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using namespace FilterControlsParts;
using Zelk::Events::make_invoke_adapter;
using Zelk::Strings::format;

// Rows ------------------------------------------------------------------------------------------------------------

FilterControls::Row::Row(FilterControls& panel, PVNLib::ControlComponent& component, Controls::Control* parent)
    : m_component(&component), m_value(PVNLib::ControlComponent::get_control_value_property(component))
{
    try
    {
        m_row_panel = new Controls::Panel(parent, Controls::PANEL_PLAIN);
        m_row_panel->set_bounds({0, 0, ROW_WIDTH, ROW_PITCH});
        m_row_panel->set_anchors(LEFT_TOP);
        m_row_panel->set_transparent(true);
        m_row_panel->set_visible(true);
        m_lock = panel.make_lock(m_row_panel);
        m_lock->set_locked(component.is_locked());
        copy_slot(panel.on_control_lock_changed, m_lock->change_event);
        m_lock->m_context_menu_event.set_handler(
            make_invoke_adapter(&panel, &FilterControls::on_row_lock_context_menu));
        m_lock->command_click_event.set_handler(make_invoke_adapter(&panel, &FilterControls::on_row_lock_randomize));
        panel.set_row_name(*this);
        build_control(panel);
    }
    catch (...)
    {
        destroy();
        throw;
    }
}

FilterControls::Row::~Row()
{
    destroy();
}

void FilterControls::Row::destroy() noexcept
{
    const auto release = [](auto*& control) {
        try
        {
            drop(control);
        }
        catch (...)
        {
        }
    };
    release(m_control);
    release(m_lock);
    release(m_row_panel);
}

void FilterControls::Row::build_control(FilterControls& panel)
{
    const auto focus = [&](Controls::ControlEvent& event) {
        event.set_handler(make_invoke_adapter(&panel, &FilterControls::on_control_focus));
    };
    switch (m_component->get_control_type())
    {
    case PVNLib::CONTROL_COLOR_MAP:
    {
        auto* control = new Controls::ColorMapControl(m_row_panel, application_swatch_markers(&panel.services()));
        m_control = control;
        control->set_bounds({144, 2, RIGHT_EDGE, 23});
        control->set_anchors(LEFT_TOP);
        set_map_button_images(*control, &panel.services());
        control->get_color_control().set_highlight_level(0.5);
        control->get_color_control().set_bounds({0, 0, 38, 19});
        control->set_preview_bounds({0, 0, 38, 19});
        const PVNLib::ColorMapControlValue& value = m_value.get_color_map_value();
        control->set_value(to_control_value(value), true);
        control->clear_preview();
        set_map_source_caption(*control, value.get_settings().get_input_image(), &panel.resources());
        forward_map_events(*control, panel);
        copy_slot(panel.on_map_color_clicked, control->swatch_click);
        copy_slot(panel.on_map_color_pasted, control->color_paste);
        copy_slot(panel.on_map_color_changed, control->color_change);
        focus(control->focus_change);
        break;
    }
    case PVNLib::CONTROL_GRAYSCALE_MAP:
    {
        auto* control = new Controls::GrayscaleMapControl(m_row_panel);
        m_control = control;
        control->set_bounds({138, 1, RIGHT_EDGE, 22});
        control->set_anchors(LEFT_TOP);
        set_map_button_images(*control, &panel.services());
        control->get_numeric_edit().set_magnitude_steps(true);
        control->get_numeric_edit().set_step(0.01);
        control->get_numeric_edit().set_layout_metrics(129, 6);
        control->get_numeric_edit().set_shift_acceleration(10);
        control->get_value_control().set_layout_metrics(141, 0);
        control->set_preview_bounds({6, 1, 44, 20});
        const PVNLib::GrayscaleMapControlValue& value = m_value.get_grayscale_map_value();
        control->set_value(to_control_value(value), true);
        control->clear_preview();
        set_map_source_caption(*control, value.get_settings().get_input_image(), &panel.resources());
        forward_map_events(*control, panel);
        copy_slot(panel.on_map_value_changed, control->value_change);
        focus(control->focus_change);
        break;
    }
    case PVNLib::CONTROL_COLOR:
    {
        auto* control = new Controls::ColorControl(m_row_panel, false, false);
        m_control = control;
        control->set_bounds({144, 2, 182, 21});
        const PVNLib::RGBAColor& color = m_value.get_color();
        control->set_color({color.r, color.g, color.b, color.a});
        control->set_highlight_level(0.5);
        copy_slot(panel.on_color_clicked, control->click_event);
        copy_slot(panel.on_color_changed, control->change_event);
        copy_slot(panel.on_color_pasted, control->paste_event);
        focus(control->focus_event);
        break;
    }
    case PVNLib::CONTROL_SLIDER:
    {
        auto* control = make_value_control(m_row_panel, Controls::VALUE_REAL);
        m_control = control;
        control->set_real_range(0, 1, 1, 100);
        control->set_real_value(m_value.get_real());
        copy_slot(panel.on_value_changed, control->change_event);
        focus(control->focus_event);
        break;
    }
    case PVNLib::CONTROL_ANGLE:
    {
        auto* control = make_value_control(m_row_panel, Controls::VALUE_ANGLE);
        m_control = control;
        control->set_angle_value(m_value.get_angle());
        copy_slot(panel.on_value_changed, control->change_event);
        focus(control->focus_event);
        break;
    }
    case PVNLib::CONTROL_INT_SLIDER:
    {
        auto* control = make_value_control(m_row_panel, Controls::VALUE_INTEGER);
        m_control = control;
        std::uint32_t minimum = 0;
        std::uint32_t maximum = 0;
        m_value.get_unsigned_range(minimum, maximum);
        control->set_integer_range(minimum, maximum);
        control->set_value(m_value.get_unsigned());
        copy_slot(panel.on_value_changed, control->change_event);
        focus(control->focus_event);
        break;
    }
    case PVNLib::CONTROL_VALUE:
    {
        auto* edit = new Controls::SpinNumericEdit(m_row_panel, Controls::NUMERIC_REAL);
        m_control = edit;
        edit->set_bounds({144, 1, RIGHT_EDGE, 22});
        edit->set_anchors(LEFT_TOP);
        edit->set_layout_metrics(129, 6);
        edit->set_magnitude_steps(true);
        edit->set_step(0.01);
        edit->set_shift_acceleration(10);
        edit->set_real_value(m_value.get_value());
        edit->set_enabled(m_value.is_enabled());
        copy_slot(panel.on_numeric_edit_changed, edit->change_event);
        focus(edit->focus_event);
        break;
    }
    case PVNLib::CONTROL_CHECKBOX:
    {
        auto* box = new Controls::CheckBox(m_row_panel);
        m_control = box;
        box->set_bounds({142, 4, 159, 21});
        box->set_checked(m_value.get_bool());
        copy_slot(panel.on_check_box_changed, box->click_event);
        focus(box->focus_event);
        break;
    }
    case PVNLib::CONTROL_CURVE:
    {
        auto* control = new Controls::CurveControl(m_row_panel);
        m_control = control;
        control->set_bounds({144, 2, 163, 21});
        control->set_preview_bounds({0, 0, 19, 19});
        control->set_curve(CurveDefinitionValue(m_value.get_curve()));
        control->clear_preview();
        copy_slot(panel.on_curve_changed, control->change_event);
        copy_slot(panel.on_curve_pasted, control->paste_event);
        copy_slot(panel.on_curve_edit_requested, control->click_event);
        focus(control->focus_event);
        break;
    }
    default:
        break;
    }
    if (m_control != nullptr)
        m_control->set_visible(true);
}

} // namespace PVN
