// The modal "Group Creation Options" dialog: whether the group made of the chosen components is a map group
// (0) or a curve group (1). The answer is read only when "Create Group" is clicked.
#pragma once

#include "Application/Dialogs/ModalForm.h"

namespace Controls
{
class RadioButton;
}

namespace PVN
{

class GroupSettingsForm : public ModalForm
{
public:
    static constexpr double WIDTH = 220;
    static constexpr double HEIGHT = 114;

    GroupSettingsForm(Controls::Control* parent, std::int32_t group_type);

    bool execute();
    std::int32_t get_group_type() const { return m_group_type; }

    Controls::RadioButton& get_map_button() { return *m_map; }
    Controls::RadioButton& get_curve_button() { return *m_curve; }

private:
    Controls::RadioButton* m_map = nullptr;
    Controls::RadioButton* m_curve = nullptr;
    std::int32_t m_group_type;
};

} // namespace PVN
