// What the filter editor's side panels' and palette's events ask of the window beyond its operations and
// selection queries: the reporting of a handler's failure, the window and its menu items, the filter and the
// preview's copy, the side panels, the applied preset's pending step and loading, the value edits and their
// undo steps, the dialogs of the value controls, the palette's search and creations, the lighting mode, the
// component help and the settings controls' refresh. The form implements it. UI thread only.
#pragma once

#include "Application/Editor/EditorWindow.h"
#include "Application/Editor/EditorChannelsState.h"

#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Controls
{
class Control;
class Form;
class MenuItem;
} // namespace Controls

namespace PVNLib
{
class FilterInfo;
class FilterItem;
class LocksInfo;
class Property;
class RenderingManager;
} // namespace PVNLib

namespace Zelk::Events
{
class BaseEventArgs;
}

namespace PVN
{

class BaseAction;
class ComponentSettings;
class EditorPreviewRenderingStorage;
class FilterControls;
class FilterPresetsPanel;

class EditorPanelSession : public EditorWindow
{
public:
    virtual ~EditorPanelSession() = default;
    // The filter the window edits, the preview's copy and its storage; null outside an edit session.
    virtual PVNLib::FilterInfo* get_filter_info() const = 0;
    virtual PVNLib::RenderingManager* get_preview_manager() const = 0;
    virtual EditorPreviewRenderingStorage* get_preview_storage() const = 0;
    // The preview's copy; StateError while it holds no filter.
    virtual PVNLib::RenderingManager& rendering_preview() = 0;
    // The filter is stored in the project's category.
    virtual bool is_project_category() const = 0;
    virtual EditorChannelsState current_channels() const = 0;
    // Null before the side panels are built.
    virtual ComponentSettings* component_settings() const = 0;
    virtual FilterControls* filter_controls() const = 0;
    virtual FilterPresetsPanel* presets_panel() const = 0;
    // The undo step of a preset chosen in the presets panel, recorded once its images are loaded.
    virtual std::unique_ptr<BaseAction>& pending_preset_action() = 0;
    // An applied preset's images are loading.
    virtual bool is_preset_loading() const = 0;
    // An edit of a property that may change others has its snapshot.
    virtual bool has_initial_properties() const = 0;
    virtual void collect_initial_properties(PVNLib::FilterItem& item, const PVNLib::Property& property) = 0;
    virtual void clear_initial_properties() = 0;
    // The live change of a value control, without an undo step.
    virtual void change_item_property(PVNLib::FilterItem& item, const PVNLib::Property& value,
                                      bool affects_presets) = 0;
    // One undoable property change of an item.
    virtual void set_filter_item_property(PVNLib::FilterItem& item, const PVNLib::Property& old_value,
                                          const PVNLib::Property& new_value, bool forward_flag) = 0;
    virtual void apply_map_control_value(PVNLib::FilterItem& item, const PVNLib::Property& descriptor,
                                         Controls::Control& control, bool commit) = 0;
    virtual void run_image_placement(Controls::Control& control, bool from_settings_panel) = 0;
    // The colour picker for the control: alpha (it edits alpha), hdr (it takes HDR colours).
    virtual bool run_color_picker(Controls::Control& control, bool alpha, bool hdr) = 0;
    virtual bool run_curve_editor(Controls::Control& curve_control) = 0;
    virtual void search_palette(const std::wstring& text) = 0;
    virtual void create_palette_component(const std::wstring& class_name) = 0;
    virtual void create_component_at(const std::wstring& class_name, const Zelk::Graphics::Point& point,
                                     const std::wstring& master) = 0;
    virtual void show_component_help(const std::wstring& class_name) = 0;
    // Undo steps of the filter's rendering settings, each applied before it is added: the global size factor and
    // the random variation from their value before the gesture, the locks from the locks before, and the seamless
    // flag with the size it keeps.
    virtual void change_global_size(double old_size, double new_size) = 0;
    virtual void change_random_variation(std::int32_t old_variation, std::int32_t new_variation) = 0;
    virtual void change_locks_info(const PVNLib::LocksInfo& old_locks, const PVNLib::LocksInfo& new_locks) = 0;
    virtual void change_seamless(bool seamless) = 0;
    // 1 a physically based lit filter, 0 classic lighting.
    virtual void set_lighting_mode(std::int32_t mode) = 0;
    virtual void refresh_settings_controls() = 0;
    // The component settings panel's values again (`full`: its rows built anew).
    virtual void refresh_component_settings(bool full) = 0;
    // A rebuild of the component settings' rows that waited for a control's gesture or dialog to end.
    virtual void resume_component_settings() = 0;
    // The randomize strip's state chosen in the filter controls: applied as one undo step.
    virtual void on_apply_randomize_preset(const Zelk::Events::BaseEventArgs& arguments) = 0;
};

} // namespace PVN
