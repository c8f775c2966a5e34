// The filter editor's side panels and palette as event sources: it mounts the presets and lighting panels in their
// tab pages, binds the filter controls', component settings', presets', lighting and palette events, and turns each
// change into the form's undo steps. The form owns one and binds it when its window is built; it is given what it
// works on at construction (the window's operations, selection queries and EditorPanelSession, the undo list, the
// paste cascade, the controls, window parts and notices, the services and resources, and what the menu commands,
// the editing, the images and the preview area offer it). Its bodies are split by panel: FilterEditorSettingsPanels.cpp
// (mounting, presets and lighting), FilterEditorPanelEvents.cpp (the Settings tab's filter controls and the help
// links), FilterEditorPropertyEvents.cpp (the component settings' script editor), EditorPanelValueEvents.cpp (both
// panels' value editors: check boxes, sliders, spin edits, colours, maps, curves, lists, localized texts and input
// cache settings) and FilterEditorPalette.cpp (the palette). UI thread only.
#pragma once

#include "Application/Editor/EditorPanelsState.h"

#include "PVNLib/Core/Property.h"

#include "Zelk_Core/Object.h"
#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Controls
{
class ContextMenuEventArgs;
class ControlNotificationEventArgs;
class DragGetDataArgs;
class DragOverQueryEventArgs;
class DropEventArgs;
class MouseEventArgs;
class DragStartQueryEventArgs;
class DrawItemEventArgs;
class FocusEventArgs;
class Label;
class LinkLabel;
struct RGBColor;
struct RealColor;
} // namespace Controls

namespace PVNLib
{
class FilterComponent;
class FilterItem;
class LocksInfo;
class Preset;
} // namespace PVNLib

namespace Zelk::Events
{
class BaseEventArgs;
}

namespace PVN
{

class ApplicationResources;
struct ComponentPaletteEntry;
class EditorComponentCommands;
struct EditorControls;
class EditorHelpTopics;
class EditorImageState;
class EditorMapImages;
class EditorPanelSession;
struct EditorPasteCascade;
class EditorSelectionQueries;
class EditorSelectionView;
struct EditorWindowParts;
class FilterEditorOperations;
class ServicesHost;
class UndoRedoList;

class EditorPanelEvents : public virtual Zelk::Features::NonCopyable
{
public:
    EditorPanelEvents(FilterEditorOperations& operations, const EditorSelectionQueries& queries,
                      EditorPanelSession& session, UndoRedoList& undo, EditorPasteCascade& paste,
                      const EditorControls& controls, EditorWindowParts& parts, EditorImageState& notices,
                      ServicesHost& services, ApplicationResources& resources, EditorHelpTopics& help,
                      EditorComponentCommands& component_commands, EditorMapImages& map_images,
                      const EditorSelectionView& selection_view)
        : m_operations(operations), m_queries(queries), m_session(session), m_undo(undo), m_paste(paste),
          m_controls(controls), m_parts(parts), m_notices(notices), m_services(services), m_resources(resources),
          m_help(help), m_component_commands(component_commands), m_map_images(map_images),
          m_selection_view(selection_view)
    {
    }
    ~EditorPanelEvents();

    // ---- Side panels ----
    // The presets panel into its page with its events bound; the lighting panel made into its page (after the
    // filter controls, which it randomizes with) with its events bound.
    void mount_presets_panel();
    void mount_lighting_panel();
    // The side tabs' change, the filter controls' and the component settings' events, and the undo list's lock
    // change, each bound as the window builds what raises it.
    void bind_side_tabs();
    void bind_filter_controls_events();
    void bind_component_settings_events();
    void bind_undo_lock();
    void load_side_panels();
    void unload_side_panels();
    // The "Lighting" tab shows for a lit filter, with the root's lighting and the filter's lighting locks.
    void show_lighting_tab();
    // The "Lighting" tab and the panel's mode follow a filter type: shown for the surface (classic lighting) and
    // the PBR surface (PBR lighting), selected again when it was the selected tab as it was hidden; hidden for
    // any other type.
    void follow_filter_type(std::int32_t filter_type);
    PVNLib::Preset capture_current_preset() const;
    // The Settings page's size, variation and seamless controls, their enabling, the border and the lighting
    // panel from the preview's effective settings.
    void show_settings_values();
    // The size control alone: a list of the discrete sizes of a seamless filter with discrete components, else the
    // size range, showing the preview's effective size; its change notification stays silent.
    void show_size_value();
    void bind_help_link(Controls::LinkLabel& link, std::int32_t topic);
    // The settings page's title restyles itself on a refresh as the component settings' notes caption does.
    void bind_settings_caption(Controls::Label& caption);
    static Controls::RGBColor note_caption_colour();

    // ---- Palette ----
    void build_palette();
    void refill_component_list();
    // The palette's list shows the classes the search found, the first one selected.
    void fill_component_search_results();
    // Empties the palette and releases its pictures.
    void clear_palette();
    void show_palette_entries(const std::vector<const ComponentPaletteEntry*>& entries);
    // The entry of the component list's row at the point (the list's coordinates), or null.
    const ComponentPaletteEntry* palette_entry_at(const Zelk::NativePoint& point) const;
    const ComponentPaletteEntry* selected_palette_entry() const;
    // The entry of a row being dragged out of the component list, or null.
    const ComponentPaletteEntry* dragged_palette_entry() const;

    // The list index a shown line of a list stores: the "FilterType" list shows its lines first, third, second.
    static std::int32_t filter_type_value(const std::wstring& property, std::int32_t shown);

    EditorPanelsState& state() { return m_state; }
    const EditorPanelsState& state() const { return m_state; }

private:
    // The Settings tab's filter controls.
    void on_size_control_change(const Zelk::Events::BaseEventArgs& arguments);
    void on_variation_control_change(const Zelk::Events::BaseEventArgs& arguments);
    void on_seamless_toggle(const Zelk::Events::BaseEventArgs& arguments);
    void change_locks(const std::function<void(PVNLib::LocksInfo& locks)>& change);
    void on_unlock_all(const Zelk::Events::BaseEventArgs& arguments);
    void on_size_lock_toggle(const Zelk::Events::BaseEventArgs& arguments);
    void on_variation_lock_toggle(const Zelk::Events::BaseEventArgs& arguments);
    void on_control_lock_toggle(const Zelk::Events::BaseEventArgs& arguments);
    void on_undo_lock_change(const Zelk::Events::BaseEventArgs& arguments);
    void on_help_link(const Zelk::Events::BaseEventArgs& arguments);

    // The component settings' editors.
    PVNLib::FilterItem& settings_item() const;
    void on_settings_script_text(const Zelk::Events::BaseEventArgs& arguments);
    // The component settings' class, script settings, reference, show, help, detach and status events
    // (EditorPanelSettingsEvents.cpp).
    void bind_component_settings_requests();
    void on_custom_class_change(const Zelk::Events::BaseEventArgs& arguments);
    void on_script_settings_change(const Zelk::Events::BaseEventArgs& arguments);
    // The reference link selects the component it names, in that component's group; the show button the
    // component of the shown item; the detach button detaches the shown group from its instancing; the help
    // link opens the page of the selected item and zone. Selections and additions are undo steps.
    void on_settings_reference(const Zelk::Events::BaseEventArgs& arguments);
    void on_settings_show_component(const Zelk::Events::BaseEventArgs& arguments);
    void on_settings_detach(const Zelk::Events::BaseEventArgs& arguments);
    void on_settings_help(const Zelk::Events::BaseEventArgs& arguments);
    // An add button: a component of the button's class, joined to the component it serves, right of that box.
    void on_settings_add_component(const Zelk::Events::BaseEventArgs& arguments);
    void select_in_its_group(const PVNLib::FilterComponent& component);

    // The value editors of both panels. A row's item and property: the component settings' item and the row's
    // property (flag set), or a filter control's component in the workspace's copy and its "ControlValue".
    struct ValueTarget
    {
        PVNLib::FilterItem* item;
        PVNLib::Property descriptor;
        bool settings_panel;
    };
    ValueTarget value_target(const Controls::Control* sender) const;
    PVNLib::Property current_value(const ValueTarget& target) const;
    // The snapshot of the values that depend on a property whose change alters others, unless one is held.
    void take_dependents(const ValueTarget& target);
    // One undo step; the dependents snapshot is dropped after it in every case.
    void commit(const ValueTarget& target, const PVNLib::Property& old_value, const PVNLib::Property& new_value);
    void single_step(const Zelk::Events::BaseEventArgs& arguments,
                     const std::function<void(PVNLib::Property& value)>& write);
    // Live while changing, then one step from the value the gesture started from.
    // `panel_flag` false: the change does not reach the presets, whichever panel the control is on.
    void continuous(const Zelk::Events::BaseEventArgs& arguments, bool changing, bool dependents,
                    const std::function<void(PVNLib::Property& value)>& write, bool panel_flag = true);
    void live(const Zelk::Events::BaseEventArgs& arguments, const std::function<void(PVNLib::Property& value)>& write);
    // A dialog that edits the control live: confirmed, one step from the value before it; cancelled or failed,
    // the value before it is put back live and nothing is recorded.
    void dialog_step(Controls::Control& control, const std::function<bool()>& run,
                     const std::function<void(PVNLib::Property& value)>& write);
    static void write_color(PVNLib::Property& value, const Controls::RealColor& color);
    void on_check_box(const Zelk::Events::BaseEventArgs& arguments);
    void on_value_control(const Zelk::Events::BaseEventArgs& arguments);
    void on_spin_edit(const Zelk::Events::BaseEventArgs& arguments);
    void on_color_click(const Zelk::Events::BaseEventArgs& arguments);
    void on_color_change(const Zelk::Events::BaseEventArgs& arguments);
    void on_color_paste(const Zelk::Events::BaseEventArgs& arguments);
    void on_grayscale_map(const Zelk::Events::BaseEventArgs& arguments);
    void on_curve_change(const Zelk::Events::BaseEventArgs& arguments);
    void on_curve_paste(const Zelk::Events::BaseEventArgs& arguments);
    void on_curve_edit(const Zelk::Events::BaseEventArgs& arguments);
    void on_list_change(const Zelk::Events::BaseEventArgs& arguments);
    void on_localized_string(const Zelk::Events::BaseEventArgs& arguments);
    void on_localized_text(const Zelk::Events::BaseEventArgs& arguments);
    void on_input_cache_settings(const Zelk::Events::BaseEventArgs& arguments);
    // The map rows: the form's map-image menu, map value (committed or live) and image placement operations.
    void on_map_image_menu(const Zelk::Events::BaseEventArgs& arguments);
    void on_map_commit(const Zelk::Events::BaseEventArgs& arguments);
    void on_map_live(const Zelk::Events::BaseEventArgs& arguments);
    void on_map_placement(const Zelk::Events::BaseEventArgs& arguments);
    void map_value(const Zelk::Events::BaseEventArgs& arguments, bool commit);
    // A filter control's label: its text drawn 75 % of the way towards red.
    void on_control_label(const Zelk::Events::BaseEventArgs& arguments);

    // The lighting panel, the side tabs and the presets panel.
    void on_lighting_change(const Zelk::Events::BaseEventArgs& arguments);
    void on_lighting_locks_change(const Zelk::Events::BaseEventArgs& arguments);
    void on_lighting_selection_change(const Zelk::Events::BaseEventArgs& arguments);
    void on_lighting_add_delete(const Zelk::Events::BaseEventArgs& arguments);
    void on_side_tab_change(const Zelk::Events::BaseEventArgs& arguments);
    void on_apply_preset_request(const Zelk::Events::BaseEventArgs& arguments);
    void on_add_preset_request(const Zelk::Events::BaseEventArgs& arguments);
    void on_update_preset_request(const Zelk::Events::BaseEventArgs& arguments);
    void on_presets_order_request(const Zelk::Events::BaseEventArgs& arguments);
    void on_delete_presets_request(const Zelk::Events::BaseEventArgs& arguments);

    // The palette.
    void on_palette_search_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_palette_search_focus(const Controls::FocusEventArgs& arguments);
    void on_category_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_palette_draw_item(const Controls::DrawItemEventArgs& arguments);
    void on_palette_drag_start(Controls::DragStartQueryEventArgs& arguments);
    void on_palette_drag_data(Controls::DragGetDataArgs& arguments);
    void on_palette_drag_over(Controls::DragOverQueryEventArgs& arguments);
    void on_palette_double_click(const Controls::MouseEventArgs& arguments);
    void on_palette_context_menu(Controls::ContextMenuEventArgs& arguments);
    // The workspace takes rows of the component list: each drop makes a component of the row's class there.
    void on_workspace_drag_over(Controls::DragOverQueryEventArgs& arguments);
    void on_workspace_drop(const Controls::DropEventArgs& arguments);

    FilterEditorOperations& m_operations;
    const EditorSelectionQueries& m_queries;
    EditorPanelSession& m_session;
    UndoRedoList& m_undo;
    EditorPasteCascade& m_paste;
    const EditorControls& m_controls;
    EditorWindowParts& m_parts;
    EditorImageState& m_notices;
    ServicesHost& m_services;
    ApplicationResources& m_resources;
    EditorHelpTopics& m_help;
    EditorComponentCommands& m_component_commands;
    EditorMapImages& m_map_images;
    const EditorSelectionView& m_selection_view;
    EditorPanelsState m_state;
};

} // namespace PVN
