// The base of every control that lives inside a form: knows its form, re-lays itself out when its
// parent's client area changes (anchors), counts its mouse captures and turns the view's focus
// changes into focus events.
#pragma once

#include "Controls/Control.h"
#include "Controls/EditCommands.h"
#include "Zelk_Core/CFStringHolder.h"
#include "Zelk_UI/ToolTipProvider.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Controls
{

class Form;

// Notifications a child control passes to its form.
enum FormNotification : std::int32_t
{
    REGISTER_FOCUS_ORDER = 0,   // the control takes its place in the focus order
    UNREGISTER_FOCUS_ORDER = 1, // it leaves it
    REGISTER_LOCALIZED = 2,     // the control is to be told of language changes
    UNREGISTER_LOCALIZED = 3,   // no longer
};

// Anchor bits.
enum AnchorBits : std::uint32_t
{
    ANCHOR_LEFT = 1,
    ANCHOR_TOP = 2,
    ANCHOR_RIGHT = 4,
    ANCHOR_BOTTOM = 8,
};

// Left and top of the control and its distances from the parent's right and bottom client edges,
// taken at the last set_bounds.
struct AnchorRecord
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

class DragStartQueryEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    static constexpr bool answers_raiser = true;
    DragStartQueryEventArgs(Control* sender_control, const Zelk::NativePoint& at, const std::uint32_t* modifier_bits)
        : sender(sender_control), point(at), modifiers(modifier_bits)
    {
    }
    Control* sender;
    Zelk::NativePoint point;
    // Set by a handler that lets the drag start.
    bool allowed = false;
    const std::uint32_t* modifiers;
};

class DragGetDataArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    static constexpr bool answers_raiser = true;
    DragGetDataArgs(Control* sender_control, const Zelk::NativePoint* start)
        : sender(sender_control), start_point(start)
    {
    }
    Control* sender;
    const Zelk::NativePoint* start_point;
    // Set by the handler.
    void* data = nullptr;
};

class ContextMenuEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    static constexpr bool answers_raiser = true;
    ContextMenuEventArgs(Control* sender_control, const Zelk::NativePoint& screen_point)
        : sender(sender_control), point(screen_point)
    {
    }
    Control* sender;
    // In screen coordinates.
    Zelk::NativePoint point;
};

class ChildControl : public Control
{
public:
    using ToolTipCallback = std::function<std::wstring(const Zelk::NativePoint&)>;

    // Asks the control's callback for the tooltip text at a point of its view.
    class ToolTipProvider : public Zelk::IToolTipProvider
    {
    public:
        Zelk::Platform::NativeString* get_tooltip(const Zelk::NativePoint& point) override;
        ToolTipCallback callback;

    private:
        std::unique_ptr<Zelk::CFStringHolder> m_cached;
    };

    // The owning form is the parent's form for a child-control parent, else the parent itself,
    // which must be a form (TypeCastError otherwise).
    explicit ChildControl(Control* parent);
    ~ChildControl() override;

    void release() override;
    void dispose() override;
    void set_bounds(const ControlRect& rect) override;
    bool set_focus() override;
    bool is_child_control() const override { return true; }
    bool can_start_drag() const override { return m_allow_drag; }
    void dispatch_event(MessageEvent& event) override;
    void apply_visibility(bool shown) override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_leave(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    void on_key_up(KeyboardEvent& event) override;
    void on_sys_key_down(KeyboardEvent& event) override;
    void on_sys_key_up(KeyboardEvent& event) override;

    // Ends an armed drag: releases the capture and restores the cursor.
    virtual void end_drag();
    // Raises the context-menu event at the screen point.
    virtual void on_context_menu(const Zelk::NativePoint& screen_point);
    // A hook through which a control can change a rectangle it is given; nothing here.
    virtual void adjust_bounds(ControlRect&) {}

    // The edit commands the control offers; none here.
    virtual EditCommands get_edit_commands() const { return {}; }
    // Ends the input in progress as Return or the loss of focus would; nothing here.
    virtual void commit_input() {}
    virtual void on_command(CommandEvent& event) { event.processed = true; }
    virtual void on_focus_changed(FocusEvent& event) { event.processed = true; }
    // Shows the control's text in its form's current language; only localized controls can, the
    // others raise StateError.
    virtual void update_language();
    // Commits an in-place edit in progress, which ends the control's editing session on its form's
    // undo list; nothing here. Called when another control starts a session.
    virtual void finish_editing() {}
    // A yes-or-no question that the window layer may put to a control; no here (the filter preview says yes).
    virtual bool answers_window_query() const { return false; }

    Form* get_form() const { return m_form; }
    // The place in the form's focus order; 0 leaves it.
    virtual void set_focus_order(std::uint32_t number);
    virtual std::uint32_t get_focus_order() const { return m_focus_order; }
    // Passes a notification (a FormNotification) about this control to its form.
    void notify_form(std::int32_t code);
    bool is_focused() const;
    // False when the control or a parent that is a child control is disabled; the form's own state does not
    // count (is_enabled_in_chain counts it).
    bool is_enabled_with_ancestors() const;
    void set_visible(bool visible);
    void set_allow_drag(bool allow) { m_allow_drag = allow; }
    void set_self_drop_only(bool flag) { m_self_drop_only = flag; }
    bool is_self_drop_only() const { return m_self_drop_only; }
    bool is_drag_armed() const { return m_drag_armed; }
    bool is_dragging() const { return m_dragging; }
    // The data of the running drag, from the drag-data handler (null without one).
    void* get_drag_data();
    // Registers the view's tooltip area with the callback.
    void set_tooltip_provider(ToolTipCallback callback);
    // The text the tooltip would show at a point of the view (empty without a callback).
    std::wstring get_tooltip_text(const Zelk::NativePoint& point) const
    {
        return m_tooltip_provider.callback ? m_tooltip_provider.callback(point) : std::wstring();
    }

    // Requires one of the horizontal and one of the vertical bits.
    void set_anchors(std::uint32_t anchors);
    std::uint32_t get_anchors() const { return m_anchors; }
    const AnchorRecord& get_anchor_record() const { return m_anchor_record; }
    // Moves and resizes the control so that anchored edges keep their distances in the parent's
    // new client rectangle.
    void apply_anchors(const ControlRect& client);

    // Counted mouse capture: the first level makes the view the process-wide capture view.
    void begin_capture();
    // Drops one level (or all); at zero clears the capture view when it is this control's view.
    void end_capture(bool release_all);
    std::uint32_t get_capture_count() const { return m_capture_count; }

    ControlEvent m_drag_data_event;
    ControlEvent m_drag_start_query_event;
    ControlEvent m_context_menu_event;

private:
    // Deletes the three event handlers and drops the links of a drag.
    void forget_drag_links();
    // One step of a running drag at the point (control coordinates) with the modifiers.
    void track_drag(const Zelk::NativePoint& point, const std::uint32_t* modifiers);
    Control* find_drop_target(const Zelk::NativePoint& point);
    // Tells the control the drag is over, if it is over one, that it has left.
    void leave_drop_target();
    void drag_with_current_mouse(const KeyboardEvent& event);
    void register_tooltip_area();

    Form* m_form = nullptr;
    std::uint32_t m_focus_order = 0;
    std::uint32_t m_anchors = ANCHOR_LEFT | ANCHOR_TOP;
    AnchorRecord m_anchor_record;
    bool m_allow_drag = false;
    Zelk::NativePoint m_drag_start_point{-1, -1};
    bool m_dragging = false;
    bool m_drag_armed = false;
    bool m_self_drop_only = false;
    Control* m_drop_target = nullptr;
    const Zelk::NSCursor_Wrapper* m_saved_cursor = nullptr;
    Zelk::NativePoint m_context_menu_point{-1, -1};
    bool m_context_menu_pending = false;
    std::uint32_t m_capture_count = 0;
    std::wstring m_tooltip_text;
    ToolTipProvider m_tooltip_provider;
};

} // namespace Controls
