// What the filter editor's images ask of the window beyond its operations: the reporting of a handler's failure,
// the window with its menu items and their enabling, the preview's copy and its storage (which a new picture
// replaces), the preview's visible rectangle, the filter and where it is stored, the transparency, whether
// rendering is held, the filter controls and the refreshes a new picture needs, and a map control's placement.
// The form implements it. UI thread only.
#pragma once

#include "Application/Editor/EditorWindow.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Controls
{
class Control;
class Form;
class MenuItem;
class OpenDialog;
class SaveDialog;
} // namespace Controls

namespace PVNLib
{
class FilterInfo;
class RenderingManager;
} // namespace PVNLib

namespace PVN
{

class EditorPreviewRenderingStorage;
class FilterControls;
class IGetVisibleRectGetter;

class EditorImagesSession : public EditorWindow
{
public:
    virtual ~EditorImagesSession() = default;
    // The item runs its command when chosen.
    virtual void bind_command(Controls::MenuItem& item) = 0;
    // The menu bar's items enabled as their commands allow now.
    virtual void update_menu_enabling() = 0;
    // The preview's copy and its storage; null outside an edit session.
    virtual PVNLib::RenderingManager* get_preview_manager() const = 0;
    // The workspace's copy, which renders its thumbnails; null outside an edit session.
    virtual PVNLib::RenderingManager* get_thumbnails_manager() const = 0;
    virtual EditorPreviewRenderingStorage* get_preview_storage() const = 0;
    // The preview's storage handed over (the window holds none until one is set).
    virtual std::unique_ptr<EditorPreviewRenderingStorage> take_preview_storage() = 0;
    virtual void set_preview_storage(std::unique_ptr<EditorPreviewRenderingStorage> storage) = 0;
    // What a preview storage asks to know the preview's visible image rectangle.
    virtual IGetVisibleRectGetter& visible_rect() = 0;
    // The filter the window edits; null outside an edit session.
    virtual PVNLib::FilterInfo* get_filter_info() const = 0;
    // The filter is stored in the project's category.
    virtual bool is_project_category() const = 0;
    // The window's Use Transparency choice, which the map image menu may turn.
    virtual bool& use_transparency() = 0;
    // An allow_rendering(false) is not yet matched.
    virtual bool is_rendering_suspended() const = 0;
    // Null before the side panels are built.
    virtual FilterControls* filter_controls() const = 0;
    virtual void refresh_settings_controls() = 0;
    virtual void refresh_randomize(bool rebuild) = 0;
    virtual void refresh_component_settings(bool full) = 0;
    virtual void apply_controls_order(std::uint32_t mode) = 0;
    virtual void store_standard_image_in_presets() = 0;
    // from_settings_panel: the control is the component settings panel's, else a filter control's.
    virtual void run_image_placement(Controls::Control& control, bool from_settings_panel) = 0;
    // The window's open-image and save-image dialogs, made with their file types as the window is built.
    virtual Controls::OpenDialog& open_image_dialog() = 0;
    virtual Controls::SaveDialog& save_image_dialog() = 0;
};

} // namespace PVN
