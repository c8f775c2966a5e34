// The modal "Overrides" dialog of the filter editor: how the application treats the filter's size, variation
// and seamless tiling, and how its result is blended into the source image. The record changes only when the
// dialog is accepted and every choice could be read.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include "PVNLib/Filters/FilterInfo.h"

#include <array>

namespace Controls
{
class ComboBox;
class RadioButton;
} // namespace Controls

namespace PVN
{

class OverridesForm : public ModalForm
{
public:
    static constexpr std::int32_t HELP_TOPIC = 29;
    static constexpr double WIDTH = 420;
    static constexpr double HEIGHT = 315;

    explicit OverridesForm(Controls::Control* parent);

    // True when accepted, the record then holding the choices; false leaves it. StateError when no blending
    // choice is checked, the record then holding the three combo box modes and its old blending mode.
    bool execute(PVNLib::SettingsOverrides& record);

    Controls::ComboBox& get_size_combo() { return *m_size; }
    Controls::ComboBox& get_variation_combo() { return *m_variation; }
    Controls::ComboBox& get_seamless_combo() { return *m_seamless; }
    Controls::RadioButton& get_blending_button(std::size_t mode) { return *m_blending.at(mode); }

private:
    Controls::ComboBox* m_size = nullptr;
    Controls::ComboBox* m_variation = nullptr;
    Controls::ComboBox* m_seamless = nullptr;
    std::array<Controls::RadioButton*, 4> m_blending = {};
};

} // namespace PVN
