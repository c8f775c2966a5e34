// What the filter editor's preview area asks of the window beyond its operations: the preview's and the
// thumbnails' copies and storages, whether rendering is held, the colour inspector, the component settings panel,
// the channels the preview shows, the message log's visibility, the menu's command rules, and the refreshes the
// update lock holds back. The form implements it. UI thread only.
#pragma once

#include "Application/Editor/EditorChannelsState.h"

#include <cstdint>

namespace PVNLib
{
class RenderingManager;
}

namespace PVN
{

class ColorInspectorForm;
class ComponentSettings;
class EditorPreviewRenderingStorage;
class EditorThumbnailsRenderingStorage;

class EditorPreviewSession
{
public:
    virtual ~EditorPreviewSession() = default;

    // The preview's and the thumbnails' copies and storages; null outside an edit session.
    virtual PVNLib::RenderingManager* get_preview_manager() const = 0;
    virtual EditorPreviewRenderingStorage* get_preview_storage() const = 0;
    virtual PVNLib::RenderingManager* get_thumbnails_manager() const = 0;
    virtual EditorThumbnailsRenderingStorage* thumbnails_storage() const = 0;
    // An allow_rendering(false) is not yet matched.
    virtual bool is_rendering_suspended() const = 0;
    // Null before the window is built.
    virtual ColorInspectorForm* color_inspector() const = 0;
    // Null before the side panels are built.
    virtual ComponentSettings* component_settings() const = 0;
    virtual EditorChannelsState current_channels() const = 0;
    virtual void set_preview_channels(std::uint64_t shown, std::uint64_t channels_mask) = 0;
    // The root's channel captions, as the options ask.
    virtual void show_map_description() = 0;
    // The preview holds a plain picture: a tiled view of an earlier one ends.
    virtual void mark_preview_image() = 0;
    virtual bool is_message_log_visible() const = 0;
    virtual void show_message_log(bool visible) = 0;
    // Appends the entry to the message log; an error brings the hidden log into view.
    virtual void add_log_message(const std::wstring& text, std::int32_t kind, const std::wstring& source,
                                 std::int32_t line) = 0;
    // Whether the window's command of that identifier is offered; its menu item, when the command has a rule,
    // enabled as the rule allows now.
    virtual bool is_command_offered(std::uint32_t id) const = 0;
    virtual void update_command_enabling(std::uint32_t id) = 0;
    // The refreshes the update lock holds back.
    virtual void refresh_component_settings(bool full) = 0;
    virtual void refresh_randomize(bool rebuild) = 0;
    virtual void rebuild_filter_controls() = 0;
    virtual void apply_controls_order(std::uint32_t mode) = 0;
    virtual void refresh_presets_panel() = 0;
    virtual void refresh_settings_controls() = 0;
};

} // namespace PVN
