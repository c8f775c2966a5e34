// The root of every control and window of the control library: binds one native window or view
// wrapper to a library object, keeps the tree of child controls, and gives the library one
// vocabulary for geometry, visibility, focus, text, fonts, cursors, redrawing and the life of the
// native object. Native events arrive through the control handler installed on the wrapper.
#pragma once

#include "Controls/MessageEvents.h"
#include "Controls/NativeHandle.h"
#include "Controls/Region.h"
#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_UI/CGPath_Wrapper.h"
#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zelk
{
class NSCursor_Wrapper;
class NSResponder_Wrapper;
class NSView_Wrapper;
class NSWindow_Wrapper;
class NativeFont;
class TrackingArea;
} // namespace Zelk

namespace Controls
{

class ChildControl;
class Form;

class UIObject : public Zelk::Object
{
};

// Left, top, right, bottom.
struct ControlRect
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    friend bool operator==(const ControlRect&, const ControlRect&) = default;
};

// The rectangle with right at least left + 1 and bottom at least top + 1.
ControlRect normalized(const ControlRect& rect);
ControlRect rect_from_frame(const Zelk::NativeRect& frame);

// One event a control raises: an owned handler, or none, and a suppression flag.
class ControlEvent
{
public:
    ControlEvent() = default;
    ControlEvent(const ControlEvent&) = delete;
    ControlEvent& operator=(const ControlEvent&) = delete;

    // Replaces (and deletes) the previous handler; the handler already bound stays as it is.
    void set_handler(Zelk::Events::BaseEventInvokeAdapter* handler)
    {
        if (handler != m_handler.get())
            m_handler.reset(handler);
    }
    Zelk::Events::BaseEventInvokeAdapter* get_handler() const { return m_handler.get(); }
    void delete_handler() { m_handler.reset(); }
    void set_suppressed(bool flag) { m_suppressed = flag; }
    bool is_suppressed() const { return m_suppressed; }
    bool can_raise() const { return m_handler && !m_suppressed; }
    // Calls the handler with the arguments unless suppressed or without a handler: mutable for a record that
    // answers the raiser (or one known only as BaseEventArgs), read-only otherwise.
    template <class Arguments>
    requires std::derived_from<std::remove_const_t<Arguments>, Zelk::Events::BaseEventArgs>
    void raise(Arguments& arguments) const
    {
        if (can_raise())
            Zelk::Events::invoke_as_raised(*m_handler, arguments);
    }

private:
    std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter> m_handler;
    bool m_suppressed = false;
};

struct ControlStyle
{
    std::uint8_t inherits_font = 0;
    std::uint8_t draws_own_text = 0;
    std::uint8_t keys_pass_through = 0;
    std::uint8_t accepts_first_responder = 0;
    std::uint8_t wants_return = 0;
    std::uint8_t reserved_flag = 0;
    std::uint8_t tab_stop = 0;
};

const wchar_t* get_default_font_name();

struct FontInfo
{
    std::wstring face = get_default_font_name();
    // In 96-dpi units.
    double size = 14.0;
    std::int32_t style = 0;

    static FontInfo from_font(const Zelk::NativeFont* font);
    Zelk::NativeFont* create_font() const;
};

void free_font(Zelk::NativeFont* font);

// A click or a notification; the sender is the control, or the menu item, that raised it.
class ControlNotificationEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    explicit ControlNotificationEventArgs(UIObject* sender_object) : sender(sender_object) {}
    UIObject* sender;
};

// A mouse event a control reports to its owner.
class MouseEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    MouseEventArgs(Control* sender_control, MouseEvent& mouse_event) : sender(sender_control), event(mouse_event) {}
    Control* sender;
    MouseEvent& event;
};

// A focus change a control reports to its owner; the event's focused flag tells gained or lost.
class FocusEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    FocusEventArgs(Control* sender_control, const FocusEvent& focus_event) : sender(sender_control), event(focus_event)
    {
    }
    Control* sender;
    const FocusEvent& event;
};

class EnableEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    EnableEventArgs(Control* sender_control, bool enabled_flag) : sender(sender_control), enabled(enabled_flag) {}
    Control* sender;
    bool enabled;
};

// Answers to a drag-over query: the target refuses the drag, or accepts it with one of its two meanings.
enum DragEffect : std::int32_t
{
    DRAG_DECLINED = 0,
    DRAG_MOVE = 1,
    DRAG_COPY = 2,
};

class DragOverQueryEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    static constexpr bool answers_raiser = true;
    DragOverQueryEventArgs(Control* target, Zelk::Object* source_object, const Zelk::NativePoint& at,
                           const std::uint32_t* modifier_bits)
        : sender(target), source(source_object), point(at), modifiers(modifier_bits)
    {
    }
    Control* sender;
    Zelk::Object* source;
    Zelk::NativePoint point;
    // A DragEffect.
    std::int32_t effect = DRAG_DECLINED;
    const std::uint32_t* modifiers;
};

class DropEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    DropEventArgs(Control* target, Zelk::Object* source_object, const Zelk::NativePoint& at,
                  const Zelk::NativePoint& start, const std::uint32_t* modifier_bits)
        : sender(target), source(source_object), point(at), start_point(start), modifiers(modifier_bits)
    {
    }
    Control* sender;
    Zelk::Object* source;
    Zelk::NativePoint point;
    Zelk::NativePoint start_point;
    const std::uint32_t* modifiers;
};

class SystemDropEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    SystemDropEventArgs(Control* sender_control, std::vector<std::wstring> dropped)
        : sender(sender_control), paths(std::move(dropped))
    {
    }
    Control* sender;
    std::vector<std::wstring> paths;
};

// Codes of parent notifications.
enum ChildNotification : std::int32_t
{
    CHILD_ADDED = 0,
    CHILD_REMOVED = 1,
    CHILD_BOUNDS_CHANGED = 2,
    CHILD_VISIBILITY_CHANGED = 3,
};

// Show kinds.
enum ShowKind : std::int32_t
{
    SHOW_NORMAL = 0,
    SHOW_HIDE = 1,
    SHOW_MAXIMIZED = 2,
    SHOW_NO_ACTIVATE = 3,
};

class Control : public UIObject, public virtual Zelk::Features::NonCopyable
{
public:
    ZELK_DECLARE_EXCEPTION(ControlAlreadyPresent, Zelk::RuntimeError);
    ZELK_DECLARE_EXCEPTION(ControlNotFound, Zelk::RuntimeError);

    explicit Control(Control* parent);
    // Wraps a handle the control did not create; with owns_handle it receives its events and
    // disposes it.
    Control(Control* parent, const NativeHandle& handle, bool owns_handle);
    ~Control() override;

    // Slots of the object.
    void release() override;
    void dispose() override;

    // Geometry and state slots.
    virtual void set_bounds(const ControlRect& rect);
    virtual ControlRect get_client_rect() const;
    virtual void set_enabled(bool enabled);
    virtual bool set_focus();
    virtual std::wstring get_text() const { return m_text; }
    virtual void set_text(const std::wstring& text);
    virtual bool is_child_control() const { return false; }
    virtual bool can_start_drag() const { return false; }
    virtual void drag_enter(Control* /*source*/) {}
    virtual void drag_leave(Control* /*source*/) {}
    virtual void drag_over(Control* /*source*/, const Zelk::NativePoint& /*point*/, const std::uint32_t* /*modifiers*/)
    {
    }

    // Routes a native event to the control's event slots.
    virtual void dispatch_event(MessageEvent& event);
    virtual void on_mouse_down(MouseEvent& event) { event.processed = true; }
    virtual void on_mouse_enter(MouseEvent& event);
    virtual void on_mouse_leave(MouseEvent& event) { event.processed = true; }
    virtual void on_mouse_move(MouseEvent& event) { event.processed = true; }
    virtual void on_mouse_up(MouseEvent& event) { event.processed = true; }
    virtual void on_double_click(MouseEvent& event) { event.processed = true; }
    virtual void on_key_char(KeyboardEvent& event) { event.processed = true; }
    virtual void on_key_down(KeyboardEvent& event) { event.processed = true; }
    virtual void on_key_up(KeyboardEvent& event) { event.processed = true; }
    virtual void on_sys_key_down(KeyboardEvent& event) { event.processed = true; }
    virtual void on_sys_key_up(KeyboardEvent& event) { event.processed = true; }
    virtual void on_mouse_wheel(MouseWheelEvent& event) { event.processed = true; }
    virtual void on_magnify(MagnifyEvent& event) { event.processed = true; }
    virtual void on_message_a(MessageEvent& event) { event.processed = true; }
    virtual void on_bounds_changed(ResizeMoveEvent& event);
    virtual void on_show(ShowHideEvent& event);
    virtual void apply_visibility(bool shown);
    virtual void on_enabled_changed(bool enabled);
    virtual void on_child_notification(ChildControl* /*child*/, std::int32_t /*code*/) {}
    // A notification that the control's layout changed; the window layer raises none, the list controls lay
    // themselves out again on it.
    virtual void on_layout_notification(MessageEvent& event) { event.processed = true; }
    virtual void refresh();
    virtual void on_scale_changed(double scale_x, double scale_y);
    virtual void on_hook_a() {}
    virtual void on_hook_b() {}
    virtual bool query_hook() { return true; }
    virtual void on_font_changed(SetFontEvent& event);
    virtual bool wheel_bubbles() const { return false; }
    virtual ControlStyle get_style() const;

    // Handle and tree.
    NativeHandle get_handle() const;
    const NativeHandle& get_raw_handle() const { return m_handle; }
    bool has_valid_handle() const { return m_handle.is_valid(); }
    bool owns_handle() const { return m_owns_handle; }
    const Zelk::TrackingArea* get_tracking_area() const { return m_tracking_area.get(); }
    bool has_parent() const { return m_parent != nullptr; }
    bool is_releasing() const { return m_releasing; }
    bool is_external() const { return m_is_external; }
    Control* get_parent() const;
    ChildControl* as_child_control();
    static ChildControl* as_child_control(Zelk::Mixins::TypeConvertible* object);
    const std::vector<ChildControl*>& get_children() const { return m_children; }

    static Control* from_handle(const NativeHandle& handle);
    static bool is_in_control_map(const NativeHandle& handle);
    // The control of the handle, or null (one lookup under the map's mutex).
    static Control* find_in_control_map(const NativeHandle& handle);
    static bool is_registered_child(const Control* control);
    static ChildControl* get_registered_child(Control* control);

    void remove_child(ChildControl* child);
    static void notify_parent(Control* parent, Control* child, std::int32_t code);

    // The only way a control gets, changes or loses its native object; HANDLE_NONE detaches.
    void attach_handle(const NativeHandle& handle);

    // Geometry.
    ControlRect get_bounds() const;
    ControlRect get_client_bounds() const;
    void set_size_limits(double min_width, double min_height, double max_width, double max_height);
    void get_size_limits(double& min_width, double& min_height, double& max_width, double& max_height) const;
    ControlRect get_children_bounds(bool include_hidden) const;
    Zelk::NativePoint screen_to_client(const Zelk::NativePoint& point) const;
    Zelk::NativePoint client_to_screen(const Zelk::NativePoint& point) const;
    double get_dpi_scale() const { return 1.0; }
    bool is_minimized() const { return false; }

    // State.
    bool is_enabled() const;
    bool is_enabled_in_chain() const;
    bool is_visible() const;
    void show(std::int32_t kind);
    void bring_to_front();
    void send_to_back();
    void activate();
    bool is_mouse_over() const { return m_mouse_over; }

    // Fonts.
    Zelk::NativeFont* get_font() const;
    Zelk::NativeFont* get_effective_font() const;
    Zelk::NativeFont* find_inherited_font() const;
    FontInfo get_font_info() const { return m_font_info; }
    void set_font(const FontInfo& info);
    void set_font_object(Zelk::NativeFont* font, bool owned);
    void apply_font(Zelk::NativeFont* font, bool notify);
    void propagate_font();

    // Cursor (null: the arrow).
    void set_cursor(const Zelk::NSCursor_Wrapper* cursor);
    const Zelk::NSCursor_Wrapper* get_cursor() const { return m_cursor; }

    // Redrawing, handed to the UI thread without waiting.
    void invalidate();
    void invalidate_rect(const ControlRect& rect);
    void invalidate_region(const Region& region);
    void update();

    void set_clip_region(const Region& region);
    Region get_clip_region() const { return m_clip_region; }
    void clear_clip_region();

    // Children.
    void release_children(bool delete_children);
    void destroy_children();

    // Native event dispatch helpers.
    static void update_mouse_over(Control* control, bool entering, MouseEvent& event);
    std::uint32_t get_last_button() const { return m_last_button; }

    // Drag and drop.
    static std::int32_t query_drag_over(Control* target, Zelk::Object* source, const Zelk::NativePoint& point,
                                        const std::uint32_t* modifiers);
    static void perform_drop(Control* target, Zelk::Object* source, const Zelk::NativePoint& point,
                             const Zelk::NativePoint& start_point, const std::uint32_t* modifiers);
    static Control* control_at_point(Control* control, const Zelk::NativePoint& point);
    void register_for_file_drop(const std::vector<std::wstring>& endings);
    bool is_drop_registered() const { return m_drop_registered; }

    ControlEvent m_drag_over_query_event;
    ControlEvent m_drop_event;
    ControlEvent m_enabled_changed_event;
    ControlEvent m_disposing_event;
    ControlEvent m_system_drop_event;

protected:
    // Runs the construction step; on failure releases the control and rethrows (the release's
    // own failure replacing the first).
    template <class Step>
    void construct_or_release(Step&& step);

    Zelk::NSView_Wrapper* view_of_handle() const { return m_handle.get_view(); }
    Zelk::NSWindow_Wrapper* window_of_handle() const { return m_handle.get_window(); }
    // The view of a child control, or the content view of a window, for redraws.
    void with_redraw_target(void (*work)(Zelk::NSView_Wrapper&, const ControlRect*), const ControlRect* rect) const;

    // Route bodies of the dispatcher.
    void dispatch_native_object_gone(MessageEvent& event);
    void dispatch_frame_change(MessageEvent& event);
    void dispatch_show_hide(MessageEvent& event);
    void dispatch_key_view(MessageEvent& event);
    void dispatch_size_limits(MessageEvent& event);
    void dispatch_mouse(MessageEvent& event);
    void dispatch_keys(MessageEvent& event);
    void dispatch_modifier_keys(MessageEvent& event);
    void dispatch_text_command(MessageEvent& event);
    void dispatch_system_drop(MessageEvent& event);

    std::vector<ChildControl*> m_children;
    NativeHandle m_handle;
    bool m_is_external = false;
    bool m_owns_handle = true;
    bool m_mouse_over = false;
    Control* m_parent;
    double m_min_width = 0.0;
    double m_min_height = 0.0;
    double m_max_width = 0.0;
    double m_max_height = 0.0;
    const Zelk::NSCursor_Wrapper* m_cursor = nullptr;
    Zelk::NativeFont* m_font = nullptr;
    bool m_owns_font = false;
    FontInfo m_font_info;
    ControlStyle m_style;
    bool m_is_child = false;
    bool m_releasing = false;
    bool m_drop_registered = false;
    std::wstring m_text;
    // The mouse-tracking area over the view, made when the control takes a view it owns; never
    // installed on the view (entering and leaving are tracked by the library itself).
    std::unique_ptr<Zelk::TrackingArea> m_tracking_area;
    bool m_enabled = true;
    Region m_clip_region;
    std::uint32_t m_last_button = MOUSE_BUTTON_NONE;

private:
    void detach_current_handle();
    void forget_registrations() noexcept;
};

template <class Step>
void Control::construct_or_release(Step&& step)
{
    try
    {
        step();
    }
    catch (...)
    {
        release();
        throw;
    }
}

// The callback the control installs on its wrapper: wraps the record in a message event, runs the
// control's dispatch and answers whether the event was handled. Exceptions are logged with the
// event's description and passed on.
bool ControlHandler(Zelk::NativeEvent* event, void* control);

} // namespace Controls
