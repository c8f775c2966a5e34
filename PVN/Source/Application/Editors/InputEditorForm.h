// The modal "Input Editor" of a script component: its inputs in their three groups, in the automatic order or
// arranged by hand, with the fields of the selected input (display name, script identifier, required, HDR, the
// range of an integer slider) and the Lua line that reads it. A field that breaks a rule shows its sign, and
// the balloon under the field lists why. OK hands back a new class definition; the given one never changes.
#pragma once

#include "Application/Dialogs/ModalForm.h"
#include "Application/Editors/InputRowPainter.h"
#include "Application/Editors/InputsStorage.h"

#include <array>
#include <functional>
#include <memory>

namespace Controls
{
class BitmapWrapper;
class CheckBox;
class CloseQueryEventArgs;
class DrawItemEventArgs;
class Edit;
class FocusEventArgs;
class GroupBox;
class Label;
class ListBox;
class MeasureItemEventArgs;
class PushButton;
class RadioButton;
class ShowEventArgs;
} // namespace Controls

namespace PVNLib
{
class ComponentInterfaceDescription;
class ConnectionPointDescriptor;
class CustomClassDefinition;
} // namespace PVNLib

namespace PVN
{

class InputErrorSign;
class ServicesHost;
class InputsValidatorBalloon;

class InputEditorForm : public ModalForm
{
public:
    static constexpr std::int32_t HELP_TOPIC = 33;
    static constexpr double WIDTH = 497;
    static constexpr double HEIGHT = 351;

    enum Field
    {
        FIELD_DISPLAY_NAME,
        FIELD_SCRIPT_IDENTIFIER,
        FIELD_MINIMUM,
        FIELD_MAXIMUM,
    };

    // The pictures of its buttons and signs come from the services' resource folder.
    InputEditorForm(Controls::Control* parent, ServicesHost& services);
    ~InputEditorForm() override;
    void release() override;

    // A new definition of the class with the edited inputs, or none when cancelled. LogicError for a class
    // with a list input, before anything is shown.
    std::unique_ptr<PVNLib::CustomClassDefinition> execute(const PVNLib::CustomClassDefinition& definition);

    // Writes the snippet of the selected input into the snippet box.
    void update_snippet();
    // The rules of the fields for the item at the position (-1: a name not in the storage).
    std::wstring validate_display_name(const std::wstring& caption, std::int32_t position,
                                       const std::wstring& separator = {}) const;
    std::wstring validate_script_identifier(std::int32_t position) const;
    std::wstring validate_minimum(std::int32_t position) const;
    std::wstring validate_maximum(std::int32_t position) const;
    // The item at the position is valid when its display name and its script identifier pass their rules, and,
    // for an integer slider, its minimum and maximum.
    void update_validity(std::int32_t position);
    // update_validity of every item.
    void update_all_validity();
    // True when no other item than the one at the position has the same caption, or the same identifier.
    bool is_display_name_unique(const std::wstring& caption, std::int32_t position) const;
    bool is_script_identifier_unique(const std::wstring& identifier, std::int32_t position) const;
    // True when the text holds a character other than an ASCII letter, a digit, an underscore and, with
    // spaces allowed, a hyphen or a space.
    static bool has_invalid_characters(const std::wstring& text, bool spaces_allowed);
    // The script identifier formed from what the user typed.
    static std::wstring make_script_identifier(const std::wstring& text);

    // Take over what was typed into a field (its focus left it, or Return).
    void end_display_name_editing();
    void end_script_identifier_editing();
    void end_minimum_editing();
    void end_maximum_editing();
    // Ends the editing of whichever of the four fields this is (nothing for another control).
    void end_field_editing(const void* field);
    void add_input();
    void delete_input();

    // Grouped insertion of an item built from the descriptor: a curve at the end, a numeric input before the
    // first curve, a map input before the first input that is no map; within a group, items keep the order
    // in which they came. Returns the inserted item. LogicError for a list input.
    InputEditorFormHelpers::InputItem insert_item(const PVNLib::ConnectionPointDescriptor& descriptor);
    // True when a comes before b: colour maps, greyscale maps, greyscale sliders, angles, integer sliders,
    // check boxes, then curves, each by caption (character code by character code, a beginning first).
    static bool compare_automatic_order(const InputEditorFormHelpers::InputItem& a,
                                        const InputEditorFormHelpers::InputItem& b);

    const InputsStorage& get_storage() const { return m_items; }
    bool is_automatic_order() const { return m_is_automatic_order; }
    Controls::ListBox& get_list() { return *m_list; }
    Controls::Edit& get_field(Field field) { return *m_fields[field]; }
    InputErrorSign& get_sign(Field field) { return *m_signs[field]; }
    Controls::Edit& get_type_field() { return *m_type; }
    Controls::Edit& get_snippet() { return *m_snippet; }
    Controls::CheckBox& get_required() { return *m_required; }
    Controls::CheckBox& get_hdr() { return *m_hdr; }
    Controls::Label& get_empty_text() { return *m_empty; }
    Controls::PushButton& get_new_button() { return *m_new; }
    Controls::PushButton& get_move_up_button() { return *m_up; }
    Controls::PushButton& get_move_down_button() { return *m_down; }
    Controls::RadioButton& get_automatic_button() { return *m_automatic; }
    InputsValidatorBalloon& get_balloon() { return *m_balloon; }

private:
    // Fills the storage from the inputs in stored order, grouped, and keeps a copy to tell a change; the
    // result tells whether that order is already the automatic one.
    bool load_items(const PVNLib::ComponentInterfaceDescription& description);
    void sort_automatic();
    std::int32_t selected() const;
    InputEditorFormHelpers::InputItem* selected_item();
    void rebuild_list(std::int32_t index);
    void select_item(const InputEditorFormHelpers::InputItem& item);
    void set_automatic_order(bool automatic);
    void move(InputGroups::Move move);
    // Exchange two items, or move one item to the target position, with its list row; the row at the target
    // is then selected. The rows' group marks stay with the positions.
    void swap_items(std::int32_t from, std::int32_t to);
    void move_item_to(std::int32_t from, std::int32_t to);
    void move_row(std::int32_t from, std::int32_t to);
    void show_selected_input();
    void update_controls();
    void update_signs();
    std::wstring errors_of(Field field, std::int32_t position) const;
    void show_balloon(Field field, const std::wstring& text);
    void end_bound_editing(Field field);
    // Runs the editing step, then the balloon step it left, also when the step failed.

    void on_selection(const Controls::ControlNotificationEventArgs& arguments);
    void on_measure(Controls::MeasureItemEventArgs& arguments);
    void draw_input_row(const Controls::DrawItemEventArgs& arguments);
    void on_list_key(const Controls::KeyboardEventArgs& arguments);
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_field_focus(const Controls::FocusEventArgs& arguments);
    void on_field_key(const Controls::KeyboardEventArgs& arguments);
    void on_bound_char(const Controls::KeyboardEventArgs& arguments);
    void on_sign(const Controls::ControlNotificationEventArgs& arguments);
    void on_flag(const Controls::ControlNotificationEventArgs& arguments);
    void on_mode(const Controls::ControlNotificationEventArgs& arguments);
    void on_button(const Controls::ControlNotificationEventArgs& arguments);
    void on_close_query(Controls::CloseQueryEventArgs& arguments);
    void on_bounds(const Controls::ControlNotificationEventArgs& arguments);
    // The window was brought to the front: a balloon of an earlier showing no longer points at its field.
    void on_shown(const Controls::ShowEventArgs& arguments);
    // The window's backing scale changed: the signs' pictures are read again for it and the signs are shaped.
    void on_scale(const Controls::ControlNotificationEventArgs& arguments);
    // Reads the signs' two pictures for the window's backing scale; RuntimeError for a picture of the wrong size.
    void load_error_icons();
    void on_ok();

    InputsStorage m_items;
    InputsStorage m_loaded_items;
    bool m_is_automatic_order = true;
    bool m_is_committed = false;
    Controls::Edit* m_balloon_anchor = nullptr;
    ServicesHost& m_services;
    std::unique_ptr<InputsValidatorBalloon> m_balloon;
    // The error signs' pictures, read from the resources folder for the window's backing scale.
    std::unique_ptr<Controls::BitmapWrapper> m_error_icon;
    std::unique_ptr<Controls::BitmapWrapper> m_small_error_icon;
    InputRowPainter m_painter;

    Controls::PushButton* m_up = nullptr;
    Controls::PushButton* m_down = nullptr;
    Controls::RadioButton* m_automatic = nullptr;
    Controls::RadioButton* m_custom = nullptr;
    Controls::PushButton* m_new = nullptr;
    Controls::PushButton* m_delete = nullptr;
    Controls::ListBox* m_list = nullptr;
    Controls::GroupBox* m_properties = nullptr;
    Controls::Label* m_empty = nullptr;
    Controls::Edit* m_type = nullptr;
    Controls::Edit* m_snippet = nullptr;
    Controls::CheckBox* m_required = nullptr;
    Controls::CheckBox* m_hdr = nullptr;
    std::array<Controls::Edit*, 4> m_fields = {};
    std::array<InputErrorSign*, 4> m_signs = {};
    // The labels and fields of the property rows, shown while there are inputs: type, name, identifier,
    // required, HDR, minimum, maximum.
    std::array<Controls::Label*, 7> m_labels = {};
};

} // namespace PVN
