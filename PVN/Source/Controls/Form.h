// A top-level window of the application that owns its native window and the child controls in
// it: the focused control, the process-wide mouse capture and the key-view order.
#pragma once

#include "Controls/Menu.h"
#include "Controls/Window.h"
#include "Zelk_Core/Environment.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Controls
{

class ChildControl;
class Form;
class PushButton;

// Window style flags of a form.
enum FormStyle : std::uint32_t
{
    FORM_RESIZABLE = 0x1,
    FORM_MINIATURIZABLE = 0x2,
    FORM_CLOSABLE = 0x4,
    FORM_UTILITY = 0x8,
    FORM_NO_TITLE = 0x10,
    FORM_UTILITY_LEVEL = 0x100,
};

class CloseQueryEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    static constexpr bool answers_raiser = true;
    explicit CloseQueryEventArgs(Form* sender_form) : sender(sender_form) {}
    Form* sender;
    // A handler clears it to keep the form open.
    bool can_close = true;
};

class ShowEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    ShowEventArgs(Control* sender_control, bool shown_flag) : sender(sender_control), shown(shown_flag) {}
    // The form, or the panel, that was shown or hidden.
    Control* sender;
    bool shown;
};

// A key a form or a control received: handlers may mark the event handled.
class KeyboardEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    KeyboardEventArgs(Control* sender_control, KeyboardEvent& key_event) : sender(sender_control), event(key_event) {}
    Control* sender;
    KeyboardEvent& event;
};

// The task that steps a modal form's native session once per pass of its environment.
class FormProcessingTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    explicit FormProcessingTask(Form* form) : m_form(form) {}
    FormProcessingTask(const FormProcessingTask& other)
        : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_form(other.m_form)
    {
    }
    bool equals(const Zelk::OS::Task& other) const override;
    bool process(Zelk::OS::Environment& environment) override;
    bool is_notification_required() const override { return true; }
    FormProcessingTask* clone() const override { return new FormProcessingTask(*this); }
    Form* get_form() const { return m_form; }

private:
    Form* m_form;
};

class Form : public Window
{
public:
    // Creates the hidden native window with the content rectangle (0, 0, 100, 100) and the style
    // of the flags, on the environment that will run the form (null: no modal runs).
    // With language_edit, localized edits of the form edit the value of the form's language.
    explicit Form(Zelk::OS::Environment* environment, std::uint32_t style_flags = FORM_RESIZABLE | FORM_CLOSABLE,
                  Control* parent = nullptr, bool language_edit = false);
    ~Form() override;

    void release() override;
    // Closes and disposes the native window and detaches the control.
    void dispose() override;
    void dispatch_event(MessageEvent& event) override;
    // The Window behaviour, then the items of the main menu follow.
    void set_enabled(bool enabled) override;
    // Raises the show event; a form being shown makes its main menu the menu bar.
    void on_show(ShowHideEvent& event) override;
    // The window is on screen: raises the after-show event.
    virtual void on_after_show(ShowHideEvent& event);
    void on_child_modal_state(Window* child, bool enable) override;

    // The button that Return presses when no control took the key: a push button of this form
    // (ArgumentError otherwise); null takes the default away.
    void set_default_button(PushButton* button);
    PushButton* get_default_button() const { return m_default_button; }
    // The button made the window's default now.
    PushButton* get_current_default_button() const { return m_current_default_button; }
    // A control that goes stops being the default button.
    void forget_default_button(const ChildControl* control);

    // Marks the window as having unsaved changes.
    void set_modified(bool modified);
    bool is_modified() const;
    bool is_minimized() const { return false; }
    bool is_maximized() const;
    // The window's place as it is stored: the left and top of its frame (title bar included) and,
    // as right and bottom, those plus the client size; of the normal state while maximized.
    ControlRect get_placement() const;
    // Puts the window at a stored place, moved and shrunk where needed so that the whole frame lies
    // on a display whatever the place held.
    void set_placement(const ControlRect& placement);
    // Hooks for the application's forms, at the end of their construction and after changes of
    // their state; nothing to do on this platform.
    void complete_construction() {}
    void update_native_state() {}

    // Moves and resizes the window so that its client area covers the rectangle (screen
    // coordinates).
    void set_client_rect(const ControlRect& rect);
    MainMenu& get_main_menu() { return m_main_menu; }
    // True while a modal child form shows a menu bar of its own.
    bool is_menu_replaced() const { return m_menu_replaced; }
    const std::string& get_language() const { return m_language; }
    bool is_language_edit_enabled() const { return m_language_edit; }

    // Shows the form modally and runs its environment until the run ends; the modal result.
    std::int32_t show_modal(std::int32_t kind);
    // After the close query: stores the result; a non-zero result ends a running modal run.
    void set_modal_result(std::int32_t result);
    std::int32_t get_modal_result() const { return m_modal_result; }
    // Asks the native session of the form's window to quit at its next step.
    void request_close();
    // request_close for the form of every environment's modal run, from the highest address down.
    static void request_quit_all();
    Zelk::OS::Environment* get_environment() const { return m_environment; }
    // How many forms were built on the environment (0 when none).
    static std::int32_t get_environment_count(const Zelk::OS::Environment* environment);
    // The registered environments, ordered by their addresses.
    static std::vector<Zelk::OS::Environment*> get_environments();
    // The form whose modal run the environment runs, or null; RuntimeError for a foreign task
    // under the form task's name.
    static Form* get_running_form(Zelk::OS::Environment& environment);
    // The registered environment of the lowest address, or null when no form exists.
    static Zelk::OS::Environment* get_first_environment();

    // The callback every form installs on the application object, with itself as the context (the
    // form built last is the context from then on): application events go to the application
    // handler, any other event to the context form's dispatch. True whatever the dispatch
    // answered; a failure is logged once with the event's description and passed on.
    static bool on_native_event(Zelk::NativeEvent* event, void* form);

    ControlEvent m_close_query_event;
    ControlEvent m_show_event;
    ControlEvent m_after_show_event;
    ControlEvent m_activated_event;
    ControlEvent m_deactivated_event;
    ControlEvent m_key_down_event;
    ControlEvent m_key_up_event;
    // The Option modifier was pressed or released.
    ControlEvent m_alt_key_down_event;
    ControlEvent m_alt_key_up_event;
    // The window moved or was resized.
    ControlEvent m_bounds_changed_event;
    // A further window notification: after a resize, once the children took their anchored places and the
    // move-or-resize handlers ran, the window's content has a new layout (a move alone raises nothing).
    ControlEvent m_layout_changed_event;
    // The window's backing scale changed.
    ControlEvent m_scale_changed_event;
    // A form inherits no font.
    ControlStyle get_style() const override;

    // The control owning the window's first responder, or null; with only_registered, also null
    // when that control is not in the focus order.
    ChildControl* get_focused_control(bool only_registered) const;
    // Keyboard navigation over the focus order: gives focus to the next (or previous) visible,
    // enabled tab-stop control after the current one, wrapping around at most once.
    void focus_next(ChildControl* current, bool forward);

    // Child control notifications: 0 joins the focus order, 1 leaves it, 2 and 3 register and
    // unregister a localized control.
    void on_child_control_notification(ChildControl* control, std::int32_t code);
    // The window itself takes the keyboard focus (no control has it).
    void take_focus();
    void activate_form();

    // Raises the key-down event; Command-W ends a modal run with result 2, Escape ends the drag
    // of the form's drag source.
    void on_key_down(KeyboardEvent& event) override;
    void on_key_up(KeyboardEvent& event) override;
    void on_sys_key_down(KeyboardEvent& event) override;
    void on_sys_key_up(KeyboardEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    // Raises the scale-changed event, then the children follow the change.
    void on_scale_changed(double scale_x, double scale_y) override;

    void set_drag_source(ChildControl* control) { m_drag_source = control; }
    ChildControl* get_drag_source() const { return m_drag_source; }
    // Cursors of a drag: accepted with DRAG_MOVE or DRAG_COPY, and declined.
    void set_move_cursor(const Zelk::NSCursor_Wrapper* cursor) { m_move_cursor = cursor; }
    const Zelk::NSCursor_Wrapper* get_move_cursor() const { return m_move_cursor; }
    void set_copy_cursor(const Zelk::NSCursor_Wrapper* cursor) { m_copy_cursor = cursor; }
    const Zelk::NSCursor_Wrapper* get_copy_cursor() const { return m_copy_cursor; }
    void set_declined_cursor(const Zelk::NSCursor_Wrapper* cursor) { m_declined_cursor = cursor; }
    // StateError when unset.
    const Zelk::NSCursor_Wrapper* get_declined_cursor() const;

    // The process-wide mouse-capture view: the view of the control that captured the mouse.
    static Zelk::NSView_Wrapper* get_capture_view();
    // The control's view becomes the capture view (a control without a view clears it).
    static void set_capture_view(Control* control);
    static void clear_capture_view();

private:
    // Raises the close query; false when a handler vetoed.
    bool query_close();
    void leave_environment(Zelk::OS::Environment* environment, bool report_missing);

    void delete_event_handlers();
    // Delivers a form event of the class of form events to the form through its window.
    void send_own_event(std::int32_t id);
    void raise_key_event(const ControlEvent& key_event, KeyboardEvent& event);
    // A modal child blocks the form, which takes the keyboard from its control (a text field loses its selection
    // with it): the control and its selection are noted, and given back when the child ends.
    void note_blocked_focus();
    void give_back_blocked_focus();

    Zelk::OS::Environment* m_environment;
    MainMenu m_main_menu;
    std::string m_language;
    bool m_language_edit;
    bool m_menu_replaced = false;
    // The control that had the keyboard when a modal child blocked the form, and its text selection (start and
    // length in the field's units; a negative start: none).
    // The control by its address and its native view's, compared only: either may have gone while the child ran.
    ChildControl* m_blocked_control = nullptr;
    const void* m_blocked_view = nullptr;
    std::int64_t m_blocked_selection_start = -1;
    std::int64_t m_blocked_selection_length = 0;
    PushButton* m_default_button = nullptr;
    PushButton* m_current_default_button = nullptr;
    std::int32_t m_modal_result = 0;
    std::map<std::uint32_t, ChildControl*> m_focus_order;
    std::set<Control*> m_localized_controls;
    ChildControl* m_drag_source = nullptr;
    const Zelk::NSCursor_Wrapper* m_move_cursor = nullptr;
    const Zelk::NSCursor_Wrapper* m_copy_cursor = nullptr;
    const Zelk::NSCursor_Wrapper* m_declined_cursor = nullptr;
};

} // namespace Controls
