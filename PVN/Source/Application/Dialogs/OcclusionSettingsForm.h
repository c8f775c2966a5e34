// The modal "Occlusion Settings" dialog: the quality with which ambient and reflective occlusion are traced.
// "Quality Preset" offers five fixed presets and "Custom", the caller's custom record, which follows every
// edit while the dialog runs; editing any value selects "Custom". OK writes the values into the current
// record (its mip level stays); any other end leaves it as it was.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include "PVNLib/Graph/LightingSettings.h"

#include <cstdint>

namespace Controls
{
class CheckBox;
class ComboBox;
class ControlNotificationEventArgs;
class Label;
class ValueControl;
} // namespace Controls

namespace PVN
{

class OcclusionSettingsForm : public ModalForm
{
public:
    static constexpr std::int32_t HELP_TOPIC = 39;
    static constexpr double WIDTH = 328;
    static constexpr double HEIGHT = 273;

    explicit OcclusionSettingsForm(Controls::Control* parent);

    // Filter type 1 (a filter without reflective occlusion) hides the "RO Quality" row; its value is still
    // written back.
    void execute(PVNLib::OcclusionSettings& current, const PVNLib::OcclusionSettings& custom, std::int32_t filter_type);

    Controls::ComboBox& get_preset_combo() { return *m_preset; }
    Controls::ValueControl& get_ray_directions() { return *m_ray_directions; }
    Controls::ValueControl& get_trace_distance() { return *m_trace_distance; }
    Controls::ValueControl& get_direct_samples() { return *m_direct_samples; }
    Controls::ValueControl& get_ro_quality() { return *m_ro_quality; }
    Controls::Label& get_ro_quality_label() { return *m_ro_quality_label; }
    Controls::CheckBox& get_ray_jittering() { return *m_ray_jittering; }
    Controls::CheckBox& get_ray_bounce() { return *m_ray_bounce; }
    Controls::CheckBox& get_avoid_streaks() { return *m_avoid_streaks; }
    const PVNLib::OcclusionSettings& get_custom() const { return m_custom; }

private:
    void show_values(const PVNLib::OcclusionSettings& settings);
    void select_preset(std::int32_t entry);
    PVNLib::OcclusionSettings read_values() const;
    void on_preset(const Controls::ControlNotificationEventArgs& arguments);
    void on_edit(const Controls::ControlNotificationEventArgs& arguments);

    Controls::ComboBox* m_preset = nullptr;
    Controls::ValueControl* m_ray_directions = nullptr;
    Controls::ValueControl* m_trace_distance = nullptr;
    Controls::ValueControl* m_direct_samples = nullptr;
    Controls::ValueControl* m_ro_quality = nullptr;
    Controls::Label* m_ro_quality_label = nullptr;
    Controls::CheckBox* m_ray_jittering = nullptr;
    Controls::CheckBox* m_ray_bounce = nullptr;
    Controls::CheckBox* m_avoid_streaks = nullptr;
    PVNLib::OcclusionSettings m_custom;
};

} // namespace PVN
