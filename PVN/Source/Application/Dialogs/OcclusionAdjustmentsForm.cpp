#include "Application/Dialogs/OcclusionAdjustmentsForm.h"

#include "Application/Services/HelpManager.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"

namespace PVN
{

namespace
{

constexpr std::int32_t OCCLUSION_TOPIC = 41;
constexpr std::int32_t REAL_VALUE = 1;

Controls::Label* add_label(Controls::Control& parent, const wchar_t* text, double top)
{
    auto* label = new Controls::Label(&parent);
    label->set_text(text);
    label->set_alignment(2);
    label->set_bounds({0, top, 136, top + 14});
    label->set_visible(true);
    return label;
}

} // namespace

double midtones_to_control(double midtones)
{
    return (midtones - 0.5) * 2.0;
}

double midtones_from_control(double value)
{
    return value * 0.5 + 0.5;
}

OcclusionAdjustmentsForm::OcclusionAdjustmentsForm(Controls::Control* parent, ServicesHost& services,
                                                   const OcclusionAdjustments& adjustments)
    : ModalForm(parent, 337, 227, L"Occlusion Adjustments", Controls::FORM_CLOSABLE, Client::form), m_services(services)
{
    build_on_form([&] {
        Controls::Form& form = get_form();
        const auto value_row = [&](const wchar_t* text, double top, double minimum, std::uint32_t focus_order) {
            add_label(form, text, top + 5);
            auto* control = new Controls::ValueControl(&form, REAL_VALUE);
            control->set_real_range(minimum, 1.0, 1.0, 100.0);
            control->set_bounds({138, top, 327, top + 21});
            control->set_layout_metrics(141, 0);
            control->set_focus_order(focus_order);
            control->change_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &OcclusionAdjustmentsForm::on_value_change));
            control->set_visible(true);
            return control;
        };
        add_label(form, L"Reset Adjustments", 16);
        m_reset = add_button(L"Reset all to defaults", {143, 10, 328, 33}, 3, 0, [this] { reset_to_defaults(); });
        add_separator(43);
        m_black = value_row(L"Black point", 57, 0.0, 4);
        m_midtones = value_row(L"Midtones", 80, -1.0, 5);
        m_white = value_row(L"White point", 103, 0.0, 6);
        add_label(form, L"Elevation", 131);
        m_elevation = new Controls::ComboBox(&form, 1, 0);
        m_elevation->add_item(L"Default (Surface Height)");
        m_elevation->add_item(L"Custom");
        m_elevation->set_bounds({144, 126, 327, 148});
        m_elevation->set_focus_order(7);
        m_elevation->set_visible(true);
        m_height = value_row(L"Custom Height", 149, 0.0, 8);
        add_separator(181);
        m_help = new Controls::LinkLabel(&form, Controls::LINK_UNDERLINE_ON_HOVER);
        m_help->set_text(L"Help: Occlusion Adjustments");
        m_help->set_auto_size(true);
        m_help->set_bounds({10, 199, 10 + 160, 199 + 14});
        m_help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &OcclusionAdjustmentsForm::on_help));
        m_help->set_visible(true);
        get_form().set_default_button(add_button(L"OK", {169, 194, 244, 218}, 1, RESULT_OK));
        add_button(L"Cancel", {252, 194, 327, 218}, 2, RESULT_CANCEL);
        set_controls(adjustments);
        m_elevation->change_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &OcclusionAdjustmentsForm::on_value_change));
        update_states();
    });
}

bool OcclusionAdjustmentsForm::run()
{
    m_is_live = true;
    std::int32_t result = 0;
    try
    {
        result = show_modal();
    }
    catch (...)
    {
        m_is_live = false;
        throw;
    }
    m_is_live = false;
    return result == RESULT_OK;
}

OcclusionAdjustments OcclusionAdjustmentsForm::get_adjustments() const
{
    OcclusionAdjustments values;
    values.black_point = m_black->get_real_value();
    values.midtones = midtones_from_control(m_midtones->get_real_value());
    values.white_point = m_white->get_real_value();
    values.elevation_source = m_elevation->get_selected_index();
    values.custom_height = m_height->get_real_value();
    return values;
}

void OcclusionAdjustmentsForm::set_controls(const OcclusionAdjustments& adjustments)
{
    m_black->set_real_value(adjustments.black_point);
    m_midtones->set_real_value(midtones_to_control(adjustments.midtones));
    m_white->set_real_value(adjustments.white_point);
    m_elevation->set_selected_index(adjustments.elevation_source);
    m_height->set_real_value(adjustments.custom_height);
}

void OcclusionAdjustmentsForm::reset_to_defaults()
{
    m_is_live = false;
    set_controls(OcclusionAdjustments());
    m_is_live = true;
    raise_change();
}

void OcclusionAdjustmentsForm::update_states()
{
    m_height->set_enabled(m_elevation->get_selected_index() == 1);
    const OcclusionAdjustments values = get_adjustments();
    // The midtones control's 0 is the default point; compared as the control holds it.
    const bool defaults = m_black->get_real_value() == 0.0 && m_midtones->get_real_value() == 0.0 &&
                          m_white->get_real_value() == 1.0 && values.elevation_source == 0 &&
                          m_height->get_real_value() == 0.2;
    m_reset->set_enabled(!defaults);
}

void OcclusionAdjustmentsForm::raise_change()
{
    const OcclusionAdjustments values = get_adjustments();
    OcclusionAdjustmentsChangeArgs arguments(values);
    m_on_change.raise(arguments);
}

void OcclusionAdjustmentsForm::on_value_change(const Controls::ControlNotificationEventArgs&)
{
    update_states();
    if (m_is_live)
        raise_change();
}

void OcclusionAdjustmentsForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    m_services.get_help_manager().show_help(&get_form(), OCCLUSION_TOPIC, L"", L"");
}

} // namespace PVN
