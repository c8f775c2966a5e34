// One row of the component settings panel: a copy of the property it stands for, its caption at the left and,
// in the column at the right, the control that edits or shows the value. The row's controls raise the panel's
// events (copied into them when the row is built); the row changes no filter data itself.
#pragma once

#include "PVNLib/Core/Property.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>

namespace Controls
{
class ChildControl;
class Control;
class ControlEvent;
class Label;
class OwnerDrawControl;
class Panel;
} // namespace Controls

namespace PVN
{

class ApplicationResources;
class ComponentSettings;

class PropertyEditorRow
{
public:
    static constexpr double WIDTH = 352;
    static constexpr double HEIGHT = 23;
    static constexpr double EDITOR_LEFT = 144;
    static constexpr double EDITOR_RIGHT = 327;
    static constexpr double NARROW_RIGHT = 273;
    static constexpr std::uint32_t FOCUS_ORDER = 2000000;
    static constexpr std::uint32_t SCRIPT_FOCUS_ORDER = 1900002;

    PropertyEditorRow(ComponentSettings& panel, const PVNLib::Property& property, Controls::Control* parent,
                      std::uint32_t index, Zelk::Graphics::UserInt top);
    ~PropertyEditorRow();
    PropertyEditorRow(const PropertyEditorRow&) = delete;
    // The panel's slot into the control's event: a clone of its handler, or none; the event is not muted.
    static void copy_slot(const Controls::ControlEvent& slot, Controls::ControlEvent& event);
    PropertyEditorRow& operator=(const PropertyEditorRow&) = delete;

    // Loads the property's current value into the row's control without raising its events, and keeps it as
    // the row's copy; nothing for a value equal to the copy. An edit that holds the keyboard focus (the focused
    // control is the editor or inside it) keeps the text being typed and takes only the enabled state.
    void reload(const PVNLib::Property& property, const Controls::Control* focused = nullptr);
    // Whether the control is one of the row's: its editor, extra control, caption or a child of the extra one.
    bool owns(const Controls::Control* control) const;
    // A "..." button right of the status frame's drawing when the property links the input's cache settings
    // (its linked name is its own followed by "InputCacheSettings"); nothing for any other link.
    void add_input_cache_settings_button(ComponentSettings& panel, Controls::OwnerDrawControl& control);

    PVNLib::Property m_property;
    // The panel's resources, null for a panel shown on its own.
    ApplicationResources* m_resources = nullptr;
    Controls::Panel* m_row_panel = nullptr;
    Controls::Label* m_label = nullptr;
    Controls::ChildControl* m_editor = nullptr;
    Controls::ChildControl* m_extra = nullptr;
    Zelk::Graphics::UserInt m_height = HEIGHT;
    // The serial of the row's latest preview request (0: none) and the component's change stamp then.
    std::uint64_t m_thumbnail_request = 0;
    std::int32_t m_thumbnail_stamp = 0;

private:
    // The editor of the property's type, its events bound to the panel's slots.
    void build_editor(ComponentSettings& panel, Controls::Control* parent, std::uint32_t index);
    void build_check_box(ComponentSettings& panel, std::uint32_t focus_order);
    void build_unsigned_editor(ComponentSettings& panel, std::uint32_t focus_order);
    void build_real_editor(ComponentSettings& panel, std::uint32_t focus_order);
    void build_value_editor(ComponentSettings& panel, std::uint32_t focus_order);
    void build_angle_editor(ComponentSettings& panel, std::uint32_t focus_order);
    void build_color_editor(ComponentSettings& panel, std::uint32_t focus_order);
    void build_color_map_editor(ComponentSettings& panel, std::uint32_t focus_order);
    void build_grayscale_map_editor(ComponentSettings& panel, std::uint32_t focus_order);
    void build_localized_string_editor(ComponentSettings& panel, std::uint32_t focus_order);
    void build_localized_text_editor(ComponentSettings& panel, Controls::Control* parent, std::uint32_t focus_order);
    void build_list_editor(ComponentSettings& panel, std::uint32_t focus_order);
    void build_script_editor(ComponentSettings& panel, Controls::Control* parent);
    void build_curve_editor(ComponentSettings& panel, std::uint32_t focus_order);
    void build_add_component_button(ComponentSettings& panel);
    // Takes the property's enabled state, shows the control and keeps it as the row's editor.
    void finish_editor(Controls::ChildControl* control);
    // The two halves of finish_editor, for an editor whose focus is bound between them.
    void enable_editor(Controls::ChildControl* control);
    void show_editor(Controls::ChildControl* control);
    // The rows that show a state instead of a value: connections, notes and comments.
    void build_status_row(ComponentSettings& panel);
    // The state shown by a status row; reloading is set when the row takes a changed property in place.
    void load_status(bool reloading);
    void grow_to_text();
    void load_value(bool focused);
    // The controls released and deleted: caption, editor, extra control, or (a failed build) extra control,
    // editor, caption; the row panel last.
    void destroy(bool caption_first) noexcept;
};

} // namespace PVN
