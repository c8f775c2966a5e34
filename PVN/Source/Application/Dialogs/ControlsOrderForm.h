// The filter editor's dialog "Order of Controls": the filter's user controls in a list, in the automatic
// order or in the user's own, which "Move Up", "Move Down" and Ctrl with Up, Down, Home and End arrange.
// The form changes nothing in the filter; its caller reads the result and records it as one undo step.
#pragma once

#include "Application/Actions/Settings/ControlsOrderChangeAction.h"
#include "Application/Dialogs/ModalForm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Controls
{
class DrawItemEventArgs;
class KeyboardEventArgs;
class Label;
class LinkLabel;
class ListBox;
class PushButton;
class RadioButton;
} // namespace Controls

namespace PVNLib
{
class ComponentManager;
class ControlComponent;
} // namespace PVNLib

namespace PVN
{

class HelpManager;

class ControlsOrderForm : public ModalForm
{
public:
    ControlsOrderForm(Controls::Control* parent, HelpManager& help);

    // Fills the list with the named controls (the manager's reconciled order) in the order the flag
    // chooses and runs the dialog; true when it ended with OK. A name that names no control component fails
    // before the dialog shows.
    bool run(PVNLib::ComponentManager& manager, const std::vector<std::wstring>& names, bool automatic);
    // Whether "Automatic" is checked.
    bool is_automatic() const;
    // The name of the control at that place of the list.
    std::wstring get_control_name(std::int32_t index) const;

    // The one undo step of a run: from the stored order and flag to the dialog's, or to the same ones after
    // a cancel (the names the manager reconciled).
    ControlsOrderChangeAction make_change_action(FilterEditorOperations* host, const std::vector<std::wstring>& names,
                                                 bool automatic, bool completed) const;

    // The hint beside the move buttons: one line per shortcut, the key names joined by "+".
    static std::wstring make_shortcuts_hint();

    // Moves the item at from to to: the top and the bottom shift the items between, neighbours change
    // places; the moved item is selected. ArgumentError for a place outside the list.
    void move_control(std::int32_t from, std::int32_t to);

    Controls::ListBox& get_list() { return *m_list; }
    Controls::RadioButton& get_automatic_button() { return *m_automatic_button; }
    Controls::RadioButton& get_custom_button() { return *m_custom_button; }
    Controls::PushButton& get_move_up_button() { return *m_move_up; }
    Controls::PushButton& get_move_down_button() { return *m_move_down; }

private:
    HelpManager& m_help_manager;
    void fill(const std::vector<PVNLib::ControlComponent*>& order);
    void update_buttons();
    void on_order_kind_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_list_selection_change(const Controls::ControlNotificationEventArgs& arguments);
    // Draws an item (or, for index -1, the area without items) in the colours of its selection state.
    void on_draw_item(const Controls::DrawItemEventArgs& arguments);
    void on_move_up_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_move_down_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_help(const Controls::ControlNotificationEventArgs& arguments);
    void on_key_down(const Controls::KeyboardEventArgs& arguments);
    void on_list_key(const Controls::KeyboardEventArgs& arguments);

    bool m_is_automatic = true;
    std::vector<PVNLib::ControlComponent*> m_automatic_order;
    std::vector<PVNLib::ControlComponent*> m_custom_order;
    Controls::ListBox* m_list = nullptr;
    Controls::RadioButton* m_automatic_button = nullptr;
    Controls::RadioButton* m_custom_button = nullptr;
    Controls::PushButton* m_move_up = nullptr;
    Controls::PushButton* m_move_down = nullptr;
    Controls::Label* m_hint = nullptr;
    Controls::LinkLabel* m_help = nullptr;
};

} // namespace PVN
