// What the undoable actions and the component snapshots ask of the filter editor window. The window
// implements it: every change is carried into all of its component managers, matched by name, and the
// views are refreshed. A set of group names (or none) names the group instances a change applies to.
#pragma once

#include "PVNLib/Core/Property.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Controls
{
class FilterEditor;
}

namespace PVNLib
{
class CustomClassDefinition;
class LightingSettings;
class LocksInfo;
class Preset;
class ScriptSettings;
struct SettingsOverrides;
}

namespace PVN
{

struct FilterEditorSelection;
class RandomizePreset;

// A rectangle of the workspace in points: left, top, right, bottom.
struct WorkspaceRect
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    friend bool operator==(const WorkspaceRect&, const WorkspaceRect&) = default;
};

class FilterEditorOperations
{
public:
    using GroupSet = std::set<std::wstring>;
    using NameMap = std::map<std::wstring, std::wstring>;
    using NameTable = std::vector<std::wstring>;
    using GroupPairs = std::set<std::pair<std::wstring, std::wstring>>;

    virtual ~FilterEditorOperations() = default;

    // The workspace control of the window.
    virtual Controls::FilterEditor& get_workspace() = 0;

    // Rendering and refreshes ------------------------------------------------------------------

    // Counted: false suspends the window's rendering until matched by true.
    virtual void allow_rendering(bool allow) = 0;
    virtual void resume_rendering() = 0;
    // Counted update lock; releasing the last level runs the deferred refreshes.
    virtual void set_update_lock(bool lock) = 0;
    virtual void refresh_all() = 0;
    virtual void relayout_workspace(bool force) = 0;
    // A message box over the window with a button set and an icon kind (PVNCommon::MESSAGE_BUTTONS_OK, ...).
    virtual void show_message_box(const std::wstring& message, int32_t buttons, int32_t icon) = 0;

    // Queries of the edited filter ----------------------------------------------------------------

    virtual bool has_component(const std::wstring& name) = 0;
    // The component exists, is renderable and has an input of that name.
    virtual bool has_connection_point(const std::wstring& component, const std::wstring& point) = 0;
    // An owned copy of the item's property, or none when the item has no property of that name; a missing item
    // is an error.
    virtual std::unique_ptr<PVNLib::Property> get_component_property(const std::wstring& component,
                                                                     const std::wstring& property,
                                                                     uint32_t interface_id) = 0;
    virtual std::unique_ptr<PVNLib::Property> get_connection_point_property(const std::wstring& component,
                                                                            const std::wstring& point,
                                                                            const std::wstring& property,
                                                                            uint32_t interface_id) = 0;
    // Append the ordinary properties.
    virtual void get_component_properties(const std::wstring& component, PVNLib::PropertiesList& list) = 0;
    virtual void get_connection_point_properties(const std::wstring& component, const std::wstring& point,
                                                 PVNLib::PropertiesList& list) = 0;
    // The class name of a group component.
    virtual std::wstring get_component_class_name(const std::wstring& group) = 0;

    // Property changes ------------------------------------------------------------------------

    virtual void set_component_property(const std::wstring& component, const PVNLib::Property& property,
                                        bool affects_presets, bool check, const GroupSet* groups) = 0;
    virtual void set_connection_point_property(const std::wstring& component, const std::wstring& point,
                                               const PVNLib::Property& property, bool affects_presets, bool check,
                                               const GroupSet* groups) = 0;

    // Structure -------------------------------------------------------------------------------

    // Connects the source to the input in every listed group (disconnects for an empty source); false,
    // having changed nothing, when the first connection is refused.
    virtual bool connect_in_instances(const std::wstring& component, const std::wstring& point,
                                      const std::wstring& source, const GroupSet* groups) = 0;
    // One component per listed group (components: group to name; masters: group to master name).
    virtual void create_components_in_instances(const std::wstring& class_name, const NameMap& components,
                                                const NameMap& masters, const std::wstring& group_id,
                                                const WorkspaceRect& rectangle) = 0;
    virtual void delete_components(const NameMap& components) = 0;
    virtual void change_components_group(const NameTable& first_names, const NameTable& second_names,
                                         const GroupPairs& parent_groups, bool forward) = 0;
    // Creates one component in every manager, in the group with that id, its item at the rectangle.
    virtual void create_mirrored_component(const std::wstring& class_name, const std::wstring& name,
                                           const std::wstring& group, const std::wstring& master,
                                           const std::wstring& group_id, const WorkspaceRect& rectangle) = 0;
    virtual void delete_mirrored_component(const std::wstring& name) = 0;

    // Custom classes --------------------------------------------------------------------------

    virtual void change_custom_class_counter(const std::wstring& class_name, bool increase) = 0;
    virtual void load_custom_class(const PVNLib::CustomClassDefinition& definition) = 0;
    virtual void unload_custom_class(const std::wstring& class_name) = 0;
    // Replaces a registered definition that describes the same class with other group content.
    virtual void update_custom_class(const PVNLib::CustomClassDefinition& definition) = 0;
    virtual void replace_custom_class(const std::wstring& class_name, const PVNLib::CustomClassDefinition& definition,
                                      bool refresh_items) = 0;
    virtual void set_custom_class_name(const std::wstring& component, const std::wstring& class_name,
                                       const GroupSet& groups) = 0;
    virtual void show_group_classes_replacement_notice() = 0;
    virtual void show_group_hierarchy_loops_notice() = 0;

    // Editor state ----------------------------------------------------------------------------

    virtual void set_selection(const FilterEditorSelection& selection, const std::wstring& preview_name) = 0;
    virtual void set_paste_offset(int32_t offset) = 0;
    virtual void set_thumbnails_size(int32_t size) = 0;
    virtual void set_script_settings(const PVNLib::ScriptSettings& settings) = 0;
    virtual void set_random_variation(int32_t variation) = 0;
    virtual void set_locks_info(const PVNLib::LocksInfo& locks) = 0;
    virtual void set_settings_override(const PVNLib::SettingsOverrides& overrides) = 0;
    virtual void set_controls_order(bool automatic, const std::vector<std::wstring>& order) = 0;

    // Rendering settings ----------------------------------------------------------------------

    virtual void set_global_size(double size) = 0;
    // The size that spans the shorter side of the preview's picture in its sampled pixels (size factor 1).
    virtual double get_full_size() const = 0;
    virtual void set_jitter(double jitter) = 0;
    virtual void set_supersampling(int32_t level, bool all_pixels, bool clip_hdr) = 0;
    virtual void set_seamless(bool seamless, double size) = 0;
    virtual void show_channels(uint64_t shown, uint64_t channels_mask) = 0;
    virtual void set_export_channels_settings(int32_t type, int32_t set, int32_t variant) = 0;
    virtual void lock_preview(const std::wstring& component, bool from_session) = 0;
    virtual void unlock_preview() = 0;

    // Presets and lighting --------------------------------------------------------------------

    virtual void apply_preset(const PVNLib::Preset& preset, const RandomizePreset* randomize) = 0;
    virtual void set_lighting_settings(const PVNLib::LightingSettings& settings) = 0;
    virtual void set_lighting_selection(int32_t item, int32_t light_index) = 0;
    virtual void begin_lighting_update() = 0;
    virtual void end_lighting_update() = 0;
};

} // namespace PVN
