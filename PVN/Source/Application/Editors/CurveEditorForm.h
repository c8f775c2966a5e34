// The modal "Curve Editor" window: edits the curve of a curve control in a curve area with a tool
// bar (Select, Pan, Zoom, Zoom 1:1, Add Point, Delete Point), the "Curve Continuation" group
// (leftward and rightward types, their link, Periodic) and the selection panel. Every change is an
// action of the window's own undo list and reaches the curve control at once; execute answers OK
// or Cancel and the caller puts the saved curve back after Cancel. UI thread only.
#pragma once

#include "Application/Actions/Curves/CurveEditorOperations.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Editors/CurvePointPanel.h"
#include "Controls/CurveEditor/CurveChangeTemplateArgs.h"
#include "Controls/Form.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{
class CheckBox;
class ComboBox;
class ContextMenuEventArgs;
class CurveControl;
class CurveEditorControl;
class Edit;
class CustomPanel;
class GroupBox;
class KeyboardEventArgs;
class LinkLabel;
class TimerEventArgs;
class TimerWrapper;
class Panel;
class PushButton;
class SegmentedControl;
} // namespace Controls

namespace PVN
{

class ServicesHost;

class CurveEditorForm : public Zelk::Object, public Zelk::Features::NonCopyable, public CurveEditorOperations
{
public:
    // The cursors of the curve area come from the images folder (the application's resources when empty); the
    // tool pictures and help come from the services.
    CurveEditorForm(Controls::Control* parent, ServicesHost& services,
                    const std::wstring& images_folder = std::wstring());
    ~CurveEditorForm() override;
    void release() override;
    void dispose() override;

    Controls::Form& get_form() { return *m_form; }
    void set_invert_mouse_wheel_zoom(bool invert);
    // Edits the control's curve modally; true after OK. Zelk::ArgumentError "Invalid left continuation
    // type %d for the seamless curve" (or right) for a periodic curve that does not repeat on both sides.
    bool execute(Controls::CurveControl& control);

    // What the curve actions call.
    void drag_control_points(const ModifyPointInfo& info) override;
    void undo_drag_control_points(const ModifyPointInfo& info) override;
    void convert_control_points(const std::vector<CurvePointEntry>& points, int32_t type) override;
    void restore_control_points(const std::vector<CurvePointEntry>& points) override;
    void insert_control_point(const AddPointInfo& info) override;
    void remove_inserted_control_point(const AddPointInfo& info) override;
    void delete_control_points(const DeletePointInfo& info) override;
    void restore_deleted_control_points(const DeletePointInfo& info) override;
    void apply_curve_selection(const CurveSelectionChangeInfo& info) override;
    void restore_curve_selection(const CurveSelectionChangeInfo& info) override;
    void set_continuation_types(int32_t left, int32_t right) override;
    void set_periodic(bool periodic) override;
    void restore_periodic(const SeamlessState& info) override;
    void show_message_box(const std::wstring& message) override;

    // The window's commands.
    void add_point();
    void delete_points();
    void convert_selected_points(int32_t type);
    // Undo and redo of the curve area's steps. Zelk::StateError "Unable to perform Undo operation" when there
    // is nothing to undo or a text field has the focus; redo with a text field focused raises
    // Zelk::StateError "Unexpected edit control type %ls.".
    void undo();
    void redo();
    bool can_undo() const;
    bool can_redo() const;

    // Parts, for the callers' and the tests' use.
    Controls::CurveEditorControl& get_curve_editor() { return *m_curve_editor; }
    UndoRedoList& get_undo_list() { return *m_undo_list; }
    CurvePointPanel& get_point_panel() { return *m_point_panel; }
    Controls::ComboBox& get_left_continuation() { return *m_left_continuation; }
    Controls::ComboBox& get_right_continuation() { return *m_right_continuation; }
    Controls::CheckBox& get_periodic_check() { return *m_periodic_check; }
    Controls::PushButton& get_lock_button() { return *m_lock_button; }
    Controls::PushButton& get_unlock_button() { return *m_unlock_button; }
    Controls::PushButton& get_ok_button() { return *m_ok; }
    Controls::PushButton& get_cancel_button() { return *m_cancel; }
    Controls::PushButton& get_zoom_button() { return *m_zoom_button; }
    Controls::PushButton& get_add_button() { return *m_add_button; }
    Controls::PushButton& get_delete_button() { return *m_delete_button; }
    bool is_continuation_locked() const { return m_continuation_locked; }

private:
    void build();
    void bind_curve_editor_events();
    void refresh_after_change(Controls::ChildControl* except);
    void update_continuation_controls();
    void update_selection_panel(Controls::ChildControl* except = nullptr);
    void show_lock_state();
    Controls::Edit* focused_text_field() const;
    void perform(BaseAction& action);

    void on_ok(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_help(const Controls::ControlNotificationEventArgs& arguments);
    void on_tool(const Controls::ControlNotificationEventArgs& arguments);
    void on_zoom_one(const Controls::ControlNotificationEventArgs& arguments);
    void on_add_button(const Controls::ControlNotificationEventArgs& arguments);
    void on_delete_button(const Controls::ControlNotificationEventArgs& arguments);
    void on_continuation(const Controls::ControlNotificationEventArgs& arguments);
    void on_lock(const Controls::ControlNotificationEventArgs& arguments);
    void on_periodic(const Controls::ControlNotificationEventArgs& arguments);
    void on_close_query(Controls::CloseQueryEventArgs& arguments);
    void on_key_down(const Controls::KeyboardEventArgs& arguments);
    void on_key_up(const Controls::KeyboardEventArgs& arguments);
    void on_alt_down(const Controls::KeyboardEventArgs& arguments);
    void on_alt_up(const Controls::KeyboardEventArgs& arguments);
    void on_context_menu(Controls::ContextMenuEventArgs& arguments);

    void on_curve_change(const Controls::ControlNotificationEventArgs& arguments);
    void on_selection_changing(const Controls::ControlNotificationEventArgs& arguments);
    void on_selection_change(const Controls::CurveChangeTemplateArgs<CurveSelectionChangeInfo>& arguments);
    void on_point_change_start(const Controls::ControlNotificationEventArgs& arguments);
    void on_point_change(const Controls::CurveChangeTemplateArgs<ModifyPointInfo>& arguments);
    void on_add_point(const Controls::CurveChangeTemplateArgs<AddPointInfo>& arguments);
    void on_delete_points(const Controls::CurveChangeTemplateArgs<DeletePointInfo>& arguments);
    void on_inspection_change(const Controls::ControlNotificationEventArgs& arguments);
    void on_zoom_change(const Controls::ControlNotificationEventArgs& arguments);
    // The curve area is about to act: a point field's change ends first, with its value.
    void on_finish_owner_change(const Controls::ControlNotificationEventArgs& arguments);
    void add_point_with(const AddPointInfo& info);
    void delete_points_with(const DeletePointInfo& info);
    Zelk::NativePoint curve_area_centre() const;
    // A window that gains the keyboard focus missed the key changes made elsewhere: a moment later the
    // curve area takes the keys held then.
    void on_activated(const Controls::ControlNotificationEventArgs& arguments);
    void on_focus_timer(const Controls::TimerEventArgs& arguments);
    void release_focus_timer();

    std::unique_ptr<Controls::Form> m_form;
    ServicesHost& m_services;
    std::wstring m_images_folder;
    bool m_accepted = true;
    std::unique_ptr<UndoRedoList> m_undo_list;
    std::unique_ptr<Controls::TimerWrapper> m_focus_timer;
    Controls::Panel* m_panel = nullptr;
    Controls::PushButton* m_ok = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    Controls::LinkLabel* m_help = nullptr;
    Controls::SegmentedControl* m_tool_selector = nullptr;
    Controls::PushButton* m_zoom_button = nullptr;
    Controls::PushButton* m_add_button = nullptr;
    Controls::PushButton* m_delete_button = nullptr;
    Controls::CustomPanel* m_curve_area = nullptr;
    Controls::CurveEditorControl* m_curve_editor = nullptr;
    Controls::GroupBox* m_continuation_group = nullptr;
    Controls::ComboBox* m_left_continuation = nullptr;
    Controls::ComboBox* m_right_continuation = nullptr;
    Controls::PushButton* m_lock_button = nullptr;
    Controls::PushButton* m_unlock_button = nullptr;
    Controls::CheckBox* m_periodic_check = nullptr;
    bool m_continuation_locked = false;
    std::unique_ptr<CurvePointPanel> m_point_panel;
    Controls::CurveControl* m_curve_control = nullptr;
};

} // namespace PVN
