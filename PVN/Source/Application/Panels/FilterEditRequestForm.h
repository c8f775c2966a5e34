// The modal "Filter Editor" question the browser asks before it opens the editor: edit the selected filter (in
// place, or through a copy for a library filter) or create a new one. Modes: 1 edit a user filter, 2 edit a
// library filter through a copy, 3 create a new filter.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include <cstdint>

namespace Controls
{
class MouseEventArgs;
class RadioButton;
} // namespace Controls

namespace PVN
{

class FilterEditRequestForm : public ModalForm
{
public:
    static constexpr double WIDTH = 340;
    static constexpr double HEIGHT = 128;

    explicit FilterEditRequestForm(Controls::Control* parent);

    // True when confirmed, the mode then holding the choice; false leaves the mode. ArgumentError "Invalid mode
    // %i." for a mode other than 1, 2 and 3, before anything is shown.
    bool execute(std::int32_t& mode);

    Controls::RadioButton& get_edit_option() { return *m_edit_option; }
    Controls::RadioButton& get_new_option() { return *m_new_option; }

private:
    void on_option_double_click(const Controls::MouseEventArgs& arguments);

    Controls::RadioButton* m_edit_option = nullptr;
    Controls::RadioButton* m_new_option = nullptr;
    Controls::PushButton* m_open_button = nullptr;
    Controls::PushButton* m_cancel_button = nullptr;
};

} // namespace PVN
