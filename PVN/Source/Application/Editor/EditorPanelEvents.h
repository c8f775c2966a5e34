// The filter editor's side panels and palette as event sources: it mounts the presets and lighting panels in their
// tab pages, binds the filter controls', component settings', presets', lighting and palette events, and turns each
// change into the form's undo steps. The form owns one and binds it when its window is built; it reaches the form's
// copies, controls and undo list through the form. Its bodies are split by panel: FilterEditorSettingsPanels.cpp
// (mounting, presets and lighting), FilterEditorPanelEvents.cpp (the Settings tab's filter controls and the help
// links), FilterEditorPropertyEvents.cpp (the component settings' editors) and FilterEditorPalette.cpp (the
// palette). UI thread only.
#pragma once

#include "Application/Editor/EditorPanelsState.h"

#include "Zelk_Core/Object.h"
#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Controls
{
class ControlNotificationEventArgs;
class DragGetDataArgs;
class DragStartQueryEventArgs;
class DrawItemEventArgs;
class FocusEventArgs;
class LinkLabel;
} // namespace Controls

namespace PVNLib
{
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

class FilterEditorForm;
struct ComponentPaletteEntry;

class EditorPanelEvents : public virtual Zelk::Features::NonCopyable
{
public:
    explicit EditorPanelEvents(FilterEditorForm& editor) : m_editor(editor) {}
    ~EditorPanelEvents();

    // ---- Side panels ----
    // The presets and lighting panels into their pages, and every panel's events bound.
    void mount_side_panels();
    void load_side_panels();
    void unload_side_panels();
    // The "Lighting" tab shows for a lit filter, with the root's lighting and the filter's lighting locks.
    void show_lighting_tab();
    PVNLib::Preset capture_current_preset() const;
    // The Settings page's size, variation and seamless controls, their enabling, the border and the lighting
    // panel from the preview's effective settings.
    void show_settings_values();
    void bind_help_link(Controls::LinkLabel& link, std::int32_t topic);

    // ---- Palette ----
    void build_palette();
    void refill_component_list();
    // Empties the palette and releases its pictures.
    void clear_palette();
    void show_palette_entries(const std::vector<const ComponentPaletteEntry*>& entries);
    // The entry of the component list's row at the point (the list's coordinates), or null.
    const ComponentPaletteEntry* palette_entry_at(const Zelk::NativePoint& point) const;

    EditorPanelsState& state() { return m_state; }
    const EditorPanelsState& state() const { return m_state; }

private:
    // The Settings tab's filter controls.
    void bind_filter_controls_events();
    void on_size_control_change(Zelk::Events::BaseEventArgs& arguments);
    void on_variation_control_change(Zelk::Events::BaseEventArgs& arguments);
    void on_seamless_toggle(Zelk::Events::BaseEventArgs& arguments);
    void change_locks(const std::function<void(PVNLib::LocksInfo& locks)>& change);
    void on_unlock_all(Zelk::Events::BaseEventArgs& arguments);
    void on_size_lock_toggle(Zelk::Events::BaseEventArgs& arguments);
    void on_variation_lock_toggle(Zelk::Events::BaseEventArgs& arguments);
    void on_control_lock_toggle(Zelk::Events::BaseEventArgs& arguments);
    void on_undo_lock_change(Zelk::Events::BaseEventArgs& arguments);
    void on_help_link(Zelk::Events::BaseEventArgs& arguments);

    // The component settings' editors.
    void bind_component_settings_events();
    PVNLib::FilterItem& settings_item() const;
    void on_settings_check_box(Zelk::Events::BaseEventArgs& arguments);
    void on_settings_value_control(Zelk::Events::BaseEventArgs& arguments);
    void on_settings_script_text(Zelk::Events::BaseEventArgs& arguments);

    // The lighting panel, the side tabs and the presets panel.
    void on_lighting_change(Zelk::Events::BaseEventArgs& arguments);
    void on_lighting_locks_change(Zelk::Events::BaseEventArgs& arguments);
    void on_lighting_selection_change(Zelk::Events::BaseEventArgs& arguments);
    void on_lighting_add_delete(Zelk::Events::BaseEventArgs& arguments);
    void on_side_tab_change(Zelk::Events::BaseEventArgs& arguments);
    void on_apply_preset_request(Zelk::Events::BaseEventArgs& arguments);
    void on_add_preset_request(Zelk::Events::BaseEventArgs& arguments);
    void on_update_preset_request(Zelk::Events::BaseEventArgs& arguments);
    void on_presets_order_request(Zelk::Events::BaseEventArgs& arguments);
    void on_delete_presets_request(Zelk::Events::BaseEventArgs& arguments);

    // The palette.
    void on_palette_search_changed(Controls::ControlNotificationEventArgs& arguments);
    void on_palette_search_focus(Controls::FocusEventArgs& arguments);
    void on_category_changed(Controls::ControlNotificationEventArgs& arguments);
    void on_palette_draw_item(Controls::DrawItemEventArgs& arguments);
    void on_palette_drag_start(Controls::DragStartQueryEventArgs& arguments);
    void on_palette_drag_data(Controls::DragGetDataArgs& arguments);

    FilterEditorForm& m_editor;
    EditorPanelsState m_state;
};

} // namespace PVN
