// What the filter editor's window-part events ask of the window: the reporting of a handler's failure, the window
// with its menu, commands and keys, the tool strips' and the palette's toggles, the splitters, the message log,
// the filter and its copies, whether rendering is held, the colour inspector and the posted rebuild of the
// component settings. The form implements it. UI thread only.
#pragma once

#include "Application/Editor/EditorChannelsState.h"
#include "Application/Editor/EditorWindow.h"

#include <cstdint>
#include <functional>

namespace Controls
{
class Form;
class MenuItem;
} // namespace Controls

namespace PVNLib
{
class FilterInfo;
class FilterItem;
class RenderingManager;
} // namespace PVNLib

namespace PVN
{

class ColorInspectorForm;
class ComponentSettingsRebuildEvent;
class EditorPreviewRenderingStorage;

class EditorWindowSession : public EditorWindow
{
public:
    virtual ~EditorWindowSession() = default;
    virtual void run_command(Controls::MenuItem& item) = 0;
    // True when handled.
    virtual bool handle_key_down(std::int32_t code, std::uint32_t modifiers) = 0;
    virtual void handle_key_up(std::int32_t code, std::uint32_t modifiers) = 0;
    // The keys the window layer reports as system keys (the Option key alone); true when handled.
    virtual bool handle_system_key_down(std::int32_t code, std::uint32_t modifiers) = 0;
    virtual bool handle_system_key_up(std::int32_t code, std::uint32_t modifiers) = 0;
    virtual void layout_workspace_toolbar() = 0;
    virtual void sync_modifier_tools() = 0;
    virtual void toggle_move_subtree() = 0;
    virtual void toggle_snap_to_grid() = 0;
    virtual void set_components_visible(bool visible) = 0;
    virtual void restore_splitters() = 0;
    // The window's frame as it is now is remembered (not while maximized).
    virtual void record_window_frame() = 0;
    // The remembered frame, the maximized state and the splitters' positions go into the preferences.
    virtual void store_window_place() = 0;
    virtual void locate_message_component(std::int32_t index) = 0;
    virtual void show_message_log(bool visible) = 0;
    // The filter the window edits, and whether it is a new one; null outside an edit session.
    virtual PVNLib::FilterInfo* get_filter_info() const = 0;
    virtual bool is_new_filter() const = 0;
    // The preview's copy, its storage and the thumbnails' copy; null outside an edit session.
    virtual PVNLib::RenderingManager* get_preview_manager() const = 0;
    virtual EditorPreviewRenderingStorage* get_preview_storage() const = 0;
    virtual PVNLib::RenderingManager* get_thumbnails_manager() const = 0;
    // The channel the preview shows and the channels it renders.
    virtual EditorChannelsState current_channels() const = 0;
    // The start's handlers of the preview's preset-image loading events: their end finishes the start (window
    // enabled, rendering on).
    virtual void bind_initial_images_events() = 0;
    // The preview loads the presets' images.
    virtual void begin_preset_images_loading() = 0;
    // The group buttons and "Select Filter Controls" follow the selection and the group shown.
    virtual void update_group_commands() = 0;
    // An allow_rendering(false) is not yet matched.
    virtual bool is_rendering_suspended() const = 0;
    // Null before the window is built.
    virtual ColorInspectorForm* color_inspector() const = 0;
    // The rebuild was posted by this window (another window's is left to its own handler).
    virtual bool posted_rebuild(const ComponentSettingsRebuildEvent& event) const = 0;
    virtual void rebuild_component_settings(const PVNLib::FilterItem* item, bool full) = 0;
};

} // namespace PVN
