// Wrapper of one top-level window of the framework (ZelkWindow): show and close with window
// sessions, frame, title, focus, default button, file drops and content clipping; and the
// window's own events (keys and mouse buttons no view took, moves, resizes, close requests,
// deactivation, appearance changes, file drops, focus moves, the key-view loop) as native event
// records through the callback.
#pragma once

#include "Zelk_UI/CGPath_Wrapper.h"
#include "Zelk_UI/NSResponder_Wrapper.h"
#include "Zelk_UI/Screens.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QPointer>
#include <QWindow>

#include <string>
#include <vector>

class QWidget;

namespace Zelk
{

class ZelkWindow;

// Windows that name their wrapper implement this interface.
class ZelkWindowInterface
{
public:
    virtual ~ZelkWindowInterface() = default;
    virtual class NSWindow_Wrapper* get_window_events_delegate() const = 0;
    virtual void set_window_events_delegate(class NSWindow_Wrapper* wrapper) = 0;
};

class NSWindow_Wrapper;
using ScopedWindowWrapper = ScopedWrapper<NSWindow_Wrapper>;

// Window style bits of the style mask.
enum NativeWindowStyle : std::uint32_t
{
    NWS_BORDERLESS = 0,
    NWS_TITLED = 1u << 0,
    NWS_CLOSABLE = 1u << 1,
    NWS_MINIATURIZABLE = 1u << 2,
    NWS_RESIZABLE = 1u << 3,
};

class NSWindow_Wrapper : public NSResponder_Wrapper
{
public:
    // A hidden framework window with the content rectangle (in screen coordinates) and style.
    // Level 0 is a normal window; a higher level keeps the window above the others.
    NSWindow_Wrapper(int level, const NativeRect& content_rect, std::uint32_t style_mask,
                     NativeEventCallback callback = nullptr, void* user_data = nullptr);
    // Wraps an existing top-level widget (no events of its own are observed).
    explicit NSWindow_Wrapper(QWidget* window);
    // Takes the window, its ownership, the disabled state and the drop endings (not the files of the last
    // drag); the window's events go to the new wrapper, and the source holds no window.
    NSWindow_Wrapper(NSWindow_Wrapper&& other) noexcept;

    // Wraps a window of another program by its native window id (Qt's foreign window); null when the
    // platform cannot wrap one. The wrapper owns only Qt's stand-in for it, never the other program's window.
    static NSWindow_Wrapper* wrap_foreign(std::uintptr_t window_id);
    QWindow* get_foreign_window() const { return m_foreign.data(); }
    // Makes this window a transient of the parent's window, so that the window manager keeps it above that
    // one (the parent may be a foreign window).
    void set_transient_parent(const NSWindow_Wrapper& parent);

    static ScopedWindowWrapper from_native(QWidget* window);
    static bool is_window(const NSResponder_Wrapper* wrapper);
    QWidget* get_native_window() const { return m_window.data(); }
    ScopedViewWrapper get_content_view() const;

    // With maximized, the window fills its display; its placement stays the one it returns to.
    void show(bool activate, bool maximized = false);
    bool is_maximized() const;
    // The left and top of the frame and the client (content) size, of the normal state also while
    // the window is maximized.
    WindowPlacement get_placement() const;
    // Moves the frame to the placement's left and top and gives the client its size, fitted first
    // so that the whole frame lies on a display (the decoration of a window not yet shown is the
    // one the window manager gave the last window shown).
    void set_placement(const WindowPlacement& placement);
    FrameMargins get_frame_margins() const;
    void close();
    // Asks the callback for the minimum and maximum content size.
    void update_size_limits();
    void run_modal_step();
    void order_front();
    void order_back();
    bool is_key_window() const;
    bool is_visible() const;

    // Screen rectangles, top-left origin; zero rectangles without a window.
    NativeRect get_frame() const;
    void set_frame(const NativeRect& frame, bool display);
    // The content view's frame in the window.
    NativeRect get_content_frame() const;
    NativeRect convert_rect_from_screen(const NativeRect& rect) const;
    NativeRect convert_rect_to_screen(const NativeRect& rect) const;
    double get_backing_scale_factor() const;
    static NativeRect get_main_screen_visible_frame();

    std::u16string get_title() const;
    void set_title(const std::u16string& title);
    bool is_document_edited() const;
    void set_document_edited(bool edited);
    void set_disabled(std::int32_t disabled) { m_disabled = disabled; }
    std::int32_t is_disabled() const { return m_disabled; }
    void set_default_button(NSView_Wrapper* button);
    void set_clip_path(const CGPath_Wrapper* region);

    ScopedViewWrapper get_focused_view() const;
    bool make_first_responder(NSView_Wrapper& view);

    void set_drop_extensions(std::vector<std::wstring> extensions);
    void unregister_drop();
    bool accept_dragged_files(const std::vector<std::wstring>& paths);
    bool has_accepted_files() const { return !m_accepted_files.empty(); }
    void send_drop_files();

    void send_close_query();
    void send_frame_event(std::int32_t id, std::int64_t change_flags);
    void send_deactivated();
    void send_backing_changed();
    void send_appearance_changed();
    bool send_select_key_view(NSView_Wrapper* view, bool forward);
    void send_form_shown();

protected:
    ~NSWindow_Wrapper() override;
    void dispose_internal(bool* done) override;

private:
    QPointer<QWidget> m_window;
    // Qt's stand-in for another program's window; the wrapper then has no window of its own.
    QPointer<QWindow> m_foreign;
    // Whether the wrapper created the window (and deletes it).
    bool m_owns_window;
    std::int32_t m_disabled = 0;
    std::vector<std::wstring> m_drop_extensions;
    std::vector<std::wstring> m_accepted_files;
};

// Lays out a framework window: its menu bar (when it shows one) at the top, the content view below.
void layout_window_content(QWidget* window);
// Lays out a framework window whose menu bar changed its entries: the window grows or shrinks by
// the change of the bar's height, so that the content keeps its place and size on screen.
void menu_bar_changed(QWidget* window);

// Sends the key event to the wrapper of the window the event belongs to (by its window number);
// false when no window has that number. Text views route keys they do not consume this way.
bool send_key_event_to_event_window(const PlatformEvent& event);

} // namespace Zelk
