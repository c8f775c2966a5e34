// The modal "Input Cache Settings" dialog: how a component renders one of its inputs into a bitmap cache
// (anti-aliasing, its coverage, jittered sampling, the cache's resolution). It edits a copy of the property;
// "Ok" writes the chosen items into the copy, which the caller compares with what it gave.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include "PVNLib/Core/Property.h"

namespace Controls
{
class ComboBox;
}

namespace PVN
{

class InputCacheSettingsForm : public ModalForm
{
public:
    static constexpr std::int32_t HELP_TOPIC = 35;
    static constexpr double HELP_TOP = 142;
    static constexpr double WIDTH = 360;
    static constexpr double HEIGHT = 172;

    // StateError "Unexpected SUPERSAMPLING_KERNEL_1 in input cache settings" for a property with kernel 1.
    InputCacheSettingsForm(Controls::Control* parent, const PVNLib::InputCacheSettingsProrperty& property);

    bool execute();
    const PVNLib::InputCacheSettingsProrperty& get_property() const { return m_property; }

    Controls::ComboBox& get_antialiasing_combo() { return *m_antialiasing; }
    Controls::ComboBox& get_coverage_combo() { return *m_coverage; }
    Controls::ComboBox& get_jitter_combo() { return *m_jitter; }
    Controls::ComboBox& get_resolution_combo() { return *m_resolution; }

private:
    // Fills each list and selects the item the settings show, in the order resolution, anti-aliasing, coverage,
    // jitter; kernel 1 is refused before the jitter list is filled.
    void preset_lists(const PVNLib::InputCacheSettings& settings);
    void write();

    PVNLib::InputCacheSettingsProrperty m_property;
    Controls::ComboBox* m_antialiasing = nullptr;
    Controls::ComboBox* m_coverage = nullptr;
    Controls::ComboBox* m_jitter = nullptr;
    Controls::ComboBox* m_resolution = nullptr;
};

} // namespace PVN
