// The filter editor: the modal window in which one filter's graph is edited, with the preview of the filter,
// the workspace, the side pages and the menu bar. The browser makes one per edit: set_use_transparency, then
// edit_filter, get_use_transparency, release, and destruction. The window holds the filter in six rendering
// managers (the mirror set) and carries every change into all of them; every change goes through the undo list.
//
// The form's state and code are split by area: construction and the window's events in FilterEditorForm.cpp,
// the menu bar in FilterEditorCommands.cpp, the edit session in FilterEditSession.cpp, saving in
// FilterEditorSaving.cpp, the update lock, caption and release in FilterEditorRefresh.cpp and the changes carried
// into the six copies in FilterEditorMirror.cpp; the window's parts in FilterEditorToolStrips.cpp,
// FilterEditorSplitters.cpp, FilterEditorSideTabs.cpp, FilterEditorPalette.cpp, FilterEditorMessageLog.cpp and
// FilterEditorKeys.cpp (the keyboard and the preview's inspection and menu). An area whose operations are a class
// of their own is reached through the form: the images as images() (EditorImages.h), editing and the graph's
// structure as editing() (EditorEditing.h), the rendering-settings and dialog commands as menu_commands()
// (EditorMenuCommands.h), the refreshes and the preview as preview_area() (EditorPreviewArea.h). Each area and
// event record is given at construction only what it uses: the state records and controls it works on, the
// window's operations, the narrow interface of the form's other operations it calls (its Editor…Session), and the
// other areas' interfaces; the form implements those interfaces and only wires the areas. UI thread only.
#pragma once

#include "Application/Actions/UndoRedoList.h"
#include "Application/Browser/FilterEditorLauncher.h"
#include "Application/Documents/Rendering/IGetVisibleRectGetter.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Editor/ComponentPaletteEntry.h"
#include "Application/Editor/EditorChannelsState.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorEditing.h"
#include "Application/Editor/EditorEditingSession.h"
#include "Application/Editor/EditorImages.h"
#include "Application/Editor/EditorImagesSession.h"
#include "Application/Editor/EditorMenuCommands.h"
#include "Application/Editor/EditorMenuSession.h"
#include "Application/Editor/EditorMirrorSet.h"
#include "Application/Editor/EditorPanelEvents.h"
#include "Application/Editor/EditorPanelSession.h"
#include "Application/Editor/EditorPasteCascade.h"
#include "Application/Editor/EditorPresetApplication.h"
#include "Application/Editor/EditorPreviewArea.h"
#include "Application/Editor/EditorPreviewSession.h"
#include "Application/Editor/EditorPlacementState.h"
#include "Application/Editor/EditorStartState.h"
#include "Application/Editor/EditorPropertyEdit.h"
#include "Application/Editor/EditorSelectionQueries.h"
#include "Application/Editor/EditorUpdateLock.h"
#include "Application/Editor/EditorWindowEvents.h"
#include "Application/Editor/EditorWorkspaceEvents.h"
#include "Application/Editor/EditorWorkspaceSession.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Editor/EditorWindowSession.h"
#include "Application/Editor/MessageLog.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "Controls/CommandTable.h"
#include "Controls/Form.h"
#include "Controls/Lighting/EnvironmentPreviewGeometry.h"
#include "Controls/ModalResult.h"
#include "Controls/Workspace/FilterEditor.h"

#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Object.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Controls
{
class CloseQueryEventArgs;
class Control;
class CustomPanel;
class FilterPreview;
class Menu;
class MenuItem;
class MenuPopupEventArgs;
class OpenDialog;
class Panel;
class PushButton;
class SaveDialog;
class SimpleEventArgs;
} // namespace Controls

namespace Zelk
{
class Exception;
} // namespace Zelk

namespace PVNCommon
{
class Options;
class Preferences;
} // namespace PVNCommon

namespace PVNLib
{
class ComponentManager;
class DataExchange;
class FilterBinaryCache;
class FilterCategory;
class FilterComponent;
class FilterInfo;
class ConnectionPoint;
class FilterItem;
class LocksInfo;
class Preset;
class PresetState;
struct PresetImagesLoadingCompleteEventArgs;
struct PresetImagesLoadingErrorEventArgs;
struct PresetImagesLoadingProcessEventArgs;
class RenderableComponent;
class RenderingManager;
} // namespace PVNLib

namespace PVN
{

class AboutPanel;
struct PaletteClassCollection;
class BaseAction;
class ApplicationResources;
class ColorInspectorForm;
class ComponentSettingsRebuildEvent;
class ComponentConnectDisconnectAction;
class ComponentSnapshotsList;
class SelectionChangeAction;
class DocumentServices;
class ServicesHost;
class ComponentSettings;
class ControlPreviewForm;
class EditorPreviewRenderingStorage;
class EditorThumbnailsRenderingStorage;
class FilterControls;
class FilterPresetsPanel;
class FilterSaveForm;
class LightingSettingsPanel;
class WorkspaceThumbnailView;

class FilterEditorForm : public Zelk::Object,
                         public virtual Zelk::Features::NonCopyable,
                         public FilterEditorOperations,
                         public EditorSelectionQueries,
                         public EditorWorkspaceSession,
                         public EditorMenuSession,
                         public EditorWindowSession,
                         public EditorImagesSession,
                         public EditorEditingSession,
                         public EditorPreviewSession,
                         public EditorPanelSession
{
public:
    // The modes the main window opens the editor in, through its launcher.
    enum EditMode : std::int32_t
    {
        MODE_NO_EDIT_SESSION = FilterEditorLauncher::MODE_NO_EDIT_SESSION,
        MODE_EDIT_USER_FILTER = FilterEditorLauncher::MODE_EDIT_USER_FILTER,
        MODE_EDIT_LIBRARY_FILTER = FilterEditorLauncher::MODE_EDIT_LIBRARY_FILTER,
        MODE_CREATE_FILTER = FilterEditorLauncher::MODE_CREATE_FILTER,
    };
    // The modal run's results: the filter saved, or the session given up.
    static constexpr std::int32_t RESULT_SAVE = Controls::MODAL_RESULT_OK;
    static constexpr std::int32_t RESULT_CANCEL = Controls::MODAL_RESULT_CANCEL;

    // How the session stores the filter in the library: the storage's save in the program, a fake in tests.
    using Store = std::function<PVNLib::FilterInfo*(std::unique_ptr<PVNLib::FilterInfo> filter,
                                                    PVNLib::FilterInfo* existing, PVNLib::FilterCategory* category)>;

    // The window is built, hidden, with no filter, over the application's services, the documents' services and
    // the resources.
    FilterEditorForm(Controls::Control* parent, ServicesHost& services, DocumentServices& documents,
                     ApplicationResources& resources);
    // The application's environment, options, preferences, resources, help and web addresses the window uses.
    ServicesHost& services() const { return m_services; }
    // The documents' services: the active document, its picture and the image names.
    DocumentServices& document_services() const { return m_document_services; }
    // The filter library, the image source and the caches the window renders with.
    ApplicationResources& resources() const { return m_resources; }
    ~FilterEditorForm() override;
    // Every step runs even when one fails; the first failure is raised at the end.
    void release() override;
    // Never throws.
    void dispose() override;

    // ---- The edit session ----
    // filter: the filter to edit (null for MODE_CREATE_FILTER), on return the stored filter (null when a library
    // or new filter was never saved). True when the filter was saved during the run.
    bool edit_filter(PVNLib::FilterInfo*& filter, EditMode mode, PVNLib::FilterCategory* category);
    void set_use_transparency(bool on) { m_use_transparency = on; }
    bool get_use_transparency() const { return m_use_transparency; }
    EditMode get_edit_mode() const { return m_edit_mode; }
    void set_store(Store store) { m_store = std::move(store); }

    // ---- Saving ----
    // Writes the editor's graph, settings and view into the filter's data; the library is not touched.
    void write_filter_data(PVNLib::FilterInfo& filter);
    // Stores the working copy: as a new filter, or over the stored one. A failure leaves the stored entry, its
    // file and the undo list's saved position as they were.
    void save_filter(bool as_new);
    // "Save Filter" (true) and "Save Filter As..." (false) raise the form's save request with that value; true
    // when its handler answered that the filter was saved. Muted, or without a handler, nothing is raised and
    // the answer is false.
    bool request_save(bool save);
    Controls::ControlEvent& get_save_request_event() { return m_save_request_handler; }
    void set_save_request_muted(bool muted) { m_save_request_muted = muted; }
    bool is_save_request_muted() const { return m_save_request_muted; }
    // The "Save Filter" button and the close query's Yes: the window closes only once the filter is saved.
    void save_and_close();
    // "Exit Filter Editor" and "Cancel": the close query asks when the filter is modified.
    void exit_editor();
    bool is_modified() const;
    bool needs_save_as() const;
    // The action that connects the group's root (the top level for an empty name) to the component the graph
    // proposes; none when the root is connected or nothing fits.
    std::unique_ptr<ComponentConnectDisconnectAction> make_group_root_connection_action(const std::wstring& group);

    // ---- Refreshes and caption; the refreshes and the preview: EditorPreviewArea ----
    bool is_update_locked() const { return m_update_lock.is_locked(); }
    void update_caption() override;
    EditorPreviewArea& preview_area() { return m_preview_area; }
    const EditorPreviewArea& preview_area() const { return m_preview_area; }

    // ---- Editing and the graph's structure: EditorEditing ----
    EditorEditing& editing() { return m_editing; }
    const EditorEditing& editing() const { return m_editing; }

    // ---- Graph and panel operations ----
    // The live change of a value control: applied to the item over the instances of its group's class in every
    // copy, without an undo step.
    void change_item_property(PVNLib::FilterItem& item, const PVNLib::Property& value, bool affects_presets) override;
    // One undoable property change of an item, over the instances of the item's group class.
    void set_filter_item_property(PVNLib::FilterItem& item, const PVNLib::Property& old_value,
                                  const PVNLib::Property& new_value, bool forward_flag) override;
    // The snapshot of an edit of a property that may change others: taken at its start, dropped after its end.
    void collect_initial_properties(PVNLib::FilterItem& item, const PVNLib::Property& property) override;
    void clear_initial_properties() override;
    // A component of the palette's class near the centre of the view (a script class gets a class of its own
    // first), selected and shown; one undo step.
    void create_palette_component(const std::wstring& class_name) override;
    // The same at a workspace point (the box centred on it), joined to the master's counterparts when one is
    // named (the component settings' add buttons).
    void create_component_at(const std::wstring& class_name, const Zelk::Graphics::Point& point,
                             const std::wstring& master) override;
    // The help page of a component class (a script class: the advanced components' page).
    void show_component_help(const std::wstring& class_name) override;
    // Shows the group and selects in it (entering: its inner root; leaving: the group that held the one shown) at
    // once; the step returned is not applied yet, and its redo applies the same selection again.
    std::unique_ptr<SelectionChangeAction> make_open_group_action(const std::wstring& group_path, bool going_in);
    // Selects exactly the component at once; the step returned is not applied yet. StateError "Missing root
    // component for the preview rendering storage." without the preview's root.
    std::unique_ptr<SelectionChangeAction> make_select_component_action(PVNLib::FilterComponent& component);
    // The lock as one undo step; empty unlocks. The step's work is the two-argument form below.
    void lock_preview(const std::wstring& name) override;
    bool run_color_picker(Controls::Control& control, bool alpha, bool hdr) override;
    bool run_curve_editor(Controls::Control& curve_control) override;
    // Where a component made by a double click in the palette goes: near the centre of the workspace's view.
    Zelk::Graphics::Point palette_double_click_position();
    void seed_placement(std::uint32_t state) { m_placement.random_state = state; }
    void apply_map_control_value(PVNLib::FilterItem& item, const PVNLib::Property& descriptor,
                                 Controls::Control& control, bool commit) override;
    // The placement dialog of a map control's image; from_settings_panel: the control is the component settings
    // panel's, else a filter control's. Accepting records one undo step, cancelling puts the old value back.
    void run_image_placement(Controls::Control& control, bool from_settings_panel) override;
    // The notice that a new component ended seamless tiling: the script one for a script component.
    void show_non_seamless_notification(const PVNLib::FilterComponent& component) override;
    void show_non_seamless_warning() override;
    void show_non_seamless_script_warning();
    void toggle_move_subtree() override;
    void toggle_snap_to_grid() override;
    // A render channel item (80 plus the channel's bit number).
    void select_render_channels(std::uint32_t id) override;
    EditorChannelsState current_channels() const override;
    void configure_channels() override;
    // A Recent Images item (112 to 120) opens its entry of the recent list as the picture, a Recent Images item
    // of the Selection menu (123 to 131) as the selection; an entry gone meanwhile does nothing.
    void on_recent_image(Controls::MenuItem& item);
    void on_recent_selection(Controls::MenuItem& item);
    void sync_modifier_tools() override;
    void locate_message_component(std::int32_t index) override;
    void show_search_results();
    // The palette's classes: the registered ones (public only), then the filter's own custom classes; then the
    // palette's categories in group order, each group's by name.
    void add_palette_classes(PaletteClassCollection& collection);
    void add_palette_custom_classes(PaletteClassCollection& collection);
    void lay_out_palette(PaletteClassCollection& collection);
    // A randomized state applied to every copy but for what the filter's locks hold; one undo step.
    void apply_randomize_preset(const PVNLib::PresetState& preset);
    void apply_preset_to_context(PVNLib::RenderingManager& context, const RandomizePreset& preset);
    void on_apply_randomize_preset(const Zelk::Events::BaseEventArgs& arguments) override;

    // ---- Menu commands: rendering settings, the filter's dialogs, the border and help: EditorMenuCommands ----
    EditorMenuCommands& menu_commands() { return m_menu_commands; }
    Controls::MenuItem* menu_item(std::uint32_t id) override;

    // ---- Side panels ----
    void change_global_size(double old_size, double new_size) override;
    void change_random_variation(std::int32_t old_variation, std::int32_t new_variation) override;
    void change_locks_info(const PVNLib::LocksInfo& old_locks, const PVNLib::LocksInfo& new_locks) override;
    void change_seamless(bool seamless) override;
    // 1 a physically based lit filter, 0 classic lighting. RuntimeError "Could not set mode %i for lighting
    // panel." without a lighting panel.
    void set_lighting_mode(std::int32_t mode) override;
    LightingSettingsPanel* get_lighting_panel() const;
    FilterPresetsPanel& get_presets_panel() { return *m_presets; }
    FilterControls& get_filter_controls() { return *m_filter_controls; }
    ComponentSettings& get_component_settings() { return *m_component_settings; }
    ControlPreviewForm& get_control_preview() { return *m_control_preview; }
    bool is_lighting_tab_selected() const { return m_panel_events.state().m_lighting_tab_selected; }

    // ---- Images: EditorImages ----
    EditorImages& images() { return m_images; }
    const EditorImages& images() const { return m_images; }
    // ---- The start's preset images ----
    void on_preset_images_loading_complete(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments);
    void on_preset_images_loading_process(std::int32_t done, std::int32_t total, const std::wstring& file_name);
    // The start's request refused by the storage: every image fails and the start finishes.
    void fail_initial_images(const Zelk::Exception& error);
    bool is_standard_image_to_store(const std::wstring& preset_image);
    // The copies that draw small pictures (the workspace's, the presets', the filter controls' and the component
    // settings') render with 5 samples on edges only, HDR values clipped, explicit inputs not supersampled.
    void set_auxiliary_rendering_quality();
    // The active document's built-in picture becomes the preview image of every copy's present state, so that
    // the filter's presets keep it when saved. Nothing when the picture is no built-in one or the preview has it.
    void store_standard_image_in_presets() override;

    // ---- Window parts: tool strips, splitters, side tabs, palette, message log, preview events ----
    using WindowParts = EditorWindowParts;
    const WindowParts& get_window_parts() const { return m_parts; }
    // The open-image and save-image dialogs, made with their file types as the window is built.
    Controls::OpenDialog& open_image_dialog() override { return *m_open_dialog; }
    Controls::SaveDialog& save_image_dialog() override { return *m_save_dialog; }
    ColorInspectorForm& get_color_inspector() { return *m_color_inspector; }
    // The tool strip's check boxes and the separator before them show only while they fit.
    void layout_workspace_toolbar() override;
    void set_components_visible(bool visible) override;
    // Checks the "Thumbnails" item of the size (0 to 2: "Small", "Medium", "Large"); larger sizes do nothing.
    void check_thumbnail_size_item(std::int32_t size);
    // The "Built-In Previews" items and "Use Transparency" follow the picture shown (EditorImages).
    void update_builtin_previews_menu() { m_images.update_builtin_previews_menu(); }
    bool are_components_visible() const;
    // Shows the palette and puts the focus in its search field.
    void find_components();
    void show_message_log(bool visible) override;
    bool is_message_log_visible() const override;
    void add_log_message(const std::wstring& text, std::int32_t kind, const std::wstring& source,
                         std::int32_t line) override;
    // The palette's categories: "All", "Search Results", then each category. StateError without a filter.
    void fill_categories_list();
    // The palette search: the entries whose folded name holds the folded, trimmed text.
    void search_palette(const std::wstring& text) override;
    const std::vector<ComponentPaletteCategory>& get_palette_categories() const
    {
        return m_panel_events.state().palette_categories;
    }
    const std::vector<const ComponentPaletteEntry*>& get_palette_search_results() const
    {
        return m_panel_events.state().palette_found;
    }
    // The keyboard of the window: shortcuts, temporary tools and single-letter tool keys. True when handled.
    bool handle_key_down(std::int32_t code, std::uint32_t modifiers) override;
    void handle_key_up(std::int32_t code, std::uint32_t modifiers) override;
    bool handle_system_key_down(std::int32_t code, std::uint32_t modifiers) override;
    bool handle_system_key_up(std::int32_t code, std::uint32_t modifiers) override;
    // A key with Ctrl: true when it is one whose running marks the key handled and it ran.
    bool handle_command_key(std::int32_t code, std::uint32_t modifiers);
    // Runs the menu item's command when its rule allows it now; true when it ran.
    bool run_key_command(std::uint32_t id);
    // ---- Editor state of the undoable actions, workspace gestures ----
    // Shows the group (empty: the top level) in the workspace.
    void set_current_group(const std::wstring& group);
    const std::wstring& get_current_group_name() const;
    // The instances of a group in the master copy: kind 0 the group itself, 1 every group of its class, 2 for a
    // component inside a group its counterpart in every instance of that group's class. The empty name stands
    // for the top level.
    GroupSet get_group_instances(const std::wstring& group, std::uint32_t kind) const override;
    GroupSet get_component_group_instances(const std::wstring& component, std::uint32_t kind) const;
    // The components of one group with everything inside the groups among them, ready to copy or cut.
    std::unique_ptr<ComponentSnapshotsList> make_snapshot(const std::set<std::wstring>& components, bool flag) override;
    // The selected components of the shown group but its root.
    std::unique_ptr<ComponentSnapshotsList> make_selection_snapshot(bool flag) override;
    std::int32_t get_paste_offset() const { return m_paste.offset; }
    // Before a save: the state the preview shows becomes the default preset, unless another preset holds it.
    void capture_default_preset();
    // How far the notification strip sits below its place at the top level.
    double get_notice_strip_shift() const { return m_notice_strip_shift; }

    // ---- State for tests ----
    Controls::Form& get_form() override { return *m_form; }
    Controls::FilterPreview& get_preview() override { return *m_controls.preview; }
    UndoRedoList& get_undo_list() { return m_undo; }
    EditorMirrorSet& get_mirror() { return m_mirror; }
    MessageLog& get_message_log() { return m_log; }
    PVNLib::FilterInfo* get_filter_info() const override { return m_filter_info.get(); }
    PVNLib::RenderingManager* get_preview_manager() const override { return m_preview_manager.get(); }
    PVNLib::RenderingManager* get_thumbnails_manager() const override { return m_thumbnails_manager.get(); }
    bool is_info_changed() const { return m_info_changed; }
    void set_info_changed(bool changed) override { m_info_changed = changed; }
    Controls::PushButton& get_save_button() { return *m_controls.save_button; }
    Controls::PushButton& get_cancel_button() { return *m_controls.cancel_button; }
    Controls::Panel& get_left_column() { return *m_controls.left_column; }
    Controls::CustomPanel& get_workspace_holder() { return *m_controls.workspace_holder; }

    // The window's commands: the menu bar, key equivalents, dispatch and enabling come from them.
    static const Controls::CommandTable<FilterEditorForm>& commands();
    // Runs the command of the item, as the menu, its keys and the context menus run it. A command that changes the
    // filter takes the value a control is being edited to first, as its own undo step (as closing does): the undo
    // list takes no change while a control's edit holds it. The edit commands act inside the focused text and
    // leave its edit open.
    void run_command(Controls::MenuItem& item) override;
    static const std::vector<std::wstring>& later_work_tags();

    // ---- FilterEditorOperations ----
    Controls::FilterEditor& get_workspace() override;
    void allow_rendering(bool allow) override;
    void resume_rendering() override;
    void set_update_lock(bool lock) override;
    void refresh_all() override;
    void relayout_workspace(bool force) override;
    void show_message_box(const std::wstring& message, std::int32_t buttons, std::int32_t icon) override;
    bool has_component(const std::wstring& name) override;
    bool has_connection_point(const std::wstring& component, const std::wstring& point) override;
    std::unique_ptr<PVNLib::Property> get_component_property(const std::wstring& component,
                                                             const std::wstring& property,
                                                             std::uint32_t interface_id) override;
    std::unique_ptr<PVNLib::Property> get_connection_point_property(const std::wstring& component,
                                                                    const std::wstring& point,
                                                                    const std::wstring& property,
                                                                    std::uint32_t interface_id) override;
    void get_component_properties(const std::wstring& component, PVNLib::PropertiesList& list) override;
    // The item's properties of interface 1 without the one of the property's name and type. StateError "Missing
    // property '%ls' in the properties list, filter item %p('%ls')." when the item has no such property.
    static void remove_property_from_list(const PVNLib::FilterItem& item, PVNLib::PropertiesList& list,
                                          const PVNLib::Property& property);
    void get_connection_point_properties(const std::wstring& component, const std::wstring& point,
                                         PVNLib::PropertiesList& list) override;
    std::wstring get_component_class_name(const std::wstring& group) override;
    void set_component_property(const std::wstring& component, const PVNLib::Property& property, bool affects_presets,
                                bool check, const GroupSet* groups) override;
    void set_connection_point_property(const std::wstring& component, const std::wstring& point,
                                       const PVNLib::Property& property, bool affects_presets, bool check,
                                       const GroupSet* groups) override;
    bool connect_in_instances(const std::wstring& component, const std::wstring& point, const std::wstring& source,
                              const GroupSet* groups) override;
    void create_components_in_instances(const std::wstring& class_name, const NameMap& components,
                                        const NameMap& masters, const std::wstring& group_id,
                                        const WorkspaceRect& rectangle) override;
    void delete_components(const NameMap& components) override;
    void change_components_group(const NameTable& first_names, const NameTable& second_names,
                                 const GroupPairs& parent_groups, bool forward) override;
    void create_mirrored_component(const std::wstring& class_name, const std::wstring& name, const std::wstring& group,
                                   const std::wstring& master, const std::wstring& group_id,
                                   const WorkspaceRect& rectangle) override;
    void delete_mirrored_component(const std::wstring& name) override;
    void change_custom_class_counter(const std::wstring& class_name, bool increase) override;
    void load_custom_class(const PVNLib::CustomClassDefinition& definition) override;
    void unload_custom_class(const std::wstring& class_name) override;
    void update_custom_class(const PVNLib::CustomClassDefinition& definition) override;
    void replace_custom_class(const std::wstring& class_name, const PVNLib::CustomClassDefinition& definition,
                              bool refresh_items) override;
    void set_custom_class_name(const std::wstring& component, const std::wstring& class_name,
                               const GroupSet& groups) override;
    void show_group_classes_replacement_notice() override;
    void show_group_hierarchy_loops_notice() override;
    void set_selection(const FilterEditorSelection& selection, const std::wstring& preview_name) override;
    void set_paste_offset(std::int32_t offset) override;
    void set_thumbnails_size(std::int32_t size) override;
    void set_script_settings(const PVNLib::ScriptSettings& settings) override;
    // A property of the script component the component settings panel shows, in every copy; the panels follow.
    void set_script_property(const PVNLib::Property& property);
    void set_random_variation(std::int32_t variation) override;
    void set_locks_info(const PVNLib::LocksInfo& locks) override;
    void set_settings_override(const PVNLib::SettingsOverrides& overrides) override;
    void set_controls_order(bool automatic, const std::vector<std::wstring>& order) override;
    void set_global_size(double size) override;
    double get_full_size() const override;
    void set_jitter(double jitter) override;
    void set_supersampling(std::int32_t level, bool all_pixels, bool clip_hdr) override;
    void set_seamless(bool seamless, double size) override;
    void show_channels(std::uint64_t shown, std::uint64_t channels_mask) override;
    void set_export_channels_settings(std::int32_t type, std::int32_t set, std::int32_t variant) override;
    // The preview's diagnostic output: 0 the picture, 1 the anti-aliasing zones, 2 its edges ("Show Diagnostics").
    void set_output_type(std::uint32_t kind) override;
    void lock_preview(const std::wstring& component, bool from_session) override;
    void unlock_preview() override;
    // The box, menu item 41 and the workspace's mark show the lock on the component (none: unlocked).
    void show_preview_lock(const std::wstring& component);
    // The preview shows the filter's root (its channels and their descriptions), not another component.
    bool is_preview_showing_root() const;
    // "Render Channels" serves the root only.
    void enable_render_channels_item();
    // The channel captions of the root, as the options ask.
    void show_map_description() override;
    // The preview holds a plain picture: a tiled view of an earlier one ends.
    void mark_preview_image() override;
    // The preview's and its storage's channels for what the preview shows: the root's shown channel among the
    // mask, any other component its own (mask 1). The caller stops and starts the rendering when they differ.
    bool preview_channels_differ(std::uint64_t channels_mask);
    void set_preview_channels(std::uint64_t shown, std::uint64_t channels_mask) override;
    void apply_preset(const PVNLib::Preset& preset, const RandomizePreset* randomize) override;
    void set_lighting_settings(const PVNLib::LightingSettings& settings) override;
    void set_lighting_selection(std::int32_t item, std::int32_t light_index) override;
    void begin_lighting_update() override;
    void end_lighting_update() override;
    // Within one update of the lighting panel: its light selection back to the default, the rendering settings
    // controls read again, then the given selection when there is one.
    void refresh_lighting_panel(const std::optional<Controls::LightingSelectionInfo>& selection);

private:
    // The preview's visible image rectangle for its rendering storage.
    class VisibleRect : public IGetVisibleRectGetter
    {
    public:
        explicit VisibleRect(FilterEditorForm& form) : m_form(form) {}
        Zelk::Graphics::IntRect get_visible_rect() override;

    private:
        FilterEditorForm& m_form;
    };

    // ---- Construction ----
    void build_controls();
    void build_menu();
    void bind_command(Controls::MenuItem& item) override;
    void on_menu(const Controls::ControlNotificationEventArgs& arguments);
    void place_window();
    // The window's remembered frame and maximized state into the preferences.
    void remember_place();

    // ---- Window events ----
    void on_close_query(Controls::CloseQueryEventArgs& arguments);
    void on_save_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_undo_list_changed(const Zelk::Events::BaseEventArgs& arguments);
    void on_connect_disconnect(Controls::FilterEditor::ComponentConnectDisconnectEventArgs& arguments);
    PVNLib::FilterComponent* selection_after_connect(
        const Controls::FilterEditor::ComponentConnectDisconnectEventArgs& arguments,
        const PVNLib::ConnectionPoint& target, PVNLib::RenderableComponent* previous) const;
    void on_move_resize_begin(const Controls::ControlNotificationEventArgs& arguments);
    void on_move_resize_end(const Controls::ControlNotificationEventArgs& arguments);
    void on_group_navigate(const Controls::FilterEditor::GroupNavigateEventArgs& arguments);
    // Runs a handler's work; a failure is shown over the window.
    void reporting(const std::function<void()>& work) override;

    // The preset application's changes to the window and its copies.
    class PresetHost : public EditorPresetApplication::Host
    {
    public:
        explicit PresetHost(FilterEditorForm& form) : m_form(form) {}
        void set_window_enabled(bool enabled) override;
        void apply_to_preview(const PVNLib::Preset& preset) override;
        void apply_to_copies(const PVNLib::Preset& preset) override;
        void record(const BaseAction& action) override;

    private:
        FilterEditorForm& m_form;
    };
    void on_preset_images_complete(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments);
    // The images the loading could not read, told over the workspace (a present notice stays when none failed).
    // The failed images of a loading, told: one by its file name, more by their count; none, nothing.
    void show_preset_images_loading_notice(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments);
    void show_preset_image_error_notice(const std::wstring& path);
    void show_preset_images_errors_notice(std::size_t count);
    void on_preset_images_error(const PVNLib::PresetImagesLoadingErrorEventArgs& arguments);
    void on_preset_images_progress(const PVNLib::PresetImagesLoadingProcessEventArgs& arguments);
    // The preset's render channel, shown and rendered with the others (the main channel when not allowed).
    void apply_preset_render_channel(const PVNLib::Preset& preset);
    // The presets' images load, at the window's first show and for an applied preset, whose handlers are bound
    // on the preview first: the presets' thumbnails wait, the preview's copy is asked for its images, and after a
    // second "Loading..." tells the wait. A filter without such images completes at once.
    void begin_preset_images_loading() override;
    // The loading timer's tick: the progress window, whose Cancel closes the editor during the start and goes
    // back to the preset in effect before during a preset's application.
    void show_preset_loading_window();

    // ---- Workspace gestures: EditorWorkspaceEvents, bound by the form ----
    bool is_editing() const override;
    bool is_preview_locked_on(const std::wstring& name) const override;
    PVNLib::FilterComponent* find_thumbnails_component(const std::wstring& name) override;
    void stop_thumbnails_rendering() override;
    bool is_rendering_suspended() const override;
    void update_group_commands() override;
    void bind_initial_images_events() override;
    // The selection description of the workspace as the selection actions store it.
    FilterEditorSelection describe_selection() const override;
    const std::wstring& preview_root_name() const override;
    // The name of the component the component settings panel shows; StateError without one.
    std::wstring shown_script_component() const;
    // The change on the shown script component of every copy, each copy's rendering stopped around it.
    void change_script_component(const std::function<void(PVNLib::FilterComponent&)>& change);
    // Refreshes that wait for the update lock's release.
    void refresh_randomize(bool rebuild) override;
    void rebuild_filter_controls() override;
    // The filter controls' lock toggles show the filter's locks.
    void refresh_control_locks();
    void apply_controls_order(std::uint32_t mode) override;
    void refresh_presets_panel() override;
    void refresh_settings_controls() override;
    // The size control and what follows the size, the shade's seamless region and the preview's tiling, as the
    // settings refresh shows them; not held back by the update lock.
    void refresh_size_control();
    void show_size_region(const PVNLib::RenderingSettings& settings);
    // The component settings panel shows the values of its item as they are now; rows that no longer fit the item,
    // and with full every row, are built anew on a later pass (rebuild_component_settings).
    void refresh_component_settings(bool full) override;
    // The rows built anew for the item, when the panel still shows it and its rows no longer fit or full asks for
    // them (the posted rebuild of refresh_component_settings).
    void rebuild_component_settings(const PVNLib::FilterItem* item, bool full) override;
    void resume_component_settings() override;
    // A rendering setting's change in the preview (restarted, or stopped and started again); true when it changed.
    bool preview_settings_step(const std::function<bool(PVNLib::RenderingSettings&)>& change, bool restart,
                               const std::function<void()>& after_store = {});
    // The same change in the thumbnails and, with the panels, in the filter controls and the component settings.
    void other_settings_steps(const std::function<bool(PVNLib::RenderingSettings&)>& change, bool with_panels);

    // The first allow_rendering(false) and the last allow_rendering(true).
    void suspend_all_rendering();
    void release_all_rendering();

    // ---- Property changes ----
    // The items a property change reaches: the component (or its point) in every listed instance, the named
    // one alone for a property that stays in its instance.
    std::vector<PVNLib::FilterItem*> property_items(const std::wstring& component, const std::wstring* point,
                                                    const PVNLib::Property& property, const GroupSet* groups);
    void apply_property_change(const std::vector<PVNLib::FilterItem*>& items, const PVNLib::Property& property,
                               bool affects_presets, bool check);
    // Sets the value on one item of the workspace's copy and refreshes what its attributes name; the points to
    // refresh after all items are collected.
    void set_item_property(PVNLib::FilterItem& item, const PVNLib::Property& property,
                           std::set<PVNLib::ConnectionPoint*>& refreshed);
    // The value into the other copies, each that holds another, with what each refreshes.
    void mirror_property(const std::vector<PVNLib::FilterItem*>& items, const PVNLib::Property& property,
                         bool affects_presets);
    // The same item in another copy: a component by name, a point by its owner's and its own name.
    static PVNLib::FilterItem& find_counterpart(PVNLib::ComponentManager& manager, const PVNLib::FilterItem& item);
    static void set_property_on_counterparts(PVNLib::FilterItem& first, const std::vector<PVNLib::FilterItem*>& items,
                                             const PVNLib::Property& property, PVNLib::ComponentManager& manager);
    // A group's control behind its input of that name shows the change.
    void refresh_group_control(PVNLib::FilterComponent& component, const std::wstring& name);
    // The rows of the points and of the controls that drive them, then a relayout.
    void refresh_connection_points(const std::set<PVNLib::ConnectionPoint*>& points);

    // ---- Graph structure ----
    // Stops the preview and the thumbnails before the copies of the filter change structure.
    void stop_structure_rendering();
    // The component out of every copy and the workspace, with the refreshes that follow (rendering held).
    void remove_mirrored_component(const std::wstring& name);

    // ---- Side panels' events: EditorPanelEvents, bound by the form ----
    std::unique_ptr<BaseAction>& pending_preset_action() override { return m_pending_preset_action; }
    bool is_preset_loading() const override { return m_preset_application.is_loading(); }
    bool has_initial_properties() const override { return m_property_edit.initial.has_value(); }
    // The component settings' copy of the filter: the panel's own picture renderer when it has one.
    PVNLib::RenderingManager* settings_copy() const;
    // The component settings' row pictures again, after their copy's settings changed.
    void restart_settings_pictures();

    // ---- The menu's helpers ----
    PVNLib::RenderingManager& rendering_preview() override;
    void check_menu_item(std::uint32_t id) override;
    EditorPreviewRenderingStorage* get_preview_storage() const override { return m_preview_storage.get(); }
    // ---- The images: EditorImages ----
    void update_menu_enabling() override;
    std::unique_ptr<EditorPreviewRenderingStorage> take_preview_storage() override;
    void set_preview_storage(std::unique_ptr<EditorPreviewRenderingStorage> storage) override;
    IGetVisibleRectGetter& visible_rect() override { return m_visible_rect; }
    bool is_project_category() const override { return m_is_project_category; }
    bool& use_transparency() override { return m_use_transparency; }
    FilterControls* filter_controls() const override { return m_filter_controls.get(); }
    // ---- Editing: EditorEditing ----
    const wchar_t* command_shortcut(std::uint32_t id) const override;
    bool is_command_offered(std::uint32_t id) const override;
    bool is_command_allowed(std::uint32_t id) override;
    ComponentSettings* component_settings() const override { return m_component_settings.get(); }
    // ---- The preview: EditorPreviewArea ----
    EditorThumbnailsRenderingStorage* thumbnails_storage() const override { return m_thumbnails_storage.get(); }
    void update_command_enabling(std::uint32_t id) override;
    FilterPresetsPanel* presets_panel() const override { return m_presets.get(); }
    AboutPanel& get_about_panel() override { return *m_controls.about; }
    void on_filter_menu_popup(Controls::MenuPopupEventArgs& arguments);

    // ---- Session ----
    // The steps of edit_filter, in their order. The mode and the filter must agree (ArgumentError otherwise).
    static void check_edit_arguments(const PVNLib::FilterInfo* filter, EditMode mode);
    // Where a save goes, the flags of a fresh session, the caption, the preview's picture size, the thumbnails' size
    // and which thumbnails cache the session uses.
    void begin_session_state(const PVNLib::FilterInfo* filter, EditMode mode, PVNLib::FilterCategory* category);
    // The filter the window edits: a new one or a copy of the given one with its thumbnails (ArgumentError for a
    // mode the editor does not know).
    void make_working_copy(PVNLib::FilterInfo* filter, EditMode mode);
    // The author defaults, the workspace's tool strip, the stored filter and the working copy's author; a new
    // filter's data and the palette.
    void finish_working_copy(PVNLib::FilterInfo* filter, EditMode mode, PVNCommon::Preferences& preferences);
    // The previous working copy's pictures out of the thumbnails cache (nothing without one).
    void forget_working_copy();
    // The working copy as a clone of the filter, with copies of its thumbnails under a name of its own.
    void clone_working_copy(PVNLib::FilterInfo& filter);
    // The preview's and the thumbnails' managers, their settings and storages, and the Settings page's manager.
    void create_session_managers(const PVNCommon::Options& options);
    // The working copy loaded into every copy, and the presets' thumbnails' settings.
    void load_session_copies(EditMode mode, const PVNCommon::Options& options);
    // The workspace over the thumbnails' copy, its view as the filter left it, and the panels that follow it.
    void set_up_workspace(EditMode mode, const PVNCommon::Preferences& preferences, const PVNCommon::Options& options);
    // The Settings page's controls over a copy of their own, made from the working copy.
    void load_filter_controls();
    // The side panels filled, the starting author kept, and the session without changes or undo steps.
    void finish_session_setup();
    // The previews bound to the active document's result caches; rendering starts once the presets' images load.
    void start_session_rendering();
    // The start's channels: the preview's channels settings, the masks the channel set last used (the
    // preview's export mask for a set used first) and the channel the default preset shows.
    void restore_start_channels();
    void load_copies(PVNLib::FilterInfo* filter);
    // A blank filter's channel set, when not chosen before, offers its whole export channel list; then shown.
    void show_blank_filter_channels();
    // The thumbnails' output and curve pictures at the workspace's thumbnail size.
    void fit_thumbnail_output();
    void restore_view_state(const PVNLib::FilterInfo* filter);
    void tear_down_session();
    // A session's end when a step failed: the tear-down, then the renderers; failures are logged.
    void end_session_logged();
    static void log_failure(const std::function<void()>& step);
    // The preview's and the thumbnails' managers stopped, released and deleted, each before its storage; the
    // workspace lets go of the thumbnails' filter first.
    void release_renderers();
    std::unique_ptr<PVNLib::RenderingManager> make_manager(std::uint32_t workers, bool low_priority,
                                                           bool reloadable) const;

    // ---- Menu popups ----
    void on_edit_menu_popup(Controls::MenuPopupEventArgs& arguments);
    // Image: the enabling of its Recent Images, Selection and Clear Selection; Selection: of its Recent Images.
    void on_image_menu_popup(Controls::MenuPopupEventArgs& arguments);
    void on_selection_menu_popup(Controls::MenuPopupEventArgs& arguments);
    // The Recent Images submenus are filled anew from the recent list outside a project.
    void on_recent_images_popup(Controls::MenuPopupEventArgs& arguments);
    void on_recent_selections_popup(Controls::MenuPopupEventArgs& arguments);
    void on_jitter_menu_popup(Controls::MenuPopupEventArgs& arguments);

    // ---- Saving ----
    // The handler of the save request that the session binds: value 1 saves in place, 0 as a new filter;
    // the value answers whether the filter was saved.
    void on_save_request(Controls::SimpleEventArgs& arguments);
    // The handling of a save request with the given value; a failure is shown and answers false.
    bool handle_save_request(bool save);
    bool run_save_dialog();
    // The top level's and the shown group's roots connected, without undo steps.
    void connect_group_roots();
    PVNLib::FilterInfo* store(std::unique_ptr<PVNLib::FilterInfo> filter, PVNLib::FilterInfo* existing);

    ServicesHost& m_services;
    DocumentServices& m_document_services;
    ApplicationResources& m_resources;
    UndoRedoList m_undo;
    std::unique_ptr<Controls::Form> m_form;

    // The controls, owned by their parents.
    EditorControls m_controls;

    // The panels that keep a copy of the filter.
    std::unique_ptr<ComponentSettings> m_component_settings;
    std::unique_ptr<ControlPreviewForm> m_control_preview;
    std::unique_ptr<FilterControls> m_filter_controls;
    // A child of the presets page: deleted before the form releases its controls, so that the page does not
    // delete it again.
    std::unique_ptr<FilterPresetsPanel> m_presets;
    MessageLog m_log;
    std::unique_ptr<FilterSaveForm> m_save_form;

    // The session.
    EditMode m_edit_mode = MODE_NO_EDIT_SESSION;
    bool m_is_new_filter = false;
    PVNLib::FilterCategory* m_target_category = nullptr;
    bool m_is_project_category = false;
    PVNLib::FilterInfo* m_stored_filter_info = nullptr;
    std::unique_ptr<PVNLib::FilterInfo> m_filter_info;
    bool m_is_saved = false;
    // The form's save request and its mute.
    Controls::ControlEvent m_save_request_handler;
    bool m_save_request_muted = false;
    // Set while the save-and-close step closes the window: its close asks nothing.
    bool m_close_query_suppressed = false;
    // The window's frame as its last move or resize left it.
    std::optional<Controls::ControlRect> m_window_frame;
    bool m_info_changed = false;
    std::wstring m_initial_author;
    std::wstring m_initial_author_url;
    bool m_use_transparency = false;
    PVNLib::FilterBinaryCache* m_thumbnails_cache = nullptr;
    bool m_working_copy_cached = false;
    std::unique_ptr<PVNLib::RenderingManager> m_preview_manager;
    std::unique_ptr<EditorPreviewRenderingStorage> m_preview_storage;
    std::unique_ptr<PVNLib::RenderingManager> m_thumbnails_manager;
    // The component settings' copy of the filter: the panel edits the workspace's items and keeps no manager of
    // its own, so the form holds that copy.
    std::unique_ptr<PVNLib::RenderingManager> m_settings_manager;
    // The preview manager as the filter controls read it; it outlives the panel's rows.
    PVNLib::RenderingManager* m_preview_slot = nullptr;
    std::unique_ptr<WorkspaceThumbnailView> m_thumbnail_view;
    std::unique_ptr<EditorThumbnailsRenderingStorage> m_thumbnails_storage;
    VisibleRect m_visible_rect{*this};
    Store m_store;

    // Refreshes and rendering.
    EditorUpdateLock m_update_lock;
    // A posted rebuild of the settings rows that came while a control's gesture held the undo list, and whether it
    // was a full one.
    std::optional<bool> m_deferred_settings_rebuild;
    EditorMirrorSet m_mirror;
    std::int32_t m_allow_rendering_counter = 0;
    bool m_released = false;
    // The workspace boxes before a move or resize.
    std::map<std::wstring, Controls::FilterEditor::Rect> m_moved_from;

    // ---- Window parts, built by the constructor in this order (build_window) ----
    void build_window();
    void build_frame();
    void build_preview_tools();
    void build_workspace();
    void build_palette_strip();
    void build_message_log_panel();
    void build_bottom_band();
    void build_workspace_tools();
    void build_preview();
    void build_settings_page();
    void build_side_tabs();
    void set_drag_cursors();
    void build_image_dialogs();
    // The component settings page shown refreshes the panel (pending while updates are locked); the tab page area
    // shown puts the filter controls in the filter's order.
    void on_settings_page_shown(const Controls::ShowEventArgs& arguments);
    void on_tab_area_shown(const Controls::ShowEventArgs& arguments);
    void restore_splitters() override;
    void remember_splitters();
    void record_window_frame() override;
    void store_window_place() override;
    // Adds a row for a message just added to the log and brings it into view.
    void add_log_row(const std::wstring& text);
    // The window parts' events: EditorWindowEvents, bound by the form.
    bool is_new_filter() const override { return m_is_new_filter; }
    ColorInspectorForm* color_inspector() const override { return m_color_inspector.get(); }
    bool posted_rebuild(const ComponentSettingsRebuildEvent& event) const override;

    WindowParts m_parts;
    std::unique_ptr<ColorInspectorForm> m_color_inspector;
    std::unique_ptr<Controls::OpenDialog> m_open_dialog;
    std::unique_ptr<Controls::SaveDialog> m_save_dialog;
    // Editor state of the undoable actions.
    EditorPasteCascade m_paste;
    double m_notice_strip_shift = 0;
    PVNLib::RenderingSettings::ChannelsSettings m_channels_settings;
    PresetHost m_preset_host{*this};
    EditorPresetApplication m_preset_application{m_preset_host};
    // The undo step of a preset chosen in the presets panel, recorded once its images are loaded.
    std::unique_ptr<BaseAction> m_pending_preset_action;
    // The preset applied brings no randomizer entry: the randomizer starts anew from it once the copies have it.
    bool m_preset_restarts_randomizer = false;
    EditorPropertyEdit m_property_edit;
    EditorPlacementState m_placement;
    // Places the dialog for its kind beside the anchor or where it was closed, runs it, and remembers its place.
    template <class Run>
    bool run_placed(Controls::Form& dialog, std::int32_t kind, Controls::Control& anchor, Run&& run);
    EditorImages m_images{*this, *this, m_controls, m_services, m_document_services, m_resources};
    EditorEditing m_editing{
        *this, *this, *this, m_undo, m_paste, m_controls, m_parts, m_images, m_resources.get_component_clipboard()};
    EditorMenuCommands m_menu_commands{*this, *this, m_undo, m_services};
    EditorPreviewArea m_preview_area{*this,   *this,      m_update_lock,       m_mirror, m_controls,
                                     m_parts, m_services, m_document_services, m_images, m_editing};
    EditorPanelEvents m_panel_events{
        *this,      *this,       *this,           m_undo,    m_paste,  m_controls,    m_parts, m_images.state(),
        m_services, m_resources, m_menu_commands, m_editing, m_images, m_preview_area};
    EditorWindowEvents m_window_events{
        *this,     *this,          m_controls, m_parts, m_log, m_images.state(), m_services, m_document_services,
        m_editing, m_menu_commands};
    EditorWorkspaceEvents m_workspace_events{*this,      *this,          m_undo,   m_paste, m_images.state(),
                                             m_services, m_preview_area, m_editing};
    // The start's loading of the presets' images: under way, and the images that failed.
    EditorStartState m_start;
    // The presets' images loading, at the start or for an applied preset: its timer, its window, and whether an
    // applied preset's images are under way.
    EditorStartState m_preset_loading;
    EditorChannelsState m_channels;
    // The channel sets' memory without an active document whose channels settings are the preview's.
    std::map<std::int32_t, EditorChannelMemory> m_channel_memory;
};

} // namespace PVN
