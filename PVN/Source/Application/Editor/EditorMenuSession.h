// What the filter editor's menu commands ask of the window beyond its operations: the window and its preview,
// About panel and menu items, the preview's copy with its storage and the thumbnails' copy, the filter's data with
// its caption and changed mark, whether rendering is held, the preview's diagnostic output and the render
// channels. The form implements it. UI thread only.
#pragma once

#include "Application/Editor/EditorWindow.h"
#include "Application/Editor/EditorChannelsState.h"

#include <cstdint>
#include <functional>

namespace Controls
{
class FilterPreview;
class Form;
class MenuItem;
} // namespace Controls

namespace PVNLib
{
class FilterInfo;
class RenderingManager;
} // namespace PVNLib

namespace PVN
{

class AboutPanel;
class EditorPreviewRenderingStorage;

class EditorMenuSession : public EditorWindow
{
public:
    virtual ~EditorMenuSession() = default;
    virtual Controls::FilterPreview& get_preview() = 0;
    virtual AboutPanel& get_about_panel() = 0;
    // The preview's copy; StateError while it holds no filter.
    virtual PVNLib::RenderingManager& rendering_preview() = 0;
    // The preview's copy, its storage and the thumbnails' copy; null outside an edit session.
    virtual PVNLib::RenderingManager* get_preview_manager() const = 0;
    virtual EditorPreviewRenderingStorage* get_preview_storage() const = 0;
    virtual PVNLib::RenderingManager* get_thumbnails_manager() const = 0;
    // The filter the window edits; null outside an edit session.
    virtual PVNLib::FilterInfo* get_filter_info() const = 0;
    // The filter's information changed: it is saved with the filter.
    virtual void set_info_changed(bool changed) = 0;
    virtual void update_caption() = 0;
    // An allow_rendering(false) is not yet matched.
    virtual bool is_rendering_suspended() const = 0;
    // 0 the picture, 1 the anti-aliasing zones, 2 its edges.
    virtual void set_output_type(std::uint32_t kind) = 0;
    virtual EditorChannelsState current_channels() const = 0;
    virtual void configure_channels() = 0;
    // A render channel item (80 plus the channel's bit number).
    virtual void select_render_channels(std::uint32_t id) = 0;
};

} // namespace PVN
