// The filter editor's editing and the graph's structure: the edit commands (Undo, Redo, Cut, Copy, Paste, Clear, Select
// All) for the focused text field or script editor or else the workspace, creating and deleting components in every
// instance of a group, grouping and ungrouping, the workspace's context menus, the preview lock's items, and a custom
// class's change as one undo step. The form owns one, reached as editing(), and gives it what it works on at
// construction (the preview area's selection view just after). Its bodies are EditorEditing.cpp (the edit commands,
// pasting and creating), FilterEditorStructure.cpp (creating in every instance, deleting, grouping),
// FilterEditorContextMenus.cpp (the context menus and the preview lock) and FilterEditorClassChange.cpp (a custom
// class's change). UI thread only.
#pragma once

#include "Application/Actions/Settings/SizeFactor.h"
#include "Application/Editor/EditorComponentCommands.h"
#include "Application/Editor/EditorComponentSteps.h"
#include "Application/Editor/EditorPreviewCommands.h"
#include "Application/Editor/EditorSelectionCommands.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "Controls/EditCommands.h"

#include "Zelk_Core/Object.h"
#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace Controls
{
class Control;
class ContextMenuEventArgs;
class ControlNotificationEventArgs;
class PopupMenu;
} // namespace Controls

namespace PVNLib
{
class ConnectionPoint;
class CustomClassDefinition;
class FilterItem;
class Preset;
} // namespace PVNLib

namespace PVN
{

class BaseAction;
class CommandSteps;
class ComponentClipboard;
class CreateComponentAction;
struct EditorControls;
class EditorEditingSession;
class EditorImageProgress;
struct EditorPasteCascade;
class EditorSelectionQueries;
class EditorSelectionView;
struct EditorWindowParts;
class UndoRedoList;

class EditorEditing : public EditorComponentSteps,
                      public EditorComponentCommands,
                      public EditorSelectionCommands,
                      public EditorPreviewCommands,
                      public virtual Zelk::Features::NonCopyable
{
public:
    using GroupSet = FilterEditorOperations::GroupSet;
    using NameMap = FilterEditorOperations::NameMap;
    using NameTable = FilterEditorOperations::NameTable;
    using GroupPairs = FilterEditorOperations::GroupPairs;

    // The images area is reached only through what it offers (its notices over the preview).
    // Given the window's operations (the steps' target), its selection queries, what else the editing asks of it
    // (EditorEditingSession), the undo list, the paste cascade, the controls and window parts, the images'
    // notices and the application's component clipboard.
    EditorEditing(FilterEditorOperations& operations, const EditorSelectionQueries& queries,
                  EditorEditingSession& session, UndoRedoList& undo, EditorPasteCascade& paste,
                  const EditorControls& controls, const EditorWindowParts& parts, EditorImageProgress& images,
                  ComponentClipboard& clipboard)
        : m_operations(operations), m_queries(queries), m_session(session), m_undo(undo), m_paste(paste),
          m_controls(controls), m_parts(parts), m_images(images), m_clipboard(clipboard)
    {
    }
    // The preview area is built after the editing: the form hands its selection view over first in its
    // constructor.
    void use_selection_view(const EditorSelectionView& view) { m_selection_view = &view; }

    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void clear();
    void select_all();
    // The focused text or script edit, else the workspace.
    Controls::Control* get_edit_target() const;
    // The edit command bits (Controls::EditCommand) the edit target allows.
    std::uint32_t get_edit_commands() const;
    void select_subtree();
    void select_filter_controls();
    void group_selected_components();
    void ungroup_selected_group();
    void make_group_unique() override;
    void delete_selection() override;
    bool is_selected_group_shared() const;
    // A component of the class at the workspace point (workspace coordinates), in every instance of the shown
    // group, joined by its default connection to what lies under the point; one undo step.
    void create_component(const std::wstring& class_name, const Zelk::NativePoint& point) override;
    // The unexecuted creation of one component in every instance of the group (empty: the top level), joined to
    // the master's counterparts when a master is named; name receives the component's name in that group.
    std::unique_ptr<CreateComponentAction> make_create_component_action(const std::wstring& class_name,
                                                                        const std::wstring& group,
                                                                        const std::wstring& master,
                                                                        const WorkspaceRect& rectangle,
                                                                        std::wstring& name) const override;
    // One new name per instance of the group's class ("blend 02", ...), the instances in text order.
    void generate_instance_component_names(const std::wstring& class_name, const std::wstring& group,
                                           NameMap& names) const;
    // The applied deletion of the workspace selection, or none when nothing deletable is selected.
    std::unique_ptr<BaseAction> make_delete_selection_action();
    // The components that Cut and Copy hold: the application's, kept for the life of the process.
    ComponentClipboard& component_clipboard() const { return m_clipboard; }

    // ---- Context menus ----
    // One entry of the workspace's context menus: the item menu (true) or the workspace menu.
    using ContextEntry = EditorContextEntry;
    std::vector<ContextEntry> workspace_menu_entries(bool item_menu) const;
    // The preview's context menu: Copy Image, Paste Image, the zoom commands and Show Border, each enabled as the
    // main menu's command of its identifier allows it.
    std::vector<ContextEntry> preview_menu_entries() const override;
    // Fills the item menu (true) or the workspace menu with its entries, each item's handler bound to its click.
    void fill_workspace_context_menu(Controls::PopupMenu& menu, bool item_menu);
    void show_workspace_context_menu(Controls::ContextMenuEventArgs& arguments);
    void show_zoom_context_menu(Controls::ContextMenuEventArgs& arguments);
    // The item menu's own items: the default values of the selection saved or reset by the workspace, and the
    // order of the selected group's inputs.
    void on_save_default_values();
    void on_reset_default_values();
    void on_order_of_inputs();
    // The handlers bound to the context menu's items: an item that the main menu also has runs its command.
    void on_context_command(const Controls::ControlNotificationEventArgs& arguments);
    void on_save_default_values_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_reset_default_values_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_create_note_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_order_of_inputs_clicked(const Controls::ControlNotificationEventArgs& arguments);

    // ---- Creation steps, shared with the palette and the grouping ----
    // A control made inside the group becomes one of its inputs: the group's class takes the new interface.
    void add_group_control_actions(CommandSteps& steps, const std::wstring& group);
    // The size change of the preview since size_before, as a step of its own when the size changed.
    void add_size_change_step(CommandSteps& steps, const SizeFactor& size_before);
    // A creation's first steps: a script class's own class, the component in every instance of the group, the size
    // factor it changed and, for a control inside a group, the group's new interface; returns the new name.
    std::wstring add_creation_steps(CommandSteps& steps, const std::wstring& given_class, const std::wstring& group,
                                    const std::wstring& master, const WorkspaceRect& rectangle);
    // Runs a creation under the update lock with rendering held: the class is checked first, and the non-seamless
    // notice follows when the new component ended seamless tiling. The body returns the new component's name.
    void run_creation(const std::wstring& given_class, const std::function<std::wstring()>& body);
    // The step that selects the item alone.
    void add_select_only_step(CommandSteps& steps, PVNLib::FilterItem& item) override;

    // ---- The preview lock ----
    // The preview locked on the selected component while the Lock Preview check box is checked, else unlocked.
    void apply_lock_preview();
    // The Lock Preview menu items: the check box turns over and the lock follows it.
    void toggle_preview_lock();
    // The Lock Preview check box was clicked: the lock follows its new state.
    void follow_preview_lock_box() override;

    // ---- Custom classes ----
    // The class of the item (a group or a script) and of every other instance of it replaced as one step;
    // affects_controls_order: the controls order follows the new controls (the class's own editor).
    void change_custom_class(PVNLib::FilterItem& item, const PVNLib::CustomClassDefinition& old_definition,
                             const PVNLib::CustomClassDefinition& new_definition, bool affects_controls_order) override;
    // The inputs order dialog for the group's class (nothing for an empty name).
    void edit_inputs_order(const std::wstring& component_name);
    bool can_order_inputs() const;

    // ---- View ----
    void set_thumbnail_size_command(std::int32_t size);
    // Enables the zoom items and sets the preview's border from the zoom factor; false disables them all.
    void update_preview_menu(bool enabled) override;

    // ---- Events bound by the form and its workspace events ----
    void on_workspace_context_menu(Controls::ContextMenuEventArgs& arguments) override;
    void on_group_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_ungroup_clicked(const Controls::ControlNotificationEventArgs& arguments);

private:
    // A value a control is being edited to is taken before a context menu's item acts on the workspace.
    void finish_control_edit();
    void copy_components(bool cut);
    void paste_components();

    // Each component a deletion removes, with whether the user selected it.
    using DeletionRecord = std::vector<std::pair<std::wstring, bool>>;
    // The steps of make_delete_selection_action. The record of the selected components: them, everything inside
    // the groups among them and every loop slave of any of these, selected or not (collect_deletion_record).
    DeletionRecord make_deletion_record(const std::set<std::wstring>& selected) const;
    // The selected wires taken off, and inside a group the outside wires of the inputs the deleted controls
    // stood for. deleted_items: how many items (components and wires) are deleted, the bound of the walk.
    void add_disconnection_steps(CommandSteps& steps, const std::vector<const PVNLib::ConnectionPoint*>& connections,
                                 const std::set<std::wstring>& deleted, std::size_t deleted_items);
    // The view's step, the preview's unlock, the components' removal with the custom classes they leave unused,
    // the group class's inputs and the locks.
    void add_removal_steps(CommandSteps& steps, const DeletionRecord& record, bool control_deleted);
    // The controls order brought from the one before a change to the workspace's present one, as a step of steps.
    void execute_controls_order_step(CommandSteps& steps, const std::vector<std::wstring>& order_before);
    // The deletion in one step with the controls order and the presets that lose the deleted controls.
    std::unique_ptr<BaseAction> with_order_and_presets_steps(const BaseAction& deletion,
                                                             const std::vector<std::wstring>& order_before,
                                                             const std::vector<PVNLib::Preset>& presets_before);

    FilterEditorOperations& m_operations;
    const EditorSelectionQueries& m_queries;
    EditorEditingSession& m_session;
    UndoRedoList& m_undo;
    EditorPasteCascade& m_paste;
    const EditorControls& m_controls;
    const EditorWindowParts& m_parts;
    EditorImageProgress& m_images;
    ComponentClipboard& m_clipboard;
    const EditorSelectionView* m_selection_view = nullptr;
    // Where the last workspace or item menu opened, in workspace coordinates ("Create Note" puts its note there).
    Zelk::NativePoint m_context_menu_point;
};

} // namespace PVN
