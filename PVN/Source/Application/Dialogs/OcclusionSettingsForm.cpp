#include "Application/Dialogs/OcclusionSettingsForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/DialogRows.h"
#include "Application/Dialogs/OcclusionPresets.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"

#include <algorithm>

namespace PVN
{

namespace
{

const Controls::RowColumns COLUMNS{10, 118, 126, 318};
constexpr double VALUE_STEP = 26;
constexpr double CHECK_STEP = 20;

// Sets the control's value brought into its range, without raising its change event.
void show_integer(Controls::ValueControl& control, std::uint32_t value, std::uint32_t minimum, std::uint32_t maximum)
{
    control.change_event.set_suppressed(true);
    control.set_value(std::clamp(value, minimum, maximum));
    control.change_event.set_suppressed(false);
}

void show_check(Controls::CheckBox& box, bool checked)
{
    box.click_event.set_suppressed(true);
    box.set_checked(checked);
    box.click_event.set_suppressed(false);
}

} // namespace

OcclusionSettingsForm::OcclusionSettingsForm(Controls::Control* parent)
    : ModalForm(parent, WIDTH, HEIGHT, L"Occlusion Settings")
{
    build([this](Controls::Panel& panel) {
        const auto on_edit = [this] {
            return Zelk::Events::make_invoke_adapter(this, &OcclusionSettingsForm::on_edit);
        };
        m_preset = new Controls::ComboBox(&panel, 1, 0);
        for (std::int32_t entry = 0; entry <= OcclusionPresets::CUSTOM; ++entry)
            m_preset->add_item(OcclusionPresets::get_name(entry));
        m_preset->set_focus_order(3);
        m_preset->set_visible(true);
        DialogRows::add_row(&panel, L"Quality Preset", *m_preset,
                            {COLUMNS.label_left, COLUMNS.label_right, COLUMNS.field_left, COLUMNS.field_left + 120}, 12,
                            21);
        m_preset->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &OcclusionSettingsForm::on_preset));
        add_separator(44);

        const auto value = [&](std::int32_t type, std::uint32_t focus) {
            auto* control = new Controls::ValueControl(&panel, type);
            control->set_bounds({0, 0, COLUMNS.field_right - COLUMNS.field_left, 21});
            control->set_layout_metrics(COLUMNS.field_right - COLUMNS.field_left - 48, 8);
            control->set_focus_order(focus);
            control->set_visible(true);
            return control;
        };
        double top = 54;
        m_ray_directions = value(Controls::VALUE_INTEGER, 4);
        m_ray_directions->set_integer_range(4, 90);
        DialogRows::add_value_row(&panel, L"Ray Directions", *m_ray_directions, COLUMNS, top);
        top += VALUE_STEP;
        m_trace_distance = value(Controls::VALUE_REAL, 5);
        m_trace_distance->set_real_range(0.2, 1.5, 1, 100);
        DialogRows::add_value_row(&panel, L"Trace Distance", *m_trace_distance, COLUMNS, top);
        top += VALUE_STEP + 2;

        const auto check = [&](const wchar_t* caption, std::uint32_t focus) {
            auto* box = new Controls::CheckBox(&panel);
            box->set_focus_order(focus);
            box->set_visible(true);
            DialogRows::add_row(&panel, caption, *box,
                                {COLUMNS.label_left, COLUMNS.label_right, COLUMNS.field_left, COLUMNS.field_left + 18},
                                top, 17);
            box->click_event.set_handler(on_edit());
            top += CHECK_STEP;
            return box;
        };
        m_ray_jittering = check(L"Ray Jittering", 6);
        m_ray_bounce = check(L"Ray Bounce", 7);
        m_avoid_streaks = check(L"Avoid Streaks", 8);
        top += 4;

        m_direct_samples = value(Controls::VALUE_INTEGER, 9);
        m_direct_samples->set_integer_range(0, 5);
        DialogRows::add_value_row(&panel, L"Direct Samples", *m_direct_samples, COLUMNS, top);
        top += VALUE_STEP;
        m_ro_quality = value(Controls::VALUE_INTEGER, 10);
        m_ro_quality->set_integer_range(1, 10);
        m_ro_quality_label = DialogRows::add_value_row(&panel, L"RO Quality", *m_ro_quality, COLUMNS, top);
        for (Controls::ValueControl* control : {m_ray_directions, m_trace_distance, m_direct_samples, m_ro_quality})
            control->change_event.set_handler(on_edit());

        const double separator = HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM;
        add_separator(separator);
        add_ok_cancel(WIDTH, separator + 12, L"OK", RESULT_OK);
        DialogRows::add_help_link(&panel, get_form(), L"Occlusion Settings", HEIGHT, HELP_TOPIC);
    });
}

void OcclusionSettingsForm::execute(PVNLib::OcclusionSettings& current, const PVNLib::OcclusionSettings& custom,
                                    std::int32_t filter_type)
{
    m_custom = custom;
    show_values(current);
    select_preset(OcclusionPresets::match(current));
    if (filter_type == 0 || filter_type == 1)
    {
        m_ro_quality->set_visible(filter_type == 0);
        m_ro_quality_label->set_visible(filter_type == 0);
    }
    if (show_modal() != RESULT_OK)
        return;
    const PVNLib::OcclusionSettings values = read_values();
    const std::uint32_t mip_level = current.m_heightmap_miplevel;
    current = values;
    current.m_heightmap_miplevel = mip_level;
}

void OcclusionSettingsForm::show_values(const PVNLib::OcclusionSettings& settings)
{
    // A record from elsewhere may lie outside what the controls offer: it is shown brought into their ranges.
    m_trace_distance->change_event.set_suppressed(true);
    m_trace_distance->set_real_value(std::clamp(settings.m_trace_distance, 0.2, 1.5));
    m_trace_distance->change_event.set_suppressed(false);
    show_integer(*m_ray_directions, settings.m_ray_directions, 4, 90);
    show_check(*m_ray_jittering, settings.m_ray_jittering);
    show_check(*m_ray_bounce, settings.m_ray_bounce);
    show_integer(*m_direct_samples, settings.m_direct_samples, 0, 5);
    show_integer(*m_ro_quality, settings.m_ro_quality, 1, 10);
    show_check(*m_avoid_streaks, settings.m_avoid_streaks);
}

void OcclusionSettingsForm::select_preset(std::int32_t entry)
{
    m_preset->change_event.set_suppressed(true);
    m_preset->set_selected_index(entry);
    m_preset->change_event.set_suppressed(false);
}

PVNLib::OcclusionSettings OcclusionSettingsForm::read_values() const
{
    PVNLib::OcclusionSettings settings;
    settings.m_trace_distance = m_trace_distance->get_real_value();
    settings.m_ray_directions = m_ray_directions->get_value();
    settings.m_ray_jittering = m_ray_jittering->is_checked();
    settings.m_ray_bounce = m_ray_bounce->is_checked();
    settings.m_direct_samples = m_direct_samples->get_value();
    settings.m_ro_quality = m_ro_quality->get_value();
    settings.m_avoid_streaks = m_avoid_streaks->is_checked();
    return settings;
}

void OcclusionSettingsForm::on_preset(const Controls::ControlNotificationEventArgs&)
{
    const std::int32_t entry = m_preset->get_selected_index();
    if (entry >= 0 && entry < OcclusionPresets::PRESET_COUNT)
        show_values(OcclusionPresets::get_preset(entry));
    else if (entry == OcclusionPresets::CUSTOM)
        show_values(m_custom);
}

void OcclusionSettingsForm::on_edit(const Controls::ControlNotificationEventArgs&)
{
    m_custom = read_values();
    select_preset(OcclusionPresets::CUSTOM);
}

} // namespace PVN
